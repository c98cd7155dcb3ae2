/*
 * Builds a box's tab page: a margin-free layout holding one tree view bound to the box's tree and
 * pop-up menu. The box ID appears in the object names of both the page and the view. Focus given
 * to the page is passed to the view.
 */
#include "TBidBoxPage.h"

#include "TBidTreeView.h"

#include "library/TBidBox.h"
#include "library/TBidTree.h"

#include <QVBoxLayout>

TBidBoxPage::TBidBoxPage(TBidBox *box, QMenu *popupMenu, QWidget *parent)
    : QWidget(parent), m_box(box), m_view(new TBidTreeView(this))
{
    setObjectName(QStringLiteral("BidBoxPage%1").arg(box->BoxID()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setObjectName(QStringLiteral("BidTree%1").arg(box->BoxID()));
    m_view->SetTree(box->Tree());
    m_view->SetPopupMenu(popupMenu);
    setFocusProxy(m_view);
}
