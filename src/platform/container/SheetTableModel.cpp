/*
 * Presents one worksheet of a workbook as a Qt table model for the grid. setSheet resets the model
 * to the sheet's used range plus a margin, which ensureExtent grows but never shrinks. data() maps
 * each role to the sheet's display text, edit text and formula, or to the font, colours and
 * alignment of the cell's workbook format. setData and clearCells write into the worksheet,
 * recalculate the whole workbook and emit dataChanged for every affected cell on the active sheet.
 * m_refused records whether the last input was refused; the grid reads it when an editor closes.
 */
#include "SheetTableModel.h"

#include "platform/core/BidError.h"
#include "platform/sheet/SheetWorkbook.h"

#include <QBrush>
#include <QColor>
#include <QFont>

TSheetTableModel::TSheetTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void TSheetTableModel::setSheet(TSheetWorkbook *workbook, int index)
{
    beginResetModel();
    m_workbook = workbook;
    // A null workbook or an out-of-range index leaves no sheet, so the model has no rows or
    // columns and data() is empty.
    m_sheet = workbook && index >= 0 && index < workbook->sheetCount() ? &workbook->sheet(index) : nullptr;
    // Example: a sheet using 10 rows and 3 columns shows 100 by 26; one using 200 rows shows 230.
    m_rows = m_sheet ? std::max(m_sheet->rowCount() + 30, 100) : 0;
    m_columns = m_sheet ? std::max(m_sheet->columnCount() + 6, 26) : 0;
    endResetModel();
}

int TSheetTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }
int TSheetTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns; }

void TSheetTableModel::ensureExtent(int row, int column)
{
    if (!m_sheet)
        return;
    // Example: moving to row 95 of a 100-row grid makes 125 rows, inserting rows 100 to 124; both
    // counts are capped by SheetRef's maxima.
    const int rows = std::min(SheetRef::MaxRows, std::max(m_rows, row + 30));
    const int columns = std::min(SheetRef::MaxColumns, std::max(m_columns, column + 6));
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    if (columns > m_columns) {
        beginInsertColumns(QModelIndex(), m_columns, columns - 1);
        m_columns = columns;
        endInsertColumns();
    }
}

QVariant TSheetTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_sheet || !index.isValid())
        return {};
    const int r = index.row(), c = index.column();
    const TSheetCell *cell = m_sheet->cell(r, c);
    switch (role) {
    case Qt::DisplayRole: {
        if (!cell)
            return {};
        if (cell->type == TSheetCell::Blank && !cell->formula.isEmpty())
            return QString(u"=" + cell->formula); // the spreadsheet program calculates it when it opens the workbook
        return m_sheet->displayText(r, c);
    }
    case Qt::EditRole:
        return m_sheet->editText(r, c);
    case Qt::ToolTipRole:
        return cell && !cell->formula.isEmpty() ? QVariant(QString(u"=" + cell->formula)) : QVariant();
    default:
        break;
    }
    // Cells with no entry still get a font and an alignment from format 0, so empty cells and
    // their editors look like the default.
    if (!cell && role != Qt::TextAlignmentRole && role != Qt::FontRole)
        return {};
    // m_workbook is set whenever m_sheet is, as setSheet assigns them together.
    const TSheetFormat &f = m_workbook->styles().format(cell ? cell->style : 0);
    switch (role) {
    case Qt::FontRole: {
        QFont font = fontOf(f);
        font.setItalic(f.italic || (cell && cell->type == TSheetCell::Blank && !cell->formula.isEmpty()));
        return font;
    }
    case Qt::ForegroundRole:
        if (cell && cell->type == TSheetCell::Blank && !cell->formula.isEmpty())
            return QBrush(QColor(110, 110, 110));
        return f.fontColor ? QVariant(QBrush(QColor::fromRgba(f.fontColor))) : QVariant();
    case Qt::BackgroundRole:
        return f.fill ? QVariant(QBrush(QColor::fromRgba(f.fill))) : QVariant();
    case Qt::TextAlignmentRole: {
        Qt::Alignment h;
        switch (f.horizontal) {
        case 1: h = Qt::AlignLeft; break;
        case 2: h = Qt::AlignHCenter; break;
        case 3: h = Qt::AlignRight; break;
        case 5: h = Qt::AlignJustify; break;
        default:
            // General: numbers to the right, truth values centred, text to the left.
            h = cell && cell->type == TSheetCell::Number ? Qt::AlignRight
              : cell && (cell->type == TSheetCell::Boolean || cell->type == TSheetCell::Error) ? Qt::AlignHCenter
                                                                                              : Qt::AlignLeft;
        }
        const Qt::Alignment v = f.vertical == 0 ? Qt::AlignTop : f.vertical == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
        return QVariant::fromValue(h | v);
    }
    default:
        return {};
    }
}

