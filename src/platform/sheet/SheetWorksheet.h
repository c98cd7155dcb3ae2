#pragma once

#include "SheetCell.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TSheetWorkbook;

// A rectangle of merged cells (0-based, inclusive).
struct TSheetRange
{
    int row1 = 0, column1 = 0, row2 = 0, column2 = 0;
};

// A picture placed on a worksheet by its drawing part.
struct TSheetPicture
{
    int row = 0, column = 0;          // the cell of the top left corner
    qint64 rowOffset = 0, columnOffset = 0; // EMU into that cell
    qint64 cx = 0, cy = 0;            // size in EMU (0 when the picture spans to a cell)
    int toRow = -1, toColumn = -1;    // the cell of the bottom right corner, for pictures anchored to two cells
    qint64 toRowOffset = 0, toColumnOffset = 0;
    QString name;
    QByteArray bytes;                 // the picture file
};

// One worksheet: its cells, column widths, row heights and merged cells,
// kept with the worksheet's XML so that everything else in it (page setup,
// conditional formats, drawings …) is written back as it was read.
class TSheetWorksheet
{
public:
    TSheetWorksheet(TSheetWorkbook *workbook, QString name, QString part);
    ~TSheetWorksheet();

    const QString &name() const { return m_name; }
    const QString &partName() const { return m_part; }
    bool hidden() const { return m_hidden; }

    // The used area: one past the last row and column holding a cell.
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }

    // The cell at (row, column), or null when it holds nothing.
    const TSheetCell *cell(int row, int column) const;
    // What the cell shows: its value as its number format writes it.
    QString displayText(int row, int column) const;
    // What editing the cell starts with: "=" + formula, or the value as typed.
    QString editText(int row, int column) const;

    // Changes. Each keeps the cell's style.
    void setNumber(int row, int column, double value);
    void setText(int row, int column, const QString &text);
    void setBoolean(int row, int column, bool value);
    // A formula without "="; refused with the reason when it cannot be read.
    // Its value comes with the workbook's next recalculate().
    void setFormula(int row, int column, const QString &formula);
    void clear(int row, int column);
    // Takes what a user typed: "=…" a formula, a number, TRUE/FALSE, else text;
    // an empty input clears the cell.
    void setInput(int row, int column, const QString &input);

    // Column widths in characters of the default font; rows in points.
    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);
    bool columnHidden(int column) const;
    double defaultColumnWidth() const { return m_defaultColumnWidth; }
    double rowHeight(int row) const;
    bool rowHidden(int row) const;
    double defaultRowHeight() const { return m_defaultRowHeight; }
    const QList<TSheetRange> &mergedCells() const { return m_merged; }

    const QList<TSheetPicture> &pictures() const { return m_pictures; }
    // Places a picture file with its top left corner on the cell (row, column),
    // at its natural size of `widthPx` × `heightPx` pixels (96 per inch).
    void insertPicture(const QByteArray &bytes, const QString &extension, int row, int column, int widthPx, int heightPx);

    bool modified() const { return m_modified; }

    // Visits the cells holding something in the rectangle, row by row.
    void forEachCell(int row1, int column1, int row2, int column2,
                     const std::function<void(int row, int column, const TSheetCell &cell)> &visit) const;

    // Reading and writing (used by the workbook).
    void read(const QByteArray &xml);
    QByteArray write();
    void readPictures();

private:
    struct Row
    {
        pugi::xml_node source;
        double height = -1;
        bool hidden = false;
    };
    struct Column
    {
        int min = 0, max = 0; // 0-based, inclusive
        double width = -1;
        bool hidden = false;
        pugi::xml_node source;
    };

    static quint64 key(int row, int column) { return quint64(row) << 16 | quint64(column); }
    TSheetCell &edit(int row, int column);
    // The calculated value of a formula cell; false when it was that already.
    bool setCalculated(int row, int column, TSheetCell::Type type, double number, const QString &text);
    void touched(int row, int column);
    void recount();
    void readCell(pugi::xml_node c, int row, int column);
    void resolveSharedFormulas();
    void unshareGroup(int si);
    void writeCell(pugi::xml_node row, const TSheetCell &cell, int r, int c);
    void writeColumns(pugi::xml_node root);
    QString sharedFormulaText(const TSheetCell &cell, int row, int column) const;
    QString drawingPart(bool create);

    TSheetWorkbook *m_workbook;
    QString m_name;
    QString m_part;
    bool m_hidden = false;
    std::unique_ptr<pugi::xml_document> m_xml;
    QByteArray m_original;
    std::map<quint64, TSheetCell> m_cells;
    std::map<int, Row> m_rows;
    std::vector<Column> m_columns;
    std::map<int, std::pair<int, int>> m_sharedMasters; // si → master (row, column)
    QList<TSheetRange> m_merged;
    QList<TSheetPicture> m_pictures;
    double m_defaultColumnWidth = 8.43;
    double m_defaultRowHeight = 13.5;
    int m_rowCount = 0;
    int m_columnCount = 0;
    bool m_modified = false;
    bool m_columnsChanged = false;

    friend class TSheetWorkbook;
    friend class TSheetCalculator;
};
