#pragma once

#include "library/TBidCommands.h"

#include <QSet>
#include <QString>

class TBidMainForm;

// The main window's commands as the boxes see them. A box enables and
// disables commands by its rules; a command whose work is not part of the
// program yet stays disabled whatever the box says.
class TBidMainCommands final : public TBidCommands
{
public:
    explicit TBidMainCommands(TBidMainForm &form);

    bool Enabled(const char *name) const override;
    void SetEnabled(const char *name, bool enabled) override;
    void SetEditShortcuts(bool on) override;
    void ShowSysLibSaveState(bool notSaved) override;
    void ShowUserLibSaveState(bool notSaved) override;

    // Commands the boxes switch (their work exists).
    bool IsWired(const char *name) const { return m_wired.contains(QString::fromLatin1(name)); }
    void SetWired(const QString &name) { m_wired.insert(name); }

private:
    TBidMainForm &m_form;
    QSet<QString> m_wired;
    bool m_editShortcuts = true;
};
