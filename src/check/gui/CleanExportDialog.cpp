/*
 * A modal dialog on the stack offering three things to strip from an exported document, all
 * checked to start with. exec() blocks; Cancel or closing the window yields no options. OK copies
 * the three check states into a TOptions value. The widgets are children of the dialog, so they
 * are read before the function returns and the dialog is destroyed with them.
 */
#include "CleanExportDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

std::optional<CleanExport::TOptions> AskCleanExport(QWidget *parent, const QString &caption)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CleanExportDialog"));
    dialog.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral(u"导出的文件中清除："), &dialog));
    auto *properties = new QCheckBox(QStringLiteral(u"文档属性（作者、单位、最后保存者、模板）"), &dialog);
    auto *comments = new QCheckBox(QStringLiteral(u"批注"), &dialog);
    auto *revisions = new QCheckBox(QStringLiteral(u"修订标记（按接受全部修订处理）"), &dialog);
    for (QCheckBox *box : {properties, comments, revisions}) {
        box->setChecked(true);
        layout->addWidget(box);
    }
    layout->addWidget(new QLabel(QStringLiteral(u"项目中保存的标书文档不会改变。"), &dialog));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral(u"确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral(u"取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Any result other than Accepted, including closing the window, counts as cancelling.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    CleanExport::TOptions o;
    o.properties = properties->isChecked();
    o.comments = comments->isChecked();
    o.revisions = revisions->isChecked();
    return o;
}
