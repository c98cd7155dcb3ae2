// tendrix-cli box list / box dump on an installation whose libraries were
// built by the program: the trees listed are the ones the program shows, and
// the databases are not changed by looking.
#include "library/BoxTestRoot.h"

#include "library/BidNodeKinds.h"
#include "library/TBidCoverBox.h"
#include "support/RunCli.h"

#include <QCryptographicHash>
#include <QDirIterator>

namespace {

// The tree as the program holds it, one line per node in the dump's format.
QString ProgramDump(const TBidDataBox *box)
{
    // Walks the model in tree order from First() through NextInTreeOrder() and indents each node
    // by two spaces per depth. For example, a JPEG file node at depth 1 with id 7 reads "  现场
    // [id=7 level=1 type=1 kind=3] file=7". The dump test compares this text with the CLI's output
    // using EXPECT_EQ, so every suffix and its order must match exactly.
    QString text;
    for (TBidNode *n = box->Tree()->Model()->First(); n; n = n->NextInTreeOrder()) {
        text += QString(2 * n->Depth(), u' ') + n->Text()
            + QStringLiteral(" [id=%1 level=%2 type=%3 kind=%4]")
                  .arg(n->NodeID())
                  .arg(n->NodeLevel())
                  .arg(n->NodeType())
                  .arg(n->FileKind());
        if (n->Shared())
            text += QStringLiteral(" shared");
        // A file node repeats its own NodeID as file=, because the file row is keyed by node id
        // (the missing-row test deletes it by NodeID). ProgramDump never writes the CLI's "
        // missing" marker, so the comparison holds only while each file row exists.
        if (n->NodeType() == ntFile)
            text += QStringLiteral(" file=%1").arg(n->NodeID());
        text += u'\n';
    }
    return text;
}

} // namespace

class CliBox : public BoxTest
{
protected:
    // The parent is selected before AddFileNode, which puts the new node under it; a null parent
    // puts it at the top level. Each file gets distinct bytes, "bytes of " followed by its name.
    TBidNode *AddFile(TBidDataBox *box, TBidNode *parent, const QString &name, int kind)
    {
        box->Tree()->SetSelected(parent);
        return box->AddFileNode(WriteFile(root.filePath(name), "bytes of " + name.toUtf8()), kind, name);
    }

    // Builds a root as the program leaves it: files in both libraries, a share.
    void Build()
    {
        // This user box 2 is the box the later dumps read. It holds a top-level title with the
        // Word file as child "0/0" and the JPEG as child "0/1".
        TBidDataBox *material = UserBox(2);
        material->Tree()->SetSelected(nullptr);
        TBidNode *title = material->NewTitle();
        title->SetText(QStringLiteral(u"第一章 施工方案"));
        AddFile(material, title, QStringLiteral(u"施工组织.docx"), fkWord);
        AddFile(material, title, QStringLiteral(u"现场.jpg"), fkJpeg);
        // ShareNode is called with the title selected again; the second user's dump of box 4 later
        // starts with the administrator's name.
        material->Tree()->SetSelected(title);
        material->ShareNode();
        auto *cover = qobject_cast<TBidCoverBox *>(SysBox(3));
        AddFile(cover, nullptr, QStringLiteral(u"封面.jpg"), fkJpeg);
        // The second user lets the list test expect two users' boxes.
        AddUser(QStringLiteral(u"张工"));
        // Closing and reopening makes the in-memory trees the ones loaded back from the databases,
        // which are what the CLI process reads.
        CloseLibraries();
        OpenLibraries();
    }

    // Hashes of the database files under Data/ (SQLite's own journal and
    // index files beside them are not the databases).
    QMap<QString, QByteArray> DataFiles()
    {
        // Only *.db files directly under Data/ are hashed, since the iterator is not recursive.
        // Comparing the whole maps catches a changed, added or removed database.
        QMap<QString, QByteArray> hashes;
        QDirIterator it(root.filePath(QStringLiteral("Data")), {QStringLiteral("*.db")}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            hashes.insert(path, QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256));
        }
        return hashes;
    }

    // With no user, no --user is passed; the CLI then dumps the administrator's box.
    TCliRun Dump(const char *lib, int boxId, const QString &user = QString())
    {
        QStringList args{QStringLiteral("box"), QStringLiteral("dump"), root.path(), QStringLiteral("--lib"),
                         QString::fromLatin1(lib), QStringLiteral("--box"), QString::number(boxId)};
        if (!user.isEmpty())
            args << QStringLiteral("--user") << user;
        return RunCli(args);
    }
};

