// Two programs saving the same box: the later save finds the earlier one,
// names who saved it and when, keeps its own changes as a new box, and
// nothing anyone saved is lost. The other program is tendrix-cli, a process
// of its own on the same installation.
#include "library/BoxTestRoot.h"

#include "library/BidNodeKinds.h"
#include "library/TBidBoxRows.h"
#include "library/TBidNode.h"
#include "platform/core/TextCodec.h"
#include "support/RunCli.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

QString Stored(const QSqlDatabase &db, const QString &sql, const QVariantList &key)
{
    return TextCodec::fromGb18030(Db::Scalar(db, sql, key).toByteArray());
}

} // namespace

class BoxConflict : public BoxTest
{
protected:
    TCliRun AddTitles(const QString &user, const char *lib, int box, const QStringList &titles)
    {
        QStringList args{QStringLiteral("box"), QStringLiteral("add-titles"), root.path(), QStringLiteral("--user"), user,
                         QStringLiteral("--lib"), QString::fromLatin1(lib), QStringLiteral("--box"), QString::number(box)};
        return RunCli(args + titles);
    }
    TBidNode *AddTitle(TBidDataBox *box, const QString &text)
    {
        box->Tree()->SetSelected(nullptr);
        TBidNode *node = box->NewTitle();
        EXPECT_TRUE(node);
        node->SetText(text);
        return node;
    }
    // The markup of every box row of the system library, by name.
    QMap<QString, QString> SysRows()
    {
        QMap<QString, QString> rows;
        QSqlQuery q = Db::Exec(SysDb(), QStringLiteral("SELECT Name, StructData FROM Res_BoxLX"));
        while (q.next())
            rows.insert(q.value(0).toString(), TextCodec::fromGb18030(q.value(1).toByteArray()));
        return rows;
    }
};

TEST_F(BoxConflict, TheLaterSaveOfASystemBoxNamesTheFirstUserAndKeepsItsTitlesAsACopy)
{
    const int other = AddUser(QStringLiteral(u"李工"));
    Db::Exec(UserDb(), QStringLiteral("UPDATE SYS_BidUser SET IsSys = 1 WHERE UserID = ?"), {other});
    TBidDataBox *box = SysBox(0);
    const QString caption = box->Caption();
    // A file node both trees will hold: the copy must get a row of its own.
    box->Tree()->SetSelected(nullptr);
    TBidNode *file = box->AddFileNode(WriteFile(root.filePath(QStringLiteral("a.docx")), "file bytes"), fkWord,
                                      QStringLiteral("a"));
    ASSERT_TRUE(file);
    const int fileId = file->NodeID();
    ASSERT_TRUE(box->SaveBox());

    AddTitle(box, QStringLiteral(u"管理员的标题"));
    const TCliRun run = AddTitles(QStringLiteral(u"李工"), "sys", box->BoxID(), {QStringLiteral(u"李工的标题")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();

    prompt.clear();
    ASSERT_TRUE(box->SaveBox());
    // The user hears who saved in between.
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral(u"李工"))) << prompt.lastText().toStdString();
    EXPECT_TRUE(prompt.lastText().contains(caption));
    EXPECT_FALSE(box->ConflictCopyName().isEmpty());
    EXPECT_TRUE(prompt.lastText().contains(box->ConflictCopyName()));

    // Both sets of titles are stored: the other's in the box, ours in the copy.
    const QMap<QString, QString> rows = SysRows();
    ASSERT_TRUE(rows.contains(box->ConflictCopyName()));
    const QByteArray stored = Db::Scalar(SysDb(), QStringLiteral("SELECT StructData FROM Res_BoxLX WHERE BoxID = ?"),
                                         {box->BoxID()})
                                  .toByteArray();
    const QByteArray copy = Db::Scalar(SysDb(), QStringLiteral("SELECT StructData FROM Res_BoxLX WHERE Name = ?"),
                                       {box->ConflictCopyName()})
                                .toByteArray();
    const QByteArray mine = TextCodec::toGb18030(QStringLiteral(u"管理员的标题"));
    EXPECT_TRUE(stored.contains(TextCodec::toGb18030(QStringLiteral(u"李工的标题"))));
    EXPECT_FALSE(stored.contains(mine));
    EXPECT_TRUE(copy.contains(mine));
    EXPECT_FALSE(copy.contains(TextCodec::toGb18030(QStringLiteral(u"李工的标题"))));
    // The box shows what is stored; the copy is a box of the library.
    EXPECT_TRUE(Outline(box).contains(QStringLiteral(u"李工的标题")));
    auto *copyBox = qobject_cast<TBidDataBox *>(sysLib->Box(sysLib->BoxCount() - 1));
    ASSERT_TRUE(copyBox);
    EXPECT_EQ(copyBox->Caption(), box->ConflictCopyName());
    EXPECT_TRUE(Outline(copyBox).contains(QStringLiteral(u"管理员的标题")));

    // The copy's file node has a row of its own with the same data.
    TBidNode *copiedFile = nullptr;
    for (TBidNode *n = copyBox->Tree()->Model()->First(); n; n = n->NextInTreeOrder())
        if (n->NodeType() == ntFile)
            copiedFile = n;
    ASSERT_TRUE(copiedFile);
    EXPECT_NE(copiedFile->NodeID(), fileId);
    QByteArray original, duplicate;
    ASSERT_GT(TBidDataBox::ReadFileRecord(0, fileId, &original, nullptr), 0);
    ASSERT_GT(TBidDataBox::ReadFileRecord(0, copiedFile->NodeID(), &duplicate, nullptr), 0);
    EXPECT_EQ(original, duplicate);

    // Saving again without a change writes nothing and finds no conflict,
    // also after the other saved once more.
    ASSERT_EQ(AddTitles(QStringLiteral(u"李工"), "sys", box->BoxID(), {QStringLiteral(u"再一个")}).code, 0);
    prompt.clear();
    const int boxes = sysLib->BoxCount();
    box->SaveBox();
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_EQ(sysLib->BoxCount(), boxes);
    EXPECT_TRUE(Stored(SysDb(), QStringLiteral("SELECT StructData FROM Res_BoxLX WHERE BoxID = ?"), {box->BoxID()})
                    .contains(QStringLiteral(u"再一个")));
}

