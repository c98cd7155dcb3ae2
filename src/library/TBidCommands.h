#pragma once

#include <QByteArray>
#include <QHash>

// The main window's commands as the boxes see them: enabled states by
// command name ("actCopy", ...), the edit shortcuts, and the two save-state
// panels of the status bar. The main window implements it over its actions;
// a box's UpdateActions and permission answers only talk to this interface,
// so they work and are tested without a window.
class TBidCommands
{
public:
    virtual ~TBidCommands() = default;

    virtual bool Enabled(const char *name) const = 0;
    virtual void SetEnabled(const char *name, bool enabled) = 0;
    // On: Del, Ctrl+X, Ctrl+V and Ctrl+C on actDelete, actCut, actPaste and
    // actCopy; off (while a caption is edited in place): no shortcuts.
    virtual void SetEditShortcuts(bool on) = 0;
    virtual void ShowSysLibSaveState(bool notSaved) = 0;
    virtual void ShowUserLibSaveState(bool notSaved) = 0;
};

// Command states kept in memory. Reads of a command that was never set fall
// through to `base` (when given), or read as disabled. Used to work out what
// a box's update would enable without changing the real commands, and as the
// command set of a run without a main window.
class TBidCommandTable : public TBidCommands
{
public:
    explicit TBidCommandTable(const TBidCommands *base = nullptr) : m_base(base) {}

    bool Enabled(const char *name) const override
    {
        const auto it = m_states.constFind(QByteArray(name));
        if (it != m_states.cend())
            return *it;
        return m_base ? m_base->Enabled(name) : false;
    }
    void SetEnabled(const char *name, bool enabled) override { m_states.insert(QByteArray(name), enabled); }
    void SetEditShortcuts(bool on) override { EditShortcuts = on; }
    void ShowSysLibSaveState(bool notSaved) override { SysLibNotSaved = notSaved; }
    void ShowUserLibSaveState(bool notSaved) override { UserLibNotSaved = notSaved; }

    // Whether `name` was set by an update.
    bool WasSet(const char *name) const { return m_states.contains(QByteArray(name)); }
    void Clear() { m_states.clear(); }

    bool EditShortcuts = true;
    bool SysLibNotSaved = false;
    bool UserLibNotSaved = false;

private:
    const TBidCommands *m_base;
    QHash<QByteArray, bool> m_states;
};
