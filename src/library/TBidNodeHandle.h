#pragma once

#include "TBidNode.h"

#include <memory>

// A weak reference to a tree node: it yields the node while the node exists
// and null once the node was freed, without ever touching freed memory. The
// recent-node lists and the node clipboard hold nodes this way.
class TBidNodeHandle
{
public:
    TBidNodeHandle() = default;
    explicit TBidNodeHandle(const TBidNode *node) : m_life(node ? node->LifeToken() : nullptr) {}

    // The node, or null when it no longer exists (or none was given).
    TBidNode *Get() const { return m_life ? m_life->node : nullptr; }
    bool Alive() const { return Get() != nullptr; }
    // True when both refer to the same node (alive or not).
    bool operator==(const TBidNodeHandle &other) const { return m_life == other.m_life; }
    bool Refers(const TBidNode *node) const { return node && m_life && m_life->node == node; }

private:
    std::shared_ptr<const TBidNodeLife> m_life;
};
