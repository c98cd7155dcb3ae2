#pragma once

#include <QString>

#include <memory>
#include <vector>

// A formula read into a tree: Excel's operators with their precedence
// (comparison, &, + -, * /, ^, %, unary minus), constants, references to
// cells, ranges and whole columns (also on other sheets) and function calls.
struct TSheetFormulaNode
{
    enum Kind : quint8 { Number, Text, Boolean, Error, Ref, Missing, Negate, Percent, Binary, Call, Name };
    Kind kind = Number;
    char op = 0;           // Binary: + - * / ^ & = < > l (<=) g (>=) n (<>)
    double number = 0;
    QString text;          // Text, Error code, function or name (upper case), sheet of a Ref
    bool hasSheet = false; // Ref: on the sheet named in `text`
    int row1 = 0, column1 = 0, row2 = 0, column2 = 0;
    std::vector<std::unique_ptr<TSheetFormulaNode>> args;
};

namespace SheetFormulaParser {

// A function calculated here, with its numbers of arguments.
struct Function
{
    const char *name;
    int min, max;
};
const Function *function(const QString &name);
// A function of the spreadsheet programs that is not calculated here.
bool isProgramFunction(const QString &name);

// The tree of a formula (without "="), or null with the reason in `error`
// (in the user's words) when it cannot be read or a function gets the wrong
// number of arguments.
std::unique_ptr<TSheetFormulaNode> parse(const QString &formula, QString *error);

} // namespace SheetFormulaParser
