/*
 * Recalculates the formula cells of a TSheetWorkbook after edits. noteChange and
 * noteFormulasWithoutValue queue cell positions, and recalculate then scans all formula cells,
 * parses each through a cache keyed by formula text, and finds the queued formulas and everything
 * that reads them, directly or not. It orders them with Kahn's algorithm and evaluates each with
 * an Evaluator that knows a small set of functions. Results are written back with setCalculated
 * and listed in TSheetRecalc; cells left in a cycle are listed as circular and set to 0. Formulas
 * that are not computed here, because they cannot be parsed, are array or data-table formulas, or
 * use unknown functions or names, set m_programRecalc instead.
 */
#include "SheetCalc.h"

#include "SheetFormulaParser.h"

#include "SheetWorkbook.h"
#include "SheetWorksheet.h"
#include "SheetXml.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>

// One instance is shared by every cell with the same formula text. root is null for text over 8192
// characters or text the parser rejects; in the second case error holds the parser's message.
struct TSheetCalculator::Parsed
{
    std::unique_ptr<TSheetFormulaNode> root; // null when the formula cannot be read here
    QString error;
};

using Node = TSheetFormulaNode;
using SheetFormulaParser::function;
using SheetFormulaParser::isProgramFunction;
using SheetFormulaParser::Function;

namespace {

// A Range holds a sheet index and inclusive corners, not cell contents; scalar() reduces a
// one-cell range to its cell. Boolean keeps 0 or 1 in number, while Text and Error use text.
struct Value
{
    enum Kind : quint8 { Blank, Number, Text, Boolean, Error, Range };
    Kind kind = Blank;
    double number = 0;
    QString text;
    int sheet = -1, row1 = 0, column1 = 0, row2 = 0, column2 = 0; // Range

    static Value num(double v)
    {
        Value out;
        // Infinite and NaN results become #NUM!; for example, 1E308*10 overflows to infinity.
        if (!std::isfinite(v))
            return error("#NUM!");
        out.kind = Number;
        // -0 becomes 0, so that -0 is never shown.
        out.number = v == 0 ? 0 : v; // no negative zero
        return out;
    }
    static Value str(const QString &t)
    {
        Value out;
        out.kind = Text;
        out.text = t;
        return out;
    }
    static Value boolean(bool b)
    {
        Value out;
        out.kind = Boolean;
        out.number = b;
        return out;
    }
    static Value error(const char *code)
    {
        Value out;
        out.kind = Error;
        out.text = QString::fromLatin1(code);
        return out;
    }
    bool isError() const { return kind == Error; }
};

Value fromCell(const TSheetCell *c)
{
    Value v;
    // A null cell reads as Blank.
    if (!c)
        return v;
    switch (c->type) {
    case TSheetCell::Number: v.kind = Value::Number; v.number = c->number; break;
    case TSheetCell::Text: v.kind = Value::Text; v.text = c->text; break;
    case TSheetCell::Boolean: v.kind = Value::Boolean; v.number = c->number; break;
    case TSheetCell::Error: v.kind = Value::Error; v.text = c->text; break;
    case TSheetCell::Blank: break;
    }
    return v;
}

// A number written as the spreadsheet program's general format writes it in text.
QString numberAsText(double v)
{
    // Gives 15 significant digits with an upper-case exponent: 1e20 becomes "1E+20", and 0.1+0.2
    // shows as "0.3".
    QString t = QString::number(v, 'g', 15);
    t.replace(u'e', u'E');
    return t;
}

// Text read as a number, as arithmetic on text does: "1,200", " 3.5 ", "15%".
bool textNumber(const QString &text, double &out)
{
    QString t = text.trimmed();
    bool percent = false;
    if (t.endsWith(u'%')) {
        percent = true;
        t.chop(1);
    }
    t.remove(u',');
    if (t.isEmpty() || !(t[0].isDigit() || t[0] == u'.' || t[0] == u'-' || t[0] == u'+'))
        return false;
    for (QChar c : t)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return false;
    bool ok = false;
    out = t.toDouble(&ok);
    if (!ok || !std::isfinite(out))
        return false;
    if (percent)
        out /= 100;
    return true;
}

bool nearlyEqual(double a, double b)
{
    // The tolerance is relative, 1e-15 of the larger magnitude: 0.1+0.2 and 0.3 differ by about
    // 5.6e-17, within about 3e-16, so they compare equal.
    return a == b || std::fabs(a - b) <= 1e-15 * std::max(std::fabs(a), std::fabs(b));
}

// Rounds half away from zero at `digits` decimals (negative: to tens, hundreds …),
// reading the number as the 15 significant digits it shows.
double roundTo(double x, int digits, int mode /* 0 nearest, 1 up, -1 down */)
{
    digits = std::clamp(digits, -308, 308);
    // Trace of ROUND(2.675, 2): the stored 2.67499999… shows as 2.675; scaled by 100 it gives
    // 267.49999999999997, which reads back as 267.5, rounds to 268 and returns 2.68.
    const double shown = QString::number(x, 'g', 15).toDouble();
    const double p = std::pow(10.0, std::abs(digits));
    // Negative digits divide instead: ROUND(1234, -2) scales to 12.34, rounds to 12 and returns
    // 1200.
    double scaled = digits >= 0 ? shown * p : shown / p;
    scaled = QString::number(scaled, 'g', 15).toDouble();
    double r;
    // Mode 1 rounds away from zero and mode -1 truncates toward zero: ROUNDUP(-1.2, 0) is -2, and
    // ROUNDDOWN(-1.8, 0) is -1.
    if (mode == 0)
        r = std::round(scaled);
    else if (mode > 0)
        r = scaled < 0 ? std::floor(scaled) : std::ceil(scaled);
    else
        r = std::trunc(scaled);
    return digits >= 0 ? r / p : r * p;
}

} // namespace

