// Charts of the project-management program, read through the ODBC data
// source "Proj" and added to the current bid box as pictures.
#include "ImportDataRoot.h"

#include "import/TGetPMData.h"

#include "library/BidNodeKinds.h"
#include "library/BoxTestRoot.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"

namespace {

// Each test points ODBCINI at the test data's odbc.ini so the data source "Proj" can be found. It
// then prepares a TGetPMData tool whose selected and current bid box is user box 1.
class PMDataTest : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(TImportData::Get().Ok());
        // The old value is kept so TearDown can restore it for the tests that follow.
        m_oldIni = qgetenv("ODBCINI");
        qputenv("ODBCINI", TImportData::Get().Path(QStringLiteral("odbc.ini")).toLocal8Bit());
        box = qobject_cast<TBidProjectBox *>(UserBox(1));
        // The charts are added as children of "进度计划", which is selected below.
        Fill(box, "<Tree><Node name=\"G210投标\" NodeType=\"2\"><Node name=\"进度计划\"/></Node></Tree>");
        box->Tree()->SetSelected(At(box, QStringLiteral("0/0")));
        tool = std::make_unique<TGetPMData>(nullptr);
        TToolContext context;
        context.SelectedBox = box;
        context.CurrentBidBox = box;
        ASSERT_TRUE(PrepareTool(*tool, context));
    }
    void TearDown() override
    {
        // The tool is released before ODBCINI is restored and before the base fixture tears down
        // the boxes the tool refers to.
        tool.reset();
        qputenv("ODBCINI", m_oldIni);
        BoxTest::TearDown();
    }
    // Lists each child of "进度计划" as its caption followed by its file kind.
    QStringList Added() const
    {
        QStringList list;
        TBidNode *parent = At(box, QStringLiteral("0/0"));
        for (int i = 0; i < parent->ChildCount(); ++i) {
            TBidNode *n = parent->Child(i);
            list.append(QStringLiteral("%1 %2").arg(n->Text()).arg(n->FileKind()));
        }
        return list;
    }
    // Every chart kind chosen.
    static std::array<bool, PMCharts::KindCount> All()
    {
        std::array<bool, PMCharts::KindCount> all;
        all.fill(true);
        return all;
    }

    TBidProjectBox *box = nullptr;
    std::unique_ptr<TGetPMData> tool;
    QByteArray m_oldIni;
};

TEST(PMCharts, SplitPaths)
{
    // Paths are separated by "|". An empty piece after a trailing separator is dropped, an empty
    // string gives no path, and a lone "|" gives one empty path.
    EXPECT_EQ(SplitPaths(QStringLiteral("/a/1.png|/b/2.png|")), (QStringList{QStringLiteral("/a/1.png"), QStringLiteral("/b/2.png")}));
    EXPECT_EQ(SplitPaths(QStringLiteral("/a/1.png|/b/2.png")), (QStringList{QStringLiteral("/a/1.png"), QStringLiteral("/b/2.png")}));
    EXPECT_EQ(SplitPaths(QStringLiteral("/a/1.png")), QStringList{QStringLiteral("/a/1.png")});
    EXPECT_EQ(SplitPaths(QString()), QStringList());
    EXPECT_EQ(SplitPaths(QStringLiteral("|")), QStringList{QString()});
}

TEST_F(PMDataTest, ProjectsAndTheirChartKinds)
{
    EXPECT_TRUE(OdbcDataSourcePresent(QStringLiteral("Proj")));
    EXPECT_FALSE(OdbcDataSourcePresent(QStringLiteral("NoSuchSource")));
    TProjDataSource source;
    ASSERT_TRUE(source.Connect()) << source.Error().toStdString();
    QList<TProjDataSource::TProject> projects;
    ASSERT_TRUE(source.LoadProjects(&projects)) << source.Error().toStdString();
    // The test data holds three projects.
    ASSERT_EQ(projects.size(), 3);
    EXPECT_EQ(projects[0].PrjName, QStringLiteral(u"G210国道改建工程施工进度计划"));

    TProjDataSource::TCharts charts;
    // Project 1 offers every kind: kind 2 with three pictures and each other kind with one.
    ASSERT_TRUE(source.LoadChartFiles(1, &charts));
    for (int k = 0; k < PMCharts::KindCount; ++k) {
        EXPECT_TRUE(charts.Present[size_t(k)]);
        EXPECT_EQ(charts.Paths[size_t(k)].size(), k == 2 ? 3 : 1) << k;
    }
    // Only the kinds a project names are offered.
    ASSERT_TRUE(source.LoadChartFiles(2, &charts));
    for (int k = 0; k < PMCharts::KindCount; ++k)
        EXPECT_EQ(charts.Present[size_t(k)], PMCharts::Kinds()[size_t(k)] == QStringLiteral(u"横道图")) << k;
}

