/*
 * Keeps the program's single node clipboard as weak handles, and sets or removes the nodes' cut
 * marks whenever entries are copied, cut, filtered or cleared.
 */
#include "TBidClipboard.h"

#include "BidLibGlobals.h"
#include "BidNodeKinds.h"
#include "TBidNode.h"

QList<TBidNode *> TBidClipboard::Nodes() const
{
    QList<TBidNode *> nodes;
    for (const TBidNodeHandle &entry : m_entries)
        if (TBidNode *node = entry.Get())
            nodes.append(node);
    return nodes;
}

void TBidClipboard::SetMarks(bool cut)
{
    // The count includes dead handles: one entry marks its whole subtree, while several entries
    // mark each node alone.
    const bool whole = m_entries.size() == 1;
    for (const TBidNodeHandle &entry : std::as_const(m_entries)) {
        TBidNode *node = entry.Get();
        if (!node)
            continue;
        if (whole)
            node->ForEachInSubtree([cut](TBidNode *n) { n->SetCut(cut); });
        else
            node->SetCut(cut);
    }
}

void TBidClipboard::SetCopied(const QList<TBidNode *> &nodes)
{
    // The old cut marks come off before the entries are replaced; otherwise the earlier nodes
    // would stay marked.
    if (m_mode == cmCut)
        SetMarks(false);
    m_entries.clear();
    for (TBidNode *node : nodes)
        if (node)
            m_entries.append(TBidNodeHandle(node));
    // A list holding only null pointers leaves the clipboard empty and in cmNone.
    m_mode = m_entries.isEmpty() ? cmNone : cmCopy;
}

void TBidClipboard::MarkCut()
{
    if (m_entries.isEmpty())
        return;
    m_mode = cmCut;
    SetMarks(true);
}

void TBidClipboard::ClearCutMarks()
{
    if (m_mode == cmCut)
        SetMarks(false);
}

void TBidClipboard::RemoveProjects()
{
    const bool cut = m_mode == cmCut;
    // Marks come off under the old entry count and go back on under the new one: two cut entries,
    // one of them a project, become one entry whose whole subtree is then marked.
    if (cut)
        SetMarks(false);
    m_entries.removeIf([](const TBidNodeHandle &entry) {
        const TBidNode *node = entry.Get();
        return node && node->NodeType() == ntProject;
    });
    if (m_entries.isEmpty())
        m_mode = cmNone;
    else if (cut)
        SetMarks(true);
}

int TBidClipboard::PurgeDeleted()
{
    // Returns how many entries went; the mode stays as it was.
    return int(m_entries.removeIf([](const TBidNodeHandle &entry) { return !entry.Alive(); }));
}

void TBidClipboard::Clear()
{
    ClearCutMarks();
    m_entries.clear();
    m_mode = cmNone;
}

TBidClipboard &BidClipboard()
{
    static TBidClipboard clipboard;
    // The boxes ask through the hook whether there is something to paste.
    static const bool hooked = [] {
        // The hook is set once, on the first call, and from then on it answers through this same
        // static clipboard.
        ClipboardHasNodesHook() = [] { return BidClipboard().HasNodes(); };
        return true;
    }();
    (void)hooked;
    return clipboard;
}
