// Importing the earlier version's list files and marked documents.
#include "ImportTestUtil.h"

#include "import/ImportOld.h"
#include "import/TBid2Operation.h"

#include "library/BidNodeKinds.h"
#include "library/BoxTestRoot.h"
#include "library/TBidNode.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"

#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>

using namespace ImportTest;

namespace {

// Each test gets an empty folder "旧版项目" under the temporary root for list files and documents, and
// works on user box 2.
class ImportOldTest : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        folder = root.path() + QStringLiteral(u"/旧版项目");
        QDir().mkpath(folder);
        box = UserBox(2);
        ASSERT_TRUE(box);
    }
    void TearDown() override
    {
        // Clears the attach hook that InstallEditionMarkerCheck may have set, so it does not carry
        // over into later tests.
        AttachFileHook() = nullptr;
        BoxTest::TearDown();
    }

    // A marked document beside the list file; its bytes after the marker.
    QByteArray Doc(const QString &name, const char *marker = "kavio")
    {
        // The body is fixed bytes followed by the GB18030 text "正文 " plus the name, so each
        // document's stored bytes differ and can be told apart.
        const QByteArray body = QByteArray("PK\x03\x04", 4) + TextCodec::toGb18030(QStringLiteral(u"正文 ") + name);
        Write(folder + u'/' + name, QByteArray(marker) + body);
        return body;
    }
    // Writes ListFile's bytes for the spec into the folder and returns the path; the default name
    // is "工程.Bid".
    QString List(const TListSpec &spec, const QString &name = QStringLiteral(u"工程.Bid"))
    {
        return Write(folder + u'/' + name, ListFile(spec));
    }
    QByteArray Stored(const TBidNode *node)
    {
        QByteArray stream;
        // Reads the record from the box's own library kind and inflates it; the result is empty if
        // the record cannot be read.
        if (TBidDataBox::ReadFileRecord(box->LibKind(), node->NodeID(), &stream, nullptr) < 0)
            return QByteArray();
        return CommonProc::Inflate(stream);
    }
    // The box's nodes in tree order: caption, depth and kind.
    QString Shape()
    {
        QString text;
        for (TBidNode *n = box->Tree()->Model()->First(); n; n = n->NextInTreeOrder())
            text += QString(n->Depth() * 2, u' ') + n->Text() + (n->IsFileNode() ? QStringLiteral(" [doc]") : QString())
                + u'\n';
        return text;
    }

    QString folder;
    TBidDataBox *box = nullptr;
};

