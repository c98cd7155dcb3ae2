#include "UserDialogsWidgets.h"

#include "ChangePWFrm.h"
#include "LoginFrm.h"
#include "UserManageFrm.h"

#include <QApplication>

TUserDialogsWidgets::TUserDialogsWidgets(std::function<void()> maintenance)
    : m_maintenance(std::move(maintenance))
{
}

std::optional<TLoginResult> TUserDialogsWidgets::RunLogin(TUserAccounts &accounts)
{
    TLoginForm form(accounts, m_maintenance, QApplication::activeWindow());
    form.exec();
    return form.Result();
}

void TUserDialogsWidgets::RunManageUsers(TUserAccounts &accounts)
{
    TUserManageForm form(accounts, QApplication::activeWindow());
    form.exec();
}

std::optional<QString> TUserDialogsWidgets::RunChangePassword(const QString &currentPassword)
{
    TChangePWForm form(currentPassword, QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.NewPassword();
}
