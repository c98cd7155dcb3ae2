/*
 * Shows a TBidSingleTree in a QTreeView and keeps the tree in charge. Selection, expansion,
 * editing and busy state flow from the tree's signals into the view, and m_syncing marks those
 * programmatic changes so that the view's own reactions (currentChanged, expanded, collapsed) are
 * not sent back. Keys, mouse clicks and drops go to the tree's handlers first, with m_keyCause
 * telling the tree whether a change of current row came from a plain key, a shift key or the
 * mouse. HitTest splits a row into the button, indent, icon, label and the area right of the
 * label, using the delegate's measurements.
 */
#include "TBidTreeView.h"

#include "TBidTreeDelegate.h"
#include "TBidTreeMimeData.h"

#include "library/TBidMultipleTree.h"
#include "library/TBidSingleTree.h"
#include "library/TBidTreeModel.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

TBidTreeView::TBidTreeView(QWidget *parent) : QTreeView(parent), m_delegate(new TBidTreeDelegate(this))
{
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setExpandsOnDoubleClick(false);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Together with the drop indicator, the view marks drops on a node; the auto-expand delay
    // opens a closed node held under a drag for 700 ms.
    setDragDropOverwriteMode(true); // a drop lands on a node, never between two
    setDropIndicatorShown(true);
    setAutoExpandDelay(700);
    setAnimated(false);
    // The selection stays visible when another control has the focus.
    QPalette pal = palette();
    // The inactive highlight is the active one made 30% lighter, with the active text colour kept.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight).lighter(130));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    // Expansion the user makes in the view, by click, key or auto-expand during a drag, is
    // reported to the tree through OnViewExpanded.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &i) { OnViewExpanded(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &i) { OnViewExpanded(i, false); });
}

TBidTreeView::~TBidTreeView()
{
    // Pops every wait cursor that OnBusyChanged pushed and that no matching busy=false has
    // removed, so the cursor does not stay busy after the view is gone.
    while (m_busyDepth-- > 0)
        QApplication::restoreOverrideCursor();
}

TBidTreeModel *TBidTreeView::Model() const
{
    return m_tree ? m_tree->Model() : nullptr;
}

void TBidTreeView::SetTree(TBidSingleTree *tree)
{
    // The previous tree's connections are cut first so its signals can no longer reach this view.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_tree = tree;
    setModel(tree ? tree->Model() : nullptr);
    if (!tree)
        return;
    m_connections << connect(tree, &TBidSingleTree::selectedChanged, this, &TBidTreeView::OnSelectedChanged)
                  << connect(tree, &TBidSingleTree::expansionChanged, this, &TBidTreeView::OnExpansionChanged)
                  << connect(tree, &TBidSingleTree::editRequested, this, &TBidTreeView::OnEditRequested)
                  << connect(tree, &TBidSingleTree::busyChanged, this, &TBidTreeView::OnBusyChanged)
                  << connect(tree, &TBidSingleTree::selectionPaintChanged, this,
                             &TBidTreeView::OnSelectionPaintChanged);
    // Show the tree as it stands.
    TBidTreeModel *model = tree->Model();
    // Expansion is copied before the selection so that scrollTo works on the final row layout.
    for (int i = 0; i < model->TopCount(); ++i)
        SyncExpansion(model->Top(i), true);
    OnSelectedChanged(tree->Selected());
}

// --- following the tree ------------------------------------------------------

void TBidTreeView::OnSelectedChanged(TBidNode *node)
{
    // While set, currentChanged does not report this change back to the tree as a user selection.
    m_syncing = true;
    const QModelIndex index = Model() ? Model()->IndexOf(node) : QModelIndex();
    if (index.isValid()) {
        setCurrentIndex(index);
        scrollTo(index);
    } else if (selectionModel()) {
        // A null node, or one the model does not show, leaves the view with no selected row.
        selectionModel()->clear();
    }
    m_syncing = false;
}

