#pragma once

#include "users/UserAccounts.h"
#include "users/UserDialogs.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TLoginForm;
}

// The login dialog: choose a user from the list, type the password. Closes
// with OK only for the right password, as typed.
class TLoginForm : public QDialog
{
    Q_OBJECT

public:
    // `maintenance` runs the database maintenance for the button
    // "整理数据库.."; the dialog closes the library connections before it and
    // opens them again after it. Without it the button is disabled.
    TLoginForm(TUserAccounts &accounts, std::function<void()> maintenance, QWidget *parent = nullptr);
    ~TLoginForm() override;

    // The chosen user and the typed password, after the dialog closed with OK.
    std::optional<TLoginResult> Result() const;

private:
    void FillUsers();
    void UserChanged(int index);
    void OkClicked();
    void FixDatabaseClicked();
    void ShowInformation(const QString &text);

    std::unique_ptr<Ui::TLoginForm> ui;
    TUserAccounts &m_accounts;
    std::function<void()> m_maintenance;
    QList<TUserRow> m_users;
    std::optional<TUserRow> m_kept;
    std::optional<TLoginResult> m_result;
};
