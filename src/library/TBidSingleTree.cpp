/*
 * Holds the editing logic of one tree over a TBidTreeModel that the tree owns. It tracks the
 * selected node, routes caption edits, and runs the add, insert, delete, move, raise, lower and
 * drag-and-drop operations. Most operations first pass CanOperate and the optional Bid* permission
 * callbacks, which are asked only while Answer() is true. They then check that their nodes still
 * belong to the model, change the model, and call MarkModified, which fires BidOnModified and the
 * modified signal. When the model is about to drop nodes, ForgetNodes removes them from the
 * selection and from the list of the last drop's copies.
 */
#include "TBidSingleTree.h"

#include "TBidTreeModel.h"

// Turns a change code into a reason bit. A code from bcDeleted to bcCaptionEdited gets its own bit
// (a code of value 3 gives 8), bcOther gives 2048, bcNoChange gives 1024, and any other code gives
// 0.
int BidReasonOf(int code)
{
    if (code >= bcDeleted && code <= bcCaptionEdited)
        return 1 << code;
    if (code == bcOther)
        return 2048;
    if (code == bcNoChange)
        return 1024;
    return 0;
}

TBidSingleTree::TBidSingleTree(QObject *parent)
    : QObject(parent), m_model(new TBidTreeModel(this))
{
    // Clears pointers to the nodes the model is about to delete, before they can dangle.
    connect(m_model, &TBidTreeModel::nodesAboutToGo, this, &TBidSingleTree::ForgetNodes);
    // In-place edits that the model finishes come back here through EditEnded.
    m_model->EditHandler = [this](TBidNode *node, const QString &text) { EditEnded(node, text); };
}

TBidSingleTree::~TBidSingleTree()
{
    // The model goes with this object; nothing may call back into a half-destroyed tree.
    disconnect(m_model, nullptr, this, nullptr);
    m_model->EditHandler = nullptr;
}

TBidSingleTree *TBidSingleTree::TreeOf(const TBidNode *node)
{
    // Finds a node's tree through its model's QObject parent. A node without a model, or whose
    // model has no TBidSingleTree parent, gives null.
    return node && node->Model() ? qobject_cast<TBidSingleTree *>(node->Model()->QObject::parent()) : nullptr;
}

// --- focus, editing, expansion ---------------------------------------------

void TBidSingleTree::ChangeSelected(TBidNode *node, TSelectCause)
{
    // A node of another model is ignored; null is allowed and clears the selection.
    if (node && !m_model->Contains(node))
        return;
    if (node == m_selected)
        return;
    // Selecting a node makes it visible.
    if (node) {
        // Closed ancestors are gathered from the node upward and then expanded from the top down.
        // For A > B > node with A and B closed, A opens before B.
        std::vector<TBidNode *> closed;
        for (TBidNode *p = node->Parent(); p; p = p->Parent()) {
            if (!p->Expanded())
                closed.push_back(p);
        }
        for (auto it = closed.rbegin(); it != closed.rend(); ++it)
            Expand(*it);
    }
    m_selected = node;
    emit selectedChanged(node);
}

void TBidSingleTree::StartEdit(TBidNode *node)
{
    // A locked tree or a node from another model never starts an edit; the view acts on
    // editRequested.
    if (!node || m_bidLocked || !m_model->Contains(node))
        return;
    emit editRequested(node);
}

void TBidSingleTree::EditEnded(TBidNode *node, const QString &text)
{
    // The node may have been removed while the editor was open.
    if (!m_model->Contains(node))
        return;
    // A handler set through SetEditEndHandler replaces the default caption update completely.
    if (m_editEndHandler)
        m_editEndHandler(node, text);
    else
        DefaultEditEnd(node, text);
}

void TBidSingleTree::SetEditEndHandler(std::function<void(TBidNode *, const QString &)> handler)
{
    m_editEndHandler = std::move(handler);
}

void TBidSingleTree::DefaultEditEnd(TBidNode *node, const QString &text)
{
    QString s = text;
    // BidOnEdited may rewrite the text through the reference, or change the tree, which is why
    // Contains is checked again.
    if (BidOnEdited)
        BidOnEdited(this, node, s);
    if (!m_model->Contains(node))
        return;
    // The stored caption is trimmed, so "  A " becomes "A".
    node->SetText(s.trimmed());
    MarkModified(bcCaptionEdited);
}

void TBidSingleTree::Expand(TBidNode *node, bool recursive)
{
    if (!node || !m_model->Contains(node))
        return;
    // A recursive call opens every node in the subtree that has children and closes the leaves. A
    // non-recursive call on a leaf changes nothing and emits nothing.
    if (recursive)
        node->ForEachInSubtree([](TBidNode *n) { n->SetExpanded(n->HasChildren()); });
    else if (node->HasChildren())
        node->SetExpanded(true);
    else
        return;
    emit expansionChanged(node, recursive);
}

