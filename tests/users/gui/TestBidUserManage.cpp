/*
 * Tests the process-wide current-user object from BidUserManage() through the real login, password
 * and user-management dialogs. TDrivenUserDialogs is installed with SetUserDialogs in place of the
 * program's dialogs, shows each form and hands it to a script the test sets. The fixture restores
 * the previous dialogs and clears the current user in TearDown, because that object outlives each
 * test. Bob is added with a password in SetUp, so the login list holds the administrator at index
 * 0 and Bob at index 1.
 */
#include "GuiHelpers.h"
#include "UsersTestRoot.h"

#include "platform/core/BidError.h"
#include "support/ScriptedPrompt.h"
#include "users/BidUserManage.h"
#include "users/PasswordHash.h"
#include "users/UserDialogs.h"
#include "users/gui/ChangePWFrm.h"
#include "users/gui/LoginFrm.h"
#include "users/gui/UserManageFrm.h"

#include <QComboBox>

namespace {

// The real dialogs, driven by the test instead of a user: each is shown,
// handed to the test's script and read as the program's dialogs are.
class TDrivenUserDialogs final : public TUserDialogs
{
public:
    // Each script must be set before the matching Run call; calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(TLoginForm &)> login;
    std::function<void(TUserManageForm &)> manage;
    std::function<void(TChangePWForm &)> changePassword;

    std::optional<TLoginResult> RunLogin(TUserAccounts &accounts) override
    {
        // An empty maintenance callback is passed, which leaves the form's maintenance button
        // disabled.
        TLoginForm form(accounts, {});
        form.show();
        login(form);
        return form.Result();
    }
    void RunManageUsers(TUserAccounts &accounts) override
    {
        TUserManageForm form(accounts);
        form.show();
        manage(form);
    }
    std::optional<QString> RunChangePassword(const QString &currentPassword) override
    {
        TChangePWForm form(currentPassword);
        form.show();
        changePassword(form);
        // Any result other than Accepted, such as Cancel, means no new password.
        if (form.result() != QDialog::Accepted)
            return std::nullopt;
        return form.NewPassword();
    }
};

class BidUserManageTest : public ::testing::Test
{
protected:
    TUsersTestRoot root;
    TUserAccounts accounts{root.Data()};
    TScriptedPrompt prompt;
    TDrivenUserDialogs dialogs;
    TUserDialogs *previous = nullptr;
    // A reference to the single process-wide object, so its login state carries into later tests
    // unless it is cleared.
    TBidUserManage &user = BidUserManage();
    int bob = 0;

    void SetUp() override
    {
        // SetUserDialogs returns the dialogs it replaces, which TearDown puts back.
        previous = SetUserDialogs(&dialogs);
        bob = accounts.AddUser(QStringLiteral("Bob"), QStringLiteral(u"投标部"));
        accounts.ChangePassword(bob, QStringLiteral("bobpw"));
    }
    void TearDown() override
    {
        SetUserDialogs(previous);
        user.Clear();
    }

    void LoginAs(int index, const QString &password)
    {
        // Index 0 is the administrator and 1 is Bob, following table order.
        dialogs.login = [&](TLoginForm &form) {
            Control<QComboBox>(&form, "cbUserName")->setCurrentIndex(index);
            Type(&form, "edtPWD", password);
            Click(&form, "btnOK");
        };
        // ASSERT_TRUE only returns from this helper on failure; the calling test goes on running.
        ASSERT_TRUE(user.Login());
    }
};

} // namespace

TEST_F(BidUserManageTest, LoginFillsTheCurrentUserAndCancelLeavesItEmpty)
{
    dialogs.login = [](TLoginForm &form) { Click(&form, "btnCancel"); };
    EXPECT_FALSE(user.Login());
    EXPECT_FALSE(user.LoggedIn());
    EXPECT_TRUE(user.UserName.isEmpty());

    LoginAs(1, QStringLiteral("bobpw"));
    EXPECT_TRUE(user.LoggedIn());
    EXPECT_EQ(user.UserID, bob);
    EXPECT_EQ(user.UserName, QStringLiteral("Bob"));
    EXPECT_EQ(user.UserSM, QStringLiteral(u"投标部"));
    // The typed password is kept in the current-user object in clear, and the settings are sealed
    // with it.
    EXPECT_EQ(user.Password, QStringLiteral("bobpw"));
    EXPECT_FALSE(user.IsSys);
    EXPECT_EQ(&user, &BidUserManage());
}

