#pragma once

#include <QStyledItemDelegate>

class TBidTreeView;

// Draws a node with its image (and overlay, dimmed when cut) and, while the
// tree has a multiple selection, the selected captions in white on navy.
class TBidTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TBidTreeDelegate(TBidTreeView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The rectangle of the caption text itself (not the rest of the row).
    QRect CaptionRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QRect IconRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    static const QColor MultiSelectColor;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    TBidTreeView *m_view;
};