TEST_F(ImportOldTest, TitlesNestByIndentUnderTheSelectedNode)
{
    // The imported entries must land under the selected node "选中", not at the top of the tree.
    FillText(box, QStringLiteral(u"<Tree><Node name=\"根\"><Node name=\"选中\"/></Node></Tree>"));
    box->Tree()->SetSelected(At(box, QStringLiteral("0/0")));
    const QByteArray b = Doc(QStringLiteral("b.doc"));
    // The document is written as "D.DOC" while the list names it "d.doc".
    const QByteArray d = Doc(QStringLiteral("D.DOC"));
    TListSpec spec;
    // Titles and files are parallel lists. An empty file name gives a title only, and a leading
    // tab puts an entry one level deeper than the one before it.
    spec.titles = QStringList{QStringLiteral("A"), QStringLiteral("\tB"), QStringLiteral("\tC"), QStringLiteral("D")};
    spec.files = QStringList{QString(), QStringLiteral("b.doc"), QString(), QStringLiteral("d.doc")};
    const int rows = Count(UserDb(), QStringLiteral("Sys_UserBidLib"));

    // ImportOldProject returns the first node it created.
    TBidNode *first = ImportOldProject(*box, List(spec));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Text(), QStringLiteral("A"));
    // B and C sit under A, and D is back at A's level. B and D have documents and no deeper
    // entries after them, so they become file nodes themselves.
    EXPECT_EQ(Shape(), QStringLiteral(u"根\n  选中\n    A\n      B [doc]\n      C\n    D [doc]\n"));
    TBidNode *A = At(box, QStringLiteral("0/0/0"));
    TBidNode *B = At(box, QStringLiteral("0/0/0/0"));
    TBidNode *C = At(box, QStringLiteral("0/0/0/1"));
    TBidNode *D = At(box, QStringLiteral("0/0/1"));
    EXPECT_EQ(A->Depth(), 2);
    EXPECT_EQ(D->Depth(), 2);
    // The documents are stored without their marker; the list's letter case
    // ("d.doc" for "D.DOC") does not matter.
    EXPECT_EQ(Stored(B), b);
    EXPECT_EQ(Stored(D), d);
    EXPECT_EQ(B->FileKind(), int(fkWord));
    // Two new rows, one per stored document; titles without documents add none.
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserBidLib")), rows + 2);
    for (TBidNode *n : {A, B, C, D}) {
        EXPECT_TRUE(n->Finished()) << n->Text().toStdString();
        EXPECT_FALSE(n->Shared());
    }
    // A, a title without a document, has NodeID 0.
    EXPECT_EQ(A->NodeID(), 0);
    EXPECT_EQ(C->NodeType(), int(ntTitle));
    QString keywords;
    // The keywords stored with B's record are its title.
    TBidDataBox::ReadFileRecord(1, B->NodeID(), nullptr, &keywords);
    EXPECT_EQ(keywords, QStringLiteral("B"));
    // A clean import shows no prompt.
    EXPECT_TRUE(prompt.shown().isEmpty());

    // The tree was saved: a new start finds the nodes and their files.
    Restart();
    // The box pointer is fetched again after Restart, and then the saved tree and D's stored
    // document are checked.
    box = UserBox(2);
    EXPECT_EQ(Shape(), QStringLiteral(u"根\n  选中\n    A\n      B [doc]\n      C\n    D [doc]\n"));
    EXPECT_EQ(Stored(At(box, QStringLiteral("0/0/1"))), d);
}

// Each title line gives one node, in order, so every document reaches its
// own title: an entry with a document and deeper entries after it keeps the
// document as its first child; a line two levels deeper still nests once.
TEST_F(ImportOldTest, DocumentsStayWithTheirTitles)
{
    const QByteArray a = Doc(QStringLiteral("a.doc"));
    const QByteArray b = Doc(QStringLiteral("b.doc"));
    const QByteArray c = Doc(QStringLiteral("c.doc"));
    TListSpec spec;
    spec.titles = QStringList{QStringLiteral(u"第一章 A"), QStringLiteral(u" B"), QStringLiteral(u"   C"),
                              QStringLiteral(u"第二章")};
    // "第一章 A" has a document with the deeper " B" after it, and " B" has one with the deeper "
    // C" after it. Both must become title nodes whose first child is their own document. C, though
    // two levels below B, still lands only one level under it.
    spec.files = QStringList{QStringLiteral("a.doc"), QStringLiteral("b.doc"), QStringLiteral("c.doc"), QString()};

    ASSERT_TRUE(ImportOldProject(*box, List(spec)));
    EXPECT_EQ(Shape(), QStringLiteral(u"第一章 A\n  第一章 A [doc]\n  B\n    B [doc]\n    C [doc]\n第二章\n"));
    EXPECT_EQ(Stored(At(box, QStringLiteral("0/0"))), a);
    EXPECT_EQ(Stored(At(box, QStringLiteral("0/1/0"))), b);
    EXPECT_EQ(Stored(At(box, QStringLiteral("0/1/1"))), c);
    // The entry whose document moved into a child becomes a title node.
    EXPECT_EQ(At(box, QStringLiteral("0/1"))->NodeType(), int(ntTitle));
}

