/*
 * Implements the splitter's drag and double-click. A left press records the pointer's global x and
 * the control's width, each move sets the control's fixed width from that start plus the distance
 * moved, and release ends the drag. A double-click drops any drag and mouse grab before calling
 * OnBidDblClick.
 */
#include "BidSplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

TBidSplitter::TBidSplitter(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splResize"));
    setFixedWidth(4);
    setCursor(Qt::SplitHCursor);
    const QString hint = QStringLiteral(u"自动调整（双击）");
    setToolTip(hint);
    setStatusTip(hint);
    setAttribute(Qt::WA_Hover);
}

void TBidSplitter::mousePressEvent(QMouseEvent *event)
{
    // With no control, or a hidden one, the press goes to QWidget and no drag starts.
    if (event->button() != Qt::LeftButton || !m_control || m_control->isHidden()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_pressX = event->globalPosition().toPoint().x();
    m_pressWidth = m_control->width();
    event->accept();
}

void TBidSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !m_control)
        return;
    const int delta = event->globalPosition().toPoint().x() - m_pressX;
    // The upper bound leaves 160 pixels of the parent beside the splitter and never falls below
    // the minimum. For example, a parent 800 wide with this 4-wide splitter allows up to 636.
    int maximum = m_minimum;
    if (QWidget *area = parentWidget())
        maximum = qMax(m_minimum, area->width() - width() - 160);
    m_control->setFixedWidth(qBound(m_minimum, m_pressWidth + delta, maximum));
    event->accept();
}

void TBidSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    event->accept();
}

void TBidSplitter::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Any capture the first click took is given up before the event is raised.
    m_dragging = false;
    if (QWidget *grabber = mouseGrabber(); grabber == this)
        releaseMouse();
    event->accept();
    if (OnBidDblClick)
        OnBidDblClick();
}

void TBidSplitter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
}
