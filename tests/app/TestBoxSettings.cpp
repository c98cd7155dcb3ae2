// The settings dialog with the box pages, the library layouts and panels,
// and the recent-node lists of the main window.
#include "LibraryAppFixture.h"

#include "app/BidSplitter.h"
#include "app/SetSysInfoFrm.h"
#include "base/BidSysInfo.h"
#include "library/TRecentNodes.h"
#include "platform/db/ServerConnection.h"
#include "support/PgTestServer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// Answers the box name dialog with `name` and `description` ("确定").
void AnswerName(TSetSysInfoForm &dialog, const QString &name, const QString &description = {})
{
    // The hook replaces showing the name dialog. It fills both fields, runs the dialog's own name
    // check, and reports OK only when that check accepted the form.
    dialog.EditForm().Run = [name, description](TEditBidBoxForm &form) {
        form.NameField()->setText(name);
        form.DescriptionField()->setText(description);
        form.CheckBoxName();
        return form.result() == QDialog::Accepted;
    };
}

// A root whose settings name a database on the test server, prepared as the
// program's start prepares it; skipped without a server.
class ServerAppTest : public LibraryAppTest
{
protected:
    // This replaces the base SetUp. Instead of seeding database files, it points the root's
    // settings at a new database on the test server and prepares the root as the start would.
    void SetUp() override
    {
        const QString missing = PgTest::Missing();
        // Skipping here leaves serverDb empty, which TearDown checks before dropping anything.
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        ASSERT_TRUE(root.isValid());
        serverDb = PgTest::NewDatabase();
        PgTest::PointRootAt(root.path(), serverDb);
        Db::PrepareRootForStart(root.path(), [] { return qEnvironmentVariable("TENDRIX_SHARE"); });
        previous = SetUserDialogs(&login);
    }
    void TearDown() override
    {
        // The program is stopped before the database is dropped, so none of its connections are
        // open at that point.
        LibraryAppTest::TearDown();
        if (!serverDb.isEmpty())
            PgTest::DropDatabase(serverDb);
    }
    QString serverDb;
};

} // namespace

TEST_F(ServerAppTest, AServerInstallationStartsWithoutDatabaseFilesAndShowsItsServerInsteadOfAFile)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(BidData()->OnServer());
    // A server installation keeps no *.db files in its Data folder, yet the document template is
    // still put in place.
    EXPECT_TRUE(QDir(root.path() + QStringLiteral("/Data")).entryList({QStringLiteral("*.db")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(root.path() + QStringLiteral("/Template/Normal.dotx")));

    const QString before = BidSysInfo()->ResLibFileName;
    TSetSysInfoForm dialog(&Form());
    dialog.LoadSettingsPages();
    // The library field names the server database and cannot be edited; the buttons that would
    // choose a file are hidden.
    auto *place = dialog.findChild<QLineEdit *>(QStringLiteral("edtResLib"));
    EXPECT_EQ(place->text(), PgTest::Settings(serverDb).describe());
    EXPECT_TRUE(place->isReadOnly());
    for (const char *button : {"btnBrowse", "btnDefault"})
        EXPECT_TRUE(dialog.findChild<QPushButton *>(QString::fromLatin1(button))->isHidden()) << button;
    // "默认设置" reached anyway puts no file in its place, and "确定" keeps the stored choice.
    dialog.UseDefaultLibrary();
    EXPECT_EQ(place->text(), PgTest::Settings(serverDb).describe());
    dialog.ApplySettings();
    EXPECT_EQ(BidSysInfo()->ResLibFileName, before);
}

TEST_F(LibraryAppTest, AddingAUserBoxGivesItTheNextBoxIDAndShowsItsTabOnlyAfterOK)
{
    ASSERT_TRUE(Start());
    TSetSysInfoForm dialog(&Form());
    dialog.LoadSettingsPages();
    AnswerName(dialog, QStringLiteral(u"  投标资料  "), QStringLiteral(u"常用的投标资料"));
    dialog.AddBox(1);
    // A fresh root holds six user boxes, so the new one gets ID 7, index 6 and InOrder 7. Its name
    // is trimmed and its tab stays hidden until the settings are applied.
    TBidBox *added = UserLib().FindBox(7);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Kind(), TBidBoxKind::Extension);
    EXPECT_EQ(added->Caption(), QStringLiteral(u"投标资料"));
    EXPECT_FALSE(added->TabVisible());
    EXPECT_EQ(UserLib().IndexOf(added), 6);
    EXPECT_FALSE(system->UserLibFrame()->PageControl()->isTabVisible(6));
    // The row is written at once, with Show already 1 and IsSys 0, although the tab appears only
    // after "确定".
    QSqlQuery row = Db::Exec(UserDb(),
                             QStringLiteral("SELECT Name, SM, Show, InOrder, IsSys FROM Sys_UserBox WHERE BoxID = 7"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral(u"投标资料"));
    EXPECT_EQ(row.value(1).toString(), QStringLiteral(u"常用的投标资料"));
    EXPECT_EQ(row.value(2).toInt(), 1);
    EXPECT_EQ(row.value(3).toInt(), 7);
    EXPECT_EQ(row.value(4).toInt(), 0);

    // A name another box has, in any letter case, is refused by the name dialog.
    dialog.EditForm().Run = [](TEditBidBoxForm &form) {
        form.NameField()->setText(QStringLiteral(u"素材箱"));
        form.CheckBoxName();
        return form.result() == QDialog::Accepted;
    };
    // The scripted prompt answers the refusal with OK; the box count stays at seven.
    prompt.nextAnswer(TMsgAnswer::Ok);
    dialog.AddBox(1);
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"标书箱同名,请重新输入标书箱的名称"));
    EXPECT_EQ(UserLib().BoxCount(), 7);

    // "确定": the tab shows in its place.
    dialog.OkClicked();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    dialog.ApplySettings();
    EXPECT_TRUE(added->TabVisible());
    EXPECT_TRUE(system->UserLibFrame()->PageControl()->isTabVisible(6));
    EXPECT_EQ(system->UserLibFrame()->PageControl()->tabText(6), QStringLiteral(u"投标资料"));

    // At the next start the new box is an extension box with its tab.
    ASSERT_TRUE(Restart());
    ASSERT_TRUE(UserLib().FindBox(7));
    EXPECT_EQ(UserLib().FindBox(7)->Kind(), TBidBoxKind::Extension);
    EXPECT_TRUE(UserLib().FindBox(7)->TabVisible());
}