TEST_F(ImportOldTest, ListSectionsAndNormalizing)
{
    struct Case
    {
        const char *name;
        TListSpec spec;
        QStringList titles, files, info;
    };
    // The first case drops the last of the spec's info strings, and the reader then returns six
    // empty ones.
    TListSpec five;
    five.titles = QStringList{QStringLiteral(u"标题")};
    five.files = QStringList{QStringLiteral("x.doc")};
    five.info.removeLast();
    TListSpec noEnd = five;
    // The second case leaves out the end of the file section, so the files run to the end of the
    // list file.
    noEnd.endFiles = false;
    TListSpec longItems;
    longItems.titles = QStringList{QStringLiteral(u"long 很长的标题")};
    // The third case gives no file names and keeps the default info strings. The reader pads the
    // files with one empty name for the single title and returns the info strings "1" to "6" as
    // given.
    longItems.files = QStringList{};
    const QStringList six(6, QString());
    const QStringList given{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                            QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
    const Case cases[] = {
        {"five info strings become six empty ones", five, five.titles, five.files, six},
        {"files may run to the list's end", noEnd, five.titles, five.files, six},
        {"long strings and missing file names", longItems, longItems.titles, QStringList{QString()}, given},
    };
    for (const Case &c : cases) {
        QByteArray bytes = ListFile(c.spec);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // ReadListFile reads from any QIODevice, here a buffer over the bytes ListFile built.
        const TBid2ListFile list = TBid2Operation::ReadListFile(&buffer, QStringLiteral("x.Bid"));
        EXPECT_EQ(list.Titles, c.titles) << c.name;
        EXPECT_EQ(list.Files, c.files) << c.name;
        EXPECT_EQ(list.Info.Info, c.info) << c.name;
        // In every case the header comes back with four entries.
        EXPECT_EQ(list.Info.Header.size(), 4) << c.name;
    }

    QStringList titles{QStringLiteral("A"), QStringLiteral(" B"), QStringLiteral("C"), QStringLiteral(" D")};
    QStringList files{QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("d")};
    // NormalizeFileTitles handles a title whose document has a deeper entry after it: it moves the
    // document into a new entry inserted one level deeper. "A" with "a" is followed by " B", so it
    // becomes "A" without a file plus " A" with "a". "C" has no file and " D" has nothing deeper
    // after it, so both stay as they are.
    TBid2Operation::NormalizeFileTitles(titles, files);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("A"), QStringLiteral(" A"), QStringLiteral(" B"), QStringLiteral("C"),
                                   QStringLiteral(" D")}));
    EXPECT_EQ(files, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("d")}));
}

// A file name is looked up inside the list file's folder only.
TEST_F(ImportOldTest, NamesThatLeaveTheFolderAreRefused)
{
    Write(root.path() + QStringLiteral("/secret.doc"), QByteArray("kavio") + "outside");
    QDir().mkpath(folder + QStringLiteral("/sub"));
    Write(folder + QStringLiteral("/sub/inside.doc"), QByteArray("kavio") + "inside");
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/secret.doc"), folder + QStringLiteral("/link.doc")));
    // Seven names that point outside the folder: parent steps with either separator, a climb out
    // through a subfolder, an absolute path, a drive path, a drive-relative name, and a symbolic
    // link to a file outside.
    const QStringList escaping{QStringLiteral("../secret.doc"), QStringLiteral("..\\secret.doc"),
                               QStringLiteral("sub\\..\\..\\secret.doc"), root.path() + QStringLiteral("/secret.doc"),
                               QStringLiteral("C:\\secret.doc"), QStringLiteral("c:secret.doc"),
                               QStringLiteral("link.doc")};
    TListSpec spec;
    for (int i = 0; i < escaping.size(); ++i)
        spec.titles.append(QStringLiteral(u"条目%1").arg(i));
    spec.titles.append(QStringLiteral(u"子文件夹里的"));
    spec.files = escaping;
    // A backslash name into a subfolder stays inside the folder and must be accepted.
    spec.files.append(QStringLiteral("sub\\inside.doc"));
    const int rows = Count(UserDb(), QStringLiteral("Sys_UserBidLib"));

    ASSERT_TRUE(ImportOldProject(*box, List(spec)));
    // Every entry keeps its title; only the name inside the folder brought its document.
    EXPECT_EQ(box->Tree()->Model()->TopCount(), escaping.size() + 1);
    for (int i = 0; i < escaping.size(); ++i)
        EXPECT_FALSE(At(box, QString::number(i))->IsFileNode()) << escaping[i].toStdString();
    TBidNode *inside = At(box, QString::number(escaping.size()));
    ASSERT_TRUE(inside->IsFileNode());
    EXPECT_EQ(Stored(inside), QByteArray("inside"));
    // Only the document inside the folder adds a row.
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserBidLib")), rows + 1);
    // All refused names are reported together in one prompt, which says they lie outside the
    // folder.
    ASSERT_EQ(prompt.shown().size(), 1);
    for (const QString &name : escaping)
        EXPECT_TRUE(prompt.lastText().contains(name)) << name.toStdString();
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral(u"文件夹之外")));
}