TEST_F(PMDataTest, EveryPictureBecomesAPictureNode)
{
    TProjDataSource source;
    ASSERT_TRUE(source.Connect());
    TProjDataSource::TCharts charts;
    ASSERT_TRUE(source.LoadChartFiles(1, &charts));
    QList<int> steps;
    // Each progress call records done * 10 + total.
    ASSERT_TRUE(tool->ImportCharts(charts, All(), [&](int done, int total) { steps.append(done * 10 + total); }));
    // There are seven steps, each with total 7, while nine pictures are added. So progress counts
    // chart kinds, not pictures, and the three pictures of kind 2 make one step.
    EXPECT_EQ(steps, (QList<int>{17, 27, 37, 47, 57, 67, 77}));
    // Each picture is named after its kind with a running number and is stored with file kind 3.
    EXPECT_EQ(Added(), (QStringList{QStringLiteral(u"简易横道图1 3"), QStringLiteral(u"斜率图1 3"), QStringLiteral(u"单网图1 3"),
                                    QStringLiteral(u"单网图2 3"), QStringLiteral(u"单网图3 3"), QStringLiteral(u"双网图1 3"),
                                    QStringLiteral(u"横道图1 3"), QStringLiteral(u"工程管理曲线1 3"), QStringLiteral(u"施工计划图1 3")}));
    // A successful import ends with one prompt.
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"导入完毕")});
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"导入Proj数据"));
    // The stored picture is the file itself.
    TBidNode *first = At(box, QStringLiteral("0/0/0"));
    EXPECT_EQ(BoxTest::ReadAll(box->ExtractNodeFile(first, QString())),
              BoxTest::ReadAll(charts.Paths[0].first()));
}

// One missing picture keeps its whole kind out; the other kinds still come.
TEST_F(PMDataTest, AMissingPictureBlocksItsKindOnly)
{
    TProjDataSource source;
    ASSERT_TRUE(source.Connect());
    TProjDataSource::TCharts charts;
    ASSERT_TRUE(source.LoadChartFiles(3, &charts));
    ASSERT_TRUE(tool->ImportCharts(charts, All()));
    // Project 3 lacks one picture. Only the curve's kind is added, and the first of the two
    // prompts names the lost file.
    EXPECT_EQ(Added(), QStringList{QStringLiteral(u"工程管理曲线1 3")});
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"导入Ganvo2000数据"));
    EXPECT_TRUE(prompt.shown()[0].text.startsWith(QStringLiteral(u"文件:")));
    EXPECT_TRUE(prompt.shown()[0].text.endsWith(QStringLiteral(u"已删除.png 已丢失！")));
}

TEST_F(PMDataTest, ConfirmWantsAKindThatIsThere)
{
    TProjDataSource::TCharts none;
    // Charts with no kind present give "请选择有效的导入工程项" and add nothing.
    EXPECT_FALSE(tool->ImportCharts(none, All()));
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请选择有效的导入工程项"));
    TProjDataSource source;
    ASSERT_TRUE(source.Connect());
    TProjDataSource::TCharts charts;
    ASSERT_TRUE(source.LoadChartFiles(2, &charts));
    std::array<bool, PMCharts::KindCount> onlyCurve{};
    // Only a kind that project 2 does not offer is chosen, so the import asks for a choice instead
    // of adding anything.
    onlyCurve[5] = true; // 工程管理曲线, which project 2 does not have
    EXPECT_FALSE(tool->ImportCharts(charts, onlyCurve));
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请选择导入内容"));
    EXPECT_TRUE(Added().isEmpty());
}

} // namespace
