/*
 * A list of recently opened nodes, newest first and at most m_capacity entries, held as weak
 * handles so a deleted node is noticed without being touched. Add and Open reorder the list by
 * swapping an entry with entry 0 rather than moving it up. Prune and Clear report each change
 * through OnListChanged; Open reports only through OnOpenNode.
 */
#include "TRecentNodes.h"

#include "platform/core/Prompt.h"

TBidNode *TRecentNodes::Node(int index) const
{
    // An index out of range gives null, the same answer as an entry whose node is gone.
    return index >= 0 && index < m_entries.size() ? m_entries[index].Get() : nullptr;
}

QList<TBidNode *> TRecentNodes::Nodes() const
{
    QList<TBidNode *> nodes;
    for (const TBidNodeHandle &entry : m_entries)
        if (TBidNode *node = entry.Get())
            nodes.append(node);
    return nodes;
}

int TRecentNodes::Add(TBidNode *node)
{
    if (!node)
        return -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].Refers(node)) {
            // This is a swap, not a move: in [A, B, C, D], adding C gives [C, B, A, D], so A drops
            // to C's old place.
            m_entries.swapItemsAt(0, i);
            Prune();
            return -1;
        }
    }
    m_entries.prepend(TBidNodeHandle(node));
    // Entries of deleted nodes go before a live one is pushed out.
    m_entries.removeIf([](const TBidNodeHandle &entry) { return !entry.Alive(); });
    // Example: capacity 8 and 8 live entries before the prepend gives 9, and the oldest, last
    // entry is removed.
    while (m_entries.size() > m_capacity)
        m_entries.removeLast();
    // No dead entries remain at this point; Prune is called here for its OnListChanged.
    Prune();
    return 0;
}

void TRecentNodes::Open(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    TBidNode *node = m_entries[index].Get();
    if (!node) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"该节点已不存在"));
        return;
    }
    // Only the order changes here; OnListChanged is not called for it.
    m_entries.swapItemsAt(0, index);
    if (OnOpenNode)
        OnOpenNode(node);
}

void TRecentNodes::Prune()
{
    m_entries.removeIf([](const TBidNodeHandle &entry) { return !entry.Alive(); });
    if (OnListChanged)
        OnListChanged(*this);
}

void TRecentNodes::Clear()
{
    m_entries.clear();
    if (OnListChanged)
        OnListChanged(*this);
}
