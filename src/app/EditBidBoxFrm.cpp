/*
 * Builds the box name dialog and its check. Prepare fills the fields for a new or an edited box
 * and clears the last result, and EditBox then runs the dialog through the replaceable Run. The OK
 * button calls CheckBoxName, which accepts only a non-empty name that the nameTaken callback does
 * not report as taken. The trimmed name and description are stored only on acceptance, so BoxName
 * is empty after a cancel.
 */
#include "EditBidBoxFrm.h"

#include "platform/core/Prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditBidBoxForm::TEditBidBoxForm(std::function<bool(const QString &, const QString &)> nameTaken, QWidget *parent)
    : QDialog(parent), m_nameTaken(std::move(nameTaken)), m_edtName(new QLineEdit(this)), m_edtSM(new QLineEdit(this))
{
    setObjectName(QStringLiteral("EditBidBoxForm"));
    setWindowTitle(QStringLiteral(u"编辑标书箱"));
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_edtSM->setObjectName(QStringLiteral("edtSM"));
    m_edtName->setMinimumWidth(240);
    auto *main = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral(u"标书箱名称："), m_edtName);
    fields->addRow(QStringLiteral(u"标书箱说明："), m_edtSM);
    main->addLayout(fields);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral(u"确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral(u"取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    setFixedSize(sizeHint());
    connect(ok, &QPushButton::clicked, this, &TEditBidBoxForm::CheckBoxName);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // By default Run executes the dialog modally. Replacing it lets the dialog be driven without a
    // modal loop, with CheckBoxName still deciding acceptance.
    Run = [](TEditBidBoxForm &form) { return form.exec() == QDialog::Accepted; };
}

void TEditBidBoxForm::Prepare(TMode mode, const QString &name, const QString &description)
{
    m_mode = mode;
    // Resetting the result keeps result() from still reporting an earlier run's acceptance.
    setResult(QDialog::Rejected);
    if (mode == TMode::New) {
        m_originalName.clear();
        m_edtName->setText(QStringLiteral(u"新箱名"));
        m_edtSM->clear();
    } else {
        m_originalName = name;
        m_edtName->setText(name);
        m_edtSM->setText(description);
    }
    m_name.clear();
    m_description.clear();
    m_edtName->selectAll();
    m_edtName->setFocus();
}

bool TEditBidBoxForm::EditBox(TMode mode, const QString &name, const QString &description)
{
    Prepare(mode, name, description);
    return Run(*this);
}

void TEditBidBoxForm::CheckBoxName()
{
    const QString name = m_edtName->text().trimmed();
    const QString description = m_edtSM->text().trimmed();
    // A name of only spaces counts as empty after trimming; the message is shown and the dialog
    // stays open.
    if (name.isEmpty()) {
        Prompt().message(QStringLiteral(u"编辑标书箱"), QStringLiteral(u"请输入标书箱的名称"), TMsgIcon::Information,
                         TMsgButtons::OkCancel);
        return;
    }
    // On an edit, the box's original name is passed as the exception, so keeping the same name is
    // not reported as taken; a new box passes a null QString instead.
    if (m_nameTaken && m_nameTaken(name, m_mode == TMode::Edit ? m_originalName : QString())) {
        Prompt().message(QStringLiteral(u"编辑标书箱"), QStringLiteral(u"标书箱同名,请重新输入标书箱的名称"),
                         TMsgIcon::Information, TMsgButtons::OkCancel);
        return;
    }
    m_name = name;
    m_description = description;
    accept();
}
