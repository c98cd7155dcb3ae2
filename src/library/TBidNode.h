#pragma once

#include "BidNodeKinds.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TBidNode;
class TBidTreeModel;

// What a weak node reference (TBidNodeHandle) shares with its node: the node
// clears it when it is freed, so holders learn of that without touching it.
struct TBidNodeLife
{
    TBidNode *node = nullptr;
};

// A node of a box's tree: the tree node (caption, parent, ordered children,
// images, cut mark, user data, expanded state) with the bid fields. Nodes
// belong to their tree (TBidTreeModel); a node owns its children, and
// deleting a node deletes its subtree. Structural changes go through the
// model so that views are told; field changes notify the model themselves.
class TBidNode
{
public:
    explicit TBidNode(QString caption = QString());
    virtual ~TBidNode();
    TBidNode(const TBidNode &) = delete;
    TBidNode &operator=(const TBidNode &) = delete;

    // --- tree node ---------------------------------------------------------
    const QString &Text() const { return m_text; }
    void SetText(const QString &text);
    // The parent node, or null at the top level.
    TBidNode *Parent() const { return m_parent && !m_parent->m_isRoot ? m_parent : nullptr; }
    int ChildCount() const { return int(m_children.size()); }
    TBidNode *Child(int i) const
    {
        return i >= 0 && i < ChildCount() ? m_children[size_t(i)] : nullptr;
    }
    bool HasChildren() const { return !m_children.empty(); }
    TBidNode *FirstChild() const { return Child(0); }
    TBidNode *LastChild() const { return Child(ChildCount() - 1); }
    // Position among its siblings (the top-level nodes for a top-level node).
    int Index() const { return m_row; }
    TBidNode *PrevSibling() const;
    TBidNode *NextSibling() const;
    // Depth below the top level (0 for a top-level node).
    int Depth() const;
    // True when `ancestor` is this node's parent, grandparent, ...
    bool HasAsAncestor(const TBidNode *ancestor) const;
    // The next node in tree order (pre-order over the whole tree), or null.
    TBidNode *NextInTreeOrder() const;
    // The next node in tree order that is not inside this node's subtree.
    TBidNode *NextOutsideSubtree() const;
    // The model the node is in, or null while it is not in a tree.
    TBidTreeModel *Model() const { return m_model; }

    int ImageIndex() const { return m_imageIndex; }
    int SelectedIndex() const { return m_imageIndex; }
    int OverlayIndex() const { return m_overlayIndex; }
    void SetImageIndex(int image);
    void SetOverlayIndex(int overlay);
    bool Cut() const { return m_cut; }
    void SetCut(bool cut);
    const QVariant &Data() const { return m_data; }
    void SetData(const QVariant &data) { m_data = data; }
    bool Expanded() const { return m_expanded; }
    // Only the flag: trees change it through Expand/Collapse so views follow.
    void SetExpanded(bool expanded) { m_expanded = expanded; }

    // Building a subtree before it joins a tree: appends `child` to this
    // node, which must not be in a tree yet. Returns the child.
    TBidNode *AppendDetached(std::unique_ptr<TBidNode> child);
    // Takes the children of a node that is not in a tree.
    std::vector<std::unique_ptr<TBidNode>> TakeDetachedChildren();

    // --- bid node ----------------------------------------------------------
    int NodeID() const { return m_nodeId; }
    void SetNodeID(int id) { m_nodeId = id; }
    int NodeLevel() const { return m_nodeLevel; }
    void SetNodeLevel(int level) { m_nodeLevel = level; }
    bool Finished() const { return m_finished; }
    // Marks the node and every node below it (a no-op when unchanged).
    void SetFinished(bool finished);
    bool PageBreak() const { return m_pageBreak; }
    void SetPageBreak(bool pageBreak) { m_pageBreak = pageBreak; }
    int NodeType() const { return m_nodeType; }
    // Stores the type, recomputes NodeLevel from the parent's level (titles
    // one below it, files at it, others -1; never above 8) and the image.
    void SetNodeType(int type);
    int FileKind() const { return m_fileKind; }
    void SetFileKind(int kind);
    bool Shared() const { return m_shared; }
    // Stores the flag and shows or hides the shared overlay.
    virtual void SetShared(bool shared);
    bool IsFileNode() const { return m_nodeType == ntFile; }

    // Copies caption, data, images, overlay and cut mark, then the bid fields
    // (the level is recomputed for this node's place); NodeID is not copied.
    void Assign(const TBidNode &source);

    // The token shared with weak references to this node (made on first use).
    std::shared_ptr<const TBidNodeLife> LifeToken() const;

    // Calls `visit` for this node and every node below it, in tree order.
    template <class F>
    void ForEachInSubtree(F &&visit);

private:
    friend class TBidTreeModel;

    void RefreshImage();
    void Changed();
    void SetSubtreeModel(TBidTreeModel *model);

    QString m_text;
    TBidNode *m_parent = nullptr;
    std::vector<TBidNode *> m_children; // owned
    TBidTreeModel *m_model = nullptr;
    int m_row = 0;
    int m_imageIndex = niTitle;
    int m_overlayIndex = NoOverlay;
    bool m_cut = false;
    bool m_expanded = false;
    bool m_isRoot = false;
    QVariant m_data;
    mutable std::shared_ptr<TBidNodeLife> m_life; // only once a weak reference was made

    int m_nodeId = 0;
    int m_nodeLevel = 0;
    bool m_finished = false;
    bool m_pageBreak = false;
    quint8 m_nodeType = ntTitle;
    quint8 m_fileKind = fkWord;
    bool m_shared = false;
};

template <class F>
void TBidNode::ForEachInSubtree(F &&visit)
{
    // Pre-order without recursion: trees may be nested very deeply.
    std::vector<TBidNode *> pending{this};
    while (!pending.empty()) {
        TBidNode *node = pending.back();
        pending.pop_back();
        visit(node);
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
            pending.push_back(*it);
    }
}
