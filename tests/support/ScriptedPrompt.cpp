/*
 * Replaces the current prompt with queued answers for as long as an instance lives. Each dialog
 * call takes the front of its own queue; messages and input boxes are also recorded in the shown
 * list. When a queue is empty, the call fails the test and returns Cancel, an empty value or
 * nullopt.
 */
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

TScriptedPrompt::TScriptedPrompt()
{
    // Keeps what SetPrompt hands back so the destructor can put it back; nested instances must
    // therefore be destroyed in reverse order.
    m_previous = SetPrompt(this);
}

TScriptedPrompt::~TScriptedPrompt()
{
    SetPrompt(m_previous);
}

QStringList TScriptedPrompt::texts() const
{
    QStringList result;
    for (const Shown &s : m_shown)
        result << s.text;
    return result;
}

TMsgAnswer TScriptedPrompt::message(const QString &caption, const QString &text, TMsgIcon icon,
                                    TMsgButtons buttons)
{
    m_shown.append({caption, text, icon, buttons});
    // An Ok-only message takes a queued answer only when that answer is Ok. With the queue [Yes],
    // it returns Ok and leaves Yes for the next question.
    if (buttons == TMsgButtons::Ok && (m_answers.empty() || m_answers.front() != TMsgAnswer::Ok))
        return TMsgAnswer::Ok;
    if (m_answers.empty()) {
        ADD_FAILURE() << "unscripted question: " << caption.toStdString() << " / " << text.toStdString();
        return TMsgAnswer::Cancel;
    }
    TMsgAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QStringList TScriptedPrompt::openFiles(const TFileDialogRequest &request, bool)
{
    // The request is recorded before the queue is checked, so unscripted dialogs also show up in
    // fileRequests.
    fileRequests.append(request);
    if (m_files.empty()) {
        ADD_FAILURE() << "unscripted open-file dialog: " << request.caption.toStdString();
        return {};
    }
    QStringList files = m_files.front();
    m_files.pop_front();
    return files;
}

QString TScriptedPrompt::saveFile(const TFileDialogRequest &request)
{
    fileRequests.append(request);
    if (m_saveFiles.empty()) {
        ADD_FAILURE() << "unscripted save-file dialog: " << request.caption.toStdString();
        return {};
    }
    QString file = m_saveFiles.front();
    m_saveFiles.pop_front();
    return file;
}

QString TScriptedPrompt::chooseFolder(const QString &caption, const QString &)
{
    if (m_folders.empty()) {
        ADD_FAILURE() << "unscripted folder dialog: " << caption.toStdString();
        return {};
    }
    QString folder = m_folders.front();
    m_folders.pop_front();
    return folder;
}

std::optional<QString> TScriptedPrompt::inputText(const QString &caption, const QString &prompt,
                                                  const QString &)
{
    m_shown.append({caption, prompt, TMsgIcon::None, TMsgButtons::OkCancel});
    if (m_inputs.empty()) {
        ADD_FAILURE() << "unscripted input box: " << prompt.toStdString();
        return std::nullopt;
    }
    // A queued nullopt stands for a cancelled box; the text is copied before pop_front removes it.
    const bool answered = m_inputs.front().has_value();
    const QString text = answered ? *m_inputs.front() : QString();
    m_inputs.pop_front();
    if (!answered)
        return std::nullopt;
    return text;
}
