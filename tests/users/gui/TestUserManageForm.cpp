/*
 * These tests drive the user-management form and its user-info dialog against a TUserAccounts
 * built on a fresh test root. Message boxes are answered by the scripted prompt, which queues
 * answers and records each message it shows. Each test builds the form, clicks buttons found by
 * object name and types into the dialog's line edits. It then checks the grid rows, the selected
 * user, the account data and the Sys_UserBox rows in the database. SetUp adds Bob, so each form
 * starts with the system administrator (UserID 1) in row 0 and Bob in row 1.
 */
#include "GuiHelpers.h"
#include "UsersTestRoot.h"

#include "support/ScriptedPrompt.h"
#include "users/UserAccounts.h"
#include "users/gui/UserInfoFrm.h"
#include "users/gui/UserManageFrm.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

class UserManageFormTest : public ::testing::Test
{
protected:
    TUsersTestRoot root;
    // Members are built in declaration order, so root must stay above accounts, which reads
    // root.Data().
    TUserAccounts accounts{root.Data()};
    // Tests queue answers with nextAnswer and read back caption, text, buttons and icon of every
    // box shown; clear() resets the record between steps.
    TScriptedPrompt prompt;
    // Holds Bob's UserID once SetUp has run; 0 before that.
    int bob = 0;

    void SetUp() override { bob = accounts.AddUser(QStringLiteral("Bob"), QStringLiteral(u"投标部")); }

    // Looks the grid up by object name on every call, so it always reflects the form's current
    // widget.
    static QTableWidget *Grid(const TUserManageForm &form) { return Control<QTableWidget>(&form, "grdUsers"); }

    // Reads column 0 of each row top to bottom; it assumes every row has an item in that column.
    static QStringList Names(const TUserManageForm &form)
    {
        QStringList names;
        for (int row = 0; row < Grid(form)->rowCount(); ++row)
            names << Grid(form)->item(row, 0)->text();
        return names;
    }

    // Clicks `button` and fills the user dialog it opens.
    static TUserInfoForm *OpenInfo(TUserManageForm &form, const char *button)
    {
        Click(&form, button);
        TUserInfoForm *info = form.InfoForm();
        EXPECT_NE(info, nullptr);
        if (info) {
            EXPECT_TRUE(info->isVisible());
        }
        return info;
    }

    // Counts Bob-style per-user box rows straight from the database: the tests expect 6 for a new
    // user and 0 once the user is deleted.
    int BoxCount(int userId)
    {
        return Db::Scalar(root.Db(), QStringLiteral("SELECT count(*) FROM Sys_UserBox WHERE UserID = ?"), {userId})
            .toInt();
    }
};

} // namespace

// With nothing selected by the test, the form starts on row 0, the administrator with UserID 1.
TEST_F(UserManageFormTest, ShowsTheUsersWithNameAndRemark)
{
    TUserManageForm form(accounts);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"用户信息管理"));
    QTableWidget *grid = Grid(form);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral(u"用户名"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral(u"用户备注"));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(Names(form), (QStringList{QStringLiteral(u"系统管理员"), QStringLiteral("Bob")}));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral(u"投标部"));
    EXPECT_EQ(form.SelectedUser()->UserID, 1);

    // The two arrays are parallel: buttons[i] must show texts[i].
    const char *buttons[] = {"btnAdd", "btnEdit", "btnDelete", "btnClearPW", "btnExit"};
    const char16_t *texts[] = {u"增加(&Q)", u"修改(&W)", u"删除(&E)", u"清空密码(&R)", u"退出(&X)"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Control<QPushButton>(&form, buttons[i])->text(), QString::fromUtf16(texts[i]));
    Click(&form, "btnExit");
    EXPECT_FALSE(form.isVisible());
}

// Names are trimmed before the checks: "   " counts as empty and " Bob " clashes with Bob. On each
// refusal the dialog stays open, so the same dialog is retried.
TEST_F(UserManageFormTest, AddingChecksTheNameAndCreatesTheUserWithItsBoxes)
{
    TUserManageForm form(accounts);
    form.show();
    TUserInfoForm *info = OpenInfo(form, "btnAdd");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->windowTitle(), QStringLiteral(u"用户信息"));
    EXPECT_EQ(Control<QLabel>(info, "lblName")->text(), QStringLiteral(u"用户名："));
    EXPECT_EQ(Control<QLabel>(info, "lblRemark")->text(), QStringLiteral(u"备注信息："));
    EXPECT_EQ(Control<QPushButton>(info, "btnOK")->text(), QStringLiteral(u"确定(&O)"));
    EXPECT_EQ(Control<QPushButton>(info, "btnCancel")->text(), QStringLiteral(u"取消(&C)"));
    EXPECT_TRUE(Control<QLineEdit>(info, "edtName")->text().isEmpty());

    Type(info, "edtName", QStringLiteral("   "));
    Click(info, "btnOK");
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"用户名不能为空!"));
    EXPECT_TRUE(info->isVisible());

    Type(info, "edtName", QStringLiteral(" Bob "));
    Click(info, "btnOK");
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"用户名重复!请输入新的用户名."));
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(Names(form).size(), 2);

    Type(info, "edtName", QStringLiteral(u" 李四 "));
    Type(info, "edtRemark", QStringLiteral(u"造价员"));
    Click(info, "btnOK");
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(Names(form).last(), QStringLiteral(u"李四"));
    const TUserRow added = *form.SelectedUser();
    EXPECT_EQ(added.UserName, QStringLiteral(u"李四"));
    EXPECT_EQ(added.UserSM, QStringLiteral(u"造价员"));
    EXPECT_FALSE(added.IsSys);
    EXPECT_FALSE(accounts.HasPassword(added.UserID));
    EXPECT_EQ(BoxCount(added.UserID), 6);
    // Only the two refusals raise a box; a successful add shows none.
    EXPECT_EQ(prompt.shown().size(), 2);
}

