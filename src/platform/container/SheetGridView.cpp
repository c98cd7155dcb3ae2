/*
 * Shows a worksheet as a QTableView with spreadsheet-style keys, and paints the sheet's pictures
 * over the cells. event() claims the grid's keys from the window's shortcuts, and keyPressEvent
 * acts on them while no cell is being edited. closeEditor picks the next current cell from the
 * delegate's end hint and from whether the model refused the input. moveCurrent steps past merged
 * cells and asks the model to grow first. setSheet sets the sheet that paintEvent reads pictures
 * from and clears m_images, the cache of decoded pictures keyed by picture index.
 */
#include "SheetGridView.h"

#include "SheetTableModel.h"
#include "WmfRenderer.h"

#include "platform/sheet/SheetWorksheet.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Cell editors in the cell's own font, so that what is typed looks as it will be shown.
class TSheetCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // An empty FontRole value yields a default-constructed QFont, so the editor still gets a
        // font.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            editor->setFont(index.data(Qt::FontRole).value<QFont>());
        return editor;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // F2 while editing stays in the cell instead of renaming the selected node.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
            // Accepting the override and filtering it out keeps the window's shortcut from firing,
            // so F2 reaches the editor as an ordinary key press.
            event->accept();
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

} // namespace

TSheetGridView::TSheetGridView(QWidget *parent) : QTableView(parent)
{
    setGridStyle(Qt::SolidLine);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: #d4d4d4; selection-background-color: #cfe0f7; selection-color: black; }"
                                 "QHeaderView::section { background: #eef1f6; border: 0; border-right: 1px solid #c8ced9;"
                                 " border-bottom: 1px solid #c8ced9; padding: 0 4px; }"));
    // A minimum of 4 pixels lets very narrow workbook columns and rows keep their own size.
    horizontalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // One rectangle of selection is what Delete and Backspace empty through clearCells.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // AnyKeyPressed lets a printable key open the editor with that character, replacing the cell.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // The view is the delegate's parent and so owns it.
    setItemDelegate(new TSheetCellDelegate(this));
}

bool TSheetGridView::isGridKey(const QKeyEvent *event) const
{
    // Shift and keypad are masked off so that Shift+Tab (Backtab), Shift+Enter and keypad Enter
    // still count as grid keys, while any Ctrl or Alt combination is left to the window.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return mods == Qt::NoModifier;
    default:
        // Typing a character starts editing the cell.
        return mods == Qt::NoModifier && !event->text().isEmpty() && event->text().at(0).isPrint();
    }
}

