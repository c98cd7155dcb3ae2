/*
 * Implements a tree node that owns its children through raw pointers and caches its row among its
 * siblings in `m_row`. Setters return early when the value is unchanged and otherwise call
 * `Changed`, which tells the model only when the node is in one and is not the hidden root. The
 * image of a bid node follows its type, file kind and finished flag through `RefreshImage`. A life
 * token, made on demand, is cleared in the destructor, so weak handles see null once the node is
 * freed.
 */
#include "TBidNode.h"

#include "TBidTreeModel.h"

TBidNode::TBidNode(QString caption) : m_text(std::move(caption))
{
}

TBidNode::~TBidNode()
{
    // The token is cleared first, so handles already read null while the subtree is being freed.
    if (m_life)
        m_life->node = nullptr;
    // Free the subtree without recursion.
    std::vector<TBidNode *> pending = std::move(m_children);
    // The subtree is freed without recursion. Each node's child list is moved onto the stack and
    // cleared before `delete`, so that node's own destructor finds no children and only clears its
    // own token.
    while (!pending.empty()) {
        TBidNode *node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
        node->m_children.clear();
        delete node;
    }
}

TBidNode *TBidNode::AppendDetached(std::unique_ptr<TBidNode> child)
{
    Q_ASSERT(!m_model && !child->m_model);
    TBidNode *raw = child.release();
    raw->m_parent = this;
    // The new child's row is the current child count, so it goes last and its row matches its
    // position.
    raw->m_row = int(m_children.size());
    m_children.push_back(raw);
    return raw;
}

std::vector<std::unique_ptr<TBidNode>> TBidNode::TakeDetachedChildren()
{
    Q_ASSERT(!m_model);
    std::vector<std::unique_ptr<TBidNode>> taken;
    taken.reserve(m_children.size());
    for (TBidNode *child : m_children) {
        // Ownership passes to the returned pointers. The children keep their old row values.
        child->m_parent = nullptr;
        taken.emplace_back(child);
    }
    m_children.clear();
    return taken;
}

std::shared_ptr<const TBidNodeLife> TBidNode::LifeToken() const
{
    if (!m_life)
        m_life = std::make_shared<TBidNodeLife>(TBidNodeLife{const_cast<TBidNode *>(this)});
    return m_life;
}

void TBidNode::SetText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Changed();
}

TBidNode *TBidNode::PrevSibling() const
{
    // `Child` returns null for row −1 and for a row past the end, so the first and last siblings
    // get null.
    return m_parent ? m_parent->Child(m_row - 1) : nullptr;
}

TBidNode *TBidNode::NextSibling() const
{
    return m_parent ? m_parent->Child(m_row + 1) : nullptr;
}

int TBidNode::Depth() const
{
    int depth = 0;
    for (const TBidNode *p = Parent(); p; p = p->Parent())
        ++depth;
    return depth;
}

bool TBidNode::HasAsAncestor(const TBidNode *ancestor) const
{
    if (!ancestor)
        return false;
    for (const TBidNode *p = m_parent; p; p = p->m_parent) {
        if (p == ancestor)
            return true;
    }
    return false;
}

TBidNode *TBidNode::NextInTreeOrder() const
{
    if (!m_children.empty())
        return m_children.front();
    return NextOutsideSubtree();
}

TBidNode *TBidNode::NextOutsideSubtree() const
{
    // The climb stops below the hidden root, so the last node of the tree gets null. Example: the
    // last child of the last top-level node has no next sibling on its way up.
    for (const TBidNode *n = this; n && !n->m_isRoot; n = n->m_parent) {
        if (TBidNode *next = n->NextSibling())
            return next;
    }
    return nullptr;
}

void TBidNode::SetImageIndex(int image)
{
    if (m_imageIndex == image)
        return;
    m_imageIndex = image;
    Changed();
}

void TBidNode::SetOverlayIndex(int overlay)
{
    if (m_overlayIndex == overlay)
        return;
    m_overlayIndex = overlay;
    Changed();
}

void TBidNode::SetCut(bool cut)
{
    if (m_cut == cut)
        return;
    m_cut = cut;
    Changed();
}

void TBidNode::SetFinished(bool finished)
{
    if (m_finished == finished)
        return;
    // Every node below follows, also below a child that already had the value.
    ForEachInSubtree([finished](TBidNode *node) {
        node->m_finished = finished;
        node->RefreshImage();
    });
}

void TBidNode::SetNodeType(int type)
{
    m_nodeType = quint8(type);
    const TBidNode *parent = Parent();
    const int parentLevel = parent ? parent->m_nodeLevel : 0;
    // Example: with the parent at level 3, a title gets 4, a file gets 3 and any other type gets
    // −1. `qMin` caps the result at `MaxNodeLevel`.
    int level = -1;
    if (m_nodeType == ntTitle)
        level = parentLevel + 1;
    else if (m_nodeType == ntFile)
        level = parentLevel;
    m_nodeLevel = qMin(level, MaxNodeLevel);
    RefreshImage();
}

void TBidNode::SetFileKind(int kind)
{
    m_fileKind = quint8(kind);
    RefreshImage();
}

void TBidNode::SetShared(bool shared)
{
    if (m_shared == shared)
        return;
    m_shared = shared;
    SetOverlayIndex(shared ? SharedOverlay : NoOverlay);
}

void TBidNode::Assign(const TBidNode &source)
{
    m_text = source.m_text;
    m_data = source.m_data;
    m_imageIndex = source.m_imageIndex;
    m_overlayIndex = source.m_overlayIndex;
    m_cut = source.m_cut;
    // The finished flag is spread to this node's subtree, and the level is taken from this node's
    // own parent. `RefreshImage` then replaces the copied image index whenever the type, kind and
    // flag give a different one.
    SetFinished(source.m_finished);
    m_pageBreak = source.m_pageBreak;
    SetNodeType(source.m_nodeType);
    SetFileKind(source.m_fileKind);
    m_shared = source.m_shared;
    Changed();
}

void TBidNode::RefreshImage()
{
    const int image = BidNodeKinds::NodeImage(m_nodeType, m_fileKind, m_finished);
    if (image != m_imageIndex) {
        m_imageIndex = image;
        Changed();
    }
}

void TBidNode::Changed()
{
    if (m_model && !m_isRoot)
        m_model->NodeChanged(this);
}

void TBidNode::SetSubtreeModel(TBidTreeModel *model)
{
    ForEachInSubtree([model](TBidNode *node) { node->m_model = model; });
}
