/*
 * Holds the process-wide current user and runs the user commands through the installed dialogs,
 * over a TUserAccounts built on the open user library. requireData and requireDialogs turn a
 * missing library or missing dialogs into TBidError before any dialog opens. Login fills the
 * fields from the dialog's result. ManageUsers and ChangePassword refresh the fields afterwards
 * from the stored row or the new password.
 */
#include "BidUserManage.h"

#include "UserAccounts.h"
#include "UserDialogs.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "platform/core/BidError.h"

namespace {

TBidData &requireData()
{
    if (!BidData())
        throw TBidError(QStringLiteral(u"用户标书库没有打开。"));
    return *BidData();
}

TUserDialogs &requireDialogs()
{
    if (!UserDialogs())
        throw TBidError(QStringLiteral(u"用户对话框没有安装。"));
    return *UserDialogs();
}

} // namespace

TBidUserManage &BidUserManage()
{
    // A function-local static, so the one instance is created on the first call.
    static TBidUserManage user;
    return user;
}

void TBidUserManage::Clear()
{
    UserID = 0;
    UserName.clear();
    Password.clear();
    UserSM.clear();
    IsSys = false;
}

bool TBidUserManage::Login()
{
    TUserAccounts accounts(requireData());
    const std::optional<TLoginResult> result = requireDialogs().RunLogin(accounts);
    if (!result)
        return false;
    UserID = result->User.UserID;
    UserName = result->User.UserName;
    Password = result->Password;
    UserSM = result->User.UserSM;
    IsSys = result->User.IsSys;
    return true;
}

void TBidUserManage::ManageUsers()
{
    if (!LoggedIn() || !IsSys)
        throw TBidError(QStringLiteral(u"只有系统管理员才能管理用户。"));
    TBidData &data = requireData();
    TUserAccounts accounts(data);
    requireDialogs().RunManageUsers(accounts);

    // The administrator may have edited their own row or cleared their own password.
    const std::optional<TUserRow> self = accounts.FindByID(UserID);
    if (!self)
        return;
    UserName = self->UserName;
    UserSM = self->UserSM;
    // Only when the user had a password and the row now has none is it dropped. The saved
    // interface settings are then written again with the empty password.
    if (!Password.isEmpty() && !accounts.HasPassword(UserID)) {
        Password.clear();
        if (BidSysInfo())
            BidSysInfo()->SaveUISettings(data.conUserBidLib(), UserID, Password);
    }
}

bool TBidUserManage::ChangePassword()
{
    if (!LoggedIn())
        throw TBidError(QStringLiteral(u"没有登录的用户。"));
    TBidData &data = requireData();
    const std::optional<QString> newPassword = requireDialogs().RunChangePassword(Password);
    if (!newPassword)
        return false;
    const QString trimmed = newPassword->trimmed();
    // Without system info, uiSet stays nullopt and only the password column is written.
    std::optional<QByteArray> uiSet;
    if (BidSysInfo())
        uiSet = BidSysInfo()->UISetText(UserID, trimmed);
    TUserAccounts accounts(data);
    // Password takes the trimmed value that was actually stored.
    Password = accounts.ChangePassword(UserID, trimmed, uiSet);
    return true;
}
