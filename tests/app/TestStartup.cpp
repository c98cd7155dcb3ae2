/*
 * Each test seeds a fresh installation in a temporary directory. It swaps in scripted login
 * dialogs and a scripted message box, runs TBidSystem's start, and then checks which boxes
 * appeared, what was stored and what was torn down. Start returns false when the login is
 * cancelled or a fatal error is reported. When it succeeds, the main form exists and is marked
 * ClosingWithoutQuestion before Finish and Shutdown, so closing it asks nothing. TearDown restores
 * the dialogs that were replaced and clears the global user manager, so no login carries over to
 * the next test.
 */
#include "app/BidActions.h"
#include "app/BidMainFrm.h"
#include "app/BidStartFrm.h"
#include "app/BidSystemClass.h"
#include "app/FixMDBFrm.h"
#include "app/HelpFrm.h"
#include "base/BidSysInfo.h"
#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"
#include "support/ScriptedPrompt.h"
#include "platform/word/WordApplication.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"
#include "users/UserDialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Login dialogs answered by script: the first user with the given password,
// or a cancelled dialog.
class TScriptedUserDialogs final : public TUserDialogs
{
public:
    // Left as nullopt, RunLogin reports a cancelled dialog; any value logs in the first account
    // with that password, and the tests set an empty QString.
    std::optional<QString> password; // nullopt: cancel
    // Counts the calls, so a test can tell whether the start got as far as the login at all.
    int logins = 0;
    std::optional<TLoginResult> RunLogin(TUserAccounts &accounts) override
    {
        ++logins;
        if (!password)
            return std::nullopt;
        // Always picks the first entry of accounts.Users(), so the seeded list must not be empty
        // when a password is set.
        return TLoginResult{accounts.Users().first(), *password};
    }
    // Managing users and changing a password are not scripted: the first does nothing and the
    // second reports a cancel.
    void RunManageUsers(TUserAccounts &) override {}
    std::optional<QString> RunChangePassword(const QString &) override { return std::nullopt; }
};

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Seeds the temporary root from the share directory named by the TENDRIX_SHARE environment
        // variable.
        Db::SeedInstallationRoot(root.path(), qEnvironmentVariable("TENDRIX_SHARE"));
        // SetUserDialogs hands back the dialogs it replaces; they are kept so TearDown can put
        // them back.
        previous = SetUserDialogs(&dialogs);
    }
    void TearDown() override
    {
        SetUserDialogs(previous);
        // The user manager is global, so clearing it stops one test's logged-in user from reaching
        // the next.
        BidUserManage().Clear();
    }
    QTemporaryDir root;
    TScriptedUserDialogs dialogs;
    TUserDialogs *previous = nullptr;
    // Records the message boxes shown while the test runs, so their caption, icon and text can be
    // checked afterwards.
    TScriptedPrompt prompt;
};

} // namespace

TEST_F(StartupTest, CancelledLoginEndsTheStartWithoutAWindow)
{
    TBidSystem system(root.path());
    // Turned off so that the start uses the scripted dialogs installed in SetUp.
    system.InstallUserDialogs = false;
    EXPECT_FALSE(system.Start());
    EXPECT_EQ(dialogs.logins, 1);
    EXPECT_EQ(system.MainForm(), nullptr);
    system.Shutdown();
    // Shutdown also clears the global data module, so BidData() is null after a cancelled start.
    EXPECT_EQ(BidData(), nullptr);
}

TEST_F(StartupTest, AdministratorReachesTheMainWindowWithDefaultSettingsStored)
{
    // Setting an empty password makes the scripted login accept instead of cancel.
    dialogs.password = QString();
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    ASSERT_TRUE(system.Start()) << prompt.texts().join(u'\n').toStdString();
    TBidMainForm *form = system.MainForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    // Status pane 1 names the system bid and its save state.
    EXPECT_EQ(form->StatusText(1), QStringLiteral(u"系统标书： 保存"));
    EXPECT_TRUE(form->Actions()["actUserManage"]->isEnabled());
    EXPECT_TRUE(form->Actions()["actChangePW"]->isEnabled());
    EXPECT_TRUE(form->Actions()["actSetBidStyle"]->isEnabled());
    // The administrator's null UISet now holds the defaults.
    const QByteArray stored =
        Db::Scalar(BidData()->conUserBidLib(),
                   QStringLiteral("SELECT UISet FROM SYS_BidUser WHERE UserID = ?"), {BidUserManage().UserID})
            .toByteArray();
    // The stored value starts with CR LF and then the UISet element, which shows that defaults
    // were written back for a user whose UISet was null.
    EXPECT_TRUE(stored.startsWith("\r\n<UISet ShowToolBar=\"1\""));
    EXPECT_TRUE(prompt.shown().isEmpty());
    // The start creates the Word application but keeps it hidden.
    ASSERT_TRUE(system.WordApp());
    EXPECT_FALSE(system.WordApp()->Visible());
    // Lets the form close without asking to save, so Finish cannot block on a question.
    form->ClosingWithoutQuestion = true;
    system.Finish();
    system.Shutdown();
}

