#pragma once

#include "users/UserDialogs.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The user dialogs as widgets: what the program installs with SetUserDialogs().
class TUserDialogsWidgets final : public TUserDialogs
{
public:
    // `maintenance` is the database maintenance behind the login dialog's
    // button "整理数据库.." (the dialog closes and reopens the library
    // connections around it).
    explicit TUserDialogsWidgets(std::function<void()> maintenance = {});

    // The window the dialogs belong to (they stay above it), e.g. the start
    // picture during the login; without one, the active window.
    void SetParentWindow(QWidget *window) { m_parent = window; }

    std::optional<TLoginResult> RunLogin(TUserAccounts &accounts) override;
    void RunManageUsers(TUserAccounts &accounts) override;
    std::optional<QString> RunChangePassword(const QString &currentPassword) override;

private:
    QWidget *ParentWindow() const;

    std::function<void()> m_maintenance;
    QPointer<QWidget> m_parent;
};
