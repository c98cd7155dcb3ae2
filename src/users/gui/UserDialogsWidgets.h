#pragma once

#include "users/UserDialogs.h"

#include <functional>

class QWidget;

// The user dialogs as widgets: what the program installs with SetUserDialogs().
class TUserDialogsWidgets final : public TUserDialogs
{
public:
    // `maintenance` is the database maintenance behind the login dialog's
    // button "整理数据库.." (the dialog closes and reopens the library
    // connections around it).
    explicit TUserDialogsWidgets(std::function<void()> maintenance = {});

    std::optional<TLoginResult> RunLogin(TUserAccounts &accounts) override;
    void RunManageUsers(TUserAccounts &accounts) override;
    std::optional<QString> RunChangePassword(const QString &currentPassword) override;

private:
    std::function<void()> m_maintenance;
};
