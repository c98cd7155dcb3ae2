#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPrinter;
class QTabBar;
class QToolBar;
class TSheetGridView;
class TSheetTableModel;
class TSheetWorkbook;

// The spreadsheet editor: the worksheets of a workbook as grids with their
// column widths, row heights, merged cells and pictures, one tab per sheet,
// a reference box and a formula line above the grid.
class TSheetEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TSheetEditor(QWidget *parent = nullptr);
    ~TSheetEditor() override;

    void setWorkbook(TSheetWorkbook *workbook);
    TSheetWorkbook *workbook() const { return m_workbook; }
    void setEditable(bool editable);
    void showSheet(int index);
    int currentSheet() const;
    // The selected cell.
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);

    // Puts a picture file on the current sheet at the selected cell.
    void insertPicture(const QString &path);

    QList<QToolBar *> toolBars() const;
    TSheetGridView *grid() const { return m_grid; }
    TSheetTableModel *model() const { return m_model; }
    void print(QPrinter *printer);

signals:
    void contentsChanged();

private:
    void applyGeometry();
    void updateFormulaLine();
    void commitFormulaLine();
    void askInsertPicture();
    void columnResized(int column, int oldSize, int newSize);

    TSheetWorkbook *m_workbook = nullptr;
    TSheetTableModel *m_model = nullptr;
    TSheetGridView *m_grid = nullptr;
    QTabBar *m_tabs = nullptr;
    QToolBar *m_standard = nullptr;
    QToolBar *m_formatting = nullptr;
    QLabel *m_reference = nullptr;
    QLineEdit *m_formula = nullptr;
    QList<int> m_sheetOfTab;
    bool m_editable = false;
    bool m_applying = false;
};
