// The dialogs of the cost-data and project-management imports.
#include "ImportDataRoot.h"

#include "import/TGetPMData.h"
#include "import/TQuarix.h"
#include "import/gui/LoadProjFrm.h"
#include "import/gui/QuarixMainFrm.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// Fixture that gives each test its own TQuarix connected to cost.db from the import data root,
// plus a main form built on it; the scripted prompt records the messages the code under test
// shows.
class QuarixFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The data root must be present, DBFile must be set before Connect, and the form is built
        // only after a successful connection, so tests start with a filled project grid.
        ASSERT_TRUE(TImportData::Get().Ok());
        tool.DBFile = TImportData::Get().Path(QStringLiteral("cost.db"));
        // If the connection fails, the last prompt text is printed so the cause shows in the
        // failure output.
        ASSERT_TRUE(tool.Connect()) << prompt.lastText().toStdString();
        form = std::make_unique<TQuarixMainForm>(tool);
    }
    // Emits the tree's double-click signal directly for column 0 instead of simulating a mouse
    // event.
    void DoubleClick(QTreeWidgetItem *item) { emit form->SectionTree()->itemDoubleClicked(item, 0); }

    // Members are destroyed in reverse order, so the form goes first, then the tool, then the
    // prompt that may still collect messages.
    TScriptedPrompt prompt;
    TQuarix tool;
    std::unique_ptr<TQuarixMainForm> form;
};

TEST_F(QuarixFormTest, SectionsLoadOnceAndGoWithTheProject)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral(u"导入Kavio造价数据"));
    EXPECT_EQ(form->ProjectGrid()->rowCount(), 2);
    EXPECT_EQ(form->ProjectGrid()->item(0, 1)->text(), QStringLiteral(u"G210国道改建工程"));
    QTreeWidgetItem *road = form->SectionTree()->topLevelItem(0);
    QTreeWidgetItem *bridge = form->SectionTree()->topLevelItem(1);
    EXPECT_EQ(road->text(0), QStringLiteral(u"路线标"));
    EXPECT_EQ(bridge->text(0), QStringLiteral(u"独立桥梁标"));
    DoubleClick(road);
    EXPECT_EQ(road->childCount(), 2);
    DoubleClick(road);
    EXPECT_EQ(road->childCount(), 2); // not loaded again
    DoubleClick(bridge);
    EXPECT_EQ(bridge->childCount(), 1);

    // Moving to project row 1 clears both sections' children; double-clicking again loads that
    // project's sections, here only one.
    form->ProjectGrid()->setCurrentCell(1, 0);
    EXPECT_EQ(road->childCount(), 0);
    EXPECT_EQ(bridge->childCount(), 0);
    DoubleClick(road);
    ASSERT_EQ(road->childCount(), 1);
    EXPECT_EQ(road->child(0)->text(0), QStringLiteral(u"连接线路基合同段"));
}

TEST_F(QuarixFormTest, ReportsWaitForASectionAndConfirmChecksTheChoice)
{
    // Counts the enabled report boxes out of qrReportCount.
    const auto reportsEnabled = [this] {
        int n = 0;
        for (int k = 0; k < qrReportCount; ++k)
            n += form->ReportBox(k)->isEnabled() ? 1 : 0;
        return n;
    };
    // With no section chosen, every report box is disabled and Confirm shows a message with its
    // own caption.
    EXPECT_EQ(reportsEnabled(), 0);
    form->Confirm();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请选择合同段！"));
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"导入"));

    QTreeWidgetItem *road = form->SectionTree()->topLevelItem(0);
    DoubleClick(road);
    // A top-level section is not enough: reports stay disabled and Confirm asks for a specific
    // section.
    form->SectionTree()->setCurrentItem(road);
    EXPECT_EQ(reportsEnabled(), 0);
    form->Confirm();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请选择具体合同段！"));

    // Choosing a child enables every report box and the quota box, but Confirm with nothing
    // checked leaves the result Rejected.
    form->SectionTree()->setCurrentItem(road->child(0));
    EXPECT_EQ(reportsEnabled(), int(qrReportCount));
    EXPECT_TRUE(form->QuotaBox()->isEnabled());
    form->Confirm();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请选择要导入的报表！"));
    EXPECT_EQ(form->result(), int(QDialog::Rejected));

    // One report plus quota is enough: Confirm accepts and copies section, project, checked report
    // set and ShowQuota into the tool.
    form->ReportBox(qrPrices07)->setChecked(true);
    form->QuotaBox()->setChecked(true);
    form->Confirm();
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    EXPECT_EQ(tool.Section.FID, 1);
    EXPECT_EQ(tool.Section.Name, QStringLiteral(u"第一合同段 K0+000～K8+500"));
    EXPECT_EQ(tool.Project.Name, QStringLiteral(u"G210国道改建工程"));
    EXPECT_EQ(tool.Reports, QSet<int>{qrPrices07});
    EXPECT_TRUE(tool.ShowQuota);
}