bool TSheetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole is written, and only while the model is editable.
    if (!m_sheet || !index.isValid() || role != Qt::EditRole || !m_editable)
        return false;
    m_refused = false;
    const QString input = value.toString();
    // Unchanged input returns false without recalculating or emitting cellEdited.
    if (input == m_sheet->editText(index.row(), index.column()))
        return false;
    try {
        m_sheet->setInput(index.row(), index.column(), input);
    } catch (const TBidError &e) {
        // The refusal is kept for closeEditor, which then leaves the editor open on the same cell.
        m_refused = true;
        emit editRefused(e.message(), input);
        return false;
    }
    emit dataChanged(index, index);
    // Input at the edge of the grid grows it, so the next cell down or right exists.
    ensureExtent(index.row(), index.column());
    recalculated();
    emit cellEdited(index.row(), index.column());
    return true;
}

bool TSheetTableModel::clearCells(const QModelIndexList &cells)
{
    if (!m_sheet || !m_editable)
        return false;
    bool any = false;
    for (const QModelIndex &i : cells)
        if (i.isValid() && m_sheet->cell(i.row(), i.column())) {
            const TSheetCell *c = m_sheet->cell(i.row(), i.column());
            // Blank cells are skipped, so clearing an already empty selection changes nothing and
            // returns false.
            if (c->isBlank())
                continue;
            m_sheet->clear(i.row(), i.column());
            emit dataChanged(i, i);
            any = true;
        }
    if (!any)
        return false;
    recalculated();
    // A single cellEdited reports the first cell given, whatever the number of cells cleared.
    const QModelIndex first = cells.first();
    emit cellEdited(first.row(), first.column());
    return true;
}

void TSheetTableModel::recalculated()
{
    // The whole workbook is recalculated, but only changes on the workbook's active sheet within
    // the current extent are signalled.
    const TSheetRecalc done = m_workbook->recalculate();
    const int sheet = m_workbook->activeSheet();
    for (const TSheetCellPos &p : done.changed)
        if (p.sheet == sheet && p.row < m_rows && p.column < m_columns)
            emit dataChanged(index(p.row, p.column), index(p.row, p.column));
    if (!done.circular.isEmpty()) {
        QStringList names;
        for (const TSheetCellPos &p : done.circular) {
            // Up to eight cells are named, then an ellipsis: nine or more circular cells show
            // eight names followed by "…".
            if (names.size() == 8) {
                names << QStringLiteral(u"…");
                break;
            }
            const QString name = SheetRef::name(p.row, p.column);
            // Cells on other sheets are prefixed with their sheet name, as in Sheet2!A1.
            names << (p.sheet == sheet ? name : m_workbook->sheet(p.sheet).name() + u'!' + name);
        }
        emit circularReference(names.join(QStringLiteral(u"，")));
    }
}

QFont TSheetTableModel::defaultFont() const
{
    TSheetFormat plain;
    // Without a workbook, the font falls back to the fixed Chinese faces only.
    plain.fontName.clear();
    if (m_workbook)
        plain = m_workbook->styles().format(-1);
    // The default font is always plain, whatever the workbook's default format says.
    plain.bold = plain.italic = plain.underline = false;
    return fontOf(plain);
}

QFont TSheetTableModel::fontOf(const TSheetFormat &f) const
{
    QStringList families;
    if (!f.fontName.isEmpty())
        families << f.fontName;
    if (m_workbook) {
        const QString base = m_workbook->styles().format(-1).fontName;
        if (!base.isEmpty() && !families.contains(base))
            families << base;
    }
    // Chinese characters missing from a Latin face come from one Chinese face.
    for (const QString &cjk : {QStringLiteral(u"宋体"), QStringLiteral("Noto Sans CJK SC")})
        if (!families.contains(cjk))
            families << cjk;
    QFont font;
    font.setFamilies(families);
    // A format without a positive size uses 11 points.
    font.setPointSizeF(f.fontSize > 0 ? f.fontSize : 11);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

QVariant TSheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? SheetRef::columnName(section) : QString::number(section + 1);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags TSheetTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}
