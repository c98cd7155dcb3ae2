#pragma once

#include <QHash>
#include <QList>
#include <QString>

class QAction;
class QObject;

// The command table of the main window: every user action is a named QAction
// with its caption, hint (shown in the status bar), shortcut and icon.
struct TCommandSpec
{
    const char *name;
    QString caption;
    QString hint;     // empty: the caption without a trailing "..."; "-": no hint
    QString shortcut; // portable text, e.g. "Ctrl+X"
};

class TBidActions
{
public:
    explicit TBidActions(QObject *owner);

    QAction *operator[](const char *name) const;
    QAction *action(const QString &name) const { return m_actions.value(name); }
    const QList<QAction *> &all() const { return m_list; }

    // The table, in menu order.
    static const QList<TCommandSpec> &Specs();

private:
    QHash<QString, QAction *> m_actions;
    QList<QAction *> m_list;
};
