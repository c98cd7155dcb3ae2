#pragma once

#include "TBidMultipleTree.h"

class TBidTreeOwner;

// The tree inside a box: asks its box (TBidTreeOwner) before every editing
// operation and opens a node on double-click through the box's handler.
class TBidTree : public TBidMultipleTree
{
    Q_OBJECT

public:
    explicit TBidTree(TBidTreeOwner *owner = nullptr, QObject *parent = nullptr);

    TBidTreeOwner *Owner() const { return m_owner; }
    void SetOwner(TBidTreeOwner *owner) { m_owner = owner; }

    // Set by the box: called on a double-click on a node (it opens the selected node).
    std::function<void(TBidTree *sender)> OnItemDblClick;

    TBidNode *AddNode(TBidNode *node) override;
    TBidNode *AddChildNode(TBidNode *node) override;
    TBidNode *InsertNode(TBidNode *node) override;
    bool RemoveNode(TBidNode *node) override;
    bool UpgradeNode(TBidNode *node) override;
    bool DegradeNode(TBidNode *node) override;
    bool MoveNodeUp(TBidNode *node) override;
    bool MoveNodeDown(TBidNode *node) override;
    void DragMoveNode(TBidNode *node, TBidNode *target) override;
    void DropFromTree(TBidNode *source, TBidNode *target, bool ctrl) override;
    bool AcceptsDragFrom(const TBidSingleTree *source) const override;
    void MousePressed(TBidNode *node, THitKind hit, Qt::KeyboardModifiers modifiers) override;
    void ItemDoubleClicked(TBidNode *node) override;

protected:
    void DragSelectionInTree(TBidNode *target) override;
    void DropSelectionFromTree(TBidMultipleTree *source, TBidNode *target, bool ctrl) override;

private:
    TBidTreeOwner *m_owner;
};
