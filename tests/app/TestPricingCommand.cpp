// "测算最佳标价..." opens the simulation's wizard on the installation's
// database whatever box is selected, and explains a missing database.
#include "app/BidActions.h"
#include "app/BidMainFrm.h"
#include "app/BidSystemClass.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "platform/db/InstallationRoot.h"
#include "pricing/gui/BestPlanMainFrm.h"
#include "support/ScriptedPrompt.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"
#include "users/UserDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Sets up an installation root with an empty Data folder and a TBidSysInfo on it, creates the
// pricing database only when asked, and makes that info the global one. The destructor resets the
// global so it never points at the destroyed object.
struct TPricingRoot
{
    QTemporaryDir dir;
    std::unique_ptr<TBidSysInfo> info;
    explicit TPricingRoot(bool withDatabase)
    {
        QDir().mkpath(dir.path() + QStringLiteral("/Data"));
        info = std::make_unique<TBidSysInfo>(dir.path());
        // Without withDatabase nothing is created under DataPath(); the missing-database test
        // relies on this.
        if (withDatabase)
            Db::CreateDatabaseFile(Db::DatabaseFile(info->DataPath(), QStringLiteral("Bid_CalcBest")),
                                   QStringLiteral("Bid_CalcBest"), qEnvironmentVariable("TENDRIX_SHARE"));
        SetBidSysInfo(info.get());
    }
    ~TPricingRoot() { SetBidSysInfo(nullptr); }
};

// The administrator logs in without a password.
class TAdminLogin final : public TUserDialogs
{
public:
    std::optional<TLoginResult> RunLogin(TUserAccounts &accounts) override
    {
        // Logs in as the first listed account with an empty password and shows no dialog.
        return TLoginResult{accounts.Users().first(), QString()};
    }
    void RunManageUsers(TUserAccounts &) override {}
    std::optional<QString> RunChangePassword(const QString &) override { return std::nullopt; }
};

} // namespace

TEST(PricingCommand, IsEnabledInTheStartedProgram)
{
    QTemporaryDir root;
    Db::SeedInstallationRoot(root.path(), qEnvironmentVariable("TENDRIX_SHARE"));
    TAdminLogin login;
    // The previous dialogs object is kept and restored afterwards, so later tests get it back.
    TUserDialogs *previous = SetUserDialogs(&login);
    TScriptedPrompt prompt;
    {
        TBidSystem system(root.path());
        system.InstallUserDialogs = false;
        ASSERT_TRUE(system.Start()) << prompt.texts().join(u'\n').toStdString();
        TBidMainForm *form = system.MainForm();
        form->UpdateCommands();
        EXPECT_TRUE(form->Actions()["actCalcBestBid"]->isEnabled());
        // Closing without a question means Finish needs no answer queued in the prompt.
        form->ClosingWithoutQuestion = true;
        system.Finish();
        system.Shutdown();
    }
    SetUserDialogs(previous);
    // Clears the user management state left by this login, so later tests start without it.
    BidUserManage().Clear();
}

TEST(PricingCommand, OpensTheWizardWithoutASelectedBox)
{
    TPricingRoot root(true);
    TBidMainForm form;
    ASSERT_EQ(form.SelectedBox(), nullptr);
    QAction *action = form.Actions()["actCalcBestBid"];
    ASSERT_TRUE(action->isEnabled());
    int step = 0, projects = -1;
    QString title;
    // The wizard runs modally inside trigger(), so this zero-delay timer fires from the modal
    // loop. It records the title, the step and the project rows, then rejects the wizard so
    // trigger() returns.
    QTimer::singleShot(0, &form, [&] {
        if (auto *wizard = qobject_cast<TBestPlanMainForm *>(QApplication::activeModalWidget())) {
            title = wizard->windowTitle();
            step = wizard->Step();
            projects = wizard->findChild<QTableWidget *>(QStringLiteral("tblProjects"))->rowCount();
            wizard->reject();
        }
    });
    action->trigger();
    EXPECT_EQ(title, QStringLiteral(u"测算最佳方案"));
    EXPECT_EQ(step, 1);
    // A freshly created database holds no projects, so the table has zero rows.
    EXPECT_EQ(projects, 0);
}

TEST(PricingCommand, AMissingDatabaseIsExplained)
{
    TPricingRoot root(false);
    TScriptedPrompt prompt;
    TBidMainForm form;
    form.Actions()["actCalcBestBid"]->trigger();
    // Without the database file, the command shows exactly one error box instead of the wizard.
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"错误"));
    EXPECT_TRUE(prompt.shown()[0].text.startsWith(QStringLiteral(u"测算数据库（"))) << prompt.lastText().toStdString();
    EXPECT_TRUE(prompt.shown()[0].text.endsWith(QStringLiteral(u"）不存在，无法测算最佳标价")));
}
