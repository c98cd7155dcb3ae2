#pragma once

#include "base/BidData.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One user as the login list and the user management grid show it. The stored
// password never leaves TUserAccounts.
struct TUserRow
{
    int UserID = 0;
    QString UserName;
    QString UserSM;
    bool IsSys = false;
};

// The user accounts of the user library (table SYS_BidUser and each user's box
// rows in Sys_UserBox), as the login, user management and password dialogs use
// them. Works on the library data module's user connection, fetched anew for
// each operation so that it survives the database maintenance, which closes
// and reopens the connections. Database errors go on to the caller as TBidError.
class TUserAccounts
{
public:
    explicit TUserAccounts(TBidData &data);

    TBidData &Data() const { return m_data; }

    // Every user in table order.
    QList<TUserRow> Users() const;
    // The user whose name is exactly `name` (same characters, same case).
    std::optional<TUserRow> FindByName(const QString &name) const;
    std::optional<TUserRow> FindByID(int userId) const;
    // True when a user other than `exceptUserId` has exactly the name `name`.
    bool NameTaken(const QString &name, int exceptUserId = 0) const;

    // The boxes every new user gets, in the order they are written.
    static QList<TBoxRow> NewUserBoxes();

    // Adds a user without password who is not a system user, with the six
    // standard boxes, in one transaction; returns the new UserID. The name is
    // stored with blanks trimmed from both ends and must be unused.
    int AddUser(const QString &name, const QString &remark);
    // Sets a user's name (trimmed, unused by any other user) and remark.
    void EditUser(int userId, const QString &name, const QString &remark);

    // How many of the user's boxes have ever been saved (StructData not null).
    int SavedBoxCount(int userId) const;
    // Deletes the user's row and all of the user's box rows in one transaction.
    // Refuses the system user and a user with a saved box (TBidError with the
    // system's message); nothing is deleted then.
    void DeleteUser(int userId);

    // Removes a user's password (any user, the system user included).
    void ClearPassword(int userId);
    // Sets a user's password to `password` trimmed of blanks at both ends and
    // returns what was set. When `uiSet` is given, the user's interface
    // settings are written in the same transaction (their sealed secret then
    // follows the new password). An empty password removes the password.
    QString ChangePassword(int userId, const QString &password,
                           const std::optional<QByteArray> &uiSet = std::nullopt);
    // True when `password`, exactly as typed, is the user's password. On
    // success a value of an earlier installation, or a hash made with older
    // parameters, is replaced by a new hash.
    bool CheckLogin(int userId, const QString &password);
    // True when the user has a password.
    bool HasPassword(int userId) const;

    // Closes the library connections, runs `maintenance` and opens the
    // connections again whether it succeeded or not; an error of the
    // maintenance or of the reopening goes on to the caller afterwards.
    void RunMaintenance(const std::function<void()> &maintenance);

private:
    QSqlDatabase db() const;
    TUserRow RequireUser(int userId) const;

    TBidData &m_data;
};
