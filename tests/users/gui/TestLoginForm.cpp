/*
 * Tests the login dialog against a fresh user library holding the administrator with no password
 * and Bob with "Pw1". The form lists the users in table order, checks the typed password for the
 * chosen user and exposes the user and password through Result once accepted. A wrong password
 * shows a message on the information line, clears the field and keeps the dialog open. The
 * maintenance button runs the callback given to the constructor with the connections closed, shows
 * a failure through the prompt and keeps the list as it was.
 */
#include "GuiHelpers.h"
#include "UsersTestRoot.h"

#include "support/ScriptedPrompt.h"
#include "platform/core/BidError.h"
#include "users/PasswordHash.h"
#include "users/UserAccounts.h"
#include "users/gui/LoginFrm.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {

class LoginFormTest : public ::testing::Test
{
protected:
    TUsersTestRoot root;
    TUserAccounts accounts{root.Data()};
    TScriptedPrompt prompt;
    int bob = 0;

    void SetUp() override
    {
        bob = accounts.AddUser(QStringLiteral("Bob"), QStringLiteral(u"投标部"));
        accounts.ChangePassword(bob, QStringLiteral("Pw1"));
    }

    // The user combo box; index 0 is the administrator and index 1 is Bob.
    static QComboBox *Users(const TLoginForm &form) { return Control<QComboBox>(&form, "cbUserName"); }
};

} // namespace

TEST_F(LoginFormTest, OpensWithTheUsersInTableOrderAndTheFirstChosen)
{
    // A non-empty callback, unlike the {} passed in the other tests, so the maintenance button is
    // enabled.
    TLoginForm form(accounts, [] {});
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"标书系统登录"));
    QComboBox *users = Users(form);
    EXPECT_FALSE(users->isEditable());
    ASSERT_EQ(users->count(), 2);
    EXPECT_EQ(users->itemText(0), QStringLiteral(u"系统管理员"));
    EXPECT_EQ(users->itemText(1), QStringLiteral("Bob"));
    EXPECT_EQ(users->currentIndex(), 0);
    EXPECT_EQ(Information(&form), QString());

    auto *pwd = Control<QLineEdit>(&form, "edtPWD");
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(pwd->text().isEmpty());
    // Twelve digits are typed and only ten are kept, the field's length limit.
    QTest::keyClicks(pwd, QStringLiteral("123456789012"));
    EXPECT_EQ(pwd->text(), QStringLiteral("1234567890"));

    EXPECT_EQ(Control<QLabel>(&form, "lblUserName")->text(), QStringLiteral(u"用户名："));
    EXPECT_EQ(Control<QLabel>(&form, "lblPassword")->text(), QStringLiteral(u"密码："));
    auto *ok = Control<QPushButton>(&form, "btnOK");
    EXPECT_EQ(ok->text(), QStringLiteral(u"确定"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(Control<QPushButton>(&form, "btnCancel")->text(), QStringLiteral(u"取消"));
    EXPECT_EQ(Control<QPushButton>(&form, "btnFixDB")->text(), QStringLiteral(u"整理数据库.."));
    const QLabel *logo = Control<QLabel>(&form, "imgLogo");
    EXPECT_EQ(logo->size(), QSize(32, 32));
    EXPECT_FALSE(logo->pixmap().isNull());
    // The picture is drawn, not blank.
    const QImage picture = logo->pixmap().toImage();
    // The pixel at mid-width and one third down must have some opacity, so the logo is not fully
    // transparent.
    EXPECT_GT(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 3)), 0);
}

TEST_F(LoginFormTest, UserWithoutPasswordLogsInWithAnEmptyField)
{
    TLoginForm form(accounts, {});
    form.show();
    Click(&form, "btnOK");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const std::optional<TLoginResult> result = form.Result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->User.UserID, 1);
    EXPECT_TRUE(result->User.IsSys);
    EXPECT_EQ(result->Password, QString());
}