void TBidSingleTree::Collapse(TBidNode *node, bool recursive)
{
    if (!node || !m_model->Contains(node))
        return;
    if (recursive)
        node->ForEachInSubtree([](TBidNode *n) { n->SetExpanded(false); });
    else
        node->SetExpanded(false);
    // Collapse always emits, even when nothing was open.
    emit expansionChanged(node, recursive);
}

void TBidSingleTree::SetExpandedByView(TBidNode *node, bool expanded)
{
    // Records what the view already did without emitting, so the view is not told about its own
    // change.
    if (node && m_model->Contains(node))
        node->SetExpanded(expanded);
}

// --- keyboard ----------------------------------------------------------------

bool TBidSingleTree::LeftKey(TBidNode *node, Qt::KeyboardModifiers modifiers)
{
    // While a caption is being edited, the arrow keys go to the editor.
    if (m_editing)
        return false;
    // Ctrl+Left raises the node one level; plain Left collapses its whole subtree.
    if (modifiers & Qt::ControlModifier)
        UpgradeNode(node);
    else
        Collapse(node, true);
    return true;
}

bool TBidSingleTree::RightKey(TBidNode *node, Qt::KeyboardModifiers modifiers)
{
    if (m_editing)
        return false;
    if (modifiers & Qt::ControlModifier)
        DegradeNode(node);
    else
        Expand(node, false);
    return true;
}

bool TBidSingleTree::UpKey(TBidNode *node, Qt::KeyboardModifiers modifiers)
{
    if (m_editing || !(modifiers & Qt::ControlModifier))
        return false;
    // Plain Up and Down are left to the view. With Ctrl, this returns true when the move did not
    // happen and false when it did.
    return !MoveNodeUp(node);
}

bool TBidSingleTree::DownKey(TBidNode *node, Qt::KeyboardModifiers modifiers)
{
    if (m_editing || !(modifiers & Qt::ControlModifier))
        return false;
    return !MoveNodeDown(node);
}

// --- editing operations ----------------------------------------------------

bool TBidSingleTree::AskAdding(TBidNode *node, bool child)
{
    bool canAdd = true;
    // The permission callback runs only while Answer() is true; otherwise adding is allowed.
    if (Answer() && BidOnAdding)
        BidOnAdding(this, node, child, canAdd);
    return canAdd;
}

bool TBidSingleTree::AskMoving(TBidNode *node, TBidKeytype keytype)
{
    bool canMove = true;
    if (Answer() && BidOnMoving)
        BidOnMoving(this, node, keytype, canMove);
    return canMove;
}

TBidNode *TBidSingleTree::CreateSibling(TBidNode *node)
{
    if (node && !m_model->Contains(node))
        return nullptr;
    // A null node adds a top-level node; every new node gets the default caption.
    return AppendNode(node ? node->Parent() : nullptr, m_bidDefaultTxt);
}

TBidNode *TBidSingleTree::CreateChild(TBidNode *node)
{
    if (!node || !m_model->Contains(node))
        return nullptr;
    return AppendNode(node, m_bidDefaultTxt);
}

TBidNode *TBidSingleTree::CreateBefore(TBidNode *node)
{
    if (!node || !m_model->Contains(node))
        return nullptr;
    // The new node goes in at the node's own index, so the node and its later siblings shift down
    // by one.
    return m_model->Insert(node->Parent(), node->Index(), std::make_unique<TBidNode>(m_bidDefaultTxt));
}

TBidNode *TBidSingleTree::AddNode(TBidNode *node)
{
    if (!CanOperate() || !AskAdding(node, false))
        return nullptr;
    // Selection and the change mark happen only when a node was made, but BidOnAdd is called
    // either way, possibly with null.
    TBidNode *created = CreateSibling(node);
    if (created) {
        SetSelected(created);
        MarkModified(bcSiblingAdded);
    }
    if (Answer() && BidOnAdd)
        BidOnAdd(this, created);
    return created;
}

TBidNode *TBidSingleTree::AddChildNode(TBidNode *node)
{
    if (!CanOperate() || !AskAdding(node, true))
        return nullptr;
    TBidNode *created = CreateChild(node);
    if (created) {
        SetSelected(created);
        MarkModified(bcChildAdded);
    }
    if (Answer() && BidOnAdd)
        BidOnAdd(this, created);
    return created;
}