// ---------------------------------------------------------------------------
// Evaluation

namespace {

class Evaluator
{
public:
    // `sheet` is the sheet for references written without a sheet name. opaque and guessed are set
    // during evaluation and read by recalculate afterwards.
    Evaluator(TSheetWorkbook *wb, int sheet) : wb(wb), sheet(sheet) {}

    bool opaque = false;  // a function or name the calculator does not have
    bool guessed = false; // an unknown name, taken as #NAME? (the program will check)

    Value result(const Node &n)
    {
        // A blank final result counts as 0, so =A1 with an empty A1 gives 0.
        Value v = scalar(eval(n));
        if (v.kind == Value::Blank)
            return Value::num(0);
        return v;
    }

private:
    TSheetWorkbook *wb;
    int sheet;

    const TSheetWorksheet *sheetOf(const Value &range) const
    {
        // A sheet index outside the workbook gives null, which callers turn into #REF! or into an
        // empty visit.
        return range.sheet >= 0 && range.sheet < wb->sheetCount() ? &wb->sheet(range.sheet) : nullptr;
    }

    Value scalar(const Value &v)
    {
        if (v.kind != Value::Range)
            return v;
        // A range of several cells used as one value gives #VALUE!; for example, =A1:B2+1.
        if (v.row1 != v.row2 || v.column1 != v.column2)
            return Value::error("#VALUE!");
        const TSheetWorksheet *ws = sheetOf(v);
        return ws ? fromCell(ws->cell(v.row1, v.column1)) : Value::error("#REF!");
    }

    // Every cell of a range that holds something.
    template<typename F>
    void cells(const Value &range, F &&visit)
    {
        // Visits whatever forEachCell yields inside the range; a range on a missing sheet visits
        // nothing.
        if (const TSheetWorksheet *ws = sheetOf(range))
            ws->forEachCell(range.row1, range.column1, range.row2, range.column2,
                            [&](int, int, const TSheetCell &c) { visit(fromCell(&c)); });
    }

    static bool number(const Value &v, double &out, Value &err)
    {
        // Blank reads as 0 and Boolean as 0 or 1. Text reads through textNumber, so "abc" gives
        // #VALUE!, and an error value is passed on as it is.
        switch (v.kind) {
        case Value::Blank: out = 0; return true;
        case Value::Number:
        case Value::Boolean: out = v.number; return true;
        case Value::Text:
            if (textNumber(v.text, out))
                return true;
            err = Value::error("#VALUE!");
            return false;
        case Value::Error: err = v; return false;
        case Value::Range: err = Value::error("#VALUE!"); return false;
        }
        return false;
    }