TEST_F(CliBox, ListAndDumpShowTheTreesTheProgramShowsWithoutChangingTheDatabases)
{
    Build();
    const TCliRun list = RunCli({QStringLiteral("box"), QStringLiteral("list"), root.path()});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = list.out.split(u'\n', Qt::SkipEmptyParts);
    // Every system box, and every box of each user.
    EXPECT_EQ(lines.size(), sysLib->BoxCount() + 2 * userLib->BoxCount()) << list.out.toStdString();
    for (int i = 0; i < sysLib->BoxCount(); ++i) {
        auto *box = qobject_cast<TBidDataBox *>(sysLib->Box(i));
        const QString line = QStringLiteral("library=sys BoxID=%1 caption=%2 nodes=%3")
                                 .arg(box->BoxID())
                                 .arg(box->Caption())
                                 .arg(box->Tree()->Model()->NodeCount());
        // The expected line cannot tell which boxes are hidden, so either form is accepted.
        EXPECT_TRUE(lines.contains(line) || lines.contains(line + QStringLiteral(" hidden"))) << line.toStdString();
        const TCliRun dump = Dump("sys", box->BoxID());
        ASSERT_EQ(dump.code, 0) << dump.err.toStdString();
        EXPECT_EQ(dump.out, ProgramDump(box)) << box->Caption().toStdString();
    }
    for (const QString &user : {QStringLiteral(u"系统管理员"), QStringLiteral(u"张工")}) {
        // An empty name logs in as the administrator. userLib then holds that user's boxes, which
        // the CLI must list and dump under the same name.
        LoginAs(user == QStringLiteral(u"系统管理员") ? QString() : user);
        for (int i = 0; i < userLib->BoxCount(); ++i) {
            auto *box = qobject_cast<TBidDataBox *>(userLib->Box(i));
            const QString line = QStringLiteral("library=user user=%1 BoxID=%2 caption=%3 nodes=%4")
                                     .arg(user)
                                     .arg(box->BoxID())
                                     .arg(box->Caption())
                                     .arg(box->Tree()->Model()->NodeCount());
            EXPECT_TRUE(lines.contains(line) || lines.contains(line + QStringLiteral(" hidden"))) << line.toStdString();
            const TCliRun dump = Dump("user", box->BoxID(), user);
            ASSERT_EQ(dump.code, 0) << dump.err.toStdString();
            EXPECT_EQ(dump.out, ProgramDump(box)) << user.toStdString() << ' ' << box->Caption().toStdString();
        }
    }
    // What the second user sees shared, and the administrator's own box by default.
    EXPECT_TRUE(Dump("user", 4, QStringLiteral(u"张工")).out.startsWith(QStringLiteral(u"系统管理员 [id=0")));
    // The node text of "现场.jpg" lacks its extension, and as the second node at depth 1 it follows
    // a newline and two spaces.
    EXPECT_TRUE(Dump("user", 2).out.contains(QStringLiteral(u"\n  现场 [id=")));

    // The program's connections and data are released first, so any journal folding they cause
    // happens before the hashes are taken.
    CloseLibraries(false);
    SetBidData(nullptr);
    bidData.reset();
    // Closing the program's own connections may fold its journal into the
    // files; looking with the command line changes nothing after that.
    const QMap<QString, QByteArray> closed = DataFiles();
    // The CLI's output is ignored here; only the database hashes matter.
    RunCli({QStringLiteral("box"), QStringLiteral("list"), root.path()});
    Dump("user", 2);
    EXPECT_EQ(DataFiles(), closed);
}

TEST_F(CliBox, AMissingFileRowIsMarkedAndBadArgumentsAreToldInChinese)
{
    Build();
    TBidNode *doc = At(UserBox(2), QStringLiteral("0/0"));
    // This deletes the file row of the Word node while the tree still holds the node.
    Db::Exec(UserDb(), QStringLiteral("DELETE FROM Sys_UserBidLib WHERE NodeID = ?"), {doc->NodeID()});
    const TCliRun dump = Dump("user", 2);
    ASSERT_EQ(dump.code, 0) << dump.err.toStdString();
    EXPECT_TRUE(dump.out.contains(QStringLiteral(u"施工组织 [id=%1 level=1 type=1 kind=0] file=%1 missing\n").arg(doc->NodeID())))
        << dump.out.toStdString();
    // The JPEG, whose row is intact, must not be marked.
    EXPECT_FALSE(dump.out.contains(QStringLiteral(u"现场 [id=%1 level=1 type=1 kind=3] file=%1 missing")
                                       .arg(At(UserBox(2), QStringLiteral("0/1"))->NodeID())));

    struct Case
    {
        QStringList args;
        int code;
        QString err;
    };
    const QString rootPath = root.path();
    // Exit code 1 is for lookups that fail (no such box or user), and 2 is for usage errors
    // (unknown library, missing --box).
    const Case cases[] = {
        {{QStringLiteral("--lib"), QStringLiteral("sys"), QStringLiteral("--box"), QStringLiteral("99")}, 1,
         QStringLiteral(u"系统标书库中没有BoxID为99的标书箱。")},
        {{QStringLiteral("--lib"), QStringLiteral("user"), QStringLiteral("--box"), QStringLiteral("1"),
          QStringLiteral("--user"), QStringLiteral(u"无此人")},
         1, QStringLiteral(u"没有这个用户：无此人")},
        {{QStringLiteral("--lib"), QStringLiteral("other"), QStringLiteral("--box"), QStringLiteral("1")}, 2,
         QStringLiteral("usage: tendrix-cli box dump")},
        {{QStringLiteral("--lib"), QStringLiteral("sys")}, 2, QStringLiteral("usage: tendrix-cli box dump")},
    };
    for (const Case &c : cases) {
        const TCliRun run = RunCli(QStringList{QStringLiteral("box"), QStringLiteral("dump"), rootPath} + c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
    }
    // "none" does not exist under the root, so the CLI refuses it as an installation directory.
    const TCliRun noRoot = RunCli({QStringLiteral("box"), QStringLiteral("list"), root.filePath(QStringLiteral("none"))});
    EXPECT_EQ(noRoot.code, 1);
    EXPECT_TRUE(noRoot.err.contains(QStringLiteral(u"不是Tendrix的安装目录"))) << noRoot.err.toStdString();
}
