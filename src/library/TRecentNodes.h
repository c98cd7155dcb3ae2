#pragma once

#include "TBidNodeHandle.h"

#include <QList>

#include <functional>

// A list of recently opened nodes, newest first, of a fixed capacity. It
// holds weak references: a node deleted meanwhile is recognised without
// being touched, and dropped at the next Prune.
class TRecentNodes
{
public:
    explicit TRecentNodes(int capacity = 8) : m_capacity(capacity) {}

    int Capacity() const { return m_capacity; }
    int Count() const { return int(m_entries.size()); }
    // The node of entry `index`, null when it no longer exists.
    TBidNode *Node(int index) const;
    // The nodes that still exist, in list order.
    QList<TBidNode *> Nodes() const;

    // A new node goes to the top (index 0, returned) and the last entry
    // drops out when the list is full; a node already listed changes places
    // with the top entry (-1). No node: -1. Prunes either way.
    int Add(TBidNode *node);
    // Opens entry `index`: it changes places with the top entry and
    // OnOpenNode runs; a deleted node gives "该节点已不存在" and stays listed.
    void Open(int index);
    // Drops every entry whose node no longer exists, then OnListChanged.
    void Prune();
    void Clear();

    std::function<void(TBidNode *node)> OnOpenNode;
    std::function<void(const TRecentNodes &list)> OnListChanged;

private:
    int m_capacity;
    QList<TBidNodeHandle> m_entries;
};