// Editing compares the trimmed name against other users only, so a user may keep its own name.
TEST_F(UserManageFormTest, EditingKeepsAnUnchangedNameAndRefusesAnotherUsersName)
{
    TUserManageForm form(accounts);
    form.show();
    form.SelectUser(bob);
    TUserInfoForm *info = OpenInfo(form, "btnEdit");
    ASSERT_TRUE(info);
    EXPECT_EQ(Control<QLineEdit>(info, "edtName")->text(), QStringLiteral("Bob"));
    EXPECT_EQ(Control<QLineEdit>(info, "edtRemark")->text(), QStringLiteral(u"投标部"));

    Type(info, "edtName", QStringLiteral(u"系统管理员"));
    Click(info, "btnOK");
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"用户名重复!请输入新的用户名."));
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(form.SelectedUser()->UserID, bob); // the grid keeps its row

    // Trims to "Bob", Bob's own name, so it is accepted rather than reported as a duplicate.
    Type(info, "edtName", QStringLiteral("Bob "));
    Type(info, "edtRemark", QStringLiteral(u"经营部"));
    Click(info, "btnOK");
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(accounts.FindByID(bob)->UserName, QStringLiteral("Bob"));
    EXPECT_EQ(accounts.FindByID(bob)->UserSM, QStringLiteral(u"经营部"));
    EXPECT_EQ(Grid(form)->item(1, 1)->text(), QStringLiteral(u"经营部"));
    EXPECT_EQ(form.SelectedUser()->UserID, bob);

    // Cancel changes nothing.
    info = OpenInfo(form, "btnEdit");
    ASSERT_TRUE(info);
    Type(info, "edtName", QStringLiteral("Robert"));
    Click(info, "btnCancel");
    EXPECT_EQ(accounts.FindByID(bob)->UserName, QStringLiteral("Bob"));
}

TEST_F(UserManageFormTest, DeletingFollowsTheRules)
{
    // Putting StructData into busy's box 1 is what marks busy as having attached data.
    const int busy = accounts.AddUser(QStringLiteral("busy"), QString());
    Db::Exec(root.Db(), QStringLiteral("UPDATE Sys_UserBox SET StructData = ? WHERE UserID = ? AND BoxID = 1"),
             {QByteArrayLiteral("<Tree/>"), busy});
    TUserManageForm form(accounts);
    form.show();

    // The administrator is refused at once with an Ok-only box, before any confirmation is asked.
    form.SelectUser(1);
    Click(&form, "btnDelete");
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"操作提示"));
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral(u"不能删除系统管理员！"));
    EXPECT_EQ(prompt.shown()[0].buttons, TMsgButtons::Ok);
    prompt.clear();

    form.SelectUser(bob);
    // Answering Cancel to the confirmation leaves Bob in place.
    prompt.nextAnswer(TMsgAnswer::Cancel);
    Click(&form, "btnDelete");
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"提示"));
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral(u"当前用户的所有数据将被永久删除，确定删除吗？"));
    EXPECT_EQ(prompt.shown()[0].buttons, TMsgButtons::OkCancel);
    EXPECT_TRUE(accounts.FindByID(bob));
    prompt.clear();

    // For busy the confirmation comes first and the data check second, so two boxes are shown and
    // the six boxes stay.
    form.SelectUser(busy);
    prompt.nextAnswer(TMsgAnswer::Ok);
    Click(&form, "btnDelete");
    EXPECT_EQ(prompt.texts(), (QStringList{QStringLiteral(u"当前用户的所有数据将被永久删除，确定删除吗？"),
                                           QStringLiteral(u"当前用户已挂接有数据，不能删除。")}));
    EXPECT_EQ(prompt.shown()[1].icon, TMsgIcon::Warning);
    EXPECT_TRUE(accounts.FindByID(busy));
    EXPECT_EQ(BoxCount(busy), 6);
    prompt.clear();

    // Bob sat in row 1. After his user and boxes are removed, busy moves up into that row and
    // becomes the selection.
    form.SelectUser(bob);
    prompt.nextAnswer(TMsgAnswer::Ok);
    Click(&form, "btnDelete");
    EXPECT_EQ(prompt.shown().size(), 1);
    EXPECT_FALSE(accounts.FindByID(bob));
    EXPECT_EQ(BoxCount(bob), 0);
    EXPECT_EQ(Names(form), (QStringList{QStringLiteral(u"系统管理员"), QStringLiteral("busy")}));
    EXPECT_EQ(form.SelectedUser()->UserID, busy);
    // Fails if any queued answer was never consumed by a box.
    EXPECT_TRUE(prompt.allAnswersUsed());
}

// Clearing asks first: Cancel keeps the password and Ok removes it.
TEST_F(UserManageFormTest, ClearingAPasswordAsksFirst)
{
    accounts.ChangePassword(bob, QStringLiteral("pw"));
    TUserManageForm form(accounts);
    form.show();
    form.SelectUser(bob);

    prompt.nextAnswer(TMsgAnswer::Cancel);
    Click(&form, "btnClearPW");
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"确定清空当前用户的密码吗？"));
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"提示"));
    EXPECT_TRUE(accounts.HasPassword(bob));

    prompt.nextAnswer(TMsgAnswer::Ok);
    Click(&form, "btnClearPW");
    EXPECT_FALSE(accounts.HasPassword(bob));
    // After clearing, an empty password logs in and the stored value reads back as an empty
    // string.
    EXPECT_TRUE(accounts.CheckLogin(bob, QString()));
    EXPECT_EQ(root.StoredPassword(bob).toString(), QString());
}
