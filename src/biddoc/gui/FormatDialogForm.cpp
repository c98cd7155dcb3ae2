/*
 * Base of the formatting dialog forms. A subclass fills body() with widgets and implements
 * writeFields; accept copies the widgets into the TFormatDialog's fields and lets the dialog check
 * them. A failed check puts every field back to its value from before the attempt and keeps the
 * form open.
 */
#include "FormatDialogForm.h"

#include "biddoc/FormatDialogs.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TFormatDialogForm::TFormatDialogForm(TFormatDialog &dialog, const QString &caption, QWidget *parent)
    : QDialog(parent), m_dialog(dialog)
{
    setWindowTitle(caption);
    auto *outer = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    outer->addLayout(m_body);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral(u"确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral(u"取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormatDialogForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFormatDialogForm::reject);
    outer->addWidget(buttons);
}

void TFormatDialogForm::accept()
{
    // The snapshot means a refused input leaves no half-written fields: every field present before
    // gets its old value back.
    const QVariantMap before = m_dialog.Fields();
    try {
        writeFields(m_dialog);
        m_dialog.Check();
    } catch (const TBidError &e) {
        for (auto it = before.begin(); it != before.end(); ++it)
            m_dialog.SetField(it.key(), it.value());
        ShowMessage(QStringLiteral(u"输入数据错误"), e.message(), TMsgIcon::Warning);
        return;
    }
    QDialog::accept();
}