TEST_F(LibraryAppTest, StandardBoxesCannotBeDeletedOrRenamedAndFullBoxesStay)
{
    ASSERT_TRUE(Start());
    TSetSysInfoForm dialog(&Form());
    dialog.LoadSettingsPages();
    // Box 2 on the user page (page 1) is a standard box, so both delete and rename are refused
    // with a message.
    dialog.SelectBoxRow(1, 2);
    dialog.DeleteBox(1);
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"素材箱为系统提供的箱，不允许删除"));
    dialog.RenameBox(1);
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"该箱为系统提供的箱，不允许重命名"));

    AnswerName(dialog, QStringLiteral(u"临时箱"));
    dialog.AddBox(1);
    // One node makes the new box non-empty, which blocks its deletion.
    UserBox(7)->LoadNodes(QByteArray("<Tree><Node name=\"X\" NodeType=\"0\"></Node></Tree>"), nullptr);
    dialog.SelectBoxRow(1, 7);
    dialog.DeleteBox(1);
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"临时箱中已包含有数据，不能删除，请先清空该箱！"));
    ASSERT_TRUE(UserBox(7));

    UserBox(7)->Tree()->ClearNodes();
    // Once the box is empty, deleting asks for confirmation; answered Yes, the box leaves both the
    // library and Sys_UserBox.
    prompt.nextAnswer(TMsgAnswer::Yes);
    dialog.SelectBoxRow(1, 7);
    dialog.DeleteBox(1);
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"临时箱中所含所有数据将被永久删除，是否要删除"));
    EXPECT_FALSE(UserLib().FindBox(7));
    EXPECT_FALSE(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBox WHERE BoxID = 7")).toInt());

    // Moving the current bid box down exchanges its place with the material box.
    dialog.SelectBoxRow(1, 1);
    dialog.MoveBoxRow(1, 1);
    dialog.ApplySettings();
    EXPECT_EQ(UserLib().Box(0), UserBox(2));
    EXPECT_EQ(UserLib().Box(1), UserBox(1));
    EXPECT_EQ(system->UserLibFrame()->PageControl()->tabText(0), QStringLiteral(u"素材箱"));
}