TEST_F(BoxConflict, AConflictFoundByAnImmediateSaveKeepsTheChangesForTheBoxSave)
{
    TBidDataBox *box = UserBox(2);
    AddTitle(box, QStringLiteral(u"这边的标题"));
    ASSERT_EQ(AddTitles(BidUserManage().UserName, "user", 2, {QStringLiteral(u"那边的标题")}).code, 0);
    // Attaching a file stores the tree at once: refused, nothing lost.
    EXPECT_THROW(box->SaveTree(), TSaveConflict);
    EXPECT_TRUE(Outline(box).contains(QStringLiteral(u"这边的标题")));
    prompt.clear();
    ASSERT_TRUE(box->SaveBox());
    ASSERT_EQ(prompt.shown().size(), 1);
    const QString copyName = box->ConflictCopyName();
    const QByteArray copy = Db::Scalar(UserDb(), QStringLiteral("SELECT StructData FROM Sys_UserBox WHERE Name = ? AND UserID = ?"),
                                       {copyName, BidUserManage().UserID})
                                .toByteArray();
    EXPECT_TRUE(copy.contains(TextCodec::toGb18030(QStringLiteral(u"这边的标题"))));
}

TEST_F(BoxConflict, ProcessesSavingOneBoxAtOnceLoseNoTitle)
{
    // Two processes as the same user, each adding a numbered title and
    // saving twenty times: every title ends up in the box or in a copy.
    const int userId = BidUserManage().UserID;
    const QString user = BidUserManage().UserName;
    CloseLibraries();
    QList<QProcess *> runs;
    for (const QString &who : {QStringLiteral("A"), QStringLiteral("B")}) {
        auto *p = new QProcess;
        p->start(QDir(qEnvironmentVariable("TENDRIX_BIN")).filePath(QStringLiteral("tendrix-cli")),
                 {QStringLiteral("box"), QStringLiteral("add-titles"), root.path(), QStringLiteral("--user"), user,
                  QStringLiteral("--box"), QStringLiteral("2"), QStringLiteral("--saves"), QStringLiteral("20"), who});
        runs.append(p);
    }
    for (QProcess *p : runs) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        delete p;
    }
    QString all;
    QSqlQuery q = Db::Exec(UserDb(), QStringLiteral("SELECT StructData FROM Sys_UserBox WHERE UserID = ?"), {userId});
    while (q.next())
        all += TextCodec::fromGb18030(q.value(0).toByteArray());
    for (const QString &who : {QStringLiteral("A"), QStringLiteral("B")})
        for (int i = 1; i <= 20; ++i)
            EXPECT_TRUE(all.contains(QStringLiteral("name=\"%1 %2\"").arg(who).arg(i))) << who.toStdString() << i;
}
