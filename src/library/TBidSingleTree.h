#pragma once

#include "BidTreeTypes.h"
#include "TBidNode.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class TBidTreeModel;

// A tree of bid nodes with its own editing operations (add, insert, delete,
// raise, lower, move, drag and drop), the keyboard rules, the events through
// which an owner allows or refuses each operation, and change notification.
// It holds no widget: a view (TBidTreeView) shows its model and forwards
// keys, clicks, drops and edits to it, and follows its signals.
class TBidSingleTree : public QObject
{
    Q_OBJECT

public:
    // --- events (std::function; an answer parameter starts as true) -------
    using NodeList = QList<TBidNode *>;
    std::function<void(TBidSingleTree *sender, TBidNode *dnode, bool child, bool &canAdd)> BidOnAdding;
    std::function<void(TBidSingleTree *sender, TBidNode *dnode)> BidOnAdd;
    std::function<void(TBidSingleTree *sender, TBidNode *dnode, bool &canDelete)> BidOnDeleting;
    std::function<void(TBidSingleTree *sender, TBidNode *dnode, TBidKeytype keytype, bool &canMove)> BidOnMoving;
    std::function<void(TBidSingleTree *sender, TBidNode *dnode, bool &canDragDrop)> BidOnDragDroping;
    std::function<void(TBidSingleTree *sender, TBidNode *snode, bool pressCtrl, bool &canDragDrop)>
        BidOnTreeDragDroping;
    std::function<void(TBidSingleTree *sender, TBidNode *snode, TBidNode *newNode, bool pressCtrl)> BidOnTreeDragAdd;
    std::function<void(TBidSingleTree *sender, const NodeList &newNodes, bool pressCtrl)> BidOnTreeAfterDrag;
    std::function<void(TBidSingleTree *sender, int reason, int modified)> BidOnModified;
    std::function<void(TBidSingleTree *sender, TBidNode *node, QString &text)> BidOnEdited;

    explicit TBidSingleTree(QObject *parent = nullptr);
    ~TBidSingleTree() override;

    TBidTreeModel *Model() const { return m_model; }
    // The tree a node is in, or null.
    static TBidSingleTree *TreeOf(const TBidNode *node);

    // --- published properties ---------------------------------------------
    bool BidLocked() const { return m_bidLocked; }
    void SetBidLocked(bool locked) { m_bidLocked = locked; }
    bool BidAnswerEvent() const { return m_bidAnswerEvent; }
    void SetBidAnswerEvent(bool answer) { m_bidAnswerEvent = answer; }
    const QString &BidDefaultTxt() const { return m_bidDefaultTxt; }
    void SetBidDefaultTxt(const QString &text) { m_bidDefaultTxt = text; }
    int LastChange() const { return m_lastChange; }
    // Nodes created by the last drop from another tree.
    const NodeList &NewNodes() const { return m_newNodes; }
    // Whether the view starts drags from this tree (the owner switches it).
    bool DragEnabled() const { return m_dragEnabled; }
    void SetDragEnabled(bool enabled) { m_dragEnabled = enabled; }

    // --- focus, editing, expansion -----------------------------------------
    TBidNode *Selected() const { return m_selected; }
    void SetSelected(TBidNode *node) { ChangeSelected(node, TSelectCause::Program); }
    virtual void ChangeSelected(TBidNode *node, TSelectCause cause);
    bool IsEditing() const { return m_editing; }
    // Told by the view when an in-place edit of a caption starts and ends.
    void SetEditing(bool editing) { m_editing = editing; }
    // Asks the view to start editing `node`'s caption in place.
    void StartEdit(TBidNode *node);
    // The end of an in-place edit: the installed handler, or DefaultEditEnd.
    void EditEnded(TBidNode *node, const QString &text);
    // Puts `handler` in place of the tree's own end-of-edit handler (null restores it).
    void SetEditEndHandler(std::function<void(TBidNode *node, const QString &text)> handler);
    // The tree's own handler: BidOnEdited, trim blanks, MarkModified(9).
    void DefaultEditEnd(TBidNode *node, const QString &text);

    void Expand(TBidNode *node, bool recursive = false);
    void Collapse(TBidNode *node, bool recursive = false);
    // Told by the view when the user opens or closes a node with its button.
    void SetExpandedByView(TBidNode *node, bool expanded);

    // --- keyboard (true: the key is swallowed) -----------------------------
    virtual bool LeftKey(TBidNode *node, Qt::KeyboardModifiers modifiers);
    virtual bool RightKey(TBidNode *node, Qt::KeyboardModifiers modifiers);
    virtual bool UpKey(TBidNode *node, Qt::KeyboardModifiers modifiers);
    virtual bool DownKey(TBidNode *node, Qt::KeyboardModifiers modifiers);

