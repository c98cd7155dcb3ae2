#pragma once

#include "TBidSingleTree.h"

#include <QSet>

// A tree with a multiple selection (Shift and Ctrl clicks, Shift+Up/Down),
// which deletion and drag and drop then work on.
class TBidMultipleTree : public TBidSingleTree
{
    Q_OBJECT

public:
    // Events, raised whenever assigned (answers start true).
    std::function<void(TBidMultipleTree *sender, const NodeList &dragNodes, TBidNode *dnode, bool pressCtrl,
                       bool &canDrag)>
        BidOnMulTreeDraging;
    std::function<void(TBidMultipleTree *sender, const NodeList &snodes, const NodeList &dnodes, bool pressCtrl)>
        BidOnMulTreeDrag;
    std::function<void(TBidMultipleTree *sender, const NodeList &delNodes, bool &canDel)> BidOnMulTreeDeleting;
    std::function<void(TBidMultipleTree *sender, const NodeList &dragNodes, TBidNode *dnode, bool &canDrop)>
        BidOnMulDragInTree;

    explicit TBidMultipleTree(QObject *parent = nullptr);

    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool multiSelect);
    bool MultiSelecting() const { return m_multiSelecting; }
    const NodeList &SelectedNodes() const { return m_selectedNodes; }
    TBidNode *PrevSelected() const { return m_prevSelected; }
    TBidNode *LastSelected() const { return m_lastSelected; }
    TBidNode *RangeAnchor() const { return m_rangeAnchor; }
    bool IsInSelection(const TBidNode *node) const { return m_selectedSet.contains(node); }

    // The multiple selection with the focused node added when missing, in tree order.
    NodeList GetSelectedNodes() const;
    // Empties the multiple selection.
    void ClearSelection();
    // Ends the multiple selection as a plain move of the focus does: the
    // list is emptied and a later Shift+click starts a new range.
    void EndMultiSelection();
    // Adds a node (and, while MultiSelecting, the descendants of a collapsed node).
    void AddToSelection(TBidNode *node);
    // Removes a node (and the descendants of a collapsed node).
    void RemoveFromSelection(TBidNode *node);

    // Sorts nodes of one tree into tree order (pre-order position).
    static void SortInTreeOrder(NodeList &nodes);
    // Lifting children: every node that is not in `selected` but whose parent
    // is moves, with its subtree, to stand just before that parent, until its
    // parent is not selected. Selected nodes are left with selected children only.
    void LiftChildren(const NodeList &selected);

    void ChangeSelected(TBidNode *node, TSelectCause cause) override;
    TBidNode *AddNode(TBidNode *node) override;
    TBidNode *AddChildNode(TBidNode *node) override;
    TBidNode *InsertNode(TBidNode *node) override;
    bool RemoveNode(TBidNode *node) override;
    bool UpgradeNode(TBidNode *node) override;
    bool DegradeNode(TBidNode *node) override;
    bool MoveNodeUp(TBidNode *node) override;
    bool MoveNodeDown(TBidNode *node) override;
    void Drop(TBidSingleTree *source, TBidNode *target, bool ctrl) override;
    void MousePressed(TBidNode *node, THitKind hit, Qt::KeyboardModifiers modifiers) override;
    void MouseClicked(TBidNode *node, THitKind hit, Qt::KeyboardModifiers modifiers) override;

protected:
    // Moves the multiple selection onto `target` within this tree.
    virtual void DragSelectionInTree(TBidNode *target);
    // Copies the captions of `source`'s multiple selection under `target`.
    virtual void DropSelectionFromTree(TBidMultipleTree *source, TBidNode *target, bool ctrl);
    void ForgetNodes(TBidNode *node) override;

private:
    // Leaves only the focused node in the list and ends the multiple selection.
    void SingleOut();
    void SelectRange(TBidNode *from, TBidNode *to);
    void AddOne(TBidNode *node);

    bool m_multiSelect = true;
    bool m_multiSelecting = false;
    NodeList m_selectedNodes;
    QSet<const TBidNode *> m_selectedSet;
    TBidNode *m_prevSelected = nullptr;
    TBidNode *m_lastSelected = nullptr;
    TBidNode *m_rangeAnchor = nullptr;
};
