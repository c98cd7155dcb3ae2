/*
 * Wraps each editing operation of TBidMultipleTree in a veto from the owning box. When an owner is
 * set, its Can... answer comes first, and a refusal returns null, false or nothing before the base
 * class runs; without an owner the base behaviour is unchanged. Drags of a multiple selection are
 * checked like single drags: moves inside the tree use the focused node, and drops from another
 * tree use the first dragged node. A mouse press also moves the focus, and a double-click is
 * handed to the box through OnItemDblClick.
 */
#include "TBidTree.h"

#include "TBidTreeOwner.h"

// The owner may be null, and every check below then falls through to the base class.
TBidTree::TBidTree(TBidTreeOwner *owner, QObject *parent) : TBidMultipleTree(parent), m_owner(owner)
{
}

TBidNode *TBidTree::AddNode(TBidNode *node)
{
    if (m_owner && !m_owner->CanAddNode(node))
        return nullptr;
    return TBidMultipleTree::AddNode(node);
}

TBidNode *TBidTree::AddChildNode(TBidNode *node)
{
    if (m_owner && !m_owner->CanAddChildNode(node))
        return nullptr;
    return TBidMultipleTree::AddChildNode(node);
}

TBidNode *TBidTree::InsertNode(TBidNode *node)
{
    if (m_owner && !m_owner->CanInsertNode(node))
        return nullptr;
    return TBidMultipleTree::InsertNode(node);
}

bool TBidTree::RemoveNode(TBidNode *node)
{
    if (m_owner && !m_owner->CanDeleteNode(node))
        return false;
    return TBidMultipleTree::RemoveNode(node);
}

bool TBidTree::UpgradeNode(TBidNode *node)
{
    if (m_owner && !m_owner->CanUpgradeNode(node))
        return false;
    return TBidMultipleTree::UpgradeNode(node);
}

bool TBidTree::DegradeNode(TBidNode *node)
{
    if (m_owner && !m_owner->CanDegradeNode(node))
        return false;
    return TBidMultipleTree::DegradeNode(node);
}

bool TBidTree::MoveNodeUp(TBidNode *node)
{
    if (m_owner && !m_owner->CanMoveNodeUp(node))
        return false;
    return TBidMultipleTree::MoveNodeUp(node);
}

bool TBidTree::MoveNodeDown(TBidNode *node)
{
    if (m_owner && !m_owner->CanMoveNodeDown(node))
        return false;
    return TBidMultipleTree::MoveNodeDown(node);
}

void TBidTree::DragMoveNode(TBidNode *node, TBidNode *target)
{
    if (m_owner && !m_owner->CanDragNode(node, target))
        return;
    TBidMultipleTree::DragMoveNode(node, target);
}

void TBidTree::DropFromTree(TBidNode *source, TBidNode *target, bool ctrl)
{
    if (m_owner && !m_owner->CanDropNode(source, target, ctrl))
        return;
    TBidMultipleTree::DropFromTree(source, target, ctrl);
}

void TBidTree::DragSelectionInTree(TBidNode *target)
{
    // The box decides over moves of a multiple selection as over single moves.
    if (m_owner && !m_owner->CanDragNode(Selected(), target))
        return;
    TBidMultipleTree::DragSelectionInTree(target);
}

void TBidTree::DropSelectionFromTree(TBidMultipleTree *source, TBidNode *target, bool ctrl)
{
    if (m_owner) {
        // The owner sees only the first selected node of the source tree; an empty selection drops
        // nothing.
        const NodeList dragged = source->GetSelectedNodes();
        if (dragged.isEmpty() || !m_owner->CanDropNode(dragged.first(), target, ctrl))
            return;
    }
    TBidMultipleTree::DropSelectionFromTree(source, target, ctrl);
}

bool TBidTree::AcceptsDragFrom(const TBidSingleTree *source) const
{
    // The base class's drag-over test is used only when there is no owner.
    return m_owner ? m_owner->AcceptsDragFrom(source) : TBidMultipleTree::AcceptsDragFrom(source);
}

void TBidTree::MousePressed(TBidNode *node, THitKind hit, Qt::KeyboardModifiers modifiers)
{
    // The focus before the press is kept so that a change of focus can be detected afterwards.
    TBidNode *before = Selected();
    TBidMultipleTree::MousePressed(node, hit, modifiers);
    // The node under the mouse becomes the focused one; empty space clears it.
    if (node)
        ChangeSelected(node, TSelectCause::Mouse);
    else
        SetSelected(nullptr);
    // A press beside a caption (indentation, button) that moves the focus
    // ends a multiple selection: a command would otherwise work on the
    // focused node together with nodes the user has left behind.
    if (MultiSelecting() && Selected() != before && hit != THitKind::Label && hit != THitKind::Icon
        && hit != THitKind::RightOfLabel) {
        EndMultiSelection();
    }
}

void TBidTree::ItemDoubleClicked(TBidNode *)
{
    // The node argument is ignored; the handler receives only the tree.
    if (OnItemDblClick)
        OnItemDblClick(this);
}
