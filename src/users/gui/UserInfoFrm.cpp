/*
 * Edits one user's name and remark and checks the name before accepting; the caller reads
 * UserName() and Remark() once the dialog is accepted.
 */
#include "UserInfoFrm.h"

#include "ui_UserInfoFrm.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

TUserInfoForm::TUserInfoForm(const QString &name, const QString &remark,
                             std::function<bool(const QString &)> nameTaken, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TUserInfoForm>()), m_shownName(name),
      m_nameTaken(std::move(nameTaken))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->edtName->setText(name);
    ui->edtRemark->setText(remark);
    connect(ui->btnOK, &QPushButton::clicked, this, &TUserInfoForm::OkClicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->edtName->setFocus();
}

TUserInfoForm::~TUserInfoForm() = default;

QString TUserInfoForm::UserName() const
{
    return ui->edtName->text().trimmed();
}

QString TUserInfoForm::Remark() const
{
    return ui->edtRemark->text();
}

void TUserInfoForm::OkClicked()
{
    const QString name = UserName();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"用户名不能为空!"), TMsgIcon::Warning);
        ui->edtName->setFocus();
        return;
    }
    // Only a changed name is looked up, so a user may keep their own name: shown "Ann", typed "
    // Ann " trims to "Ann" and skips the lookup. Without a nameTaken callback no name counts as
    // taken.
    if (name != m_shownName) {
        bool taken = false;
        try {
            taken = m_nameTaken && m_nameTaken(name);
        } catch (const TBidError &e) {
            ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
            return;
        }
        if (taken) {
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"用户名重复!请输入新的用户名."),
                        TMsgIcon::Warning);
            ui->edtName->setFocus();
            // The duplicate name is selected so that typing replaces it.
            ui->edtName->selectAll();
            return;
        }
    }
    accept();
}