bool TSheetGridView::event(QEvent *event)
{
    // Keys the grid uses are not taken by the window's shortcuts (Del deletes a
    // node, F2 renames one) while the grid has the focus and is not editing.
    if (event->type() == QEvent::ShortcutOverride && state() != EditingState
        && isGridKey(static_cast<QKeyEvent *>(event))) {
        // Accepting the ShortcutOverride makes Qt deliver the key to keyPressEvent instead of
        // triggering a shortcut; while editing, the delegate's filter handles F2 instead.
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void TSheetGridView::keyPressEvent(QKeyEvent *event)
{
    auto *sheetModel = qobject_cast<TSheetTableModel *>(model());
    // Without a sheet model or a current cell, or while editing, every key keeps the base class
    // behaviour.
    if (state() == EditingState || !sheetModel || !currentIndex().isValid()) {
        QTableView::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // Combinations with Ctrl, Alt or Meta keep the base class navigation.
    if (mods != Qt::NoModifier) {
        QTableView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace: {
        QModelIndexList cells = selectedIndexes();
        // With nothing selected, only the current cell is emptied; clearCells skips invalid and
        // already blank cells.
        if (cells.isEmpty())
            cells << currentIndex();
        sheetModel->clearCells(cells);
        event->accept();
        return;
    }
    case Qt::Key_F2:
        // edit() fails when the model is not editable; the key is accepted either way so that F2
        // never falls through.
        if (edit(currentIndex(), EditKeyPressed, event)) {
            // Editing goes on from the end of the content, as in a spreadsheet program.
            if (auto *line = qobject_cast<QLineEdit *>(focusWidget()))
                line->end(false);
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        moveCurrent(shift ? -1 : 1, 0);
        event->accept();
        return;
    case Qt::Key_Tab:
        moveCurrent(0, 1);
        event->accept();
        return;
    case Qt::Key_Backtab:
        moveCurrent(0, -1);
        event->accept();
        return;
    default:
        // Other keys, printable characters included, go to QTableView, which opens the editor
        // through AnyKeyPressed.
        QTableView::keyPressEvent(event);
    }
}

void TSheetGridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter commits (the delegate has handed the data over already) and moves down;
    // Tab and Shift+Tab move right and left without opening the next cell.
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    auto *sheetModel = qobject_cast<TSheetTableModel *>(model());
    // Escape (RevertModelCache) closes the editor even after a refusal, so the user can always
    // leave the cell.
    if (sheetModel && sheetModel->lastInputRefused() && hint != QAbstractItemDelegate::RevertModelCache) {
        // The cell did not take the input: stay on it (the editor shows why and keeps the text).
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
    switch (hint) {
    case QAbstractItemDelegate::SubmitModelCache:
        QTableView::closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        moveCurrent(shift ? -1 : 1, 0);
        break;
    case QAbstractItemDelegate::EditNextItem:
        // NoHint keeps the base class from opening the next cell's editor, which it would do for
        // EditNextItem.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        moveCurrent(0, 1);
        break;
    case QAbstractItemDelegate::EditPreviousItem:
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        moveCurrent(0, -1);
        break;
    default:
        // NoHint and RevertModelCache close the editor without moving.
        QTableView::closeEditor(editor, hint);
    }
}

void TSheetGridView::moveCurrent(int rows, int columns)
{
    const QModelIndex at = currentIndex();
    if (!at.isValid())
        return;
    int row = at.row(), column = at.column();
    // From a merged cell, down and right go past its last row or column.
    if (rows > 0)
        row += std::max(1, rowSpan(row, column));
    else if (rows < 0)
        row -= 1;
    if (columns > 0)
        column += std::max(1, columnSpan(at.row(), column));
    else if (columns < 0)
        column -= 1;
    // Moving up from row 0 or left from column 0 does nothing.
    if (row < 0 || column < 0)
        return;
    if (auto *sheetModel = qobject_cast<TSheetTableModel *>(model()))
        sheetModel->ensureExtent(row, column);
    const QModelIndex next = model()->index(row, column);
    if (!next.isValid())
        return;
    setCurrentIndex(next);
    scrollTo(next);
}

void TSheetGridView::setSheet(TSheetWorksheet *sheet)
{
    m_sheet = sheet;
    // Empty cells and their editors show the workbook's default font.
    if (auto *sheetModel = qobject_cast<TSheetTableModel *>(model()); sheetModel && sheet)
        setFont(sheetModel->defaultFont());
    // Cached images belong to the previous sheet's picture indexes.
    m_images.clear();
    viewport()->update();
}

QPoint TSheetGridView::cellPoint(int row, int column) const
{
    return QPoint(columnViewportPosition(column), rowViewportPosition(row));
}

void TSheetGridView::paintEvent(QPaintEvent *event)
{
    // Pictures are painted after the cells so that they lie over them.
    QTableView::paintEvent(event);
    if (!m_sheet || m_sheet->pictures().isEmpty())
        return;
    QPainter p(viewport());
    const QList<TSheetPicture> &pictures = m_sheet->pictures();
    for (int i = 0; i < pictures.size(); ++i) {
        const TSheetPicture &pic = pictures[i];
        // A picture anchored outside the model's current extent is not drawn.
        if (pic.row >= model()->rowCount() || pic.column >= model()->columnCount())
            continue;
        // Offsets and sizes are divided by 9525 to get pixels: a columnOffset of 952500 places the
        // picture 100 pixels right of its cell's left edge.
        const QPoint from = cellPoint(pic.row, pic.column) + QPoint(int(pic.columnOffset / 9525), int(pic.rowOffset / 9525));
        QSize size(int(pic.cx / 9525), int(pic.cy / 9525));
        // With a valid end anchor, the picture stretches from corner to corner; otherwise it keeps
        // its stored cx and cy.
        if (pic.toRow >= 0 && pic.toRow < model()->rowCount() && pic.toColumn < model()->columnCount()) {
            const QPoint to = cellPoint(pic.toRow, pic.toColumn) + QPoint(int(pic.toColumnOffset / 9525), int(pic.toRowOffset / 9525));
            size = QSize(to.x() - from.x(), to.y() - from.y());
        }
        // Zero or negative sizes (an end anchor above or left of the start) are skipped.
        if (size.width() <= 0 || size.height() <= 0)
            continue;
        const QRect target(from, size);
        // Only pictures inside the repainted area are decoded and drawn.
        if (!target.intersects(event->rect()))
            continue;
        auto it = m_images.find(i);
        if (it == m_images.end()) {
            // Each picture is decoded once; a failed decode is cached as a null image, so it is
            // not tried again on every paint.
            QImage image = WmfRenderer::isMetafile(pic.bytes) ? WmfRenderer::render(pic.bytes) : QImage::fromData(pic.bytes);
            it = m_images.insert(i, image);
        }
        if (it->isNull()) {
            p.setPen(QColor(150, 150, 150));
            // A null image is drawn as a grey frame with a caption, so the anchored area stays
            // visible.
            p.drawRect(target.adjusted(0, 0, -1, -1));
            p.drawText(target, Qt::AlignCenter, QStringLiteral(u"图片"));
        } else {
            p.drawImage(target, *it);
        }
    }
}
