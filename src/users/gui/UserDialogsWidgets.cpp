/*
 * Implements the TUserDialogs entry points by running each dialog modally with exec() over the
 * window chosen by ParentWindow(); a cancelled dialog becomes std::nullopt.
 */
#include "UserDialogsWidgets.h"

#include "ChangePWFrm.h"
#include "LoginFrm.h"
#include "UserManageFrm.h"

#include <QApplication>

TUserDialogsWidgets::TUserDialogsWidgets(std::function<void()> maintenance)
    : m_maintenance(std::move(maintenance))
{
}

QWidget *TUserDialogsWidgets::ParentWindow() const
{
    // m_parent is a QPointer, so a deleted window reads as null; a hidden window is passed over
    // too, and the active window, which may be null, is used instead.
    if (m_parent && m_parent->isVisible())
        return m_parent;
    return QApplication::activeWindow();
}

std::optional<TLoginResult> TUserDialogsWidgets::RunLogin(TUserAccounts &accounts)
{
    TLoginForm form(accounts, m_maintenance, ParentWindow());
    form.exec();
    return form.Result();
}

void TUserDialogsWidgets::RunManageUsers(TUserAccounts &accounts)
{
    TUserManageForm form(accounts, ParentWindow());
    form.exec();
}

std::optional<QString> TUserDialogsWidgets::RunChangePassword(const QString &currentPassword)
{
    TChangePWForm form(currentPassword, ParentWindow());
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.NewPassword();
}