void TBidTreeView::SyncExpansion(TBidNode *from, bool recursive)
{
    TBidTreeModel *model = Model();
    if (!model || !from)
        return;
    m_syncing = true;
    // Walks the subtree with an explicit stack instead of recursion; without `recursive` only
    // `from` itself is compared.
    std::vector<TBidNode *> pending{from};
    while (!pending.empty()) {
        TBidNode *node = pending.back();
        pending.pop_back();
        const QModelIndex index = model->IndexOf(node);
        const bool shown = isExpanded(index);
        // The view is changed only where it differs from the node's Expanded flag; m_syncing keeps
        // OnViewExpanded from sending the change back.
        if (shown != node->Expanded())
            setExpanded(index, node->Expanded());
        // Below a node closed both here and in the tree nothing can differ
        // that matters until it is opened again.
        if (recursive && (shown || node->Expanded())) {
            for (int i = 0; i < node->ChildCount(); ++i)
                pending.push_back(node->Child(i));
        }
    }
    m_syncing = false;
}

void TBidTreeView::OnExpansionChanged(TBidNode *node, bool recursive)
{
    SyncExpansion(node, recursive);
}

void TBidTreeView::OnViewExpanded(const QModelIndex &index, bool expanded)
{
    if (m_syncing || !m_tree)
        return;
    // The view's change is passed on to the tree, which keeps the authoritative expansion state of
    // the node.
    m_tree->SetExpandedByView(Model()->NodeAt(index), expanded);
}

void TBidTreeView::ToggleExpansion(TBidNode *node)
{
    if (!node || !node->HasChildren())
        return;
    // The view does not expand or collapse the row itself; it asks the tree, whose
    // expansionChanged signal then brings the view along.
    if (node->Expanded())
        m_tree->Collapse(node);
    else
        m_tree->Expand(node);
}

void TBidTreeView::OnEditRequested(TBidNode *node)
{
    const QModelIndex index = Model()->IndexOf(node);
    if (!index.isValid())
        return;
    // Focus and scrolling come first so the editor opens visible in a focused view.
    setFocus(Qt::OtherFocusReason);
    scrollTo(index);
    // The public QTreeView::edit calls the protected edit overridden below, so a locked tree
    // refuses this request too.
    QTreeView::edit(index);
}

void TBidTreeView::OnSelectionPaintChanged()
{
    // During a multiple selection the navy captions are the selection; the
    // ordinary highlight of the focused row would only confuse.
    const auto *tree = qobject_cast<const TBidMultipleTree *>(m_tree.data());
    if (selectionModel()) {
        m_syncing = true;
        const QModelIndex current = currentIndex();
        // In multiple-selection mode the view's own selection is emptied; otherwise the current
        // row is selected again if it lost its selection.
        if (tree && tree->MultiSelecting())
            selectionModel()->clearSelection();
        else if (current.isValid() && !selectionModel()->isSelected(current))
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
        m_syncing = false;
    }
    // Repaints so the delegate's navy captions appear or disappear at once.
    viewport()->update();
}

void TBidTreeView::OnBusyChanged(bool busy)
{
    // Busy calls may nest: each busy=true pushes one wait cursor and is counted, and each
    // busy=false pops one; a busy=false with nothing counted is ignored.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busyDepth;
    } else if (m_busyDepth > 0) {
        QApplication::restoreOverrideCursor();
        --m_busyDepth;
    }
}

bool TBidTreeView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // No editing without a tree or while the tree reports BidLocked; the tree is told it is
    // editing only when an editor actually opened.
    if (!m_tree || m_tree->BidLocked())
        return false;
    const bool started = QTreeView::edit(index, trigger, event);
    if (started)
        m_tree->SetEditing(true);
    return started;
}

void TBidTreeView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeView::closeEditor(editor, hint);
    if (m_tree)
        m_tree->SetEditing(false);
}

void TBidTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    // Changes the model makes to the current row while nodes come and go
    // are not the user's: the tree keeps its own focus.
    if (m_syncing || !m_tree || m_tree->Model()->IsChanging())
        return;
    m_tree->ChangeSelected(Model()->NodeAt(current), m_keyCause);
}

// --- keyboard ----------------------------------------------------------------