// A list file cut short or made of noise: the format message, nothing added.
TEST_F(ImportOldTest, BrokenListFilesAddNothing)
{
    FillText(box, QStringLiteral(u"<Tree><Node name=\"已有\"/></Tree>"));
    Doc(QStringLiteral("a.doc"));
    TListSpec spec;
    spec.titles = QStringList{QStringLiteral("A"), QStringLiteral(" B")};
    spec.files = QStringList{QStringLiteral("a.doc"), QStringLiteral("a.doc")};
    // A valid two-entry list file; every broken input below is cut from it or altered from it.
    const QByteArray whole = ListFile(spec);
    const QString before = Shape();
    const int rows = Count(UserDb(), QStringLiteral("Sys_UserBidLib"));

    QList<QByteArray> broken;
    // Prefixes of the valid file, from empty up to one byte short.
    for (const int cut : {0, 1, 2, 10, int(whole.size()) / 2, int(whole.size()) - 30, int(whole.size()) - 1})
        broken.append(whole.left(cut));
    QByteArray badTag = whole;
    // The valid file with its second byte replaced.
    badTag[1] = char(7);
    broken.append(badTag);
    // A hand-made stream: byte 1, byte 12, four bytes taken as the length, and then only three
    // bytes of content.
    QByteArray hugeLength(1, char(1));
    hugeLength.append(char(12)).append("\xff\xff\xff\x7f", 4).append("abc");
    broken.append(hugeLength);
    // A valid list whose header lacks its last entry.
    TListSpec shortHeader = spec;
    shortHeader.header.removeLast();
    broken.append(ListFile(shortHeader));
    // A fixed seed makes the twenty noise inputs the same on every run.
    QRandomGenerator random(20040501);
    for (int i = 0; i < 20; ++i) {
        QByteArray noise(int(random.bounded(1, 400)), Qt::Uninitialized);
        for (char &c : noise)
            c = char(random.bounded(256));
        // Every odd-numbered sample starts with byte 1, as the hand-made stream does, so the noise
        // does not always fail on its first byte.
        if (i % 2)
            noise[0] = char(1);
        broken.append(noise);
    }

    for (const QByteArray &bytes : broken) {
        // List writes a valid list to get the path, and Write then replaces its content with the
        // broken bytes.
        const QString path = List(spec, QStringLiteral("broken.Bid"));
        Write(path, bytes);
        try {
            ImportOldProject(*box, path);
            // Reached only when a broken input was read without error; the hex dump shows which
            // input it was.
            ADD_FAILURE() << "read: " << bytes.toHex().toStdString();
        } catch (const TBidError &e) {
            // The error names the list file by its native path and says its format may be wrong.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(u"导入数据文件（") + QDir::toNativeSeparators(path)
                                               + QStringLiteral(u"）出错，数据文件格式可能不对")))
                << e.message().toStdString();
        }
        // After each failure neither the tree nor the row count has changed, so a broken list adds
        // nothing at all.
        EXPECT_EQ(Shape(), before);
        EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserBidLib")), rows);
    }
}

