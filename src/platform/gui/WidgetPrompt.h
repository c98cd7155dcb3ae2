#pragma once

#include "platform/core/Prompt.h"

class QWidget;

// The prompt the program installs: Qt message boxes and file dialogs, owned
// by the active window, with Chinese button texts.
class TWidgetPrompt final : public TPrompt
{
public:
    TMsgAnswer message(const QString &caption, const QString &text, TMsgIcon icon,
                       TMsgButtons buttons) override;
    QStringList openFiles(const TFileDialogRequest &request, bool multiple) override;
    QString saveFile(const TFileDialogRequest &request) override;
    QString chooseFolder(const QString &caption, const QString &folder) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                     const QString &defaultText) override;
    std::optional<QString> inputSecret(const QString &caption, const QString &prompt, int maxLength) override;

    static QWidget *owner();
};
