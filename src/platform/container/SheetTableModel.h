#pragma once

#include <QAbstractTableModel>
#include <QFont>

class TSheetWorkbook;
class TSheetWorksheet;
struct TSheetFormat;

// One worksheet of a workbook as a table for the grid: what each cell shows
// (its formatted value; the formula itself while the spreadsheet program is
// still to calculate it), what editing starts with, and the cell's font,
// colours and alignment. Edits go into the worksheet, and the formulas that
// depend on the edited cells are calculated again.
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
    // Empties the cells (their formats stay); false when nothing changed.
    bool clearCells(const QModelIndexList &cells);
    // The font of a cell format: its own face, then the workbook's default
    // face, then a Chinese face for characters the others lack.
    QFont fontOf(const TSheetFormat &format) const;
    QFont defaultFont() const;
    // Whether the last input given to setData was refused.
    bool lastInputRefused() const { return m_refused; }

signals:
    void cellEdited(int row, int column);
    // An input the sheet does not take (a formula with a mistake …), and why.
    void editRefused(const QString &message, const QString &input);
    // Cells whose formulas refer to themselves, directly or through others ("A1, B2").
    void circularReference(const QString &cells);

private:
    void recalculated();

    TSheetWorkbook *m_workbook = nullptr;
    TSheetWorksheet *m_sheet = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    bool m_editable = false;
    bool m_refused = false;
};