// The command: missing files stop it, a broken list ends it with its error,
// a list without entries or a document without a marker is "not in the format".
TEST_F(ImportOldTest, TheCommandTellsWhatWentWrong)
{
    TListSpec spec;
    spec.titles = QStringList{QStringLiteral(u"投标书")};
    spec.files = QStringList{QStringLiteral("a.doc")};
    const QByteArray a = Doc(QStringLiteral("a.doc"));
    const QString good = List(spec);
    // A list file with no entries, under a different suffix.
    const QString empty = List(TListSpec(), QStringLiteral("empty.Lib"));
    const QString plain = Write(folder + QStringLiteral("/plain.doc"), QByteArray("PK\x03\x04 plain", 10));
    const QString marked = folder + QStringLiteral(u"/单个文档.doc");
    Write(marked, QByteArray("kavio") + "single");
    const QString building = Write(folder + QStringLiteral("/building.doc"), QByteArray("oivak") + "building");
    const QString missing = folder + QStringLiteral("/gone.Bid");

    // The command's file dialog will return these seven paths in this order.
    prompt.nextFiles({good, empty, plain, marked, building, missing, good});
    ImportOldFiles(*box);
    // The empty list, the unmarked document, the building document and the missing file each give
    // one prompt. The good list and the single marked document pass without one.
    EXPECT_EQ(prompt.texts(),
              (QStringList{QStringLiteral(u"导入数据文件（") + QDir::toNativeSeparators(empty)
                               + QStringLiteral(u"）出错，数据文件格式可能不对"),
                           QStringLiteral(u"导入数据文件（") + QDir::toNativeSeparators(plain)
                               + QStringLiteral(u"）出错，数据文件格式可能不对"),
                           QStringLiteral(u"不能导入建筑版本的文档!"),
                           QStringLiteral(u"该文件（") + QDir::toNativeSeparators(missing) + QStringLiteral(u"）不存在了!")}));
    // The files after the missing one were not imported again.
    EXPECT_EQ(Shape(), QStringLiteral(u"投标书 [doc]\n单个文档 [doc]\n"));
    EXPECT_EQ(Stored(At(box, QStringLiteral("1"))), QByteArray("single"));

    // A list file that ends early makes ImportOldFiles throw instead of showing a prompt, and the
    // good list chosen after it is not imported.
    const QString broken = Write(folder + QStringLiteral("/broken.Qcf"), QByteArray("\x01\x06\x05" "ab", 5));
    prompt.clear();
    prompt.nextFiles({broken, good});
    EXPECT_THROW(ImportOldFiles(*box), TBidError);
    EXPECT_EQ(Shape(), QStringLiteral(u"投标书 [doc]\n单个文档 [doc]\n"));
}

// Attaching a marked ".doc" to a node imports it without the marker; the
// building edition's documents are refused.
TEST_F(ImportOldTest, AttachingMarkedDocuments)
{
    // Installs the check that Hangup applies to the ".doc" files it attaches; TearDown removes it
    // again.
    InstallEditionMarkerCheck();
    FillText(box, QStringLiteral(u"<Tree><Node name=\"资料\"/></Tree>"));
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    const QString building = Write(folder + QStringLiteral(u"/建筑.doc"), QByteArray("oivak") + "building");
    const QString marked = Write(folder + QStringLiteral(u"/公路.DOC"), QByteArray("kavio") + "highway");
    const QString plain = Write(folder + QStringLiteral(u"/普通.doc"), QByteArray("\xD0\xCF\x11\xE0 plain", 10));
    const int rows = Count(UserDb(), QStringLiteral("Sys_UserBidLib"));

    prompt.nextFiles({building});
    // Hangup with only the building document shows its prompt and returns null, adding no row and
    // no child.
    EXPECT_EQ(box->Hangup(), nullptr);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"不能导入建筑版本的文档!")});
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserBidLib")), rows);
    EXPECT_EQ(At(box, QStringLiteral("0"))->ChildCount(), 0);

    prompt.clear();
    // The uppercase suffix ".DOC" is still checked, and a document without a marker is attached as
    // it is.
    prompt.nextFiles({marked, plain});
    ASSERT_TRUE(box->Hangup());
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_EQ(Shape(), QStringLiteral(u"资料\n  公路 [doc]\n  普通 [doc]\n"));
    // The marked document is stored without its marker, and the plain one byte for byte.
    EXPECT_EQ(Stored(At(box, QStringLiteral("0/0"))), QByteArray("highway"));
    EXPECT_EQ(Stored(At(box, QStringLiteral("0/1"))), QByteArray("\xD0\xCF\x11\xE0 plain", 10));
}

} // namespace
