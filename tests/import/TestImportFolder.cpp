// Attaching a folder tree of documents to a box of the system library.
#include "ImportTestUtil.h"

#include "import/ImportFolder.h"

#include "library/BidNodeKinds.h"
#include "library/BoxTestRoot.h"
#include "library/TBidNode.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"

#include <QDir>

using namespace ImportTest;

namespace {

// For each test, builds a folder tree "资料库" under the temporary root and works on the first system
// box. The tree holds marked and unmarked documents of several kinds, an empty folder, a folder
// outside the tree and three symbolic links.
class ImportFolderTest : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        // When the base fixture skipped or failed, the tree is not built and box stays null.
        if (IsSkipped() || HasFatalFailure())
            return;
        box = SysBox(0);
        ASSERT_TRUE(box);
        top = root.path() + QStringLiteral(u"/资料库");
        // The share folder supplies real template files, so the spreadsheet and the docx written
        // below have valid content.
        const QString share = qEnvironmentVariable("TENDRIX_SHARE");
        QDir().mkpath(top + QStringLiteral(u"/施工组织/图片"));
        QDir().mkpath(top + QStringLiteral(u"/空文件夹"));
        // One document carries each edition marker: the "kavio" one is imported without its
        // marker, and the "oivak" one is refused with a prompt.
        Write(top + QStringLiteral(u"/投标函.doc"), QByteArray("kavio") + "letter");
        Write(top + QStringLiteral(u"/建筑说明.doc"), QByteArray("oivak") + "building");
        Write(top + QStringLiteral(u"/报价.xlsx"), Read(share + QStringLiteral("/Template/ExcelDoc.xltx")));
        Write(top + QStringLiteral(u"/施工组织/总说明.docx"), Read(share + QStringLiteral("/Template/BlankDoc.docx")));
        Write(top + QStringLiteral(u"/施工组织/说明.txt"), QStringLiteral(u"第一行\n第二行\n").toUtf8());
        Write(top + QStringLiteral(u"/施工组织/旧表.xls"), QByteArray("\xD0\xCF\x11\xE0 sheet", 10));
        Write(top + QStringLiteral(u"/施工组织/图片/现场.jpg"), QByteArray("\xFF\xD8\xFF\xE0 jpeg", 9));
        // The PDF is written but never becomes a node, and CountFolderFiles leaves it out of its
        // count.
        Write(top + QStringLiteral(u"/施工组织/图片/说明.pdf"), QByteArray("%PDF-1.4"));
        // Links out of the folder and back into it are not followed.
        const QString outside = root.path() + QStringLiteral(u"/外面");
        QDir().mkpath(outside);
        Write(outside + QStringLiteral(u"/私人.doc"), QByteArray("kavio") + "private");
        // Three links are made: one to a folder outside, one to a file outside, and one from
        // inside back to the top. None of them is followed.
        QFile::link(outside, top + QStringLiteral(u"/施工组织/外链"));
        QFile::link(outside + QStringLiteral(u"/私人.doc"), top + QStringLiteral(u"/私人链接.doc"));
        QFile::link(top, top + QStringLiteral(u"/施工组织/回到顶层"));
    }

    // Renders the box's tree as one line per node in tree order, indented two spaces per depth
    // level, with file nodes followed by their file kind in brackets.
    QString Shape()
    {
        QString text;
        for (TBidNode *n = box->Tree()->Model()->First(); n; n = n->NextInTreeOrder())
            text += QString(n->Depth() * 2, u' ') + n->Text()
                + (n->IsFileNode() ? QStringLiteral(" [%1]").arg(n->FileKind()) : QString()) + u'\n';
        return text;
    }
    // Reads the node's record from library kind 0 and inflates it; a negative return from
    // ReadFileRecord gives an empty array.
    QByteArray Stored(const TBidNode *node)
    {
        QByteArray stream;
        if (TBidDataBox::ReadFileRecord(0, node->NodeID(), &stream, nullptr) < 0)
            return QByteArray();
        return CommonProc::Inflate(stream);
    }

    TBidDataBox *box = nullptr;
    QString top;
};

