/*
 * Adds a multiple selection on top of the single-focus tree. An ordered list holds the selected
 * nodes in the order they joined, a set mirrors it for fast lookups, and the flag
 * `m_multiSelecting` says whether that list is an active multiple selection or only what the last
 * click left behind. Mouse clicks with Shift build a range from an anchor, and Ctrl toggles single
 * nodes. `ChangeSelected` records the previous and last focus and extends, shrinks or ends the
 * selection as the focus moves. While a multiple selection is active, single-node edits are
 * refused. Delete and drag instead work on `GetSelectedNodes` after `LiftChildren`, and
 * `ForgetNodes` drops freed nodes from the list, the set and every remembered pointer.
 */
#include "TBidMultipleTree.h"

#include "TBidTreeModel.h"

#include <QHash>

#include <algorithm>

namespace {

// Rows from the top level down to the node: comparing them orders nodes in tree order.
std::vector<int> PathOf(const TBidNode *node)
{
    // `Parent()` is null at the top level, so the walk stops below the hidden root. Example: row 2
    // under top-level row 0 collects [2,0], which reverses to [0,2]. An ancestor's path is a
    // prefix of its descendants' paths, so comparing vectors gives [0] < [0,2] < [1].
    std::vector<int> path;
    for (; node; node = node->Parent())
        path.push_back(node->Index());
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

TBidMultipleTree::TBidMultipleTree(QObject *parent) : TBidSingleTree(parent)
{
}

void TBidMultipleTree::SetMultiSelect(bool multiSelect)
{
    // Switching the mode off empties the list, so no old selection survives. Switching it on
    // changes nothing else.
    m_multiSelect = multiSelect;
    if (!multiSelect)
        ClearSelection();
}

TBidMultipleTree::NodeList TBidMultipleTree::GetSelectedNodes() const
{
    // Without a multiple selection the selection is the focused node alone,
    // whatever the list still remembers for a later Ctrl+click.
    if (!m_multiSelecting)
        return Selected() ? NodeList{Selected()} : NodeList{};
    // The copy keeps the member list untouched. The focused node is added only when the set lacks
    // it, so it never appears twice.
    NodeList nodes = m_selectedNodes;
    if (Selected() && !m_selectedSet.contains(Selected()))
        nodes.append(Selected());
    SortInTreeOrder(nodes);
    return nodes;
}

void TBidMultipleTree::SortInTreeOrder(NodeList &nodes)
{
    // Each path is built once per node rather than in every comparison. Two entries compare equal
    // only when they are the same node.
    std::vector<std::pair<std::vector<int>, TBidNode *>> keyed;
    keyed.reserve(size_t(nodes.size()));
    for (TBidNode *n : nodes)
        keyed.emplace_back(PathOf(n), n);
    std::sort(keyed.begin(), keyed.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    nodes.clear();
    for (auto &k : keyed)
        nodes.append(k.second);
}

void TBidMultipleTree::ClearSelection()
{
    // The range anchor and the previous and last focus are kept here; `EndMultiSelection` also
    // drops the anchor.
    m_selectedNodes.clear();
    m_selectedSet.clear();
    m_multiSelecting = false;
    emit selectionPaintChanged();
}

void TBidMultipleTree::EndMultiSelection()
{
    ClearSelection();
    m_rangeAnchor = nullptr;
}

void TBidMultipleTree::AddOne(TBidNode *node)
{
    // The set rejects duplicates, so the list never holds a node twice and keeps its insertion
    // order.
    if (!m_selectedSet.contains(node)) {
        m_selectedSet.insert(node);
        m_selectedNodes.append(node);
    }
}

void TBidMultipleTree::AddToSelection(TBidNode *node)
{
    if (!node || !m_model->Contains(node))
        return;
    AddOne(node);
    // A collapsed node stands for its hidden subtree, so its descendants join only while a
    // multiple selection is active. Before that, only the node itself goes in.
    if (m_multiSelecting && !node->Expanded() && node->HasChildren()) {
        node->ForEachInSubtree([this](TBidNode *n) { AddOne(n); });
    }
    emit selectionPaintChanged();
}

void TBidMultipleTree::RemoveFromSelection(TBidNode *node)
{
    if (!node)
        return;
    auto removeOne = [this](TBidNode *n) {
        // `remove` reports whether the node was present, so the linear list search runs only for
        // nodes actually selected.
        if (m_selectedSet.remove(n))
            m_selectedNodes.removeOne(n);
    };
    // Unlike adding, removing takes a collapsed node's whole subtree whether or not a multiple
    // selection is active. `ForEachInSubtree` visits the node itself too.
    if (!node->Expanded() && node->HasChildren())
        node->ForEachInSubtree(removeOne);
    else
        removeOne(node);
    emit selectionPaintChanged();
}

void TBidMultipleTree::SingleOut()
{
    // The list becomes just the focused node, or empty when nothing is focused, and the anchor is
    // kept.
    m_selectedNodes.clear();
    m_selectedSet.clear();
    m_multiSelecting = false;
    if (Selected())
        AddOne(Selected());
    emit selectionPaintChanged();
}

void TBidMultipleTree::ChangeSelected(TBidNode *node, TSelectCause cause)
{
    TBidNode *old = Selected();
    // A repeat of the current focus, or a node from another model, changes nothing. Null is let
    // through to clear the focus.
    if (node == old || (node && !m_model->Contains(node)))
        return;
    // With no earlier focus the new node counts as the previous one, so a Shift move never starts
    // from null.
    m_prevSelected = old ? old : node;
    TBidSingleTree::ChangeSelected(node, cause);
    m_lastSelected = node;
    if (cause == TSelectCause::Key) {
        ClearSelection();
        m_rangeAnchor = nullptr;
    } else if (cause == TSelectCause::ShiftKey && m_multiSelect && node) {
        m_multiSelecting = true;
        if (!m_selectedSet.contains(node)) {
            AddToSelection(m_prevSelected);
            AddToSelection(node);
        } else {
            RemoveFromSelection(m_prevSelected);
        }
    } else if (cause == TSelectCause::Program && m_multiSelecting && !m_selectedSet.contains(node)) {
        // The tree or its owner moved the focus elsewhere (a new node, a node
        // opened from the recent list): the old multiple selection is over.
        EndMultiSelection();
    }
    // Outside a multiple selection the list holds only what a click puts in
    // it; a focus that moved on leaves it empty, so that a Ctrl+click then
    // starts from the previously focused node and never from an older one.
    const bool onlyNode = m_selectedNodes.size() == 1 && m_selectedNodes.first() == node;
    // The single entry a click put there for the current focus is kept. Anything else is stale
    // once the focus has moved.
    if (!m_multiSelecting && !m_selectedNodes.isEmpty() && !onlyNode) {
        m_selectedNodes.clear();
        m_selectedSet.clear();
        emit selectionPaintChanged();
    }
}

// --- operations --------------------------------------------------------------

TBidNode *TBidMultipleTree::AddNode(TBidNode *node)
{
    // A successful add reduces the list to the focused node and ends any multiple selection. A
    // failed add leaves the selection as it was.
    TBidNode *created = TBidSingleTree::AddNode(node);
    if (created)
        SingleOut();
    return created;
}

TBidNode *TBidMultipleTree::AddChildNode(TBidNode *node)
{
    TBidNode *created = TBidSingleTree::AddChildNode(node);
    if (created)
        SingleOut();
    return created;
}

TBidNode *TBidMultipleTree::InsertNode(TBidNode *node)
{
    // While a multiple selection is active, insert, upgrade, degrade and both moves return null or
    // false without reaching the base class.
    return m_multiSelecting ? nullptr : TBidSingleTree::InsertNode(node);
}

bool TBidMultipleTree::UpgradeNode(TBidNode *node)
{
    return !m_multiSelecting && TBidSingleTree::UpgradeNode(node);
}

bool TBidMultipleTree::DegradeNode(TBidNode *node)
{
    return !m_multiSelecting && TBidSingleTree::DegradeNode(node);
}

bool TBidMultipleTree::MoveNodeUp(TBidNode *node)
{
    return !m_multiSelecting && TBidSingleTree::MoveNodeUp(node);
}

bool TBidMultipleTree::MoveNodeDown(TBidNode *node)
{
    return !m_multiSelecting && TBidSingleTree::MoveNodeDown(node);
}

void TBidMultipleTree::LiftChildren(const NodeList &selected)
{
    // The set gives constant-time membership tests for the children checked below.
    QSet<const TBidNode *> chosen;
    for (TBidNode *n : selected)
        chosen.insert(n);
    NodeList order = selected;
    SortInTreeOrder(order);
    // Deepest first, so that a child lifted out of a selected node is lifted
    // again when that node's selected parent comes.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        TBidNode *node = *it;
        // A node already gone from the model is skipped.
        if (!m_model->Contains(node))
            continue;
        // The children are copied first, because `Move` changes this node's child list while the
        // loop runs. Example: a selected P with a selected child c1 and an unselected child c2
        // sends c2 to P's parent at P's row, and P keeps only c1.
        std::vector<TBidNode *> children;
        for (int i = 0; i < node->ChildCount(); ++i)
            children.push_back(node->Child(i));
        for (TBidNode *child : children) {
            if (!chosen.contains(child))
                m_model->Move(child, node->Parent(), node->Index());
        }
    }
}

bool TBidMultipleTree::RemoveNode(TBidNode *node)
{
    // Without a multiple selection the base class removes the single node, and the list is emptied
    // whether or not that succeeded.
    if (!m_multiSelecting) {
        const bool removed = TBidSingleTree::RemoveNode(node);
        ClearSelection();
        return removed;
    }
    if (!CanOperate())
        return false;
    NodeList nodes = GetSelectedNodes();
    bool canDelete = true;
    if (BidOnMulTreeDeleting)
        BidOnMulTreeDeleting(this, nodes, canDelete);
    // The list is filtered after the handler runs, so nodes no longer in the model at that point
    // are neither deleted nor counted.
    nodes.removeIf([this](TBidNode *n) { return !m_model->Contains(n); });
    if (!canDelete || nodes.isEmpty())
        return false;
    emit busyChanged(true);
    LiftChildren(nodes);
    // The first node in tree order is taken after lifting. Its parent and row are recorded before
    // deletion to choose the next focus.
    TBidNode *first = nodes.first();
    TBidNode *parent = first->Parent();
    const int row = first->Index();
    for (TBidNode *n : nodes) {
        // Nodes come in tree order, so deleting an ancestor first takes its selected descendants
        // with it. The check skips those later entries.
        if (m_model->Contains(n))
            m_model->Delete(n);
    }
    MarkModified(bcDeleted);
    ClearSelection();
    // The new focus is the node now at the first deleted row, then the row before, then the
    // parent. Example: deleting rows 2 and 3 of five children focuses the former row 4, now at row
    // 2.
    TBidNode *focus = m_model->ChildOf(parent, row);
    if (!focus)
        focus = m_model->ChildOf(parent, row - 1);
    if (!focus)
        focus = parent;
    SetSelected(focus);
    emit busyChanged(false);
    return true;
}

void TBidMultipleTree::Drop(TBidSingleTree *source, TBidNode *target, bool ctrl)
{
    // A locked tree, a null source or a target from another model ends the drop at once.
    if (BidLocked() || !source || (target && !m_model->Contains(target)))
        return;
    if (source == this) {
        if (m_multiSelecting)
            DragSelectionInTree(target);
        else
            TBidSingleTree::Drop(source, target, ctrl);
        return;
    }
    // `qobject_cast` gives null for a source that is not a multiple tree, so such a source takes
    // the base drop.
    auto *multiple = qobject_cast<TBidMultipleTree *>(source);
    if (multiple && multiple->MultiSelecting())
        DropSelectionFromTree(multiple, target, ctrl);
    else
        TBidSingleTree::Drop(source, target, ctrl);
}

void TBidMultipleTree::DragSelectionInTree(TBidNode *target)
{
    const NodeList nodes = GetSelectedNodes();
    bool canDrop = true;
    if (BidOnMulDragInTree)
        BidOnMulDragInTree(this, nodes, target, canDrop);
    // A veto, or a target that is itself selected, cancels the move.
    if (!canDrop || (target && nodes.contains(target)))
        return;
    emit busyChanged(true);
    // Lifting first means unselected children stay in their place instead of travelling with a
    // moved parent.
    LiftChildren(nodes);
    for (TBidNode *n : nodes) {
        if (m_model->Contains(n))
            m_model->Move(n, target, -1);
    }
    Expand(target);
    MarkModified(bcDragged);
    ClearSelection();
    emit busyChanged(false);
}

void TBidMultipleTree::DropSelectionFromTree(TBidMultipleTree *source, TBidNode *target, bool ctrl)
{
    // The source's selection comes in tree order, so every ancestor is copied before its
    // descendants.
    const NodeList dragged = source->GetSelectedNodes();
    bool canDrag = true;
    if (BidOnMulTreeDraging)
        BidOnMulTreeDraging(this, dragged, target, ctrl, canDrag);
    if (!canDrag || dragged.isEmpty())
        return;
    emit busyChanged(true);
    QHash<const TBidNode *, TBidNode *> copyOf;
    NodeList created;
    for (TBidNode *n : dragged) {
        TBidNode *under = target;
        // Each copy goes under the copy of its nearest dragged ancestor, so the nesting among
        // dragged nodes is kept and unselected nodes between them are skipped. Example: with A and
        // A/B/C dragged but not B, C's copy lands under A's copy.
        for (TBidNode *a = n->Parent(); a; a = a->Parent()) {
            if (TBidNode *copy = copyOf.value(a)) {
                under = copy;
                break;
            }
        }
        // Only the caption is copied. `created` is filled in the same order as `dragged`, so the
        // handler can pair the lists by index.
        TBidNode *copy = AppendNode(under, n->Text());
        copyOf.insert(n, copy);
        created.append(copy);
    }
    MarkModified(bcDragged);
    Expand(target);
    if (BidOnMulTreeDrag)
        BidOnMulTreeDrag(this, dragged, created, ctrl);
    Expand(target, true);
    emit busyChanged(false);
}

// --- mouse -------------------------------------------------------------------

void TBidMultipleTree::MousePressed(TBidNode *node, THitKind hit, Qt::KeyboardModifiers modifiers)
{
    TBidSingleTree::MousePressed(node, hit, modifiers);
    // A press on the expand button with no multiple selection empties the remembered list.
    if (hit == THitKind::Button && Selected() && !m_multiSelecting)
        ClearSelection();
}

void TBidMultipleTree::MouseClicked(TBidNode *node, THitKind hit, Qt::KeyboardModifiers modifiers)
{
    // No focus, a null node or a node from another model ignores the click. So do clicks on the
    // button, the indent or empty space.
    if (!Selected() || !node || !m_model->Contains(node))
        return;
    switch (hit) {
    case THitKind::Nowhere:
    case THitKind::Button:
    case THitKind::Indent:
        return;
    case THitKind::Icon:
    case THitKind::RightOfLabel:
        SingleOut();
        return;
    case THitKind::Label:
        break;
    }
    // A Shift click rebuilds the list from the anchor to the clicked node. The anchor is the
    // previous focus on the first Shift click and is kept for later ones. Example: with anchor A,
    // a Shift click on E selects A..E, and a following Shift click on B selects A..B.
    if ((modifiers & Qt::ShiftModifier) && m_multiSelect && m_prevSelected && m_lastSelected) {
        m_selectedNodes.clear();
        m_selectedSet.clear();
        m_multiSelecting = true;
        if (!m_rangeAnchor)
            m_rangeAnchor = m_prevSelected;
        SelectRange(m_rangeAnchor, node);
        emit selectionPaintChanged();
    } else if ((modifiers & Qt::ControlModifier) && m_multiSelect) {
        m_rangeAnchor = nullptr;
        // The first Ctrl click into an empty list also adds the previous focus, so two nodes end
        // up selected.
        const bool wasEmpty = m_selectedNodes.isEmpty();
        if (!m_selectedSet.contains(node)) {
            AddToSelection(node);
            if (wasEmpty)
                AddToSelection(m_prevSelected);
        } else if (m_selectedNodes.size() > 1) {
            RemoveFromSelection(node);
            if (!m_selectedNodes.isEmpty())
                SetSelected(m_selectedNodes.first());
        }
        m_multiSelecting = true;
        emit selectionPaintChanged();
    } else {
        SingleOut();
    }
}

void TBidMultipleTree::SelectRange(TBidNode *from, TBidNode *to)
{
    if (!from || !to)
        return;
    // The ends are ordered by tree position, so the range can be given in either direction.
    if (PathOf(to) < PathOf(from))
        std::swap(from, to);
    // `NextInTreeOrder` also enters collapsed nodes, so hidden descendants inside the range are
    // selected. The walk stops at `to` or at the end of the tree.
    for (TBidNode *n = from; n; n = n->NextInTreeOrder()) {
        AddOne(n);
        if (n == to)
            break;
    }
}

void TBidMultipleTree::ForgetNodes(TBidNode *node)
{
    TBidSingleTree::ForgetNodes(node);
    // A null node means the whole tree is forgotten, so every entry counts as gone.
    auto gone = [node](const TBidNode *n) { return !node || n == node || n->HasAsAncestor(node); };
    if (!node) {
        m_selectedNodes.clear();
        m_selectedSet.clear();
        m_multiSelecting = false;
    } else if (!m_selectedSet.isEmpty()) {
        // Each entry removed from the list is also removed from the set, keeping the two in step.
        m_selectedNodes.removeIf([&](TBidNode *n) {
            if (!gone(n))
                return false;
            m_selectedSet.remove(n);
            return true;
        });
    }
    // The remembered focus and anchor pointers are cleared when their node is gone, so no later
    // click uses a freed node.
    for (TBidNode **p : {&m_prevSelected, &m_lastSelected, &m_rangeAnchor}) {
        if (*p && gone(*p))
            *p = nullptr;
    }
}