TEST_F(LoginFormTest, WrongPasswordKeepsTheDialogOpenAndClearsTheField)
{
    TLoginForm form(accounts, {});
    form.show();
    Users(form)->setCurrentIndex(1);
    auto *pwd = Control<QLineEdit>(&form, "edtPWD");
    // Each wrong input, including an empty one, is refused the same way: message shown, field
    // emptied, focus back on the field.
    for (const QString &wrong : {QStringLiteral("pw1"), QStringLiteral("Pw1 "), QStringLiteral(" Pw1"), QString()}) {
        Type(&form, "edtPWD", wrong);
        Click(&form, "btnOK");
        EXPECT_NE(form.result(), QDialog::Accepted) << wrong.toStdString();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Information(&form), QStringLiteral(u"口令有误，请重输"));
        EXPECT_TRUE(pwd->text().isEmpty());
        EXPECT_EQ(form.focusWidget(), pwd);
    }
    // Result stays empty until a login succeeds.
    EXPECT_FALSE(form.Result());

    Type(&form, "edtPWD", QStringLiteral("Pw1"));
    Click(&form, "btnOK");
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Result()->User.UserName, QStringLiteral("Bob"));
    EXPECT_EQ(form.Result()->User.UserSM, QStringLiteral(u"投标部"));
    EXPECT_EQ(form.Result()->Password, QStringLiteral("Pw1"));
    // A wrong password uses the information line only; no prompt is shown.
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_F(LoginFormTest, ChoosingAnotherUserChecksThatUsersPassword)
{
    TLoginForm form(accounts, {});
    form.show();
    // The administrator is still chosen, so Bob's password fails for him.
    Type(&form, "edtPWD", QStringLiteral("Pw1")); // Bob's password, the administrator chosen
    Click(&form, "btnOK");
    EXPECT_EQ(Information(&form), QStringLiteral(u"口令有误，请重输"));
    Users(form)->setCurrentIndex(1);
    Type(&form, "edtPWD", QStringLiteral("Pw1"));
    Click(&form, "btnOK");
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(LoginFormTest, EarlierInstallationsValueLogsInAndIsReplaced)
{
    // Bob's stored value is set to the legacy scrambled form, as an earlier installation left it.
    root.SetStoredPassword(bob, QString::fromLatin1(EncodePassword(QStringLiteral("Pw1"))));
    TLoginForm form(accounts, {});
    form.show();
    Users(form)->setCurrentIndex(1);
    Type(&form, "edtPWD", QStringLiteral("Pw1"));
    Click(&form, "btnOK");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The successful login replaced the legacy value with an argon2id hash.
    EXPECT_TRUE(root.StoredPassword(bob).toString().startsWith(QStringLiteral("$argon2id$")));
}

TEST_F(LoginFormTest, EmptyUserTableIsReportedAndNobodyLogsIn)
{
    // With no users, the form reports a database problem on opening and lists nobody; OK then
    // fails with the wrong-password message.
    Db::Exec(root.Db(), QStringLiteral("DELETE FROM SYS_BidUser"));
    TLoginForm form(accounts, {});
    form.show();
    EXPECT_EQ(Information(&form), QStringLiteral(u"数据库可能发生错误。"));
    EXPECT_EQ(Users(form)->count(), 0);
    Click(&form, "btnOK");
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(Information(&form), QStringLiteral(u"口令有误，请重输"));
}

TEST_F(LoginFormTest, CancelEndsWithoutLogin)
{
    TLoginForm form(accounts, {});
    form.show();
    Click(&form, "btnCancel");
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.Result());
}

TEST_F(LoginFormTest, DatabaseMaintenanceRunsOnClosedConnectionsAndKeepsTheList)
{
    int runs = 0;
    bool failNext = false;
    // The callback checks that both connections are closed while it runs; a thrown TBidError must
    // reach the prompt.
    TLoginForm form(accounts, [&] {
        ++runs;
        EXPECT_FALSE(root.Db().isOpen());
        EXPECT_FALSE(root.Data().conSysBidLib().isOpen());
        if (failNext)
            throw TBidError(QStringLiteral(u"数据库文件打不开"));
    });
    form.show();
    // A user added meanwhile does not appear: the list is not filled again.
    accounts.AddUser(QStringLiteral("later"), QString());
    Click(&form, "btnFixDB");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(root.Db().isOpen());
    EXPECT_EQ(Users(form)->count(), 2);

    failNext = true;
    Click(&form, "btnFixDB");
    EXPECT_EQ(runs, 2);
    // The failure message is shown through the prompt, and both connections are open again.
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"数据库文件打不开"));
    EXPECT_TRUE(root.Db().isOpen());
    EXPECT_TRUE(root.Data().conSysBidLib().isOpen());

    // The login still works on the reopened connection.
    Users(form)->setCurrentIndex(1);
    Type(&form, "edtPWD", QStringLiteral("Pw1"));
    Click(&form, "btnOK");
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// With an empty maintenance callback the button starts disabled.
TEST_F(LoginFormTest, WithoutMaintenanceTheButtonIsDisabled)
{
    TLoginForm form(accounts, {});
    EXPECT_FALSE(Control<QPushButton>(&form, "btnFixDB")->isEnabled());
}
