#pragma once

#include <QString>

// The current user of the run. Filled by a successful login and otherwise
// empty; only the password changes afterwards (change-password dialog). The
// password is kept in clear in memory only, for the run.
class TBidUserManage
{
public:
    int UserID = 0;
    QString UserName;
    QString Password;
    QString UserSM;
    bool IsSys = false;

    bool LoggedIn() const { return UserID > 0; }

    // Runs the login dialog; true only when it closed with OK, and then the
    // current user holds the chosen user. Raises TBidError when the user
    // library is not open or no dialogs are installed.
    bool Login();
    // Runs the user management dialog. Only the system user may manage users;
    // anyone else is refused with TBidError.
    void ManageUsers();
    // Runs the change-password dialog for the current user and stores the new
    // password; true when it was changed. The user's interface settings are
    // written again with it, so that their sealed secret follows the new password.
    bool ChangePassword();

    // Back to "nobody logged in".
    void Clear();
};

// The one current user of the process.
TBidUserManage &BidUserManage();