TEST_F(LibraryAppTest, ASystemBoxesPageOfAUserWhoIsNotAnAdministratorOnlyShowsAndHides)
{
    AddUser(QStringLiteral(u"李工"));
    login.userName = QStringLiteral(u"李工");
    ASSERT_TRUE(Start());
    TSetSysInfoForm dialog(&Form());
    dialog.LoadSettingsPages();
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("btnDefault"))->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("btnBrowse"))->isEnabled());
    auto *bar = dialog.findChild<QToolBar *>(QStringLiteral("barSysBoxes"));
    ASSERT_TRUE(bar);
    for (QAction *action : bar->actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // Showing and hiding is written at once.
    const int boxId = SysBox(QStringLiteral(u"商务标"))->BoxID();
    dialog.SelectBoxRow(0, boxId);
    // Toggling the selected box writes Show = 0 to Res_BoxLX at once, without "确定".
    dialog.ToggleShow(0, dialog.Grid(0)->currentRow());
    EXPECT_EQ(Db::Scalar(SysDb(), QStringLiteral("SELECT Show FROM Res_BoxLX WHERE BoxID = ?"), {boxId}).toInt(), 0);
    // Adding anyway is refused by the rows themselves.
    AnswerName(dialog, QStringLiteral(u"新系统箱"));
    // AddBox is called directly even though its action is disabled; the system library keeps its
    // five boxes.
    dialog.AddBox(0);
    EXPECT_EQ(SysLib().BoxCount(), 5);
}

TEST_F(LibraryAppTest, TheThreeLayoutsAreAppliedFromTheSettingsDialog)
{
    ASSERT_TRUE(Start());
    QWidget *sysFrame = system->SysLibFrame();
    QWidget *userFrame = system->UserLibFrame();
    QTabWidget *tabs = Form().LibraryTabs();
    auto *dock = Form().LibraryPanel()->findChild<QSplitter *>(QStringLiteral("libDockSite"));
    ASSERT_TRUE(dock);
    EXPECT_EQ(Form().LayoutStyle(), 0);
    EXPECT_EQ(dock->orientation(), Qt::Vertical);
    EXPECT_EQ(sysFrame->parentWidget(), dock);

    // Each call opens the dialog at the layout page, picks the style in the combo box, presses OK
    // through the Run hook, and returns whether the dialog was accepted.
    const auto apply = [&](int style) {
        TSetSysInfoForm dialog(&Form());
        dialog.Run = [style](TSetSysInfoForm &form) {
            form.findChild<QComboBox *>(QStringLiteral("cbLayoutStyle"))->setCurrentIndex(style);
            form.OkClicked();
            return form.result() == QDialog::Accepted;
        };
        return dialog.Execute(TSetSysInfoForm::PageLayout);
    };
    // Style 1 lays the two frames side by side in the dock splitter with no tabs, style 2 moves
    // them into two tabs, and style 0 stacks them vertically.
    ASSERT_TRUE(apply(1));
    EXPECT_EQ(Form().LayoutStyle(), 1);
    EXPECT_EQ(dock->orientation(), Qt::Horizontal);
    EXPECT_TRUE(tabs->isHidden());
    EXPECT_EQ(dock->indexOf(sysFrame), 0);
    EXPECT_EQ(dock->indexOf(userFrame), 1);

    ASSERT_TRUE(apply(2));
    EXPECT_FALSE(tabs->isHidden());
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral(u"系统标书库"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral(u"用户标书库"));
    EXPECT_EQ(tabs->widget(0), sysFrame);
    EXPECT_EQ(BidSysInfo()->ResLayoutStyle(), 2);
    // The setting is stored for the next start.
    ASSERT_TRUE(Restart());
    // After Restart, the main window, its tabs and the frames are read anew, because the pointers
    // taken earlier belong to the stopped run.
    EXPECT_EQ(Form().LayoutStyle(), 2);
    EXPECT_EQ(Form().LibraryTabs()->count(), 2);

    ASSERT_TRUE(apply(0));
    EXPECT_TRUE(Form().LibraryTabs()->isHidden());
    EXPECT_EQ(Form().LibraryTabs()->count(), 0);
    EXPECT_EQ(system->SysLibFrame()->parentWidget()->objectName(), QStringLiteral("libDockSite"));
}