TEST_F(ImportFolderTest, TheTreeOfTheFolderBecomesNodes)
{
    box->Tree()->ClearNodes();
    FillText(box, QStringLiteral(u"<Tree><Node name=\"目标\"><Node name=\"文件\" NodeType=\"1\" NodeLevel=\"1\"/></Node></Tree>"));
    // The row count before the import, so that only the rows the import adds are compared later.
    const int rows = Count(SysDb(), QStringLiteral("Res_ResNode"));
    // Seven files are counted, because the PDF and the linked files are left out.
    EXPECT_EQ(CountFolderFiles(top), 7);

    // A file node chosen: the folder goes below its parent.
    QList<int> steps;
    // Each call records done * 100 + total; returning true lets the import go on.
    TBidNode *node = ImportFolder(*box, top, At(box, QStringLiteral("0/0")), [&](int done, int total, const QString &) {
        steps.append(done * 100 + total);
        return true;
    });
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Parent(), At(box, QStringLiteral("0")));
    // There are seven steps, each with total 7, running from 107 to 707. The refused building
    // document still counts as a step.
    EXPECT_EQ(steps, (QList<int>{107, 207, 307, 407, 507, 607, 707}));
    // Entries in the order of their names; links out of the folder and back are passed over.
    EXPECT_EQ(Shape(), QStringLiteral(u"目标\n"
                                      u"  文件 [0]\n"
                                      u"  资料库\n"
                                      u"    投标函 [0]\n"
                                      u"    报价 [1]\n"
                                      u"    施工组织\n"
                                      u"      图片\n"
                                      u"        现场 [3]\n"
                                      u"      总说明 [0]\n"
                                      u"      旧表 [1]\n"
                                      u"      说明 [0]\n"
                                      u"    空文件夹\n"))
        << Shape().toStdString();
    // Six new rows, one per file node in the shape above, so folder nodes add none.
    EXPECT_EQ(Count(SysDb(), QStringLiteral("Res_ResNode")), rows + 6);
    // The earlier version's document without its marker; the building edition's refused.
    TBidNode *letter = node->FirstChild();
    EXPECT_EQ(Stored(letter), QByteArray("letter"));
    // The refused documents are reported in a single prompt that names the file.
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"不能导入建筑版本的文档!")));
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral(u"建筑说明.doc")));
    EXPECT_EQ(node->NodeLevel(), 2);
    EXPECT_EQ(letter->NodeLevel(), 2);

    // Restart reopens the library, so the box is fetched again before the tree is read; the
    // picture node must still be there.
    Restart();
    box = SysBox(0);
    EXPECT_TRUE(Shape().contains(QStringLiteral(u"        现场 [3]\n")));
}

TEST_F(ImportFolderTest, CancellingTakesEverythingBack)
{
    box->Tree()->ClearNodes();
    FillText(box, QStringLiteral(u"<Tree><Node name=\"目标\"/></Tree>"));
    const QString before = Shape();
    const int rows = Count(SysDb(), QStringLiteral("Res_ResNode"));
    // The callback returns false when done reaches 3, which cancels the import. The import then
    // returns null, and the tree and the row count must be as they were before.
    EXPECT_EQ(ImportFolder(*box, top, At(box, QStringLiteral("0")),
                           [](int done, int, const QString &) { return done < 3; }),
              nullptr);
    EXPECT_EQ(Shape(), before);
    EXPECT_EQ(Count(SysDb(), QStringLiteral("Res_ResNode")), rows);

    // A folder that does not exist gives null, even with no target node and no callback, and
    // leaves the tree unchanged.
    EXPECT_EQ(ImportFolder(*box, root.path() + QStringLiteral(u"/没有这个文件夹"), nullptr), nullptr);
    EXPECT_EQ(Shape(), before);
}

// Only an administrator changes the system library.
TEST_F(ImportFolderTest, OthersCannotChangeTheSystemLibrary)
{
    // A newly added user who is not an administrator logs in, and the box is fetched again under
    // that login.
    AddUser(QStringLiteral(u"张工"));
    LoginAs(QStringLiteral(u"张工"));
    box = SysBox(0);
    const QString before = Shape();
    // For this user the import throws TBidError before any node is added.
    EXPECT_THROW(ImportFolder(*box, top, nullptr), TBidError);
    EXPECT_EQ(Shape(), before);
}

} // namespace
