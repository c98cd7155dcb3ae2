/*
 * Paints the rows of a TBidTreeView. initStyleOption turns the model's image, overlay and cut
 * roles into the row's icon and dimmed text, and sizeHint keeps rows tall enough for a 16-pixel
 * image. CaptionRect and IconRect measure where the style puts the text and the image; the view
 * uses them for hit testing. paint takes its own path only for nodes in a TBidMultipleTree's
 * multiple selection, and hands every other row to QStyledItemDelegate.
 */
#include "TBidTreeDelegate.h"

#include "TBidNodeImages.h"
#include "TBidTreeView.h"

#include "library/TBidMultipleTree.h"
#include "library/TBidTreeModel.h"

#include <QApplication>
#include <QPainter>

// The fill behind multiple-selection captions.
const QColor TBidTreeDelegate::MultiSelectColor(0, 0, 128);

TBidTreeDelegate::TBidTreeDelegate(TBidTreeView *view) : QStyledItemDelegate(view), m_view(view)
{
}

void TBidTreeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const int image = index.data(TBidTreeModel::ImageRole).toInt();
    const int overlay = index.data(TBidTreeModel::OverlayRole).toInt();
    const bool cut = index.data(TBidTreeModel::CutRole).toBool();
    // Icons come from the shared cache in TBidNodeImages, so rows with the same image, overlay and
    // cut state reuse one QIcon.
    option->icon = TBidNodeImages::Icon(image, overlay, cut);
    // A cut node waiting to be pasted: its caption dimmed like its image.
    if (cut)
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
    // Forced on so the style always reserves the decoration area, at the fixed 16 x 16 size set
    // next.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(TBidNodeImages::ImageSize, TBidNodeImages::ImageSize);
}

QSize TBidTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 20 pixels high, the image height plus 4, even when the font is smaller.
    size.setHeight(qMax(size.height(), TBidNodeImages::ImageSize + 4));
    return size;
}

QRect TBidTreeDelegate::CaptionRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    // Runs on a copy so the text, icon and decoration flags are filled in; the style needs them to
    // place the text element beside the image.
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int width = opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin;
    // The caption is as wide as the text plus a focus margin on each side, but no wider than the
    // style's text area and at least 1 pixel. With 50 pixels of text, a margin metric of 1 (margin
    // 2) and a 40-pixel text area, the result is 40 wide.
    return QRect(text.left(), text.top(), qMin(width, qMax(text.width(), 1)), text.height());
}

QRect TBidTreeDelegate::IconRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget);
}

void TBidTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *tree = qobject_cast<const TBidMultipleTree *>(m_view->Tree());
    TBidNode *node = m_view->Model() ? m_view->Model()->NodeAt(index) : nullptr;
    // The special drawing applies only when the view shows a TBidMultipleTree that is in
    // multiple-selection mode and this node is part of that selection.
    if (!tree || !node || !tree->MultiSelecting() || !tree->IsInSelection(node)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A node of the multiple selection: the image as usual, the caption in
    // white, centred on navy, with a focus rectangle.
    QStyleOptionViewItem plain = option;
    // Selected and focus states are removed, and the text is cleared below, so the style draws
    // only the background and the image; the caption is painted by hand afterwards.
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    initStyleOption(&plain, index);
    const QString text = plain.text;
    plain.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);

    const QRect caption = CaptionRect(option, index);
    // The painter's state is saved so the pen, brush and font set here do not leak into the
    // painting of later rows.
    painter->save();
    painter->fillRect(caption, MultiSelectColor);
    painter->setPen(Qt::white);
    painter->setFont(plain.font);
    painter->drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, text);
    // The focus rectangle: dotted, inside the caption.
    painter->setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    // Shrunk by one pixel because a rectangle drawn with a 1-pixel pen reaches one pixel past its
    // right and bottom edges, which would go outside the navy fill.
    painter->drawRect(caption.adjusted(0, 0, -1, -1));
    painter->restore();
}
