/*
 * Change-password dialog. OK accepts only when the old entry, trimmed, equals the password given
 * at construction and the two new entries agree after trimming. Otherwise it shows a red message,
 * clears the wrong field and focuses it. NewPassword returns the trimmed new entry once the dialog
 * is accepted.
 */
#include "ChangePWFrm.h"

#include "ui_ChangePWFrm.h"

TChangePWForm::TChangePWForm(const QString &currentPassword, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TChangePWForm>()), m_currentPassword(currentPassword)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->lblInformation->setStyleSheet(QStringLiteral("color: #d00000;"));
    // The message stays hidden until the first failed check.
    ui->lblInformation->hide();
    connect(ui->btnOK, &QPushButton::clicked, this, &TChangePWForm::OkClicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->edtOld->setFocus();
}

TChangePWForm::~TChangePWForm() = default;

QString TChangePWForm::NewPassword() const
{
    return ui->edtNew->text().trimmed();
}

void TChangePWForm::ShowInformation(const QString &text)
{
    ui->lblInformation->setText(text);
    ui->lblInformation->show();
}

void TChangePWForm::OkClicked()
{
    if (ui->edtOld->text().trimmed() != m_currentPassword) {
        ShowInformation(QStringLiteral(u"旧密码不对，请重新输入旧密码。"));
        ui->edtOld->clear();
        ui->edtOld->setFocus();
        return;
    }
    // An empty new entry that matches an empty repeat is accepted.
    if (ui->edtNew->text().trimmed() != ui->edtRepeat->text().trimmed()) {
        ShowInformation(QStringLiteral(u"两次输入密码不对，请确认没有输入错误。"));
        ui->edtRepeat->clear();
        ui->edtRepeat->setFocus();
        return;
    }
    // The message is hidden before accepting, so a dialog reused later starts clean.
    ui->lblInformation->hide();
    accept();
}