TBidNode *TBidSingleTree::InsertNode(TBidNode *node)
{
    if (!CanOperate() || !AskAdding(node, false))
        return nullptr;
    TBidNode *created = nullptr;
    if (node && m_model->Contains(node)) {
        // The change is marked before the node is created here, the other way round from AddNode.
        MarkModified(bcInserted);
        created = CreateBefore(node);
        SetSelected(created);
    }
    if (Answer() && BidOnAdd)
        BidOnAdd(this, created);
    return created;
}

bool TBidSingleTree::RemoveNode(TBidNode *node)
{
    if (!CanOperate())
        return false;
    const bool present = node && m_model->Contains(node);
    // The neighbours are noted before the callback and the deletion, so focus can move to the next
    // sibling, else the previous one, else the parent.
    TBidNode *prev = present ? node->PrevSibling() : nullptr;
    TBidNode *next = present ? node->NextSibling() : nullptr;
    TBidNode *parent = present ? node->Parent() : nullptr;
    bool canDelete = true;
    if (Answer() && BidOnDeleting)
        BidOnDeleting(this, node, canDelete);
    // Contains is checked again because BidOnDeleting may have removed the node itself.
    if (!canDelete || !present || !m_model->Contains(node))
        return false;
    m_model->Delete(node);
    MarkModified(bcDeleted);
    // The event may have changed the tree: only nodes still in it are selected.
    TBidNode *focus = nullptr;
    for (TBidNode *candidate : {next, prev, parent}) {
        if (candidate && m_model->Contains(candidate)) {
            focus = candidate;
            break;
        }
    }
    SetSelected(focus);
    return true;
}

bool TBidSingleTree::UpgradeNode(TBidNode *node)
{
    if (!CanOperate() || !AskMoving(node, bkUpgrade))
        return false;
    if (!node || !m_model->Contains(node) || !node->Parent())
        return false;
    TBidNode *parent = node->Parent();
    // The node goes just after its parent in the grandparent's children; for a parent at top-level
    // index 2, the node lands at top-level index 3.
    if (!m_model->Move(node, parent->Parent(), parent->Index() + 1))
        return false;
    MarkModified(bcRaised);
    return true;
}

bool TBidSingleTree::DegradeNode(TBidNode *node)
{
    if (!CanOperate() || !AskMoving(node, bkDegrade))
        return false;
    TBidNode *prev = node && m_model->Contains(node) ? node->PrevSibling() : nullptr;
    // The node moves under its previous sibling (index -1), so the first child of a parent cannot
    // be lowered.
    if (!prev || !m_model->Move(node, prev, -1))
        return false;
    // Keep the lowered node in sight.
    Expand(prev);
    MarkModified(bcLowered);
    return true;
}

bool TBidSingleTree::MoveNodeUp(TBidNode *node)
{
    if (!CanOperate() || !AskMoving(node, bkMoveUp))
        return false;
    TBidNode *prev = node && m_model->Contains(node) ? node->PrevSibling() : nullptr;
    // The node takes its previous sibling's index, so a node at index 3 moves to index 2.
    if (!prev || !m_model->Move(node, node->Parent(), prev->Index()))
        return false;
    MarkModified(bcMovedUp);
    return true;
}

bool TBidSingleTree::MoveNodeDown(TBidNode *node)
{
    if (!CanOperate() || !AskMoving(node, bkMoveDown))
        return false;
    TBidNode *next = node && m_model->Contains(node) ? node->NextSibling() : nullptr;
    // Moving down is done by moving the next sibling up to this node's index: with the node at 1
    // and its next sibling at 2, the sibling goes to 1 and the node ends at 2.
    if (!next || !m_model->Move(next, node->Parent(), node->Index()))
        return false;
    MarkModified(bcMovedDown);
    return true;
}

void TBidSingleTree::DragMoveNode(TBidNode *node, TBidNode *target)
{
    bool canDrop = true;
    // Only the target is passed to the permission callback, not the node being moved.
    if (Answer() && BidOnDragDroping)
        BidOnDragDroping(this, target, canDrop);
    if (!canDrop || !node || !m_model->Contains(node))
        return;
    if (target && !m_model->Contains(target))
        return;
    // Dropping a node onto itself or into its own subtree would create a cycle, so the drop is
    // refused.
    if (node == target || (target && target->HasAsAncestor(node)))
        return;
    if (!m_model->Move(node, target, -1))
        return;
    // A null target means the top level; Expand ignores null.
    Expand(target);
    MarkModified(bcDragged);
}

void TBidSingleTree::DropFromTree(TBidNode *source, TBidNode *target, bool ctrl)
{
    bool canDrop = true;
    if (Answer() && BidOnTreeDragDroping)
        BidOnTreeDragDroping(this, source, ctrl, canDrop);
    if (!canDrop || !source || (target && !m_model->Contains(target)))
        return;
    // m_newNodes lists only this drop's copies, which BidOnTreeAfterDrag receives.
    m_newNodes.clear();
    MarkModified(bcDragged);
    CopySubtree(source, target, ctrl);
    Expand(target);
    if (BidOnTreeAfterDrag)
        BidOnTreeAfterDrag(this, m_newNodes, ctrl);
}

