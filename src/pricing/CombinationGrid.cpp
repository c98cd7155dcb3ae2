/*
 * Holds the combination texts as a Qt table model. Column 0 is computed from the row position, and
 * columns 1 onward are stored per row in a list of texts sized to the headers. SetColumns must run
 * before rows are added, because it drops every row and AddRow sizes each new row by the current
 * headers. User edits arrive through setData, which checks the number format and sets the modified
 * flag; SetCell and SetComposeId change data without touching that flag.
 */
#include "CombinationGrid.h"

#include "PlanRules.h"

#include "platform/core/Prompt.h"

TCombinationGrid::TCombinationGrid(QObject *parent) : QAbstractTableModel(parent) {}

void TCombinationGrid::SetColumns(int rule, const QStringList &contractors)
{
    beginResetModel();
    m_rule = rule;
    // Column 0 gets an empty header because its texts are the row labels. With three competitors,
    // method 2 has six headers and the other methods five.
    m_headers = QStringList{QString(), QStringLiteral(u"权值")};
    if (rule == 2)
        m_headers.append(QStringLiteral(u"业主的编制标底"));
    m_headers.append(contractors);
    m_rows.clear();
    m_modified = false;
    endResetModel();
}

int TCombinationGrid::AddRow()
{
    const int index = Rows();
    beginInsertRows({}, index, index);
    TRow row;
    // One cell per header, column 0 included, so a cell's list index equals its column; the cell
    // under the label stays unused.
    for (qsizetype i = 0; i < m_headers.size(); ++i)
        row.cells.append(QString());
    m_rows.append(row);
    endInsertRows();
    return index;
}

void TCombinationGrid::RemoveRow(int index)
{
    if (index < 0 || index >= Rows())
        return;
    beginRemoveRows({}, index, index);
    m_rows.removeAt(index);
    endRemoveRows();
    // The labels belong to the positions: the rows below now show new ones.
    if (index < Rows())
        emit dataChanged(this->index(index, 0), this->index(Rows() - 1, 0));
}

void TCombinationGrid::ClearRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString TCombinationGrid::Cell(int index, int column) const
{
    // Column 0 is refused here too, so a label is never stored or read as a cell.
    if (index < 0 || index >= Rows() || column < 1 || column >= m_headers.size())
        return {};
    return m_rows[index].cells[column];
}

void TCombinationGrid::SetCell(int index, int column, const QString &text)
{
    if (index < 0 || index >= Rows() || column < 1 || column >= m_headers.size())
        return;
    m_rows[index].cells[column] = text;
    emit dataChanged(this->index(index, column), this->index(index, column));
}

int TCombinationGrid::ComposeId(int index) const
{
    return index >= 0 && index < Rows() ? m_rows[index].composeId : 0;
}

void TCombinationGrid::SetComposeId(int index, int id)
{
    if (index >= 0 && index < Rows())
        m_rows[index].composeId = id;
}

QString TCombinationGrid::Label(int index)
{
    // Position 0 gives "组合 1", so after a removal the labels close up with no gap.
    return QStringLiteral(u"组合 ") + QString::number(index + 1);
}

bool TCombinationGrid::IsBlankRow(int index) const
{
    // Each text is trimmed before the test, so a cell holding only spaces counts as blank.
    for (qsizetype c = 1; c < m_headers.size(); ++c)
        if (!Cell(index, int(c)).trimmed().isEmpty())
            return false;
    return true;
}

int TCombinationGrid::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Rows();
}

int TCombinationGrid::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant TCombinationGrid::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == 0)
        return Label(index.row());
    return Cell(index.row(), index.column());
}

bool TCombinationGrid::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == 0)
        return false;
    QString text = value.toString().trimmed();
    // A non-number such as "12a" is cleared after the message and still applied, so the cell ends
    // up empty rather than keeping its old value.
    if (!text.isEmpty() && !Pricing::IsDecimalText(text)) {
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"您只能输入整数或小数"), TMsgIcon::Error);
        text.clear();
    }
    // Unchanged text leaves the modified flag alone; the edit is reported as accepted either way.
    if (text != Cell(index.row(), index.column())) {
        SetCell(index.row(), index.column(), text);
        m_modified = true;
    }
    return true;
}

Qt::ItemFlags TCombinationGrid::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The label column is read-only; every other column can be edited in place.
    if (index.column() > 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TCombinationGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_headers.size() ? m_headers[section] : QVariant();
    return {};
}