    // --- editing operations ------------------------------------------------
    virtual TBidNode *AddNode(TBidNode *node);
    virtual TBidNode *AddChildNode(TBidNode *node);
    virtual TBidNode *InsertNode(TBidNode *node);
    virtual bool RemoveNode(TBidNode *node);
    virtual bool UpgradeNode(TBidNode *node);
    virtual bool DegradeNode(TBidNode *node);
    virtual bool MoveNodeUp(TBidNode *node);
    virtual bool MoveNodeDown(TBidNode *node);
    virtual void DragMoveNode(TBidNode *node, TBidNode *target);
    virtual void DropFromTree(TBidNode *source, TBidNode *target, bool ctrl);
    virtual void CopyNodeData(const TBidNode *source, TBidNode *dest);

    // A drop onto `target` (null: empty space) of a drag that came from
    // `source` (this tree or another one); `ctrl` is the Ctrl state.
    virtual void Drop(TBidSingleTree *source, TBidNode *target, bool ctrl);
    // The drag-over test; without an owner test any tree's drag is accepted.
    virtual bool AcceptsDragFrom(const TBidSingleTree *source) const;
    std::function<bool(const TBidSingleTree *source)> DragOverTest;

    // Mouse input from the view; `node` is the node of the row (null when none).
    virtual void MousePressed(TBidNode *node, THitKind hit, Qt::KeyboardModifiers modifiers);
    // A click ended without starting a drag.
    virtual void MouseClicked(TBidNode *node, THitKind hit, Qt::KeyboardModifiers modifiers);
    virtual void ItemDoubleClicked(TBidNode *node);

    // Stores `code` in LastChange and reports it to BidOnModified.
    void MarkModified(int code);
    // Deletes `node` with its subtree and marks the change (code 0); used by boxes.
    void DeleteNode(TBidNode *node);
    // Adds a node without asking anyone (loading, restoring, boxes' own work).
    TBidNode *AppendNode(TBidNode *parent, const QString &caption);
    // Deletes every node.
    void ClearNodes();

signals:
    void selectedChanged(TBidNode *node);
    // The expanded state of `node` (and, when `recursive`, of its subtree) changed.
    void expansionChanged(TBidNode *node, bool recursive);
    void editRequested(TBidNode *node);
    // The multiple selection changed and must be repainted.
    void selectionPaintChanged();
    // A long operation starts (true) or ends (false): the view shows the hourglass.
    void busyChanged(bool busy);
    void modified(int code);

protected:
    // The common preconditions: not editing and not locked.
    bool CanOperate() const { return !m_editing && !m_bidLocked; }
    bool Answer() const { return m_bidAnswerEvent; }
    bool AskAdding(TBidNode *node, bool child);
    bool AskMoving(TBidNode *node, TBidKeytype keytype);
    // The new node's place and creation for AddNode, AddChildNode, InsertNode.
    TBidNode *CreateSibling(TBidNode *node);
    TBidNode *CreateChild(TBidNode *node);
    TBidNode *CreateBefore(TBidNode *node);
    // Copies `source` with its subtree as the last child of `parent`.
    void CopySubtree(TBidNode *source, TBidNode *parent, bool ctrl);
    // Called before `node` (null: every node) leaves the tree.
    virtual void ForgetNodes(TBidNode *node);

    TBidTreeModel *m_model;
    NodeList m_newNodes;

private:
    bool m_bidLocked = false;
    bool m_bidAnswerEvent = true;
    QString m_bidDefaultTxt;
    int m_lastChange = bcNoChange;
    bool m_dragEnabled = true;
    bool m_editing = false;
    TBidNode *m_selected = nullptr;
    std::function<void(TBidNode *, const QString &)> m_editEndHandler;
};

// Raises BidLocked's guard: clears (or sets) it for a scope and restores the old value.
class TBidLockGuard
{
public:
    TBidLockGuard(TBidSingleTree *tree, bool locked) : m_tree(tree), m_old(tree->BidLocked())
    {
        tree->SetBidLocked(locked);
    }
    ~TBidLockGuard() { m_tree->SetBidLocked(m_old); }
    TBidLockGuard(const TBidLockGuard &) = delete;
    TBidLockGuard &operator=(const TBidLockGuard &) = delete;

private:
    TBidSingleTree *m_tree;
    bool m_old;
};
