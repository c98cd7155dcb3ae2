/*
 * Lets a user pick an account and checks the typed password before accepting. FillUsers loads
 * TUserAccounts::Users() into m_users and the combo box. UserChanged keeps in m_kept the row whose
 * name matches the chosen entry. OkClicked checks the password against m_kept's UserID with
 * CheckLogin, and stores user and password in m_result only on success. Result() returns m_result
 * only after the dialog was accepted, so a cancelled dialog yields no login.
 */
#include "LoginFrm.h"

#include "UsersGuiResources.h"
#include "ui_LoginFrm.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QApplication>
#include <QGuiApplication>

TLoginForm::TLoginForm(TUserAccounts &accounts, std::function<void()> maintenance, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TLoginForm>()), m_accounts(accounts),
      m_maintenance(std::move(maintenance))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // qApp is null when no application object exists; the ratio then falls back to 1.0, which
    // gives a 32×32 pixel picture.
    ui->imgLogo->setPixmap(UsersGuiResources::Picture(QStringLiteral("login.svg"), QSize(32, 32),
                                                      qApp ? qApp->devicePixelRatio() : 1.0));
    ui->lblInformation->setStyleSheet(QStringLiteral("color: #8b0000;"));
    ui->lblInformation->hide();
    ui->btnFixDB->setEnabled(bool(m_maintenance));

    connect(ui->cbUserName, &QComboBox::currentIndexChanged, this, &TLoginForm::UserChanged);
    connect(ui->btnOK, &QPushButton::clicked, this, &TLoginForm::OkClicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnFixDB, &QPushButton::clicked, this, &TLoginForm::FixDatabaseClicked);

    FillUsers();
    ui->edtPWD->setFocus();
}

TLoginForm::~TLoginForm() = default;

void TLoginForm::ShowInformation(const QString &text)
{
    ui->lblInformation->setText(text);
    ui->lblInformation->show();
}

void TLoginForm::FillUsers()
{
    m_users = m_accounts.Users();
    if (m_users.isEmpty())
        ShowInformation(QStringLiteral(u"数据库可能发生错误。"));
    {
        // While signals are blocked, the first added item silently becomes current (index 0). So
        // setCurrentIndex(0) below changes nothing and emits no signal, which is why UserChanged
        // is called by hand afterwards.
        const QSignalBlocker blocker(ui->cbUserName);
        ui->cbUserName->clear();
        for (const TUserRow &user : std::as_const(m_users))
            ui->cbUserName->addItem(user.UserName);
    }
    ui->edtPWD->clear();
    ui->cbUserName->setCurrentIndex(m_users.isEmpty() ? -1 : 0);
    UserChanged(ui->cbUserName->currentIndex());
}

void TLoginForm::UserChanged(int index)
{
    // The row whose name is exactly the chosen text.
    m_kept.reset();
    // Index -1 gives an empty text; with duplicate names the first listed row is kept.
    const QString text = index >= 0 ? ui->cbUserName->itemText(index) : QString();
    for (const TUserRow &user : std::as_const(m_users))
        if (user.UserName == text) {
            m_kept = user;
            break;
        }
}

void TLoginForm::OkClicked()
{
    bool ok = false;
    // No check runs without a kept row, or when the combo's text no longer equals its name; ok
    // then stays false and the password is reported as wrong.
    if (m_kept && ui->cbUserName->currentText() == m_kept->UserName) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            ok = m_accounts.CheckLogin(m_kept->UserID, ui->edtPWD->text());
        } catch (const TBidError &e) {
            // The cursor is restored before the message box so the box does not show the wait
            // cursor; the dialog stays open after the error.
            QApplication::restoreOverrideCursor();
            ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
            return;
        }
        QApplication::restoreOverrideCursor();
    }
    if (!ok) {
        ShowInformation(QStringLiteral(u"口令有误，请重输"));
        ui->edtPWD->clear();
        ui->edtPWD->setFocus();
        return;
    }
    // The password is stored as typed, without trimming; m_kept is set here because ok can only
    // become true inside the branch above.
    m_result = TLoginResult{*m_kept, ui->edtPWD->text()};
    accept();
}

void TLoginForm::FixDatabaseClicked()
{
    if (!m_maintenance)
        return;
    try {
        m_accounts.RunMaintenance(m_maintenance);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
    }
}

std::optional<TLoginResult> TLoginForm::Result() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    return m_result;
}
