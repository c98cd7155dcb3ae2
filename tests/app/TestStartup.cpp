#include "app/BidActions.h"
#include "app/BidMainFrm.h"
#include "app/BidSystemClass.h"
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

#include <gtest/gtest.h>

namespace {

// Login dialogs answered by script: the first user with the given password,
// or a cancelled dialog.
class TScriptedUserDialogs final : public TUserDialogs
{
public:
    std::optional<QString> password; // nullopt: cancel
    int logins = 0;
    std::optional<TLoginResult> RunLogin(TUserAccounts &accounts) override
    {
        ++logins;
        if (!password)
            return std::nullopt;
        return TLoginResult{accounts.Users().first(), *password};
    }
    void RunManageUsers(TUserAccounts &) override {}
    std::optional<QString> RunChangePassword(const QString &) override { return std::nullopt; }
};

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Db::SeedInstallationRoot(root.path(), qEnvironmentVariable("TENDRIX_SHARE"));
        previous = SetUserDialogs(&dialogs);
    }
    void TearDown() override
    {
        SetUserDialogs(previous);
        BidUserManage().Clear();
    }
    QTemporaryDir root;
    TScriptedUserDialogs dialogs;
    TUserDialogs *previous = nullptr;
    TScriptedPrompt prompt;
};

} // namespace

TEST_F(StartupTest, CancelledLoginEndsTheStartWithoutAWindow)
{
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    EXPECT_FALSE(system.Start());
    EXPECT_EQ(dialogs.logins, 1);
    EXPECT_EQ(system.MainForm(), nullptr);
    system.Shutdown();
    EXPECT_EQ(BidData(), nullptr);
}

TEST_F(StartupTest, AdministratorReachesTheMainWindowWithDefaultSettingsStored)
{
    dialogs.password = QString();
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    ASSERT_TRUE(system.Start());
    TBidMainForm *form = system.MainForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->StatusText(1), QStringLiteral(u"系统标书： 保存"));
    EXPECT_TRUE(form->Actions()["actUserManage"]->isEnabled());
    EXPECT_TRUE(form->Actions()["actChangePW"]->isEnabled());
    // The administrator's null UISet now holds the defaults.
    const QByteArray stored =
        Db::Scalar(BidData()->conUserBidLib(),
                   QStringLiteral("SELECT UISet FROM SYS_BidUser WHERE UserID = ?"), {BidUserManage().UserID})
            .toByteArray();
    EXPECT_TRUE(stored.startsWith("\r\n<UISet ShowToolBar=\"1\""));
    EXPECT_TRUE(prompt.shown().isEmpty());
    ASSERT_TRUE(system.WordApp());
    EXPECT_FALSE(system.WordApp()->Visible());
    form->ClosingWithoutQuestion = true;
    system.Finish();
    system.Shutdown();
}

TEST_F(StartupTest, AMissingUserLibraryEndsTheStartWithAnErrorBox)
{
    QFile::remove(root.filePath(QStringLiteral("Data/Bid_UserLib.db")));
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    EXPECT_FALSE(system.Start());
    EXPECT_EQ(dialogs.logins, 0);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, TBidMainForm::AppTitle());
    EXPECT_EQ(prompt.shown()[0].icon, TMsgIcon::Error);
    EXPECT_TRUE(prompt.shown()[0].text.startsWith(QStringLiteral(u"用户标书库打不开")));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("Data/Bid_UserLib.db"))));
}

TEST_F(StartupTest, AWrongLibraryLocationWarnsAndRunsOnTheDefault)
{
    QFile ini(root.filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[GL_CB]\nResLibFileName=/nowhere/Bid_SysLib.db\n");
    ini.close();
    dialogs.password = QString();
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    ASSERT_TRUE(system.Start());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"系统设置错误"));
    EXPECT_EQ(BidData()->SysLibFile(), root.filePath(QStringLiteral("Data/Bid_SysLib.db")));
    system.MainForm()->ClosingWithoutQuestion = true;
    system.Shutdown();
}

TEST_F(StartupTest, AStoredUISetThatDoesNotParseIsReportedAndKept)
{
    {
        const QSqlDatabase db = Db::Open(QStringLiteral("t"), root.filePath(QStringLiteral("Data/Bid_UserLib.db")));
        Db::Exec(db, QStringLiteral("UPDATE SYS_BidUser SET UISet = ?"), {QByteArray("<UISet ShowToolBar=\"1\"")});
    }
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
    normal.write("not a document");
    normal.close();
    dialogs.password = QString();
    TBidSystem system(root.path());
    system.InstallUserDialogs = false;
    EXPECT_FALSE(system.Start());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"错误"));
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral(u"Word程序未正常安装，系统不能使用！"));
    EXPECT_EQ(system.MainForm(), nullptr);
    system.Shutdown();
}
