// The sample project a new installation starts with.
#include "library/BoxTestRoot.h"
#include "library/TBidNode.h"
#include "platform/word/DocxChecker.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordTables.h"
#include "platform/word/WordTestSupport.h"

#include <QDateTime>

// A root made as the set-up makes one, opened as the program opens it.
class SampleProject : public BoxTest
{
protected:
    // Builds a root the way installation does, then registers the info, the data and the commands
    // the program reaches through its global setters. bidData is built from *info, so info must
    // exist first. The login comes last, once data and commands are in place.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Seeded from the share directory named by TENDRIX_SHARE, the way the set-up seeds a new
        // root.
        Db::SeedInstallationRoot(root.path(), qEnvironmentVariable("TENDRIX_SHARE"));
        info = std::make_unique<TBidSysInfo>(root.path());
        bidData = std::make_unique<TBidData>(*info);
        SetBidSysInfo(info.get());
        SetBidData(bidData.get());
        SetBidCommands(&commands);
        LoginAs(QString());
    }
};

// The administrator's current bid box holds the project "示例工程" with its
// row of project information, titles for a technical bid and real documents
// under them: sound packages with body text, one with a table and one with a
// picture, readable from outside.
TEST_F(SampleProject, FreshInstallationHoldsTheSampleProject)
{
    // Box 1 of the user logged in by SetUp.
    TBidDataBox *current = UserBox(1);
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->Tree()->Model()->TopCount(), 1);
    // Path "0" is the first top-level node of the box.
    const TBidNode *project = At(current, QStringLiteral("0"));
    EXPECT_EQ(project->Text(), QStringLiteral(u"示例工程"));
    EXPECT_EQ(project->NodeType(), ntProject);
    EXPECT_EQ(project->FileKind(), fkWord);
    EXPECT_GT(project->NodeID(), 0);
    // Even the project node holds a file that can be extracted.
    EXPECT_FALSE(current->ExtractNodeFile(project, QString()).isEmpty()) << "its bid document starts blank";

    // Joins the project row to its type table by PrjLXID, so the type comes back as its name.
    QSqlQuery row = Db::Exec(UserDb(), QStringLiteral("SELECT p.PrjName, t.PrjLXName, p.PrjUnit, p.CreateDate, p.projectGK, p.UserID "
                                                      "FROM Sys_BidProject p JOIN SYS_ProjectLX t ON t.PrjLXID = p.PrjLXID "
                                                      "WHERE p.NodeID = ?"),
                             {project->NodeID()});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral(u"示例工程"));
    EXPECT_EQ(row.value(1).toString(), QStringLiteral(u"房屋建筑工程"));
    EXPECT_FALSE(row.value(2).toString().isEmpty());
    // CreateDate is stored as ISO text; the value is printed when it does not parse.
    EXPECT_TRUE(QDateTime::fromString(row.value(3).toString(), Qt::ISODate).isValid()) << row.value(3).toString().toStdString();
    EXPECT_TRUE(row.value(4).toString().contains(u"框架结构"));
    // The project belongs to the user logged in by SetUp.
    EXPECT_EQ(row.value(5).toInt(), BidUserManage().UserID);

    QStringList titles;
    int files = 0, tables = 0, pictures = 0, characters = 0;
    TWordApplication word;
    // Walks in tree order from the project's first child, and stops at the first node that is no
    // longer under the project.
    for (TBidNode *n = project->FirstChild(); n && n->HasAsAncestor(project); n = n->NextInTreeOrder()) {
        if (!n->IsFileNode()) {
            EXPECT_EQ(n->NodeType(), ntTitle);
            // Two spaces per level below the project, so its direct children are unindented, as in
            // the expected list.
            titles << QString(2 * (n->Depth() - 1), u' ') + n->Text();
            continue;
        }
        ++files;
        // Each file node carries the caption of the title it sits under, and that caption is also
        // its keywords.
        EXPECT_EQ(n->Text(), n->Parent()->Text());
        EXPECT_EQ(current->GetNodeKeywords(n), n->Text());
        const QString file = current->ExtractNodeFile(n, QString());
        ASSERT_FALSE(file.isEmpty()) << n->Text().toStdString();
        // An empty list from DocxChecker means the package raised no complaints.
        EXPECT_EQ(DocxChecker::check(ReadAll(file)), QStringList()) << n->Text().toStdString();
        TWordDocumentPtr doc = word.Documents().Open(file);
        const QString text = doc->Range()->Text();
        characters += int(text.size());
        EXPECT_GT(text.size(), 300) << n->Text().toStdString();
        // Outline level 10 is checked for every paragraph, so no body document brings a heading of
        // its own.
        for (int i = 1; i <= doc->Paragraphs().Count(); ++i)
            EXPECT_EQ(doc->Paragraphs().Item(i)->OutlineLevel(), 10) << "no headings inside a node document";
        tables += doc->Tables().Count();
        pictures += doc->InlineShapes().Count();
        // Only a document holding a picture is read by python-docx, which must see one shape of
        // positive width.
        if (doc->InlineShapes().Count() > 0 && WordTest::haveDocxModule()) {
            EXPECT_EQ(WordTest::runDocxScript(file, QStringLiteral("d = docx.Document(sys.argv[1])\n"
                                                                   "print(len(d.inline_shapes), d.inline_shapes[0].width > 0)\n")),
                      QStringLiteral("1 True\n"));
        }
        doc->Close();
    }
    EXPECT_EQ(titles, QStringList({QStringLiteral(u"施工组织设计"), QStringLiteral(u"  编制依据"), QStringLiteral(u"  工程概况"),
                                   QStringLiteral(u"  施工部署"), QStringLiteral(u"  施工现场平面布置"), QStringLiteral(u"  主要施工方法"),
                                   QStringLiteral(u"    土方与基坑工程"), QStringLiteral(u"    钢筋混凝土工程"),
                                   QStringLiteral(u"质量保证措施"), QStringLiteral(u"安全生产保证措施"), QStringLiteral(u"工期保证措施"),
                                   QStringLiteral(u"文明施工与环境保护措施")}));
    // Ten file nodes; together they must hold at least three tables, exactly one picture and over
    // 4000 characters.
    EXPECT_EQ(files, 10);
    EXPECT_GE(tables, 3);
    EXPECT_EQ(pictures, 1);
    EXPECT_GT(characters, 4000) << "several pages of text";

    // Only the first installation's administrator gets it; the other boxes start empty.
    EXPECT_EQ(UserBox(2)->Tree()->Model()->TopCount(), 0);
}
