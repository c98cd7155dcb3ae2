#pragma once

#include <QHash>
#include <QImage>
#include <QTableView>

class TSheetWorksheet;

// The grid of a worksheet, with the sheet's pictures drawn where their
// anchors place them. Keys as in a spreadsheet program: typing replaces the
// cell, F2 edits it, Enter commits and moves down (Shift+Enter up), Tab
// commits and moves right, Delete and Backspace empty the selected cells.
// These keys stay with the grid even where the window uses them as shortcuts.
class TSheetGridView : public QTableView
{
    Q_OBJECT

public:
    explicit TSheetGridView(QWidget *parent = nullptr);
    void setSheet(TSheetWorksheet *sheet);

    // Pixels of a column width in characters, and back.
    static int columnPixels(double width) { return int(width * 7 + 5 + 0.5); }
    static double columnWidthOf(int pixels) { return std::max(0.0, int((pixels - 5) / 7.0 * 100 + 0.5) / 100.0); }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool isGridKey(const QKeyEvent *event) const;
    // Makes the cell `rows` rows and `columns` columns away current (past merged cells).
    void moveCurrent(int rows, int columns);
    QPoint cellPoint(int row, int column) const;
    TSheetWorksheet *m_sheet = nullptr;
    QHash<int, QImage> m_images;
};
