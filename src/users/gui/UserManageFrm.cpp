/*
 * Lists the users of TUserAccounts in a two-column grid (name, remark) and changes them through
 * the account store. m_users holds the rows in grid order, so a grid row index is also an index
 * into m_users. Reload rebuilds both after every change and reselects a user by ID. Add and edit
 * go through one window-modal TUserInfoForm at a time; its accepted signal makes the database
 * change later, after open() has already returned. Store failures arrive as TBidError and are
 * shown as messages.
 */
#include "UserManageFrm.h"

#include "UserInfoFrm.h"
#include "ui_UserManageFrm.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QHeaderView>

TUserManageForm::TUserManageForm(TUserAccounts &accounts, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TUserManageForm>()), m_accounts(accounts)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->grdUsers->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    ui->grdUsers->horizontalHeader()->resizeSection(0, 150);
    // Each row is ten pixels taller than the font's line height.
    ui->grdUsers->verticalHeader()->setDefaultSectionSize(ui->grdUsers->fontMetrics().height() + 10);

    connect(ui->btnAdd, &QPushButton::clicked, this, &TUserManageForm::AddClicked);
    connect(ui->btnEdit, &QPushButton::clicked, this, &TUserManageForm::EditClicked);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TUserManageForm::DeleteClicked);
    connect(ui->btnClearPW, &QPushButton::clicked, this, &TUserManageForm::ClearPasswordClicked);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->grdUsers, &QTableWidget::cellDoubleClicked, this, &TUserManageForm::EditClicked);

    Reload(0);
}

TUserManageForm::~TUserManageForm() = default;

void TUserManageForm::Reload(int selectUserId)
{
    m_users = m_accounts.Users();
    QTableWidget *grid = ui->grdUsers;
    grid->clearContents();
    grid->setRowCount(int(m_users.size()));
    for (int row = 0; row < m_users.size(); ++row) {
        grid->setItem(row, 0, new QTableWidgetItem(m_users[row].UserName));
        grid->setItem(row, 1, new QTableWidgetItem(m_users[row].UserSM));
    }
    if (m_users.isEmpty())
        return;
    // Row 0 is selected first, so when selectUserId is not listed the first row stays selected.
    grid->selectRow(0);
    SelectUser(selectUserId);
}

void TUserManageForm::SelectUser(int userId)
{
    for (int row = 0; row < m_users.size(); ++row)
        if (m_users[row].UserID == userId) {
            ui->grdUsers->selectRow(row);
            ui->grdUsers->scrollToItem(ui->grdUsers->item(row, 0));
            return;
        }
}

std::optional<TUserRow> TUserManageForm::SelectedUser() const
{
    const int row = ui->grdUsers->currentRow();
    const QList<QTableWidgetItem *> selected = ui->grdUsers->selectedItems();
    // Both checks are needed, because in Qt the current row and the selection are kept apart: a
    // current row need not be selected.
    if (row < 0 || row >= m_users.size() || selected.isEmpty())
        return std::nullopt;
    return m_users[row];
}

void TUserManageForm::ReportError(const QString &message)
{
    ShowMessage(QStringLiteral(u"错误"), message, TMsgIcon::Error);
}

TUserInfoForm *TUserManageForm::OpenInfoForm(const QString &name, const QString &remark)
{
    // Only one user dialog lives at a time; an earlier one that is still open is scheduled for
    // deletion.
    if (m_infoForm)
        m_infoForm->deleteLater();
    m_infoForm = new TUserInfoForm(
        name, remark, [this](const QString &candidate) { return m_accounts.FindByName(candidate).has_value(); },
        this);
    // The form deletes itself when it finishes; the QPointer then reads null, and InfoForm()
    // returns null.
    connect(m_infoForm, &QDialog::finished, m_infoForm, &QObject::deleteLater);
    return m_infoForm;
}

void TUserManageForm::AddClicked()
{
    TUserInfoForm *form = OpenInfoForm({}, {});
    connect(form, &QDialog::accepted, this, [this, form] {
        try {
            // The value AddUser returns is passed to Reload as the ID to select, so the new user
            // ends up selected.
            Reload(m_accounts.AddUser(form->UserName(), form->Remark()));
        } catch (const TBidError &e) {
            ReportError(e.message());
        }
    });
    form->open();
}

void TUserManageForm::EditClicked()
{
    const std::optional<TUserRow> user = SelectedUser();
    if (!user)
        return;
    TUserInfoForm *form = OpenInfoForm(user->UserName, user->UserSM);
    // The ID is copied because the lambda runs after this function has returned, when user no
    // longer exists.
    const int userId = user->UserID;
    connect(form, &QDialog::accepted, this, [this, form, userId] {
        try {
            m_accounts.EditUser(userId, form->UserName(), form->Remark());
            Reload(userId);
        } catch (const TBidError &e) {
            ReportError(e.message());
        }
    });
    form->open();
}

void TUserManageForm::DeleteClicked()
{
    const std::optional<TUserRow> user = SelectedUser();
    if (!user)
        return;
    if (user->IsSys) {
        ShowMessage(QStringLiteral(u"操作提示"), QStringLiteral(u"不能删除系统管理员！"), TMsgIcon::Warning);
        return;
    }
    if (!AskOkCancel(QStringLiteral(u"提示"), QStringLiteral(u"当前用户的所有数据将被永久删除，确定删除吗？"),
                     TMsgIcon::Warning))
        return;
    try {
        // A user with saved boxes is refused even after the confirmation.
        if (m_accounts.SavedBoxCount(user->UserID) > 0) {
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"当前用户已挂接有数据，不能删除。"),
                        TMsgIcon::Warning);
            return;
        }
        const int row = ui->grdUsers->currentRow();
        m_accounts.DeleteUser(user->UserID);
        // The row that takes the deleted one's place, or the last one.
        const int next = row + 1 < m_users.size() ? m_users[row + 1].UserID
                         : row > 0                ? m_users[row - 1].UserID
                                                  : 0;
        Reload(next);
    } catch (const TBidError &e) {
        ReportError(e.message());
        // Reloading after a failure brings the grid back in line with what the store now holds.
        Reload(user->UserID);
    }
}

void TUserManageForm::ClearPasswordClicked()
{
    const std::optional<TUserRow> user = SelectedUser();
    if (!user)
        return;
    if (!AskOkCancel(QStringLiteral(u"提示"), QStringLiteral(u"确定清空当前用户的密码吗？")))
        return;
    try {
        // The grid is not reloaded because passwords are not shown in it.
        m_accounts.ClearPassword(user->UserID);
    } catch (const TBidError &e) {
        ReportError(e.message());
    }
}