void TBidTreeView::keyPressEvent(QKeyEvent *event)
{
    // While an editor is open, keys go to the base class so the editor's own keys keep working.
    if (!m_tree || state() == EditingState) {
        QTreeView::keyPressEvent(event);
        return;
    }
    TBidNode *selected = m_tree->Selected();
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Left:
        if (m_tree->LeftKey(selected, mods)) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Right:
        if (m_tree->RightKey(selected, mods)) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = event->key() == Qt::Key_Up;
        // The tree decides first; only keys it leaves unhandled reach the base class.
        if (up ? m_tree->UpKey(selected, mods) : m_tree->DownKey(selected, mods)) {
            event->accept();
            return;
        }
        // Ctrl+Up and Ctrl+Down never reach the base class, so the current row is not moved by
        // QTreeView; only the selected node is scrolled into sight.
        if (mods & Qt::ControlModifier) {
            // The node moved: it stays the focused one, in sight.
            if (const QModelIndex index = Model()->IndexOf(m_tree->Selected()); index.isValid())
                scrollTo(index);
            event->accept();
            return;
        }
        // Shift-arrow movement is tagged ShiftKey for the currentChanged it causes, and the cause
        // is set back to Key right after.
        m_keyCause = (mods & Qt::ShiftModifier) ? TSelectCause::ShiftKey : TSelectCause::Key;
        QTreeView::keyPressEvent(event);
        m_keyCause = TSelectCause::Key;
        return;
    }
    default:
        break;
    }
    m_keyCause = TSelectCause::Key;
    QTreeView::keyPressEvent(event);
}

// --- mouse -------------------------------------------------------------------

QRect TBidTreeView::NodeRect(const TBidNode *node) const
{
    return Model() ? visualRect(Model()->IndexOf(node)) : QRect();
}

THitKind TBidTreeView::HitTest(const QPoint &pos, TBidNode **node) const
{
    // The out-parameter is cleared first so it is null whenever no node is hit.
    if (node)
        *node = nullptr;
    const QModelIndex index = indexAt(pos);
    TBidNode *n = Model() ? Model()->NodeAt(index) : nullptr;
    if (!n)
        return THitKind::Nowhere;
    if (node)
        *node = n;
    const QRect item = visualRect(index);
    // Left of the item, one indentation width counts as the expand button when the node has
    // children; further left is indent. With the item at x 40 and indentation 20, x 25 is the
    // button and x 15 is indent.
    if (pos.x() < item.left()) {
        const bool onButton = n->HasChildren() && pos.x() >= item.left() - indentation();
        return onButton ? THitKind::Button : THitKind::Indent;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = item;
    if (m_delegate->IconRect(option, index).contains(pos))
        return THitKind::Icon;
    const QRect caption = m_delegate->CaptionRect(option, index);
    // The gap between the image and the caption counts as icon; past the caption's right edge is
    // RightOfLabel.
    if (pos.x() <= caption.right())
        return pos.x() < caption.left() ? THitKind::Icon : THitKind::Label;
    return THitKind::RightOfLabel;
}

void TBidTreeView::mousePressEvent(QMouseEvent *event)
{
    if (!m_tree) {
        QTreeView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    TBidNode *node = nullptr;
    const THitKind hit = HitTest(pos, &node);
    if (event->button() == Qt::LeftButton) {
        // A click while editing goes to the base class only to close the editor; m_keyCause marks
        // any change of current row this causes as a mouse change.
        if (state() == EditingState) {
            m_keyCause = TSelectCause::Mouse;
            QTreeView::mousePressEvent(event); // ends the edit
            m_keyCause = TSelectCause::Key;
        }
        // Left presses do not reach QTreeView, so the tree alone decides the selection through
        // MousePressed.
        m_tree->MousePressed(node, hit, event->modifiers());
        if (hit == THitKind::Button)
            ToggleExpansion(node);
        // The press is recorded so a later move can start a drag and a release can count as a
        // click.
        m_press = {true, pos, node, hit, event->modifiers()};
        event->accept();
        return;
    }
    // Right button: the focus first; the pop-up menu follows from the context-menu event.
    event->accept();
}

void TBidTreeView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_tree || !m_press.active || !(event->buttons() & Qt::LeftButton)) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // Movement below the platform's drag distance is neither a drag nor the end of the click.
    if ((event->position().toPoint() - m_press.pos).manhattanLength() < QApplication::startDragDistance())
        return;
    const bool onNode = m_press.node && m_press.hit != THitKind::Button && m_press.hit != THitKind::Indent;
    // Once the drag distance is passed the press is spent, so the release that follows is not
    // taken as a click, even when no drag starts.
    m_press.active = false;
    if (onNode && m_tree->DragEnabled())
        StartDrag();
}

void TBidTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tree) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton && m_press.active) {
        m_press.active = false;
        // The node may have gone meanwhile: only a node still in the tree counts.
        TBidNode *node = nullptr;
        // The press position is tested again, and the click counts only if the same node still
        // lies under it.
        const THitKind hit = HitTest(m_press.pos, &node);
        if (node == m_press.node)
            m_tree->MouseClicked(node, hit, m_press.modifiers);
    }
    event->accept();
}

void TBidTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_tree || event->button() != Qt::LeftButton) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    TBidNode *node = nullptr;
    const THitKind hit = HitTest(event->position().toPoint(), &node);
    // The expand button toggles only; a double click on the icon or label selects the node,
    // toggles it and reports the double click to the tree. Other areas do nothing.
    if (hit == THitKind::Button) {
        ToggleExpansion(node);
    } else if (hit == THitKind::Icon || hit == THitKind::Label) {
        m_tree->ChangeSelected(node, TSelectCause::Mouse);
        ToggleExpansion(node);
        m_tree->ItemDoubleClicked(node);
    }
    event->accept();
}

void TBidTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    // A pop-up menu is shown only when one has been set.
    if (m_popupMenu)
        m_popupMenu->exec(event->globalPos());
    event->accept();
}

// --- drag and drop -----------------------------------------------------------

void TBidTreeView::StartDrag()
{
    auto *drag = new QDrag(this);
    // The mime data carries only the source tree; the receiving view reads that tree's selection
    // when the drop lands.
    drag->setMimeData(new TBidTreeMimeData(m_tree));
    if (TBidNode *node = m_tree->Selected())
        drag->setPixmap(m_delegate ? viewport()->grab(NodeRect(node)) : QPixmap());
    // The drag blocks until it ends and proposes a move by default.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

bool TBidTreeView::AcceptsDrag(const QDropEvent *event) const
{
    TBidSingleTree *source = TBidTreeMimeData::SourceOf(event->mimeData());
    // Only drags made by this program's views carry a source tree; a locked target refuses, and
    // the target tree decides whether it takes nodes from that source.
    return m_tree && source && !m_tree->BidLocked() && m_tree->AcceptsDragFrom(source);
}

void TBidTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!AcceptsDrag(event)) {
        event->ignore();
        return;
    }
    // The base class is still called so it enters its dragging state and can scroll and
    // auto-expand during the drag.
    QTreeView::dragEnterEvent(event);
    event->acceptProposedAction();
}

void TBidTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    // The base class scrolls near the edges, opens nodes held over and draws the indicator.
    QTreeView::dragMoveEvent(event);
    if (AcceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBidTreeView::dropEvent(QDropEvent *event)
{
    // The base dropEvent is never called, so the dragging state and drop indicator are reset here,
    // before any early return.
    setState(NoState);
    viewport()->update();
    if (!AcceptsDrag(event)) {
        event->ignore();
        return;
    }
    TBidSingleTree *source = TBidTreeMimeData::SourceOf(event->mimeData());
    TBidNode *target = nullptr;
    // The target is the node under the drop point, or null over empty space.
    HitTest(event->position().toPoint(), &target);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Within the same tree the drop is reported as a move, between trees as a copy; the source's
    // QDrag::exec receives this action.
    event->setDropAction(source == m_tree ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    m_tree->Drop(source, target, ctrl);
}
