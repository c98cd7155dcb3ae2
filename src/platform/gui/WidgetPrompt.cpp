/*
 * Shows the program's message boxes, file and folder dialogs and input boxes with Qt widgets.
 * Message and file dialogs are parented to owner(), the active modal widget or else the active
 * window; the input boxes are made without a parent. message maps the shared icon and button sets
 * onto a QMessageBox and maps the clicked button back to an answer; cancelled file pickers give
 * empty results and cancelled input boxes give nothing.
 */
#include "WidgetPrompt.h"

#include "InputBoxFrm.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

QWidget *TWidgetPrompt::owner()
{
    // An open modal dialog, such as an input box, comes first, so a message raised from it is
    // parented to it rather than to the window behind.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

TMsgAnswer TWidgetPrompt::message(const QString &caption, const QString &text, TMsgIcon icon,
                                  TMsgButtons buttons)
{
    QMessageBox box(owner());
    box.setWindowTitle(caption);
    // Texts keep their stored line breaks ("\r\n"); the label wants "\n".
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (icon) {
    case TMsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case TMsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TMsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case TMsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QPushButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr, *retry = nullptr;
    switch (buttons) {
    case TMsgButtons::Ok:
        ok = box.addButton(QStringLiteral(u"确定"), QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
        break;
    case TMsgButtons::OkCancel:
        ok = box.addButton(QStringLiteral(u"确定"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral(u"取消"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        break;
    case TMsgButtons::YesNoCancel:
        yes = box.addButton(QStringLiteral(u"是"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral(u"否"), QMessageBox::NoRole);
        cancel = box.addButton(QStringLiteral(u"取消"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        break;
    case TMsgButtons::RetryCancel:
        retry = box.addButton(QStringLiteral(u"重试"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral(u"取消"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        break;
    case TMsgButtons::YesNo:
        yes = box.addButton(QStringLiteral(u"是"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral(u"否"), QMessageBox::NoRole);
        box.setEscapeButton(no);
        break;
    }
    // The default is the first accepting button: 确定, else 重试, else 是; each of the five button sets
    // has one of them.
    box.setDefaultButton(ok ? ok : retry ? retry : yes);
    box.exec();
    // Any answer not matched below falls back to the refusing one: Ok for a box with only 确定, No
    // for 是/否, Cancel otherwise; a clicked 取消 also lands there, as it is never compared.
    QAbstractButton *clicked = box.clickedButton();
    if (clicked && clicked == ok)
        return TMsgAnswer::Ok;
    if (clicked && clicked == yes)
        return TMsgAnswer::Yes;
    if (clicked && clicked == no)
        return TMsgAnswer::No;
    if (clicked && clicked == retry)
        return TMsgAnswer::Retry;
    if (buttons == TMsgButtons::Ok)
        return TMsgAnswer::Ok;
    return buttons == TMsgButtons::YesNo ? TMsgAnswer::No : TMsgAnswer::Cancel;
}

QStringList TWidgetPrompt::openFiles(const TFileDialogRequest &request, bool multiple)
{
    QFileDialog dialog(owner(), request.caption, request.folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    // Cancel gives an empty list, the same as selecting nothing.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString TWidgetPrompt::saveFile(const TFileDialogRequest &request)
{
    QFileDialog dialog(owner(), request.caption, request.folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    // An accepted dialog with no selected file is treated like a cancel and returns an empty
    // string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString TWidgetPrompt::chooseFolder(const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(owner(), caption, folder);
}

std::optional<QString> TWidgetPrompt::inputText(const QString &caption, const QString &prompt,
                                                const QString &defaultText)
{
    // The form has no parent, so owner() is not used; a message shown from its confirm still finds
    // it through activeModalWidget.
    TInputBoxForm form(nullptr);
    form.setup(caption, prompt, defaultText);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.text();
}

std::optional<QString> TWidgetPrompt::inputSecret(const QString &caption, const QString &prompt, int maxLength)
{
    TInputBoxForm form(nullptr);
    form.setup(caption, prompt, QString());
    // Password echo hides the typing; a maxLength of 0 or less leaves the edit's own limit.
    form.edit()->setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        form.edit()->setMaxLength(maxLength);
    // Blank entries are refused by the form itself, so an accepted value is non-blank and returned
    // untrimmed.
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.text();
}
