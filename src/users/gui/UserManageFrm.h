#pragma once

#include "UserInfoFrm.h"
#include "users/UserAccounts.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>

namespace Ui {
class TUserManageForm;
}


// User management: the users in a grid, and buttons to add, edit and delete
// a user and to clear a password. Every button acts on the selected row.
class TUserManageForm : public QDialog
{
    Q_OBJECT

public:
    explicit TUserManageForm(TUserAccounts &accounts, QWidget *parent = nullptr);
    ~TUserManageForm() override;

    // The user of the selected row.
    std::optional<TUserRow> SelectedUser() const;
    // Selects the row of `userId` when it is listed.
    void SelectUser(int userId);
    // The user dialog opened by "增加" or "修改" while it is open.
    TUserInfoForm *InfoForm() const { return m_infoForm; }

private:
    void Reload(int selectUserId);
    void AddClicked();
    void EditClicked();
    void DeleteClicked();
    void ClearPasswordClicked();
    TUserInfoForm *OpenInfoForm(const QString &name, const QString &remark);
    void ReportError(const QString &message);

    std::unique_ptr<Ui::TUserManageForm> ui;
    TUserAccounts &m_accounts;
    QList<TUserRow> m_users;
    QPointer<TUserInfoForm> m_infoForm;
};
