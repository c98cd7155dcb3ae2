#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The one seam through which the system asks and tells the user anything
// modal: message boxes, questions, file and folder dialogs and the one-line
// input box. The program installs the widget implementation at start-up;
// tests install a scripted one that records every text and gives the next
// answer from a script.
enum class TMsgIcon { None, Information, Warning, Error, Question };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class TMsgAnswer { Ok, Cancel, Yes, No, Retry };

struct TFileDialogRequest
{
    QString caption;
    QString filter;          // Qt filter text, e.g. "文档(*.docx *.doc);;所有文件(*)"
    QString defaultSuffix;   // without the dot
    QString proposedName;    // file name or full path proposed to the user
    QString folder;          // starting folder, may be empty
};

class TPrompt
{
public:
    virtual ~TPrompt() = default;

    virtual TMsgAnswer message(const QString &caption, const QString &text, TMsgIcon icon,
                               TMsgButtons buttons) = 0;
    // Empty list: cancelled.
    virtual QStringList openFiles(const TFileDialogRequest &request, bool multiple) = 0;
    // Empty: cancelled.
    virtual QString saveFile(const TFileDialogRequest &request) = 0;
    // Empty: cancelled.
    virtual QString chooseFolder(const QString &caption, const QString &folder) = 0;
    // nullopt: cancelled.
    virtual std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                             const QString &defaultText) = 0;
    // A secret typed in a field that hides it, at most `maxLength` characters;
    // nullopt: cancelled. Prompts that show nothing answer as inputText does.
    virtual std::optional<QString> inputSecret(const QString &caption, const QString &prompt, int maxLength)
    {
        Q_UNUSED(maxLength);
        return inputText(caption, prompt, QString());
    }
};

// The installed seam. Never null: before anything is installed a silent
// implementation answers Ok/Cancel, so that a headless tool never blocks.
TPrompt &Prompt();
// Installs `prompt` (not owned) and returns the previous one; null restores the silent one.
TPrompt *SetPrompt(TPrompt *prompt);

// Shorthands for the common cases.
void ShowMessage(const QString &caption, const QString &text, TMsgIcon icon = TMsgIcon::Information);
bool AskOkCancel(const QString &caption, const QString &text, TMsgIcon icon = TMsgIcon::Question);
bool AskYesNo(const QString &caption, const QString &text, TMsgIcon icon = TMsgIcon::Question);
// The one-line input box: the text as typed after "确定", `defaultText` after "取消".
QString InputBox(const QString &caption, const QString &prompt, const QString &defaultText);
