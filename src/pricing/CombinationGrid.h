#pragma once

#include <QAbstractTableModel>
#include <QStringList>

// The grid of predicted combinations: one row per combination, labelled
// "组合 n" by its position in column 0 and carrying the id of its stored row
// (0 until saved); column 1 the weight "权值", for the composite method column
// 2 the owner's base price "业主的编制标底", then one column per competitor.
// Cells hold the texts as typed; an edit that is not a number is cleared
// with a message.
class TCombinationGrid : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TCombinationGrid(QObject *parent = nullptr);

    // Sets the columns for `rule` and the competitors and leaves no rows.
    void SetColumns(int rule, const QStringList &contractors);
    // The header texts, column 0 (the labels) included as an empty text.
    const QStringList &Headers() const { return m_headers; }
    // The first competitor column.
    int FirstBidColumn() const { return m_rule == 2 ? 3 : 2; }

    int Rows() const { return int(m_rows.size()); }
    // Appends an empty row labelled by its position; returns its index.
    int AddRow();
    void RemoveRow(int index);
    void ClearRows();
    QString Cell(int index, int column) const;
    void SetCell(int index, int column, const QString &text);
    int ComposeId(int index) const;
    void SetComposeId(int index, int id);
    // "组合 n" for the row at `index` (n = index + 1).
    static QString Label(int index);
    // Whether the row has no non-blank cell in columns 1 onward.
    bool IsBlankRow(int index) const;

    // Changed by the user since the last load or save.
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TRow
    {
        QStringList cells;
        int composeId = 0;
    };
    int m_rule = 0;
    QStringList m_headers;
    QList<TRow> m_rows;
    bool m_modified = false;
};
