#pragma once

#include <QAbstractTableModel>

class TSheetWorkbook;
class TSheetWorksheet;

// One worksheet of a workbook as a table for the grid: what each cell shows
// (its formatted value, or its formula while the value is still to be
// calculated), what editing starts with, and the cell's font, colours and
// alignment. Edits go into the worksheet.
class TSheetTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TSheetTableModel(QObject *parent = nullptr);

    void setSheet(TSheetWorkbook *workbook, int index);
    TSheetWorksheet *sheet() const { return m_sheet; }
    void setEditable(bool editable) { m_editable = editable; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Grows the grid so that (row, column) and some room beyond it are shown.
    void ensureExtent(int row, int column);

signals:
    void cellEdited(int row, int column);
    void editRefused(const QString &message);

private:
    TSheetWorkbook *m_workbook = nullptr;
    TSheetWorksheet *m_sheet = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    bool m_editable = false;
};
