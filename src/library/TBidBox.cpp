/*
 * Base of the boxes: owns one tree, holds the caption and tab visibility with change signals, and
 * answers every Can... question from the tree's lock, so a locked tree refuses every edit.
 */
#include "TBidBox.h"

#include "BidLibGlobals.h"
#include "TBidCommands.h"
#include "TBidTree.h"

TBidBox::TBidBox(int libKind, int boxId, QObject *parent)
    : QObject(parent), m_tree(new TBidTree(this, this)), m_libKind(libKind), m_boxId(boxId)
{
}

TBidBox::~TBidBox()
{
    // The tree goes with this object: it must not ask a half-destroyed box.
    m_tree->SetOwner(nullptr);
}

void TBidBox::SetCaption(const QString &caption)
{
    // Equal values emit nothing, so listeners only see real changes.
    if (m_caption == caption)
        return;
    m_caption = caption;
    emit captionChanged(caption);
}

void TBidBox::SetTabVisible(bool visible)
{
    if (m_tabVisible == visible)
        return;
    m_tabVisible = visible;
    emit tabVisibleChanged(visible);
}

bool TBidBox::DragEnabled() const
{
    return m_tree->DragEnabled();
}

void TBidBox::SetDragEnabled(bool enabled)
{
    m_tree->SetDragEnabled(enabled);
}

bool TBidBox::Locked() const
{
    return m_tree->BidLocked();
}

// The base ignores the nodes it is asked about: each edit is allowed exactly when the tree is
// unlocked.
bool TBidBox::CanAddNode(TBidNode *) { return !Locked(); }
bool TBidBox::CanAddChildNode(TBidNode *) { return !Locked(); }
bool TBidBox::CanInsertNode(TBidNode *) { return !Locked(); }
bool TBidBox::CanDeleteNode(TBidNode *) { return !Locked(); }
bool TBidBox::CanUpgradeNode(TBidNode *) { return !Locked(); }
bool TBidBox::CanDegradeNode(TBidNode *) { return !Locked(); }
bool TBidBox::CanMoveNodeUp(TBidNode *) { return !Locked(); }
bool TBidBox::CanMoveNodeDown(TBidNode *) { return !Locked(); }
bool TBidBox::CanDragNode(TBidNode *, TBidNode *) { return !Locked(); }
bool TBidBox::CanDropNode(TBidNode *, TBidNode *, bool) { return !Locked(); }

// Only drags from this box's own tree are accepted, and only while dragging is enabled.
bool TBidBox::AcceptsDragFrom(const TBidSingleTree *source) const
{
    return DragEnabled() && source == m_tree;
}

// The base has nothing to update.
void TBidBox::UpdateActions(TBidCommands &)
{
}

// Does nothing while no main window's commands are set.
void TBidBox::UpdateActions()
{
    if (TBidCommands *commands = BidCommands())
        UpdateActions(*commands);
}