TEST_F(StartupTest, AMissingUserLibraryEndsTheStartWithAnErrorBox)
{
    // The user library is deleted before the start, so the first database open fails.
    QFile::remove(root.filePath(QStringLiteral("Data/Bid_UserLib.db")));
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    EXPECT_FALSE(system.Start());
    // The error comes before any login dialog is shown.
    EXPECT_EQ(dialogs.logins, 0);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, TBidMainForm::AppTitle());
    EXPECT_EQ(prompt.shown()[0].icon, TMsgIcon::Error);
    EXPECT_TRUE(prompt.shown()[0].text.startsWith(QStringLiteral(u"用户标书库打不开")));
    // The start does not create an empty library in place of the missing one.
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("Data/Bid_UserLib.db"))));
}

TEST_F(StartupTest, AWrongLibraryLocationWarnsAndRunsOnTheDefault)
{
    QFile ini(root.filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Points ResLibFileName in the GL_CB group at a path that does not exist.
    ini.write("[GL_CB]\nResLibFileName=/nowhere/Bid_SysLib.db\n");
    ini.close();
    dialogs.password = QString();
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    ASSERT_TRUE(system.Start());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"系统设置错误"));
    // The start falls back to Data/Bid_SysLib.db under the root, and the warning is the only box
    // shown.
    EXPECT_EQ(BidData()->SysLibFile(), root.filePath(QStringLiteral("Data/Bid_SysLib.db")));
    system.MainForm()->ClosingWithoutQuestion = true;
    system.Shutdown();
}

TEST_F(StartupTest, AStoredUISetThatDoesNotParseIsReportedAndKept)
{
    {
        const QSqlDatabase db = Db::Open(QStringLiteral("t"), root.filePath(QStringLiteral("Data/Bid_UserLib.db")));
        // A UISet element without its closing part, so parsing hits the end of the data.
        Db::Exec(db, QStringLiteral("UPDATE SYS_BidUser SET UISet = ?"), {QByteArray("<UISet ShowToolBar=\"1\"")});
    }
    // The block ends first, so no copy of connection "t" is still alive when it is closed.
    Db::Close(QStringLiteral("t"));
    dialogs.password = QString();
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    ASSERT_TRUE(system.Start());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_TRUE(prompt.shown()[0].text.startsWith(QStringLiteral(u"用户界面设置读取出错（Unexpected end of data）")));
    EXPECT_EQ(Db::Scalar(BidData()->conUserBidLib(), QStringLiteral("SELECT UISet FROM SYS_BidUser")).toByteArray(),
              QByteArray("<UISet ShowToolBar=\"1\""));
    system.MainForm()->ClosingWithoutQuestion = true;
    system.Shutdown();
}

TEST_F(StartupTest, ADamagedNormalTemplateStopsTheStartWithTheWordProcessorMessage)
{
    QFile normal(root.filePath(QStringLiteral("Template/Normal.dotx")));
    ASSERT_TRUE(normal.exists());
    ASSERT_TRUE(normal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Replaces the template's contents with bytes that are not a document.
    normal.write("not a document");
    normal.close();
    dialogs.password = QString();
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    EXPECT_FALSE(system.Start());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"错误"));
    // A damaged template is reported as a broken Word installation, and the start stops before any
    // main form exists.
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral(u"Word程序未正常安装，系统不能使用！"));
    EXPECT_EQ(system.MainForm(), nullptr);
    system.Shutdown();
}

TEST_F(StartupTest, AnErrorDuringTheStartIsShownAndTheRunIsShutDown)
{
    // A user library whose user table cannot be read: the login fails inside.
    {
        const QSqlDatabase db = Db::Open(QStringLiteral("t"), root.filePath(QStringLiteral("Data/Bid_UserLib.db")));
        // Renaming the user table makes the login's query fail inside the start.
        Db::Exec(db, QStringLiteral("ALTER TABLE SYS_BidUser RENAME TO SYS_BidUser_old"));
    }
    Db::Close(QStringLiteral("t"));
    dialogs.password = QString();
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    // Execute reports the error, shuts down and returns 1 instead of throwing.
    EXPECT_EQ(system.Execute(), 1);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, TBidMainForm::AppTitle());
    EXPECT_EQ(prompt.shown()[0].icon, TMsgIcon::Error);
    EXPECT_TRUE(prompt.shown()[0].text.startsWith(QStringLiteral(u"系统运行出错，程序将结束：")))
        << prompt.shown()[0].text.toStdString();
    // In the system's words, naming what is missing.
    EXPECT_TRUE(prompt.shown()[0].text.contains(QStringLiteral(u"缺少所需的表或字段（SYS_BidUser）")))
        << prompt.shown()[0].text.toStdString();
    // Shutdown ran: the data module and its connections are gone.
    EXPECT_EQ(BidData(), nullptr);
    // The user connection has been removed from Qt's connection list as well.
    EXPECT_FALSE(QSqlDatabase::contains(TBidData::UserConnectionName));
}

