#include "SheetGridView.h"

#include "WmfRenderer.h"

#include "platform/sheet/SheetWorksheet.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

TSheetGridView::TSheetGridView(QWidget *parent) : QTableView(parent)
{
    setGridStyle(Qt::SolidLine);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: #d4d4d4; selection-background-color: #cfe0f7; selection-color: black; }"
                                 "QHeaderView::section { background: #eef1f6; border: 0; border-right: 1px solid #c8ced9;"
                                 " border-bottom: 1px solid #c8ced9; padding: 0 4px; }"));
    horizontalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
}

void TSheetGridView::setSheet(TSheetWorksheet *sheet)
{
    m_sheet = sheet;
    m_images.clear();
    viewport()->update();
}

QPoint TSheetGridView::cellPoint(int row, int column) const
{
    return QPoint(columnViewportPosition(column), rowViewportPosition(row));
}

void TSheetGridView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (!m_sheet || m_sheet->pictures().isEmpty())
        return;
    QPainter p(viewport());
    const QList<TSheetPicture> &pictures = m_sheet->pictures();
    for (int i = 0; i < pictures.size(); ++i) {
        const TSheetPicture &pic = pictures[i];
        if (pic.row >= model()->rowCount() || pic.column >= model()->columnCount())
            continue;
        const QPoint from = cellPoint(pic.row, pic.column) + QPoint(int(pic.columnOffset / 9525), int(pic.rowOffset / 9525));
        QSize size(int(pic.cx / 9525), int(pic.cy / 9525));
        if (pic.toRow >= 0 && pic.toRow < model()->rowCount() && pic.toColumn < model()->columnCount()) {
            const QPoint to = cellPoint(pic.toRow, pic.toColumn) + QPoint(int(pic.toColumnOffset / 9525), int(pic.toRowOffset / 9525));
            size = QSize(to.x() - from.x(), to.y() - from.y());
        }
        if (size.width() <= 0 || size.height() <= 0)
            continue;
        const QRect target(from, size);
        if (!target.intersects(event->rect()))
            continue;
        auto it = m_images.find(i);
        if (it == m_images.end()) {
            QImage image = WmfRenderer::isMetafile(pic.bytes) ? WmfRenderer::render(pic.bytes) : QImage::fromData(pic.bytes);
            it = m_images.insert(i, image);
        }
        if (it->isNull()) {
            p.setPen(QColor(150, 150, 150));
            p.drawRect(target.adjusted(0, 0, -1, -1));
            p.drawText(target, Qt::AlignCenter, QStringLiteral(u"图片"));
        } else {
            p.drawImage(target, *it);
        }
    }
}
