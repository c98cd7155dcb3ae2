#pragma once

#include "library/TBidBox.h"

#include <QPointer>
#include <QWidget>

class QMenu;

class TBidTreeView;

// The tab page of a box: the tree view over the box's tree, with the box's
// pop-up menu on a right click.
class TBidBoxPage : public QWidget
{
    Q_OBJECT

public:
    TBidBoxPage(TBidBox *box, QMenu *popupMenu, QWidget *parent = nullptr);

    TBidBox *Box() const { return m_box.data(); }
    TBidTreeView *View() const { return m_view; }

private:
    QPointer<TBidBox> m_box;
    TBidTreeView *m_view;
};