TEST_F(LibraryAppTest, PullingAPanelTogglesTheOtherAndTheSplitterTogglesTheArea)
{
    ASSERT_TRUE(Start());
    TBidLibFrame *sysFrame = system->SysLibFrame();
    TBidLibFrame *userFrame = system->UserLibFrame();
    // A double-click on the system panel's title bar hides the user panel; again shows it.
    const QPoint at = sysFrame->TitleBar()->rect().center();
    // One event object is sent twice; each double-click toggles the user panel, which is also
    // stored as the ShowUserLib setting.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, sysFrame->TitleBar()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sysFrame->TitleBar(), &dbl);
    EXPECT_FALSE(Form().UserLibVisible());
    EXPECT_TRUE(userFrame->isHidden());
    EXPECT_FALSE(BidSysInfo()->ShowUserLib());
    EXPECT_TRUE(Form().SysLibVisible());
    QApplication::sendEvent(sysFrame->TitleBar(), &dbl);
    EXPECT_TRUE(Form().UserLibVisible());
    EXPECT_TRUE(BidSysInfo()->ShowUserLib());

    // Hiding both panels hides the dock panel; showing one shows it again.
    Form().SetSysLibVisible(false);
    Form().SetUserLibVisible(false);
    EXPECT_TRUE(Form().LibraryPanel()->isHidden());
    Form().SetUserLibVisible(true);
    EXPECT_FALSE(Form().LibraryPanel()->isHidden());

    // The splitter's double-click hides and shows the whole library area.
    TBidSplitter *splitter = Form().Splitter();
    EXPECT_EQ(splitter->toolTip(), QStringLiteral(u"自动调整（双击）"));
    // The event reaches the splitter at its local point (2, 10). The splitter itself stays
    // visible, so a second double-click can bring the area back.
    QMouseEvent split(QEvent::MouseButtonDblClick, QPointF(2, 10), splitter->mapToGlobal(QPointF(2, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &split);
    EXPECT_TRUE(Form().LibraryPanel()->isHidden());
    EXPECT_FALSE(splitter->isHidden());
    QApplication::sendEvent(splitter, &split);
    EXPECT_FALSE(Form().LibraryPanel()->isHidden());
}

TEST_F(LibraryAppTest, TheRecentListKeepsEightNodesAndKnowsDeletedOnes)
{
    ASSERT_TRUE(Start());
    TBidDataBox *box = UserBox(2);
    QByteArray markup("<Tree>");
    // Nine top-level nodes, N1 to N9, are one more than the list keeps.
    for (int i = 1; i <= 9; ++i)
        markup += "<Node name=\"N" + QByteArray::number(i) + "\" NodeType=\"0\"></Node>";
    markup += "</Tree>";
    box->LoadNodes(markup, nullptr);
    TRecentNodes &recent = RecentUserNodes();
    // Each Add returns 0 for a new entry and puts it first, so after nine the list runs from N9
    // down to N2 and N1 has dropped off.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(recent.Add(box->Tree()->Model()->Top(i)), 0);
    EXPECT_EQ(recent.Count(), 8);
    QMenu *menu = Form().RecentUserMenu();
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral(u"N9"));
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral(u"N2"));
    // A node already listed changes places with the top one.
    EXPECT_EQ(recent.Add(box->Tree()->Model()->Top(4)), -1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral(u"N5"));
    EXPECT_EQ(menu->actions()[4]->text(), QStringLiteral(u"N9"));

    // A deleted node: its entry says so and stays.
    box->Tree()->DeleteNode(box->Tree()->Model()->Top(7)); // N8
    // After the swap N8 is at index 1, and N7 is at index 2.
    QAction *n8 = menu->actions()[1];
    ASSERT_EQ(n8->text(), QStringLiteral(u"N8"));
    n8->trigger();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"该节点已不存在"));
    EXPECT_EQ(recent.Count(), 8);

    // A live entry shows its node in its box.
    Focus(UserBox(1));
    // Box 1 has the focus first, so the checks show that the entry switches to box 2, N7's box,
    // and selects the node.
    menu->actions()[2]->trigger(); // N7
    EXPECT_EQ(UserLib().ActiveBox(), box);
    EXPECT_EQ(box->Tree()->Selected()->Text(), QStringLiteral(u"N7"));
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral(u"N7"));
    EXPECT_EQ(recent.Count(), 7); // the deleted one is gone once the list changed
}

TEST_F(LibraryAppTest, AddingABoxToALockedLibrarySaysWhyAndAddsNothing)
{
    ASSERT_TRUE(Start());
    TSetSysInfoForm dialog(&Form());
    dialog.LoadSettingsPages();
    // Another program is writing to the user library.
    Db::Exec(UserDb(), QStringLiteral("PRAGMA busy_timeout=50"));
    const QSqlDatabase other = Db::Open(QStringLiteral("other"), BidData()->UserLibFile());
    Db::Exec(other, QStringLiteral("BEGIN IMMEDIATE"));
    AnswerName(dialog, QStringLiteral(u"投标资料"));
    dialog.AddBox(1);
    // The lock is released and the extra connection closed before the checks, so the teardown,
    // where the user library saves its boxes, meets no lock.
    Db::Exec(other, QStringLiteral("ROLLBACK"));
    Db::Close(QStringLiteral("other"));
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"数据库正被其他程序使用，请稍后再试。")))
        << prompt.lastText().toStdString();
    EXPECT_FALSE(UserLib().FindBox(7));
}
