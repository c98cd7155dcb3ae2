#pragma once

#include "platform/core/Prompt.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <variant>

// A prompt for tests: records every message and question (caption and text)
// and gives the answers queued with the `next...` calls. A question without a
// queued answer fails the test (so a missing script is never silently "Cancel");
// plain Ok-only messages need no answer.
class TScriptedPrompt final : public TPrompt
{
public:
    struct Shown
    {
        QString caption;
        QString text;
        TMsgIcon icon;
        TMsgButtons buttons;
    };

    TScriptedPrompt();
    ~TScriptedPrompt() override;

    void nextAnswer(TMsgAnswer answer) { m_answers.push_back(answer); }
    void nextFiles(QStringList files) { m_files.push_back(std::move(files)); }
    void nextSaveFile(QString file) { m_saveFiles.push_back(std::move(file)); }
    void nextFolder(QString folder) { m_folders.push_back(std::move(folder)); }
    void nextInput(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear() { m_shown.clear(); }
    bool allAnswersUsed() const
    {
        return m_answers.empty() && m_files.empty() && m_saveFiles.empty() && m_folders.empty()
            && m_inputs.empty();
    }

    TMsgAnswer message(const QString &caption, const QString &text, TMsgIcon icon,
                       TMsgButtons buttons) override;
    QStringList openFiles(const TFileDialogRequest &request, bool multiple) override;
    QString saveFile(const TFileDialogRequest &request) override;
    QString chooseFolder(const QString &caption, const QString &folder) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                     const QString &defaultText) override;

    QList<TFileDialogRequest> fileRequests;

private:
    QList<Shown> m_shown;
    std::deque<TMsgAnswer> m_answers;
    std::deque<QStringList> m_files;
    std::deque<QString> m_saveFiles;
    std::deque<QString> m_folders;
    std::deque<std::optional<QString>> m_inputs;
    TPrompt *m_previous = nullptr;
};
