#pragma once

class TBidNode;
class TBidSingleTree;

// What a tree asks the box that owns it before each of its own editing
// operations, and what it needs to know about that box. Boxes implement it;
// a false answer refuses the operation before anything changes.
class TBidTreeOwner
{
public:
    virtual ~TBidTreeOwner() = default;

    virtual bool CanAddNode(TBidNode *node) = 0;
    virtual bool CanAddChildNode(TBidNode *node) = 0;
    virtual bool CanInsertNode(TBidNode *node) = 0;
    virtual bool CanDeleteNode(TBidNode *node) = 0;
    virtual bool CanUpgradeNode(TBidNode *node) = 0;
    virtual bool CanDegradeNode(TBidNode *node) = 0;
    virtual bool CanMoveNodeUp(TBidNode *node) = 0;
    virtual bool CanMoveNodeDown(TBidNode *node) = 0;
    // Moving `node` by dragging it onto `target` (null: the empty space) within the tree.
    virtual bool CanDragNode(TBidNode *node, TBidNode *target) = 0;
    // Accepting `node`, dragged from another tree, onto `target`; `copy` is the Ctrl state.
    virtual bool CanDropNode(TBidNode *node, TBidNode *target, bool copy) = 0;
    // The drag-over test: whether a drag that comes from `source` may be dropped here.
    virtual bool AcceptsDragFrom(const TBidSingleTree *source) const = 0;

    // The box's BoxID and library (0 system library, 1 user library), written
    // into the header of the tree's markup.
    virtual int BoxID() const = 0;
    virtual int LibKind() const = 0;
};
