#pragma once

#include "TBidNodeHandle.h"

#include <QList>

class TBidNode;

// The node clipboard, one for the whole program: the nodes copied or cut in
// one box, in the tree order of their selection, waiting to be pasted into
// another (or the same) box. It holds weak references, so a node deleted
// after it was copied is recognised without being touched.
class TBidClipboard
{
public:
    enum TMode : quint8 { cmNone = 0, cmCut = 1, cmCopy = 2 };

    TBidClipboard() = default;
    TBidClipboard(const TBidClipboard &) = delete;
    TBidClipboard &operator=(const TBidClipboard &) = delete;

    TMode Mode() const { return m_mode; }
    // The entries whose nodes still exist, in order.
    QList<TBidNode *> Nodes() const;
    int Count() const { return int(m_entries.size()); }
    bool HasNodes() const { return !m_entries.isEmpty(); }
    bool HasSeveral() const { return m_entries.size() > 1; }

    // Replaces the entries by `nodes` in copy mode; the cut marks of an
    // earlier cut go first.
    void SetCopied(const QList<TBidNode *> &nodes);
    // Turns the entries into cut ones and marks them (one entry: it and its
    // whole subtree; several: each entry alone).
    void MarkCut();
    // Removes the cut marks the clipboard set (of the entries that still exist).
    void ClearCutMarks();
    // Removes the entries of project nodes (a project is never pasted as
    // such; its content is); their cut marks go with them.
    void RemoveProjects();
    // Removes every entry whose node no longer exists; how many went.
    int PurgeDeleted();
    // Empties the clipboard (mode 0), taking the cut marks away.
    void Clear();

private:
    void SetMarks(bool cut);

    QList<TBidNodeHandle> m_entries;
    TMode m_mode = cmNone;
};

// The program's clipboard (also answers the boxes' "does the clipboard hold nodes").
TBidClipboard &BidClipboard();
