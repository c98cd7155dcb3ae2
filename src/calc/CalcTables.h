#pragma once

#include "FieldValidate.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// The rows the site calculations edit: a scheme's lists, its parameter row
// and the libraries. A row is a map from column name to value; the columns of
// each table say how a value is shown, typed and checked. Rows are held in
// memory while the user edits them and reach the database only when the
// scheme (or the library) is saved, in one transaction.
using TCalcRow = QVariantMap;

enum class TCalcType {
    Text,
    Integer, // whole numbers
    Number,  // decimal numbers
    Flag,    // yes/no
    LightUnit, // 1 "W/㎡", 2 "W/Km"
    DateTime,
};

struct TCalcColumn
{
    QString Field;
    QString Label;
    TCalcType Type = TCalcType::Text;
    // The check made on every change (none when Constraint is empty).
    TFieldConstraint Check;
    // How a number is shown in a form ("#.##"), empty for the plain form.
    QString Format;
};

namespace CalcRows {

// A number written as text in plain decimal form: no exponent, no trailing zeros.
QString PlainNumber(double value);
// "#.##": at most two decimals, without trailing zeros ("1.1", "2", "0").
QString FormatNumber(double value, const QString &format);
// The text a unit value of the lighting lists shows: 1 "W/㎡", 2 "W/Km", others "".
QString LightUnitText(int unit);
// Entering exactly "W/Km" gives 2, any other text 1.
int LightUnitFromText(const QString &text);

double Number(const TCalcRow &row, const QString &field);
int Integer(const TCalcRow &row, const QString &field);
bool Flag(const TCalcRow &row, const QString &field);
QString Text(const TCalcRow &row, const QString &field);

// The value `text` gives a column, after the column's check: false (after the
// check's message, or "输入数据错误" for text that is not a number of the
// column's kind) when it is refused. Empty text gives null.
bool Parse(const TCalcColumn &column, const QString &text, QVariant *value);
// The text a value shows in a grid or a form.
QString Display(const TCalcColumn &column, const QVariant &value);

// A row with every column null, then `defaults`.
TCalcRow Blank(const QList<TCalcColumn> &columns, const TCalcRow &defaults = {});

// Rows of `table` (optionally those with FAID = faid) in table order. A value
// that does not fit its column (text in a number column) raises TBidError
// naming `what`, the table's row and the column.
QList<TCalcRow> Select(const QSqlDatabase &db, const QString &table, const QList<TCalcColumn> &columns,
                       const QString &what, const QVariant &faid = QVariant());
// Appends `rows` to `table`, with FAID = faid when faid is valid; `newKey`,
// when given, gets the FAID the (last) new row was given.
void Insert(const QSqlDatabase &db, const QString &table, const QList<TCalcColumn> &columns,
            const QList<TCalcRow> &rows, const QVariant &faid = QVariant(), qint64 *newKey = nullptr);
// Writes a scheme's head row: over the row with its FAID when that row
// exists, else as a new row. Returns the row's FAID.
int SaveHead(const QSqlDatabase &db, const QString &table, const QList<TCalcColumn> &columns, const TCalcRow &head);

} // namespace CalcRows

// A grid's rows: the editing model of a list or a library. Every edit goes
// through the column's check; a refused value leaves the row as it was.
class TCalcRowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // `shown`: the columns the grid shows, in order (all when empty).
    TCalcRowsModel(QList<TCalcColumn> columns, QStringList shown = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void SetRows(const QList<TCalcRow> &rows);
    const QList<TCalcRow> &Rows() const { return m_rows; }
    const TCalcRow &Row(int row) const { return m_rows.at(row); }
    // Appends a row (a blank one by default); returns its index.
    int Append(const TCalcRow &row = {});
    void Remove(int row);
    const QList<TCalcColumn> &Columns() const { return m_columns; }
    // The column shown at `section`.
    const TCalcColumn &ShownColumn(int section) const;
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Changed since SetRows or the last ClearModified.
    bool Modified() const { return m_modified; }
    void ClearModified() { m_modified = false; }

signals:
    void Changed();

private:
    QList<TCalcColumn> m_columns;
    QList<int> m_shown;
    QList<TCalcRow> m_rows;
    bool m_readOnly = false;
    bool m_modified = false;
};