    static QString text(const Value &v)
    {
        switch (v.kind) {
        case Value::Number: return numberAsText(v.number);
        case Value::Boolean: return v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case Value::Text: return v.text;
        default: return {};
        }
    }

    static bool truth(const Value &v, bool &out, Value &err)
    {
        // Text counts only when it is TRUE or FALSE in any case; "yes" gives #VALUE!. Any non-zero
        // number is true.
        switch (v.kind) {
        case Value::Blank: out = false; return true;
        case Value::Number:
        case Value::Boolean: out = v.number != 0; return true;
        case Value::Text:
            if (v.text.compare(u"TRUE", Qt::CaseInsensitive) == 0 || v.text.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
                out = v.text.compare(u"TRUE", Qt::CaseInsensitive) == 0;
                return true;
            }
            err = Value::error("#VALUE!");
            return false;
        case Value::Error: err = v; return false;
        case Value::Range: err = Value::error("#VALUE!"); return false;
        }
        return false;
    }

    // Numbers < text < truth values; a blank compares as the other side's empty value.
    static int compare(Value a, Value b)
    {
        auto rank = [](const Value &v) { return v.kind == Value::Text ? 1 : v.kind == Value::Boolean ? 2 : 0; };
        // A blank takes the other side's kind with that kind's empty value, so a blank equals "",
        // 0 and FALSE. Between kinds, the rank decides: 5<"a" and "z"<FALSE are both true.
        if (a.kind == Value::Blank && b.kind == Value::Blank)
            return 0;
        if (a.kind == Value::Blank)
            a.kind = b.kind == Value::Text ? Value::Text : b.kind == Value::Boolean ? Value::Boolean : Value::Number;
        if (b.kind == Value::Blank)
            b.kind = a.kind == Value::Text ? Value::Text : a.kind == Value::Boolean ? Value::Boolean : Value::Number;
        if (rank(a) != rank(b))
            return rank(a) < rank(b) ? -1 : 1;
        if (a.kind == Value::Text) {
            // Text compares without regard to case, so "abc"="ABC" is TRUE.
            const int c = a.text.compare(b.text, Qt::CaseInsensitive);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        if (nearlyEqual(a.number, b.number))
            return 0;
        return a.number < b.number ? -1 : 1;
    }

    Value eval(const Node &n)
    {
        switch (n.kind) {
        case Node::Number: return Value::num(n.number);
        case Node::Text: return Value::str(n.text);
        case Node::Boolean: return Value::boolean(n.number != 0);
        case Node::Error: {
            Value v;
            v.kind = Value::Error;
            v.text = n.text;
            return v;
        }
        case Node::Missing: return {};
        // A reference evaluates to a Range, not to the cell's value; callers call scalar or cells.
        // A sheet name that is not in the workbook gives #REF!.
        case Node::Ref: {
            Value v;
            v.kind = Value::Range;
            v.sheet = n.hasSheet ? wb->sheetIndex(n.text) : sheet;
            if (v.sheet < 0)
                return Value::error("#REF!");
            v.row1 = n.row1;
            v.column1 = n.column1;
            v.row2 = n.row2;
            v.column2 = n.column2;
            return v;
        }
        case Node::Name:
            // Both cases give #NAME?. A name the workbook defines marks the result opaque, so it
            // is not written; an unknown name marks it guessed.
            if (wb->definesName(n.text))
                opaque = true;
            else
                guessed = true;
            return Value::error("#NAME?");
        case Node::Negate: {
            double x;
            Value err;
            if (!number(scalar(eval(*n.args[0])), x, err))
                return err;
            return Value::num(-x);
        }
        case Node::Percent: {
            double x;
            Value err;
            if (!number(scalar(eval(*n.args[0])), x, err))
                return err;
            return Value::num(x / 100);
        }
        case Node::Binary: return binary(n);
        case Node::Call: return call(n);
        }
        return {};
    }

    Value binary(const Node &n)
    {
        // Both operands are evaluated before either is checked, and the left one's error wins.
        const Value a = scalar(eval(*n.args[0]));
        const Value b = scalar(eval(*n.args[1]));
        if (a.isError())
            return a;
        if (b.isError())
            return b;
        // Each side contributes its text form: 1&TRUE gives "1TRUE", and a blank gives "".
        if (n.op == '&')
            return Value::str(text(a) + text(b));
        // The comparison codes are 'l' for <=, 'g' for >= and 'n' for <>; 'g' reaches the default
        // branch.
        if (std::strchr("=<>lgn", n.op)) {
            const int c = compare(a, b);
            switch (n.op) {
            case '=': return Value::boolean(c == 0);
            case 'n': return Value::boolean(c != 0);
            case '<': return Value::boolean(c < 0);
            case '>': return Value::boolean(c > 0);
            case 'l': return Value::boolean(c <= 0);
            default: return Value::boolean(c >= 0);
            }
        }
        double x, y;
        Value err;
        if (!number(a, x, err) || !number(b, y, err))
            return err;
        switch (n.op) {
        case '+': return Value::num(x + y);
        case '-': return Value::num(x - y);
        case '*': return Value::num(x * y);
        case '/': return y == 0 ? Value::error("#DIV/0!") : Value::num(x / y);
        default: return powerOf(x, y);
        }
    }

    static Value powerOf(double x, double y)
    {
        // 0^0 gives #NUM!, 0^-1 gives #DIV/0!, and (-8)^(1/3) gives NaN, which num turns into
        // #NUM!.
        if (x == 0 && y == 0)
            return Value::error("#NUM!");
        if (x == 0 && y < 0)
            return Value::error("#DIV/0!");
        return Value::num(std::pow(x, y)); // a negative base with a fractional power gives NaN: #NUM!
    }

    // The numbers of the arguments as SUM, AVERAGE, MIN, MAX and COUNT see them:
    // in references only numbers count; typed arguments count when they read as numbers.
    bool numbers(const Node &n, std::vector<double> &out, Value &err, bool counting)
    {
        // Trace of SUM(A1:A3,"5") with A1=1, A2="x" and A3=#N/A: in the range the text is skipped
        // and the error is returned. Without A3, the typed "5" counts as 5, so the sum is 6. With
        // counting, errors and unreadable typed text are skipped instead.
        for (const auto &arg : n.args) {
            if (arg->kind == Node::Missing)
                continue;
            const Value v = eval(*arg);
            if (v.kind == Value::Range) {
                bool failed = false;
                cells(v, [&](const Value &c) {
                    if (c.kind == Value::Number)
                        out.push_back(c.number);
                    else if (c.kind == Value::Error && !counting && !failed) {
                        err = c;
                        failed = true;
                    }
                });
                if (failed)
                    return false;
                continue;
            }
            double x;
            Value e;
            if (v.kind == Value::Blank)
                continue;
            if (number(v, x, e))
                out.push_back(x);
            else if (!counting) {
                err = e;
                return false;
            }
        }
        return true;
    }

    Value call(const Node &n)
    {
        // A function the parser does not list marks the result opaque when isProgramFunction knows
        // it, and guessed otherwise.
        const Function *f = function(n.text);
        if (!f) {
            if (isProgramFunction(n.text))
                opaque = true;
            else
                guessed = true;
            return Value::error("#NAME?");
        }
        const int argc = int(n.args.size());
        // A wrong number of arguments gives #VALUE! before any argument is evaluated.
        if (argc < f->min || argc > f->max)
            return Value::error("#VALUE!");
        const QByteArray name = n.text.toLatin1();
        Value err;

        // Only the chosen branch is evaluated. A missing branch argument gives 0, as in IF(TRUE,),
        // and an absent third argument gives FALSE.
        if (name == "IF") {
            bool cond;
            if (!truth(scalar(eval(*n.args[0])), cond, err))
                return err;
            if (cond)
                return n.args[1]->kind == Node::Missing ? Value::num(0) : eval(*n.args[1]);
            if (argc < 3)
                return Value::boolean(false);
            return n.args[2]->kind == Node::Missing ? Value::num(0) : eval(*n.args[2]);
        }
        if (name == "IFERROR") {
            const Value v = scalar(eval(*n.args[0]));
            // Only the first argument is tested; the fallback is evaluated only when that argument
            // is an error.
            return v.isError() ? eval(*n.args[1]) : v;
        }
        if (name == "SUM" || name == "AVERAGE" || name == "MIN" || name == "MAX" || name == "COUNT" || name == "PRODUCT") {
            std::vector<double> xs;
            const bool counting = name == "COUNT";
            if (!numbers(n, xs, err, counting))
                return err;
            if (counting)
                return Value::num(double(xs.size()));
            if (name == "SUM" || name == "AVERAGE") {
                double sum = 0;
                for (double x : xs)
                    sum += x;
                if (name == "SUM")
                    return Value::num(sum);
                return xs.empty() ? Value::error("#DIV/0!") : Value::num(sum / double(xs.size()));
            }
            if (name == "PRODUCT") {
                // With no numbers, PRODUCT gives 0, MIN and MAX give 0, and AVERAGE gives #DIV/0!.
                double p = xs.empty() ? 0 : 1;
                for (double x : xs)
                    p *= x;
                return Value::num(p);
            }
            if (xs.empty())
                return Value::num(0);
            return Value::num(name == "MIN" ? *std::min_element(xs.begin(), xs.end()) : *std::max_element(xs.begin(), xs.end()));
        }
        if (name == "COUNTA") {
            double count = 0;
            for (const auto &arg : n.args) {
                if (arg->kind == Node::Missing)
                    continue;
                // A typed argument counts once even when it is blank or an error; in a range,
                // every visited cell that is not Blank counts, errors included.
                const Value v = eval(*arg);
                if (v.kind == Value::Range)
                    cells(v, [&](const Value &c) { count += c.kind != Value::Blank; });
                else
                    ++count;
            }
            return Value::num(count);
        }
        if (name == "SUMPRODUCT")
            return sumProduct(n);
        if (name == "AND" || name == "OR") {
            const bool all = name == "AND";
            bool any = false, result = all;
            for (const auto &arg : n.args) {
                if (arg->kind == Node::Missing)
                    continue;
                // In ranges, text and blanks are skipped and the first error cell wins. Typed
                // arguments must pass truth. With nothing counted, as in AND(A1:A2) over two text
                // cells, the result is #VALUE!.
                const Value v = eval(*arg);
                if (v.kind == Value::Range) {
                    bool failed = false;
                    cells(v, [&](const Value &c) {
                        if (c.kind == Value::Error && !failed) {
                            err = c;
                            failed = true;
                        } else if (c.kind == Value::Number || c.kind == Value::Boolean) {
                            any = true;
                            result = all ? result && c.number != 0 : result || c.number != 0;
                        }
                    });
                    if (failed)
                        return err;
                    continue;
                }
                bool b;
                if (!truth(v, b, err))
                    return err;
                any = true;
                result = all ? result && b : result || b;
            }
            return any ? Value::boolean(result) : Value::error("#VALUE!");
        }
        if (name == "NOT") {
            bool b;
            if (!truth(scalar(eval(*n.args[0])), b, err))
                return err;
            return Value::boolean(!b);
        }

        // Functions of plain numbers.
        double x[2] = {0, 0};
        // The remaining functions take their arguments, in order, as numbers; an argument that is
        // not a number returns its error before the function is chosen.
        for (int i = 0; i < argc; ++i)
            if (!number(scalar(eval(*n.args[size_t(i)])), x[i], err))
                return err;
        // The digit count is clamped to ±400 and truncated, so ROUND(x, 2.9) rounds to 2 decimals.
        if (name == "ROUND" || name == "ROUNDUP" || name == "ROUNDDOWN")
            return Value::num(roundTo(x[0], int(std::trunc(std::clamp(x[1], -400.0, 400.0))),
                                      name == "ROUND" ? 0 : name == "ROUNDUP" ? 1 : -1));
        if (name == "INT")
            return Value::num(std::floor(x[0]));
        if (name == "ABS")
            return Value::num(std::fabs(x[0]));
        if (name == "MOD") {
            if (x[1] == 0)
                return Value::error("#DIV/0!");
            // The result takes the divisor's sign: MOD(-3, 2) is -3 - 2*floor(-1.5), which is 1.
            return Value::num(x[0] - x[1] * std::floor(x[0] / x[1]));
        }
        if (name == "SQRT")
            return x[0] < 0 ? Value::error("#NUM!") : Value::num(std::sqrt(x[0]));
        if (name == "POWER")
            return powerOf(x[0], x[1]);
        // A function the parser knows but that is not handled above gives #NAME? without marking
        // opaque or guessed.
        return Value::error("#NAME?");
    }

    Value sumProduct(const Node &n)
    {
        std::vector<Value> arrays;
        for (const auto &arg : n.args) {
            // An error argument ends the call at once. A single value is an array of one cell, and
            // a range on a missing sheet gives #REF!.
            Value v = eval(*arg);
            if (v.isError())
                return v;
            if (v.kind != Value::Range) {
                // A single value is an array of one.
                arrays.push_back(v);
                continue;
            }
            if (!sheetOf(v))
                return Value::error("#REF!");
            arrays.push_back(v);
        }
        auto rows = [](const Value &v) { return v.kind == Value::Range ? qint64(v.row2) - v.row1 + 1 : 1; };
        auto columns = [](const Value &v) { return v.kind == Value::Range ? qint64(v.column2) - v.column1 + 1 : 1; };
        // Every array must have the first one's shape: A1:A3 and B1:B3 are both 3 by 1, but A1:A3
        // with B1:B2 gives #VALUE!.
        const qint64 r = rows(arrays[0]), c = columns(arrays[0]);
        for (const Value &a : arrays)
            if (rows(a) != r || columns(a) != c)
                return Value::error("#VALUE!");
        // More than 4,000,000 cells per array gives #NUM! instead of a long loop.
        if (r * c > 4'000'000)
            return Value::error("#NUM!");
        double sum = 0;
        for (qint64 i = 0; i < r; ++i)
            for (qint64 j = 0; j < c; ++j) {
                double p = 1;
                for (const Value &a : arrays) {
                    const Value v = a.kind == Value::Range
                        ? fromCell(sheetOf(a)->cell(a.row1 + int(i), a.column1 + int(j)))
                        : a;
                    if (v.isError())
                        return v;
                    // Anything that is not a Number multiplies as 0, including TRUE and a typed
                    // "5"; an error cell anywhere ends the sum with that error.
                    p *= v.kind == Value::Number ? v.number : 0;
                }
                sum += p;
            }
        return Value::num(sum);
    }
};

void collectRefs(const Node &n, std::vector<const Node *> &out)
{
    // Collects every reference, including those in branches that evaluation may skip, such as IF's
    // unused branch, so the dependencies include all the cells a formula might read.
    if (n.kind == Node::Ref)
        out.push_back(&n);
    for (const auto &a : n.args)
        collectRefs(*a, out);
}

} // namespace

// ---------------------------------------------------------------------------

bool SheetCalc::check(const QString &formula, QString *error)
{
    // Parses the whole text; the 8192-character limit in parsed() is not applied here.
    return SheetFormulaParser::parse(formula, error) != nullptr;
}

TSheetCalculator::TSheetCalculator(TSheetWorkbook *workbook) : m_workbook(workbook) {}
TSheetCalculator::~TSheetCalculator() = default;

// Positions are only queued, duplicates included; nothing is calculated until recalculate.
void TSheetCalculator::noteChange(int sheet, int row, int column) { m_pending.push_back({sheet, row, column}); }

void TSheetCalculator::noteFormulasWithoutValue()
{
    // Scans every sheet over its full bounds and queues each formula cell that holds no value.
    for (int s = 0; s < m_workbook->sheetCount(); ++s)
        m_workbook->sheet(s).forEachCell(0, 0, SheetRef::MaxRows - 1, SheetRef::MaxColumns - 1, [&](int r, int c, const TSheetCell &cell) {
            if (!cell.formula.isEmpty() && cell.type == TSheetCell::Blank)
                m_pending.push_back({s, r, c});
        });
}

const TSheetCalculator::Parsed &TSheetCalculator::parsed(const QString &formula)
{
    // The cache is keyed by formula text, and failed parses are cached too, so a bad text is
    // parsed once. Entries are shared_ptr, so a Parsed object keeps its address when the hash
    // grows. Past 200000 entries the whole cache is emptied before the new entry is added.
    auto it = m_cache.constFind(formula);
    if (it != m_cache.cend())
        return **it;
    if (m_cache.size() > 200000)
        m_cache.clear();
    auto p = std::make_shared<Parsed>();
    // Longer than the spreadsheet programs allow: not read here.
    if (formula.size() <= 8192)
        p->root = SheetFormulaParser::parse(formula, &p->error);
    return **m_cache.insert(formula, std::move(p));
}

TSheetRecalc TSheetCalculator::recalculate()
{
    TSheetRecalc out;
    if (m_pending.empty())
        return out;
    // The queue is taken before any work, so positions noted later go to the next call.
    const std::vector<TSheetCellPos> seeds = std::move(m_pending);
    m_pending.clear();

    // Every formula cell with the references it reads.
    struct Formula
    {
        TSheetCellPos pos;
        const Node *root = nullptr;
        std::vector<TSheetCellPos> from, to; // referenced rectangles
    };
    std::vector<Formula> formulas;
    // Packs sheet, row and column into one key. Keys stay distinct while columns are below 2^16
    // and rows below 2^24.
    auto cellKey = [](const TSheetCellPos &p) { return quint64(p.sheet) << 40 | quint64(p.row) << 16 | quint64(p.column); };
    QHash<quint64, int> formulaAt;
    for (int s = 0; s < m_workbook->sheetCount(); ++s)
        m_workbook->sheet(s).forEachCell(0, 0, SheetRef::MaxRows - 1, SheetRef::MaxColumns - 1, [&](int r, int c, const TSheetCell &cell) {
            if (cell.formula.isEmpty())
                return;
            Formula f;
            f.pos = {s, r, c};
            // Array formulas and data tables are the spreadsheet program's to calculate.
            const QByteArray kind(SheetXml::child(cell.source, "f").attribute("t").value());
            f.root = kind == "array" || kind == "dataTable" ? nullptr : parsed(cell.formula).root.get();
            if (f.root) {
                std::vector<const Node *> refs;
                collectRefs(*f.root, refs);
                for (const Node *ref : refs) {
                    // References to sheets that do not exist are left out of the dependencies;
                    // evaluation gives #REF! for them.
                    const int sheet = ref->hasSheet ? m_workbook->sheetIndex(ref->text) : s;
                    if (sheet < 0)
                        continue;
                    f.from.push_back({sheet, ref->row1, ref->column1});
                    f.to.push_back({sheet, ref->row2, ref->column2});
                }
            }
            formulaAt.insert(cellKey(f.pos), int(formulas.size()));
            formulas.push_back(std::move(f));
        });

    // Who reads what: single cells by position, ranges in a list.
    QHash<quint64, std::vector<int>> readersOfCell;
    struct RangeReader
    {
        TSheetCellPos from, to;
        int formula;
    };
    std::vector<RangeReader> rangeReaders;
    // One-cell references are found by hash lookup; ranges are kept in a list and searched
    // linearly for each position.
    for (int i = 0; i < int(formulas.size()); ++i)
        for (size_t k = 0; k < formulas[size_t(i)].from.size(); ++k) {
            const TSheetCellPos &a = formulas[size_t(i)].from[k], &b = formulas[size_t(i)].to[k];
            if (a.row == b.row && a.column == b.column)
                readersOfCell[cellKey(a)].push_back(i);
            else
                rangeReaders.push_back({a, b, i});
        }
    auto inside = [](const TSheetCellPos &p, const TSheetCellPos &a, const TSheetCellPos &b) {
        return p.sheet == a.sheet && p.row >= a.row && p.row <= b.row && p.column >= a.column && p.column <= b.column;
    };

    // The formulas to calculate: the changed ones and all that read them, directly or not.
    std::vector<char> dirty(formulas.size(), 0);
    std::vector<int> order;
    // Breadth-first search from the queued positions. A position that is not a formula, such as an
    // edited value, still reaches its readers. mark adds each formula once and queues its
    // position, so its readers are found in turn.
    std::deque<TSheetCellPos> queue(seeds.begin(), seeds.end());
    auto mark = [&](int i) {
        if (!dirty[size_t(i)]) {
            dirty[size_t(i)] = 1;
            order.push_back(i);
            queue.push_back(formulas[size_t(i)].pos);
        }
    };
    for (const TSheetCellPos &p : seeds)
        if (const auto it = formulaAt.constFind(cellKey(p)); it != formulaAt.cend())
            mark(*it);
    while (!queue.empty()) {
        const TSheetCellPos p = queue.front();
        queue.pop_front();
        if (const auto it = readersOfCell.constFind(cellKey(p)); it != readersOfCell.cend())
            for (int i : *it)
                mark(i);
        for (const RangeReader &r : rangeReaders)
            if (inside(p, r.from, r.to))
                mark(r.formula);
    }
    // When nothing reads the changed cells, nothing is calculated.
    if (order.empty())
        return out;

    // Dependencies among them, then a calculation order (Kahn); what is left over is circular.
    std::vector<int> waiting(formulas.size(), 0);
    std::vector<std::vector<int>> readers(formulas.size());
    for (int i : order) {
        const Formula &f = formulas[size_t(i)];
        QSet<int> sources;
        for (size_t k = 0; k < f.from.size(); ++k) {
            const TSheetCellPos &a = f.from[k], &b = f.to[k];
            // Small ranges are scanned cell by cell; a range with more cells than there are dirty
            // formulas is checked against each dirty formula instead. For example, a whole column
            // of 1048576 cells with 10 dirty formulas costs 10 checks.
            const qint64 area = (qint64(b.row) - a.row + 1) * (qint64(b.column) - a.column + 1);
            if (area <= qint64(order.size())) {
                for (int r = a.row; r <= b.row; ++r)
                    for (int c = a.column; c <= b.column; ++c)
                        if (const auto it = formulaAt.constFind(cellKey({a.sheet, r, c})); it != formulaAt.cend() && dirty[size_t(*it)])
                            sources.insert(*it);
            } else {
                for (int j : order)
                    if (inside(formulas[size_t(j)].pos, a, b))
                        sources.insert(j);
            }
        }
        // sources is a set, so a formula that refers to the same source twice waits on it once;
        // each waiting count must match the single decrement that each edge in readers gives.
        for (int j : sources) {
            readers[size_t(j)].push_back(i);
            ++waiting[size_t(i)];
        }
    }
    std::deque<int> ready;
    for (int i : order)
        if (waiting[size_t(i)] == 0)
            ready.push_back(i);
    std::vector<char> done(formulas.size(), 0);
    while (!ready.empty()) {
        const int i = ready.front();
        ready.pop_front();
        done[size_t(i)] = 1;
        const Formula &f = formulas[size_t(i)];
        TSheetWorksheet &ws = m_workbook->sheet(f.pos.sheet);
        if (f.root) {
            Evaluator e(m_workbook, f.pos.sheet);
            const Value v = e.result(*f.root);
            // An opaque formula keeps its stored value, and its readers are still released and
            // calculate with that value.
            if (e.opaque) {
                m_programRecalc = true; // the stored value stays; the program recalculates
            } else {
                // A guessed formula's #NAME? result is written, and the program is still asked to
                // recalculate.
                if (e.guessed)
                    m_programRecalc = true;
                TSheetCell::Type type = TSheetCell::Blank;
                switch (v.kind) {
                case Value::Number: type = TSheetCell::Number; break;
                case Value::Text: type = TSheetCell::Text; break;
                case Value::Boolean: type = TSheetCell::Boolean; break;
                case Value::Error: type = TSheetCell::Error; break;
                default: break;
                }
                // Only positions for which setCalculated returns true are listed as changed.
                if (ws.setCalculated(f.pos.row, f.pos.column, type, v.number, v.text))
                    out.changed.append(f.pos);
            }
        } else {
            m_programRecalc = true; // a formula not read here
        }
        for (int j : readers[size_t(i)])
            if (--waiting[size_t(j)] == 0)
                ready.push_back(j);
    }
    // Formulas never released are in a cycle or read one. Trace: with A1=B1, B1=A1 and C1=A1, C1
    // waits on A1 forever, so all three are listed as circular and set to 0.
    for (int i : order)
        if (!done[size_t(i)]) {
            const Formula &f = formulas[size_t(i)];
            out.circular.append(f.pos);
            if (m_workbook->sheet(f.pos.sheet).setCalculated(f.pos.row, f.pos.column, TSheetCell::Number, 0, QString()))
                out.changed.append(f.pos);
        }
    return out;
}