TEST_F(StartupTest, AnotherDatabaseOfTheInstallationAsSystemLibraryWarnsAndRunsOnTheDefault)
{
    // Any of the installation's databases can be picked with "..."; the start
    // must still come up, with the warning, so that the setting can be mended.
    for (const char *chosen : {"Data/Bid_YSJS.db", "Data/Bid_UserLib.db"}) {
        QFile ini(root.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[GL_CB]\nResLibFileName=" + root.filePath(QString::fromLatin1(chosen)).toUtf8() + "\n");
        ini.close();
        // Cleared on each pass, so the count of 1 refers to this pass only.
        prompt.clear();
        dialogs.password = QString();
        TBidSystem system(root.path());
        system.InstallUserDialogs = false;
        ASSERT_TRUE(system.Start()) << chosen << prompt.texts().join(u'\n').toStdString();
        ASSERT_EQ(prompt.shown().size(), 1) << chosen;
        EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"系统设置错误"));
        EXPECT_EQ(BidData()->SysLibFile(), root.filePath(QStringLiteral("Data/Bid_SysLib.db")));
        system.MainForm()->ClosingWithoutQuestion = true;
        system.Finish();
        system.Shutdown();
        // Cleared inside the loop, because TearDown runs only once, after the last pass.
        BidUserManage().Clear();
    }
}

TEST_F(StartupTest, HelpOpensAtItsContentsInAWindowOfItsOwn)
{
    dialogs.password = QString();
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    ASSERT_TRUE(system.Start());
    // Triggers the help action, which creates the help window on first use.
    system.MainForm()->Actions()["actHelp"]->trigger();
    THelpForm *help = system.HelpForm();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/help/index.html")));
    EXPECT_TRUE(help->Browser()->toPlainText().contains(QStringLiteral(u"帮助目录")));
    // A page linked from the contents opens in the same window.
    emit help->Browser()->anchorClicked(QUrl(QStringLiteral("login.html")));
    EXPECT_TRUE(help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/help/login.html")));
    EXPECT_TRUE(help->Browser()->toPlainText().contains(QStringLiteral(u"登录")));
    EXPECT_TRUE(prompt.shown().isEmpty());

    // F1 again goes back to the contents.
    system.MainForm()->Actions()["actHelp"]->trigger();
    EXPECT_TRUE(help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/help/index.html")));

    // Without the help pages the user is told so.
    help->close();
    // Removing the help folder makes the next open fail.
    QDir(root.filePath(QStringLiteral("help"))).removeRecursively();
    system.MainForm()->Actions()["actHelp"]->trigger();
    ASSERT_EQ(prompt.shown().size(), 1);
    // The failure shows as a box whose text starts with the help-file error prefix.
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"帮助文件打不开："))) << prompt.lastText().toStdString();
    system.MainForm()->ClosingWithoutQuestion = true;
    system.Shutdown();
}

TEST_F(StartupTest, TheStartPictureStaysBelowTheDialogsOfTheStart)
{
    // Kept on top, the picture would hide the login and the maintenance
    // window under a window manager.
    TBidStartForm picture;
    // Only the flag is checked, so no start or login is needed.
    EXPECT_FALSE(picture.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(StartupTest, MaintenanceSaysWhichFilesItCouldNotTidyUp)
{
    TBidSysInfo info(root.path());
    info.LoadSettings();
    // On an intact installation, maintenance shows a single completion message.
    FixDatabases(info);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral(u"整理数据库完毕!"));

    prompt.clear();
    const QString damaged = root.filePath(QStringLiteral("Data/Bid_YSJS.db"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Fills the file with 8192 bytes that carry no database header.
    file.write(QByteArray(8192, 'Z'));
    file.close();
    FixDatabases(info);
    // Two boxes appear: first an error naming the file, then a summary in place of the plain
    // completion message.
    ASSERT_EQ(prompt.shown().size(), 2) << prompt.texts().join(u'\n').toStdString();
    EXPECT_EQ(prompt.shown()[0].icon, TMsgIcon::Error);
    EXPECT_TRUE(prompt.shown()[0].text.contains(QStringLiteral("Bid_YSJS.db")));
    EXPECT_NE(prompt.shown()[1].text, QStringLiteral(u"整理数据库完毕!"));
    EXPECT_TRUE(prompt.shown()[1].text.startsWith(QStringLiteral(u"整理数据库结束，但以下1个数据库文件未能整理")))
        << prompt.shown()[1].text.toStdString();
    EXPECT_TRUE(prompt.shown()[1].text.contains(QStringLiteral("Bid_YSJS.db")));
    // The damaged file is left as it was.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Maintenance leaves the unreadable file byte for byte as it was.
    EXPECT_EQ(file.readAll(), QByteArray(8192, 'Z'));
}
