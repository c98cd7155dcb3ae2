#pragma once

#include "library/BidTreeTypes.h"

#include <QPointer>
#include <QTreeView>

#include <QMenu>
class TBidNode;
#include "library/TBidSingleTree.h"
class TBidTreeDelegate;
class TBidTreeModel;

// The widget that shows a tree of bid nodes. It draws the tree's model and
// hands every key, click, drag, drop and caption edit to the tree, whose
// rules decide; it follows the tree's selection and expansion.
class TBidTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit TBidTreeView(QWidget *parent = nullptr);
    ~TBidTreeView() override;

    // Shows `tree` (not owned; the box owns its tree).
    void SetTree(TBidSingleTree *tree);
    TBidSingleTree *Tree() const { return m_tree.data(); }
    TBidTreeModel *Model() const;
    // The box's pop-up menu, shown on a right click.
    void SetPopupMenu(QMenu *menu) { m_popupMenu = menu; }

    // The node of the row at `pos` (viewport coordinates) and where on it the point lies.
    THitKind HitTest(const QPoint &pos, TBidNode **node = nullptr) const;
    QRect NodeRect(const TBidNode *node) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void OnSelectedChanged(TBidNode *node);
    void OnExpansionChanged(TBidNode *node, bool recursive);
    void OnEditRequested(TBidNode *node);
    void OnBusyChanged(bool busy);
    void OnSelectionPaintChanged();
    void OnViewExpanded(const QModelIndex &index, bool expanded);
    void SyncExpansion(TBidNode *from, bool recursive);
    void ToggleExpansion(TBidNode *node);
    bool AcceptsDrag(const QDropEvent *event) const;
    void StartDrag();

    QPointer<TBidSingleTree> m_tree;
    TBidTreeDelegate *m_delegate;
    QPointer<QMenu> m_popupMenu;
    QList<QMetaObject::Connection> m_connections;
    bool m_syncing = false;
    TSelectCause m_keyCause = TSelectCause::Key;
    // The pending left press: where, on what, with which keys.
    struct Press
    {
        bool active = false;
        QPoint pos;
        TBidNode *node = nullptr;
        THitKind hit = THitKind::Nowhere;
        Qt::KeyboardModifiers modifiers;
    } m_press;
    int m_busyDepth = 0;
};
