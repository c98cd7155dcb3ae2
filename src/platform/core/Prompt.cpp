/*
 * Keeps one installed prompt, starting at a silent instance, and routes every shorthand through
 * it, turning the answer into a bool or text.
 */
#include "Prompt.h"

namespace {

class TSilentPrompt final : public TPrompt
{
public:
    // Gives the declining answer for each button set: Ok when it is the only button, otherwise
    // Cancel or No, so AskOkCancel and AskYesNo return false.
    TMsgAnswer message(const QString &, const QString &, TMsgIcon, TMsgButtons buttons) override
    {
        switch (buttons) {
        case TMsgButtons::Ok:
            return TMsgAnswer::Ok;
        case TMsgButtons::OkCancel:
        case TMsgButtons::RetryCancel:
            return TMsgAnswer::Cancel;
        case TMsgButtons::YesNo:
        case TMsgButtons::YesNoCancel:
            return TMsgAnswer::No;
        }
        // Reached only for a value outside the listed buttons, such as an out-of-range cast.
        return TMsgAnswer::Cancel;
    }
    QStringList openFiles(const TFileDialogRequest &, bool) override { return {}; }
    QString saveFile(const TFileDialogRequest &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
};

TSilentPrompt g_silent;
TPrompt *g_prompt = &g_silent;

} // namespace

TPrompt &Prompt()
{
    return *g_prompt;
}

TPrompt *SetPrompt(TPrompt *prompt)
{
    // The silent default comes back as null, so passing the result to SetPrompt again restores it.
    TPrompt *previous = g_prompt == &g_silent ? nullptr : g_prompt;
    g_prompt = prompt ? prompt : &g_silent;
    return previous;
}

void ShowMessage(const QString &caption, const QString &text, TMsgIcon icon)
{
    Prompt().message(caption, text, icon, TMsgButtons::Ok);
}

bool AskOkCancel(const QString &caption, const QString &text, TMsgIcon icon)
{
    return Prompt().message(caption, text, icon, TMsgButtons::OkCancel) == TMsgAnswer::Ok;
}

bool AskYesNo(const QString &caption, const QString &text, TMsgIcon icon)
{
    return Prompt().message(caption, text, icon, TMsgButtons::YesNo) == TMsgAnswer::Yes;
}

QString InputBox(const QString &caption, const QString &prompt, const QString &defaultText)
{
    // The silent prompt gives nullopt here, so headless callers get defaultText back.
    return Prompt().inputText(caption, prompt, defaultText).value_or(defaultText);
}
