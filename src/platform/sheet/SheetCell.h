#pragma once

#include <QString>

#include <pugixml.hpp>

// One cell of a worksheet: its value, its formula (kept as text, with the
// value the spreadsheet program last calculated) and its style index.
struct TSheetCell
{
    enum Type : quint8 { Blank, Number, Text, Boolean, Error };

    Type type = Blank;
    double number = 0;     // Number; Boolean as 0 or 1
    QString text;          // Text, or the code of an Error ("#DIV/0!")
    QString formula;       // without the leading "="; empty when the cell holds a value
    int style = 0;         // index into the workbook's cell formats

    // Bookkeeping for writing the cell back exactly as it was read.
    pugi::xml_node source; // the element read; null for a new cell
    bool changed = false;  // written from the fields above instead of `source`
    int sharedString = -1; // the shared string index read, while the text is unchanged
    int sharedIndex = -1;  // shared formula group (si), while it belongs to one
    bool sharedMaster = false;

    bool isBlank() const { return type == Blank && formula.isEmpty(); }
};

// Cell references in A1 style. Rows and columns are 0-based here.
namespace SheetRef {

constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

QString columnName(int column);             // 0 → "A", 27 → "AB"
int columnIndex(QStringView letters);       // "AB" → 27; -1 when not a column
QString name(int row, int column);          // (0, 0) → "A1"
// "B3" → (2, 1); "$B$3" too. False when `ref` is no cell reference in range.
bool parse(QStringView ref, int &row, int &column);
// "A1:C4" → first and last cell; a single cell gives the same cell twice.
bool parseRange(QStringView ref, int &row1, int &column1, int &row2, int &column2);

} // namespace SheetRef

// Formulas kept as text.
namespace SheetFormula {

// The formula of a cell that shares the formula of the cell `dRows` rows and
// `dColumns` columns away: relative references move with the cell, absolute
// ones ($A$1) stay.
QString translate(const QString &formula, int dRows, int dColumns);

} // namespace SheetFormula