void TBidSingleTree::CopySubtree(TBidNode *source, TBidNode *parent, bool ctrl)
{
    // Take the source's shape first: it may lie in this very tree.
    struct Item { TBidNode *source; int parentItem; };
    // The source subtree is recorded in preorder, each node with the index of its parent's entry,
    // before any copy is made. Children are pushed in reverse so the first child pops first.
    // Copying while walking could revisit fresh copies when the source lies above the target in
    // this tree.
    std::vector<Item> items;
    std::vector<std::pair<TBidNode *, int>> pending{{source, -1}};
    while (!pending.empty()) {
        auto [node, parentItem] = pending.back();
        pending.pop_back();
        const int self = int(items.size());
        items.push_back({node, parentItem});
        for (int i = node->ChildCount() - 1; i >= 0; --i)
            pending.emplace_back(node->Child(i), self);
    }
    std::vector<TBidNode *> copies(items.size(), nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
        // Parents come before their children in items, so a parent's copy always exists by the
        // time its children are copied; the root's copy goes under `parent`.
        TBidNode *under = items[i].parentItem < 0 ? parent : copies[size_t(items[i].parentItem)];
        TBidNode *copy = AppendNode(under, items[i].source->Text());
        copies[i] = copy;
        // Assign fills in the rest of the node from its source, after the node was appended with
        // the source's caption.
        CopyNodeData(items[i].source, copy);
        m_newNodes.append(copy);
        if (Answer() && BidOnTreeDragAdd)
            BidOnTreeDragAdd(this, items[i].source, copy, ctrl);
    }
}

void TBidSingleTree::CopyNodeData(const TBidNode *source, TBidNode *dest)
{
    if (source && dest)
        dest->Assign(*source);
}

void TBidSingleTree::Drop(TBidSingleTree *source, TBidNode *target, bool ctrl)
{
    if (m_bidLocked || !source)
        return;
    if (target && !m_model->Contains(target))
        return;
    // A drop from this same tree moves the selected node; a drop from another tree copies that
    // tree's selected node.
    if (source == this)
        DragMoveNode(m_selected, target);
    else
        DropFromTree(source->Selected(), target, ctrl);
}

bool TBidSingleTree::AcceptsDragFrom(const TBidSingleTree *source) const
{
    // Without a DragOverTest, any non-null source is accepted.
    return DragOverTest ? DragOverTest(source) : source != nullptr;
}

// --- mouse -------------------------------------------------------------------

void TBidSingleTree::MousePressed(TBidNode *node, THitKind hit, Qt::KeyboardModifiers)
{
    // Only hits on the icon, the label or the area right of the label change the selection.
    if (node && (hit == THitKind::Icon || hit == THitKind::Label || hit == THitKind::RightOfLabel))
        ChangeSelected(node, TSelectCause::Mouse);
}

void TBidSingleTree::MouseClicked(TBidNode *, THitKind, Qt::KeyboardModifiers)
{
}

void TBidSingleTree::ItemDoubleClicked(TBidNode *)
{
}

// --- changes -----------------------------------------------------------------

void TBidSingleTree::MarkModified(int code)
{
    // m_lastChange keeps the code of the most recent change.
    m_lastChange = code;
    if (BidOnModified)
        BidOnModified(this, BidReasonOf(code), code);
    emit modified(code);
}

void TBidSingleTree::DeleteNode(TBidNode *node)
{
    if (!node || !m_model->Contains(node))
        return;
    m_model->Delete(node);
    MarkModified(bcDeleted);
}

TBidNode *TBidSingleTree::AppendNode(TBidNode *parent, const QString &caption)
{
    // A parent from another model is replaced by the top level rather than refused.
    if (parent && !m_model->Contains(parent))
        parent = nullptr;
    return m_model->Append(parent, std::make_unique<TBidNode>(caption));
}

void TBidSingleTree::ClearNodes()
{
    m_model->Clear();
}

void TBidSingleTree::ForgetNodes(TBidNode *node)
{
    // A null node means the whole tree goes, so everything is forgotten.
    auto gone = [node](const TBidNode *n) { return !node || n == node || n->HasAsAncestor(node); };
    m_newNodes.removeIf(gone);
    // selectedChanged(nullptr) is emitted only when the selected node is among the ones going.
    if (m_selected && gone(m_selected)) {
        m_selected = nullptr;
        emit selectedChanged(nullptr);
    }
}