TEST_F(QuarixFormTest, ThePathPanelGrowsTheWindow)
{
    EXPECT_EQ(form->height(), TQuarixMainForm::NormalHeight);
    EXPECT_EQ(TQuarixMainForm::NormalHeight, 447);
    // Showing the panel adds 35 pixels, 447 to 482, and changes the button text; hiding it undoes
    // both.
    form->TogglePathPanel();
    EXPECT_EQ(form->height(), 482);
    EXPECT_EQ(form->PathButton()->text(), QStringLiteral(u"关闭"));
    EXPECT_FALSE(form->PathPanel()->isHidden());
    form->TogglePathPanel();
    EXPECT_EQ(form->height(), 447);
    EXPECT_EQ(form->PathButton()->text(), QStringLiteral(u"设置Quarix2000所在路径"));

    // A file that is no database: the message, and the tree stays disabled.
    const QString bad = TImportData::Get().Path(QStringLiteral("odbc.ini"));
    // Queues the file name that the next ChooseFile will receive.
    prompt.nextFiles({bad});
    form->ChooseFile();
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"连接数据库错误,请重新输入数据库路径")));
    EXPECT_FALSE(form->SectionTree()->isEnabled());
    EXPECT_EQ(form->ProjectGrid()->rowCount(), 0);
    prompt.nextFiles({TImportData::Get().Path(QStringLiteral("cost.db"))});
    form->ChooseFile();
    EXPECT_TRUE(form->SectionTree()->isEnabled());
    EXPECT_EQ(form->ProjectGrid()->rowCount(), 2);
}

// The project-management form finds its data source through ODBCINI, which is saved first and put
// back at the end.
TEST(LoadProjForm, KindsFollowTheProject)
{
    ASSERT_TRUE(TImportData::Get().Ok());
    const QByteArray old = qgetenv("ODBCINI");
    TScriptedPrompt prompt;
    TGetPMData tool(nullptr);
    {
        // Each form lives in its own block, so it is destroyed before ODBCINI is changed.
        qputenv("ODBCINI", TImportData::Get().Path(QStringLiteral("odbc.ini")).toLocal8Bit());
        TLoadProjForm form(tool);
        EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
        EXPECT_EQ(form.height(), TLoadProjForm::FormHeight);
        ASSERT_EQ(form.ProjectGrid()->rowCount(), 3);
        for (int k = 0; k < PMCharts::KindCount; ++k)
            EXPECT_TRUE(form.KindBox(k)->isEnabled());
        // On row 0 all kind boxes are enabled; on row 1 only box 4 is.
        form.ProjectGrid()->setCurrentCell(1, 0);
        for (int k = 0; k < PMCharts::KindCount; ++k)
            EXPECT_EQ(form.KindBox(k)->isEnabled(), k == 4) << k;
        form.Confirm();
        EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请选择导入内容"));
    }
    // Without the data source.
    const QString empty = TImportData::Get().Path(QStringLiteral("empty-odbc.ini"));
    // Opening the file for writing creates it empty, or truncates it.
    QFile(empty).open(QIODevice::WriteOnly);
    qputenv("ODBCINI", empty.toLocal8Bit());
    // Cleared so texts() holds only the single message from the second form.
    prompt.clear();
    {
        TLoadProjForm form(tool);
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"您尚未安装KavioGanvo2000工程项目管理系统！")});
        EXPECT_EQ(form.ProjectGrid()->rowCount(), 0);
    }
    qputenv("ODBCINI", old);
}

} // namespace