TEST_F(BidUserManageTest, PasswordChangeStoresAHashAndReseals)
{
    LoginAs(1, QStringLiteral("bobpw"));
    root.Info().WordPassword = QStringLiteral("word-secret");
    root.Info().SaveUISettings(root.Db(), bob, user.Password);

    dialogs.changePassword = [](TChangePWForm &form) {
        Type(&form, "edtOld", QStringLiteral("bobpw"));
        // The new password with blanks and the repetition without them are accepted, because both
        // are trimmed before they are compared; "neu" is what is stored.
        Type(&form, "edtNew", QStringLiteral(" neu "));
        Type(&form, "edtRepeat", QStringLiteral("neu"));
        Click(&form, "btnOK");
    };
    EXPECT_TRUE(user.ChangePassword());
    EXPECT_EQ(user.Password, QStringLiteral("neu"));
    const QString stored = root.StoredPassword(bob).toString();
    EXPECT_TRUE(PasswordHash::IsHash(stored));
    EXPECT_TRUE(accounts.CheckLogin(bob, QStringLiteral("neu")));
    EXPECT_FALSE(accounts.CheckLogin(bob, QStringLiteral("bobpw")));

    // The sealed secret opens with the new password.
    root.Info().WordPassword.clear();
    root.Info().LoadUISettings(root.Db(), bob, QStringLiteral("neu"));
    EXPECT_EQ(root.Info().WordPassword, QStringLiteral("word-secret"));

    // Cancelled: nothing changes.
    dialogs.changePassword = [](TChangePWForm &form) { Click(&form, "btnCancel"); };
    // Cancel returns false, and the stored hash is the same string as before.
    EXPECT_FALSE(user.ChangePassword());
    EXPECT_EQ(root.StoredPassword(bob).toString(), stored);
}

TEST_F(BidUserManageTest, OnlyTheSystemUserManagesUsers)
{
    LoginAs(1, QStringLiteral("bobpw"));
    bool opened = false;
    dialogs.manage = [&](TUserManageForm &) { opened = true; };
    // The refusal is thrown as a TBidError before any dialog is opened.
    try {
        user.ManageUsers();
        ADD_FAILURE() << "not refused";
    } catch (const TBidError &e) {
        EXPECT_EQ(e.message(), QStringLiteral(u"只有系统管理员才能管理用户。"));
    }
    EXPECT_FALSE(opened);

    // The administrator has no password here, so an empty field logs him in.
    LoginAs(0, QString());
    user.ManageUsers();
    EXPECT_TRUE(opened);
}

TEST_F(BidUserManageTest, AdministratorClearingOwnPasswordKeepsTheSecret)
{
    accounts.ChangePassword(1, QStringLiteral("adm"));
    LoginAs(0, QStringLiteral("adm"));
    ASSERT_TRUE(user.IsSys);
    root.Info().WordPassword = QStringLiteral("word-secret");
    root.Info().SaveUISettings(root.Db(), 1, user.Password);

    // Selects the administrator, answers the confirmation prompt with Ok and clears the password.
    dialogs.manage = [&](TUserManageForm &form) {
        form.SelectUser(1);
        prompt.nextAnswer(TMsgAnswer::Ok);
        Click(&form, "btnClearPW");
    };
    user.ManageUsers();
    // Clearing one's own password also empties the current-user password, and the settings are
    // then sealed for an empty password.
    EXPECT_EQ(user.Password, QString());
    EXPECT_FALSE(accounts.HasPassword(1));
    root.Info().WordPassword.clear();
    root.Info().LoadUISettings(root.Db(), 1, QString());
    EXPECT_EQ(root.Info().WordPassword, QStringLiteral("word-secret"));
}

TEST_F(BidUserManageTest, WithoutInstalledDialogsLoginIsAnError)
{
    // With no dialogs installed, Login reports an error instead of doing nothing.
    SetUserDialogs(nullptr);
    EXPECT_THROW(user.Login(), TBidError);
}
