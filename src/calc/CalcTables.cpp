/*
 * Moves calculation values between three forms: the text a user types or sees, the typed QVariant
 * held in a TCalcRow, and the value stored in a database table. Parse and Display serve editing.
 * Convert, through Select, checks stored values as they load. StoredValue, through Insert and
 * SaveHead, turns times into ISO text and flags into 0 or 1 on the way out. TCalcRowsModel keeps
 * the rows in memory for a grid, sends each edit through Parse, and raises a modified flag that
 * SetRows and ClearModified lower.
 */
#include "CalcTables.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <limits>

namespace CalcRows {

QString PlainNumber(double value)
{
    // Infinity and NaN get Qt's own text for them.
    if (!std::isfinite(value))
        return QString::number(value);
    // Fifteen significant digits give back what was typed, without binary noise.
    QString text = QString::number(value, 'g', 15);
    // The 'g' form switches to an exponent for very large or small values. In that case fixed form
    // with 15 decimals is trimmed instead: 1e-7 gives "0.000000100000000", which becomes
    // "0.0000001".
    if (text.contains(u'e')) {
        text = QString::number(value, 'f', 15);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // Negative zero, or a tiny negative value that rounds to it, shows as "0".
    return text == u"-0" ? QStringLiteral("0") : text;
}

QString FormatNumber(double value, const QString &format)
{
    // "#.##" is the only format recognised; any other falls back to plain form. For example, 2.00
    // goes "2.00", then "2.", then "2", and -0.001 goes through "-0.00" to "0".
    if (format == u"#.##") {
        QString text = QString::number(value, 'f', 2);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
        return text == u"-0" ? QStringLiteral("0") : text;
    }
    return PlainNumber(value);
}

QString LightUnitText(int unit)
{
    if (unit == 1)
        return QStringLiteral(u"W/㎡");
    if (unit == 2)
        return QStringLiteral("W/Km");
    return QString();
}

int LightUnitFromText(const QString &text)
{
    // Empty or differently spelled text gives 1, so unit input is never refused.
    return text == u"W/Km" ? 2 : 1;
}

double Number(const TCalcRow &row, const QString &field)
{
    return row.value(field).toDouble();
}

int Integer(const TCalcRow &row, const QString &field)
{
    return row.value(field).toInt();
}

bool Flag(const TCalcRow &row, const QString &field)
{
    return row.value(field).toInt() != 0;
}

QString Text(const TCalcRow &row, const QString &field)
{
    const QVariant v = row.value(field);
    // A null value gives empty text rather than the conversion of a null QVariant.
    return v.isNull() ? QString() : v.toString();
}

bool Parse(const TCalcColumn &column, const QString &text, QVariant *value)
{
    // Number and flag columns read the trimmed text. Text, date and unit columns use the text
    // exactly as entered.
    const QString t = text.trimmed();
    switch (column.Type) {
    case TCalcType::Text:
    case TCalcType::DateTime:
        *value = text;
        return true;
    case TCalcType::LightUnit:
        *value = LightUnitFromText(text);
        return true;
    // "1", or "true" in any case, gives 1. Anything else, including empty text, gives 0, so flag
    // input is never refused.
    case TCalcType::Flag:
        *value = (t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0) ? 1 : 0;
        return true;
    case TCalcType::Integer:
    case TCalcType::Number:
        break;
    }
    // Clearing a number cell stores null and skips both the range check and the integer check.
    if (t.isEmpty()) {
        *value = QVariant();
        return true;
    }
    bool ok = false;
    const double number = t.toDouble(&ok);
    // Rejects text that does not parse, and also infinity or NaN.
    if (!ok || !std::isfinite(number)) {
        ShowMessage(QStringLiteral(u"输入数据错误"), QStringLiteral(u"“%1”不是有效的数值，请重新输入！").arg(t), TMsgIcon::Error);
        return false;
    }
    // The range check comes first. In an Integer column with constraint "0,10", "2.5" passes the
    // range and is then refused as not whole, while "12" gets the constraint's own message.
    if (!column.Check.Constraint.isEmpty() && !FieldValidate(column.Check, number))
        return false;
    // "3.0" is accepted as 3. A value beyond the int range, such as "1e10", is refused.
    if (column.Type == TCalcType::Integer
        && (number != std::floor(number) || std::fabs(number) > double(std::numeric_limits<int>::max()))) {
        ShowMessage(QStringLiteral(u"输入数据错误"), QStringLiteral(u"“%1”不是有效的整数，请重新输入！").arg(t), TMsgIcon::Error);
        return false;
    }
    *value = column.Type == TCalcType::Integer ? QVariant(int(number)) : QVariant(number);
    return true;
}

QString Display(const TCalcColumn &column, const QVariant &value)
{
    // Null shows as empty text in every column type.
    if (value.isNull())
        return QString();
    switch (column.Type) {
    case TCalcType::Text:
        return value.toString();
    case TCalcType::LightUnit:
        return LightUnitText(value.toInt());
    case TCalcType::Flag:
        return value.toInt() ? QStringLiteral("1") : QStringLiteral("0");
    case TCalcType::Integer:
        return QString::number(value.toLongLong());
    case TCalcType::Number:
        return column.Format.isEmpty() ? PlainNumber(value.toDouble()) : FormatNumber(value.toDouble(), column.Format);
    case TCalcType::DateTime: {
        const QDateTime t = value.toDateTime();
        // Values that are not valid date-times show their stored text unchanged.
        return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : value.toString();
    }
    }
    return value.toString();
}

TCalcRow Blank(const QList<TCalcColumn> &columns, const TCalcRow &defaults)
{
    TCalcRow row;
    for (const TCalcColumn &c : columns)
        row.insert(c.Field, QVariant());
    // The defaults are inserted after the nulls, so they replace them. Default keys that are not
    // columns are kept too.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

namespace {

// The stored value in the column's kind; false when it does not fit.
bool Convert(const TCalcColumn &column, const QVariant &stored, QVariant *value)
{
    // Null stays null whatever the column type.
    if (stored.isNull()) {
        *value = QVariant();
        return true;
    }
    bool ok = true;
    switch (column.Type) {
    case TCalcType::Text:
        *value = stored.toString();
        return true;
    // ISO text becomes a QDateTime. Other text is kept as text, so date columns never fail to
    // load.
    case TCalcType::DateTime:
        *value = QDateTime::fromString(stored.toString(), Qt::ISODate);
        if (!value->toDateTime().isValid())
            *value = stored.toString();
        return true;
    case TCalcType::Integer:
    case TCalcType::Flag:
    // Integer, flag and unit values are read as a number from their text, so " 2 " and "3.0" load
    // as 2 and 3, while "2.5" and "abc" fail.
    case TCalcType::LightUnit: {
        const double d = stored.toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > double(std::numeric_limits<int>::max()))
            return false;
        *value = int(d);
        return true;
    }
    case TCalcType::Number: {
        const double d = stored.toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return false;
        *value = d;
        return true;
    }
    }
    return false;
}

// Names are joined in column order, so the query's result index i matches columns[i].
QString ColumnList(const QList<TCalcColumn> &columns)
{
    QStringList names;
    for (const TCalcColumn &c : columns)
        names.append(c.Field);
    return names.join(QStringLiteral(", "));
}

} // namespace

QList<TCalcRow> Select(const QSqlDatabase &db, const QString &table, const QList<TCalcColumn> &columns,
                       const QString &what, const QVariant &faid)
{
    // Table and column names are placed straight into the SQL; only the FAID value is bound.
    QString sql = QStringLiteral("SELECT ") + ColumnList(columns) + QStringLiteral(" FROM ") + table;
    QVariantList values;
    if (faid.isValid()) {
        sql += QStringLiteral(" WHERE FAID = ?");
        values.append(faid);
    }
    // rowid keeps the order in which rows were inserted.
    sql += QStringLiteral(" ORDER BY rowid");
    QSqlQuery q = Db::Exec(db, sql, values);
    QList<TCalcRow> rows;
    while (q.next()) {
        TCalcRow row;
        for (int i = 0; i < columns.size(); ++i) {
            QVariant v;
            // The row number counts rows already read plus one, so it is 1-based. The message says
            // number for Number columns and integer otherwise; only those two kinds of column can
            // fail here.
            if (!Convert(columns.at(i), q.value(i), &v))
                throw TBidError(QStringLiteral(u"%1的第 %2 行数据有误：“%3”的值“%4”不是%5。")
                                    .arg(what)
                                    .arg(rows.size() + 1)
                                    .arg(columns.at(i).Label.isEmpty() ? columns.at(i).Field : columns.at(i).Label,
                                         q.value(i).toString(),
                                         columns.at(i).Type == TCalcType::Number ? QStringLiteral(u"数值")
                                                                                : QStringLiteral(u"整数")));
            row.insert(columns.at(i).Field, v);
        }
        rows.append(row);
    }
    return rows;
}

namespace {

// A value as its column is stored: times as ISO 8601 text, flags as 0 or 1.
QVariant StoredValue(const TCalcColumn &c, QVariant v)
{
    // A QDateTime is written as ISO text, which Convert reads back. Other date values pass through
    // unchanged.
    if (c.Type == TCalcType::DateTime && v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    // A flag is reduced to 0 or 1. A null flag stays null.
    if (c.Type == TCalcType::Flag && !v.isNull())
        return v.toInt() ? 1 : 0;
    return v;
}

} // namespace

void Insert(const QSqlDatabase &db, const QString &table, const QList<TCalcColumn> &columns, const QList<TCalcRow> &rows,
            const QVariant &faid, qint64 *newKey)
{
    // FAID is left out of the row's columns; it is written, first, only when faid is valid.
    QList<TCalcColumn> stored;
    for (const TCalcColumn &c : columns)
        if (c.Field != u"FAID")
            stored.append(c);
    QString names = ColumnList(stored);
    // One placeholder for each stored column, in the same order as the names.
    QString marks = QStringList(stored.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    if (faid.isValid()) {
        names = QStringLiteral("FAID, ") + names;
        marks = QStringLiteral("?, ") + marks;
    }
    const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names + QStringLiteral(") VALUES (")
                        + marks + u')';
    // One statement per row, with values bound in the order of the names.
    for (const TCalcRow &row : rows) {
        QVariantList values;
        if (faid.isValid())
            values.append(faid);
        for (const TCalcColumn &c : stored)
            values.append(StoredValue(c, row.value(c.Field)));
        // newKey is overwritten on each row, so it ends with the key of the last row. The key
        // column passed is FAID.
        if (newKey)
            *newKey = Db::InsertReturningKey(db, sql, values, QStringLiteral("FAID"));
        else
            Db::Exec(db, sql, values);
    }
}

int SaveHead(const QSqlDatabase &db, const QString &table, const QList<TCalcColumn> &columns, const TCalcRow &head)
{
    const int faid = head.value(QStringLiteral("FAID")).toInt();
    // A missing, zero or negative FAID, or one with no row, makes the head a new row.
    const bool exists = faid > 0
                        && Db::Scalar(db, QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" WHERE FAID = ?"), {faid})
                                   .toInt()
                               > 0;
    if (!exists) {
        qint64 key = 0;
        // The head is inserted without a FAID, so the database assigns one, and that key is
        // returned.
        Insert(db, table, columns, {head}, QVariant(), &key);
        return int(key);
    }
    QStringList sets;
    QVariantList values;
    // Every column except FAID is updated. FAID goes last among the values to fill the WHERE
    // placeholder.
    for (const TCalcColumn &c : columns) {
        if (c.Field == u"FAID")
            continue;
        sets.append(c.Field + QStringLiteral(" = ?"));
        values.append(StoredValue(c, head.value(c.Field)));
    }
    values.append(faid);
    Db::Exec(db, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                     + QStringLiteral(" WHERE FAID = ?"),
             values);
    return faid;
}

} // namespace CalcRows

TCalcRowsModel::TCalcRowsModel(QList<TCalcColumn> columns, QStringList shown, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
    if (shown.isEmpty())
        for (const TCalcColumn &c : m_columns)
            shown.append(c.Field);
    // Names are matched by Field. Unknown names are dropped, and a name listed twice is shown
    // twice.
    for (const QString &name : shown)
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns.at(i).Field == name)
                m_shown.append(i);
}

int TCalcRowsModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table: a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TCalcRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

const TCalcColumn &TCalcRowsModel::ShownColumn(int section) const
{
    return m_columns.at(m_shown.at(section));
}

QVariant TCalcRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TCalcColumn &c = ShownColumn(index.column());
    const QVariant v = m_rows.at(index.row()).value(c.Field);
    // Display and edit text are the same, so an editor starts from the text the cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return CalcRows::Display(c, v);
    if (role == Qt::TextAlignmentRole && (c.Type == TCalcType::Number || c.Type == TCalcType::Integer))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool TCalcRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only edit-role changes are taken, and none while the model is read-only.
    if (role != Qt::EditRole || !index.isValid() || m_readOnly)
        return false;
    const TCalcColumn &c = ShownColumn(index.column());
    QVariant parsed;
    // A refused value leaves the row unchanged; Parse has already shown the message.
    if (!CalcRows::Parse(c, value.toString(), &parsed))
        return false;
    TCalcRow &row = m_rows[index.row()];
    // An unchanged value does not mark the model modified and emits nothing. The null comparison
    // keeps a null and a non-null value from counting as equal.
    if (row.value(c.Field) == parsed && row.value(c.Field).isNull() == parsed.isNull())
        return true;
    row.insert(c.Field, parsed);
    m_modified = true;
    emit dataChanged(index, index);
    emit Changed();
    return true;
}

QVariant TCalcRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    return ShownColumn(section).Label;
}

Qt::ItemFlags TCalcRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_readOnly && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

void TCalcRowsModel::SetRows(const QList<TCalcRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
    // SetRows does not emit Changed, and it leaves the model unmodified.
    m_modified = false;
}

int TCalcRowsModel::Append(const TCalcRow &row)
{
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    // Blank starts every column at null, then applies the given values.
    m_rows.append(CalcRows::Blank(m_columns, row));
    endInsertRows();
    m_modified = true;
    emit Changed();
    return at;
}

void TCalcRowsModel::Remove(int row)
{
    // An index out of range is ignored without notice.
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    m_modified = true;
    emit Changed();
}
