#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TSheetWorkbook;
struct TSheetFormulaNode;

// A cell of a workbook: the index of its worksheet and its 0-based position.
struct TSheetCellPos
{
    int sheet = 0, row = 0, column = 0;
    friend bool operator==(const TSheetCellPos &a, const TSheetCellPos &b)
    {
        return a.sheet == b.sheet && a.row == b.row && a.column == b.column;
    }
};

// What a recalculation did.
struct TSheetRecalc
{
    QList<TSheetCellPos> changed;  // formula cells whose value changed
    QList<TSheetCellPos> circular; // formula cells on a circular reference; they are valued 0
};

namespace SheetCalc {

// Whether a formula (without "=") can be read and its functions get the right
// number of arguments; the reason, in the user's words, in `error` when not.
bool check(const QString &formula, QString *error);

} // namespace SheetCalc

// Calculates the formulas of a workbook: the arithmetic, comparison and text
// operators, references to cells and ranges (also on other sheets) and the
// functions tender tables use. Cells whose formulas use a function this
// calculator does not have keep the value the spreadsheet program stored, and
// the workbook asks to be recalculated when it is next opened.
//
// Changed cells are noted as they change; recalculate() then calculates the
// formulas that depend on them, directly or through other formulas, in the
// order of their dependencies. A circular reference never loops: its cells
// are valued 0 and reported.
class TSheetCalculator
{
public:
    explicit TSheetCalculator(TSheetWorkbook *workbook);
    ~TSheetCalculator();
    TSheetCalculator(const TSheetCalculator &) = delete;
    TSheetCalculator &operator=(const TSheetCalculator &) = delete;

    void noteChange(int sheet, int row, int column);
    // Notes every formula cell that has no value yet (a workbook just read).
    void noteFormulasWithoutValue();
    bool pending() const { return !m_pending.empty(); }
    TSheetRecalc recalculate();
    // Whether a formula could not be calculated here and the spreadsheet
    // program is to recalculate the workbook when it opens it.
    bool needsProgramRecalc() const { return m_programRecalc; }

private:
    struct Parsed;

    const Parsed &parsed(const QString &formula);

    TSheetWorkbook *m_workbook;
    std::vector<TSheetCellPos> m_pending;
    QHash<QString, std::shared_ptr<const Parsed>> m_cache;
    bool m_programRecalc = false;
};
