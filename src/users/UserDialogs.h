#pragma once

#include "UserAccounts.h"

#include <QString>

#include <optional>

// What a successful login dialog hands back: the chosen user and the password
// exactly as typed.
struct TLoginResult
{
    TUserRow User;
    QString Password;
};

// The dialogs of the current user's commands. The widget library implements
// them and the program installs that implementation at start-up, so that this
// library stays free of widgets. Each call runs its dialog modally.
class TUserDialogs
{
public:
    virtual ~TUserDialogs() = default;

    // The login dialog over `accounts`; nullopt when it was cancelled.
    virtual std::optional<TLoginResult> RunLogin(TUserAccounts &accounts) = 0;
    // The user management dialog over `accounts`.
    virtual void RunManageUsers(TUserAccounts &accounts) = 0;
    // The change-password dialog for a user whose password is `currentPassword`;
    // the new password, trimmed, or nullopt when it was cancelled.
    virtual std::optional<QString> RunChangePassword(const QString &currentPassword) = 0;
};

// The installed dialogs (not owned), or null before the program installs them.
TUserDialogs *UserDialogs();
// Installs `dialogs` and returns the previous ones.
TUserDialogs *SetUserDialogs(TUserDialogs *dialogs);
