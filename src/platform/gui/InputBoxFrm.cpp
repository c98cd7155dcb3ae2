/*
 * Builds the one-line input dialog and checks its text before it closes: the constructor lays out
 * prompt, edit and buttons once, setup fills them for each use, and "确定" goes through confirm
 * rather than straight to accept, so a blank entry keeps the dialog open.
 */
#include "InputBoxFrm.h"

#include "platform/core/Prompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TInputBoxForm::TInputBoxForm(QWidget *parent)
    : QDialog(parent), m_prompt(new QLabel(this)), m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral(u"输入"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral(u"确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral(u"取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // "确定" is wired to confirm and not to the box's accepted signal, so a blank text can stop the
    // accept.
    connect(ok, &QPushButton::clicked, this, &TInputBoxForm::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

void TInputBoxForm::setup(const QString &caption, const QString &prompt, const QString &defaultText)
{
    setWindowTitle(caption);
    m_prompt->setText(prompt);
    m_edit->setText(defaultText);
    m_edit->selectAll();
}

QString TInputBoxForm::text() const
{
    return m_edit->text();
}

void TInputBoxForm::confirm()
{
    // Only a trimmed copy is tested; text() still returns the spaces around the value as typed.
    if (m_edit->text().trimmed().isEmpty()) {
        Prompt().message(QStringLiteral(u"提示"), QStringLiteral(u"输入值不能为空，请重新输入"),
                         TMsgIcon::None, TMsgButtons::Ok);
        m_edit->setFocus();
        return;
    }
    accept();
}
