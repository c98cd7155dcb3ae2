/*
 * Turns formula text into a tree of TSheetFormulaNode, then checks that each call to a function in
 * the Functions table has an allowed number of arguments. Parser is a recursive descent reader
 * with one method per precedence level, from comparison() down to primary(); each level calls the
 * next for its operands. Any problem is thrown as ParseError and caught in parse(), which returns
 * null and hands the message back. Nesting is limited to 100 levels through Deeper and binary
 * operators to 1024 per formula, so a hostile or runaway formula cannot build an unbounded tree.
 * function() and isProgramFunction() look names up in the two tables and expect them upper-cased
 * and without the _XLFN. prefixes, as call() stores them.
 */
#include "SheetFormulaParser.h"

#include "SheetCell.h"

#include <cmath>
#include <cstring>

using Node = TSheetFormulaNode;

namespace SheetFormulaParser {

namespace {

// Matched at a '#' as a case-insensitive prefix in this order, and the first match wins.
const char *const ErrorCodes[] = {"#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#N/A", "#NUM!", "#NULL!"};

// Functions calculated here, with their numbers of arguments.
const Function Functions[] = {
    {"SUM", 1, 255},   {"AVERAGE", 1, 255}, {"MIN", 1, 255},   {"MAX", 1, 255},       {"COUNT", 1, 255},
    {"COUNTA", 1, 255}, {"PRODUCT", 1, 255}, {"SUMPRODUCT", 1, 255}, {"ROUND", 2, 2}, {"ROUNDUP", 2, 2},
    {"ROUNDDOWN", 2, 2}, {"INT", 1, 1},     {"ABS", 1, 1},     {"IF", 2, 3},          {"IFERROR", 2, 2},
    {"AND", 1, 255},   {"OR", 1, 255},      {"NOT", 1, 1},     {"MOD", 2, 2},         {"SQRT", 1, 1},
    {"POWER", 2, 2},
};

// Functions of the spreadsheet programs that are not calculated here: a
// formula using one keeps the value the program stored.
const char *const ProgramFunctions[] = {
    "VLOOKUP", "HLOOKUP", "LOOKUP", "XLOOKUP", "INDEX", "MATCH", "OFFSET", "INDIRECT", "CHOOSE", "SUMIF", "SUMIFS",
    "COUNTIF", "COUNTIFS", "COUNTBLANK", "AVERAGEIF", "AVERAGEIFS", "MAXIFS", "MINIFS", "SUBTOTAL", "AGGREGATE",
    "TEXT", "LEFT", "RIGHT", "MID", "LEN", "LENB", "LEFTB", "RIGHTB", "MIDB", "TRIM", "UPPER", "LOWER", "PROPER",
    "CONCATENATE", "CONCAT", "TEXTJOIN", "FIND", "FINDB", "SEARCH", "SEARCHB", "SUBSTITUTE", "REPLACE", "REPT",
    "VALUE", "EXACT", "CHAR", "CODE", "CLEAN", "FIXED", "DOLLAR", "RMB", "NUMBERSTRING", "T", "N", "DATE", "DATEVALUE",
    "TIME", "TIMEVALUE", "TODAY", "NOW", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "WEEKDAY", "WEEKNUM",
    "DATEDIF", "DAYS", "DAYS360", "EDATE", "EOMONTH", "NETWORKDAYS", "WORKDAY", "YEARFRAC", "CEILING", "FLOOR",
    "CEILING.MATH", "FLOOR.MATH", "TRUNC", "EVEN", "ODD", "SIGN", "MROUND", "QUOTIENT", "GCD", "LCM", "FACT", "PI",
    "RAND", "RANDBETWEEN", "EXP", "LN", "LOG", "LOG10", "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "ATAN2",
    "DEGREES", "RADIANS", "SUMSQ", "RANK", "RANK.EQ", "RANK.AVG", "LARGE", "SMALL", "MEDIAN", "MODE", "STDEV",
    "STDEVP", "STDEV.S", "STDEV.P", "VAR", "VARP", "VAR.S", "VAR.P", "MAXA", "MINA", "AVERAGEA", "PERCENTILE",
    "QUARTILE", "FREQUENCY", "TRANSPOSE", "MMULT", "ISBLANK", "ISERROR", "ISERR", "ISNUMBER", "ISTEXT", "ISNA",
    "ISLOGICAL", "ISEVEN", "ISODD", "IFNA", "IFS", "SWITCH", "XOR", "TRUE", "FALSE", "ROW", "ROWS", "COLUMN",
    "COLUMNS", "ADDRESS", "HYPERLINK", "NA", "ERROR.TYPE", "CELL", "INFO", "NPV", "PMT", "FV", "PV", "RATE", "IRR",
    "NPER", "SLN", "DB", "DDB", "GETPIVOTDATA", "UNIQUE", "FILTER", "SORT", "SEQUENCE"};

// Thrown by Parser and checkArity and caught in parse(), so a bad formula ends up as an error
// message rather than an exception to the caller.
struct ParseError
{
    QString message;
};

// Reads a formula into a tree: Excel's operators and their precedence
// (comparison, &, + -, * /, ^, %, unary minus), constants, references and
// function calls.
class Parser
{
public:
    // Holds a reference to the formula, so the string must outlive the parser; parse() below keeps
    // it alive for the whole call.
    explicit Parser(const QString &formula) : s(formula) {}

    // After the top-level expression only whitespace may remain: "1 2" reads the 1 and then fails
    // at "2".
    std::unique_ptr<Node> parse()
    {
        auto n = comparison();
        skip();
        if (at < s.size())
            fail(QStringLiteral(u"“%1”处无法识别").arg(s.mid(at, 12)));
        return n;
    }

private:
    // Never returns, so primary() and reference() can end with it instead of returning a node.
    [[noreturn]] void fail(const QString &message) { throw ParseError{message}; }

    // Only space, tab, CR and LF count as whitespace between tokens.
    void skip()
    {
        while (at < s.size() && (s[at] == u' ' || s[at] == u'\n' || s[at] == u'\r' || s[at] == u'\t'))
            ++at;
    }
    // Consumes `c` only when it is the next non-space character.
    bool next(char16_t c)
    {
        skip();
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Gives a null QChar at the end of the text; call() uses it to see an empty argument.
    QChar peek()
    {
        skip();
        return at < s.size() ? s[at] : QChar();
    }

    // The counter is never decremented, so 1024 limits the binary operators of the whole formula,
    // not one chain.
    std::unique_ptr<Node> binary(char op, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        // Chains of operators become deep trees: keep them to what a formula needs.
        if (++operators > 1024)
            fail(QStringLiteral(u"运算符太多"));
        auto n = std::make_unique<Node>();
        n->kind = Node::Binary;
        n->op = op;
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return n;
    }

    // Two-character operators are tried first so "<=" is not read as '<' followed by '='; they are
    // stored as 'n', 'l' and 'g'. The loop makes comparisons left-associative: "1<2=TRUE" is
    // ((1<2)=TRUE).
    std::unique_ptr<Node> comparison()
    {
        auto l = concatenation();
        for (;;) {
            skip();
            char op = 0;
            if (s.mid(at, 2) == u"<>")
                op = 'n';
            else if (s.mid(at, 2) == u"<=")
                op = 'l';
            else if (s.mid(at, 2) == u">=")
                op = 'g';
            else if (at < s.size() && (s[at] == u'=' || s[at] == u'<' || s[at] == u'>'))
                op = char(s[at].unicode());
            if (!op)
                return l;
            // Moves past two characters for the encoded operators and one otherwise.
            at += (op == 'n' || op == 'l' || op == 'g') ? 2 : 1;
            l = binary(op, std::move(l), concatenation());
        }
    }
    // Lower precedence than + and -: "1+2&3" joins 3 to the sum 3.
    std::unique_ptr<Node> concatenation()
    {
        auto l = additive();
        while (next(u'&'))
            l = binary('&', std::move(l), additive());
        return l;
    }
    // Left-associative: "1-2-3" becomes ((1-2)-3).
    std::unique_ptr<Node> additive()
    {
        auto l = multiplicative();
        for (;;) {
            if (next(u'+'))
                l = binary('+', std::move(l), multiplicative());
            else if (next(u'-'))
                l = binary('-', std::move(l), multiplicative());
            else
                return l;
        }
    }
    std::unique_ptr<Node> multiplicative()
    {
        auto l = power();
        for (;;) {
            if (next(u'*'))
                l = binary('*', std::move(l), power());
            else if (next(u'/'))
                l = binary('/', std::move(l), power());
            else
                return l;
        }
    }
    // Operands come from unary(), so a sign binds tighter than ^: "-2^2" is ((-2)^2). The loop
    // also makes ^ left-associative: "2^3^2" is ((2^3)^2).
    std::unique_ptr<Node> power()
    {
        auto l = unary();
        while (next(u'^'))
            l = binary('^', std::move(l), unary());
        return l;
    }
    // Each leading sign takes a Deeper level, so "---1" cannot recurse without limit; unary plus
    // adds no node. Several % nest: "50%%" is Percent(Percent(50)).
    std::unique_ptr<Node> unary()
    {
        if (next(u'-')) {
            Deeper d(this);
            auto n = std::make_unique<Node>();
            n->kind = Node::Negate;
            n->args.push_back(unary());
            return n;
        }
        if (next(u'+')) {
            Deeper d(this);
            return unary();
        }
        auto p = primary();
        while (next(u'%')) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Percent;
            n->args.push_back(std::move(p));
            p = std::move(n);
        }
        return p;
    }

    // Counts nesting for parentheses, signs and calls; past 100 its constructor throws and parsing
    // stops.
    struct Deeper
    {
        explicit Deeper(Parser *p) : parser(p)
        {
            if (++parser->depth > 100)
                parser->fail(QStringLiteral(u"嵌套层次太多"));
        }
        ~Deeper() { --parser->depth; }
        Parser *parser;
    };

    // Letters and digits of any script join a name; the dot keeps names such as "CEILING.MATH" and
    // "_XLFN.CONCAT" as one token.
    static bool nameChar(QChar c)
    {
        return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'\\';
    }

    // Chooses the kind of operand from its first non-space character.
    std::unique_ptr<Node> primary()
    {
        skip();
        if (at >= s.size())
            fail(QStringLiteral(u"公式不完整"));
        const QChar c = s[at];
        if (c == u'(') {
            Deeper d(this);
            ++at;
            auto n = comparison();
            if (!next(u')'))
                fail(QStringLiteral(u"缺少右括号“)”"));
            return n;
        }
        // A doubled quote inside text stands for one quote: "a""b" gives a"b.
        if (c == u'"') {
            auto n = std::make_unique<Node>();
            n->kind = Node::Text;
            ++at;
            for (;;) {
                if (at >= s.size())
                    fail(QStringLiteral(u"文字缺少结尾的引号"));
                if (s[at] == u'"') {
                    if (at + 1 < s.size() && s[at + 1] == u'"') {
                        n->text += u'"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                n->text += s[at++];
            }
            return n;
        }
        if (c == u'#') {
            for (const char *code : ErrorCodes) {
                const QString e = QString::fromLatin1(code);
                if (s.mid(at, e.size()).compare(e, Qt::CaseInsensitive) == 0) {
                    at += e.size();
                    auto n = std::make_unique<Node>();
                    n->kind = Node::Error;
                    n->text = e;
                    return n;
                }
            }
            fail(QStringLiteral(u"“%1”不是错误值").arg(s.mid(at, 8)));
        }
        // Digits, an optional fraction and an exponent; the exponent is taken only when digits
        // follow, so in "1e" the "e" is left over and parse() rejects it. ".5" is read as 0.5,
        // while "." alone fails the conversion.
        if (c.isDigit() || c == u'.') {
            const qsizetype from = at;
            while (at < s.size() && s[at].isDigit())
                ++at;
            if (at < s.size() && s[at] == u'.')
                for (++at; at < s.size() && s[at].isDigit();)
                    ++at;
            if (at < s.size() && (s[at] == u'e' || s[at] == u'E')) {
                qsizetype e = at + 1;
                if (e < s.size() && (s[e] == u'+' || s[e] == u'-'))
                    ++e;
                if (e < s.size() && s[e].isDigit()) {
                    at = e;
                    while (at < s.size() && s[at].isDigit())
                        ++at;
                }
            }
            bool ok = false;
            auto n = std::make_unique<Node>();
            n->number = QStringView(s).mid(from, at - from).toDouble(&ok);
            // Numbers that do not convert or are not finite are refused here rather than left to
            // the calculation.
            if (!ok || !std::isfinite(n->number))
                fail(QStringLiteral(u"“%1”不是数字").arg(s.mid(from, at - from)));
            return n;
        }
        // A doubled apostrophe inside the quoted name stands for one apostrophe.
        if (c == u'\'') {
            // 'Sheet name'!A1
            QString sheet;
            ++at;
            for (;;) {
                if (at >= s.size())
                    fail(QStringLiteral(u"工作表名称缺少结尾的引号"));
                if (s[at] == u'\'') {
                    if (at + 1 < s.size() && s[at + 1] == u'\'') {
                        sheet += u'\'';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                sheet += s[at++];
            }
            if (at >= s.size() || s[at] != u'!')
                fail(QStringLiteral(u"工作表名称后缺少“!”"));
            ++at;
            return reference(sheet, true);
        }
        // A name directly followed by '!' is a sheet name; a '(' after optional whitespace makes
        // it a call; TRUE and FALSE in any case are constants. Otherwise the same text is read
        // again from its start as a reference, and only if that fails does it become an
        // upper-cased Name.
        if (nameChar(c)) {
            const qsizetype from = at;
            while (at < s.size() && nameChar(s[at]))
                ++at;
            const QString name = s.mid(from, at - from);
            if (at < s.size() && s[at] == u'!') {
                ++at;
                return reference(name, true);
            }
            skip();
            if (at < s.size() && s[at] == u'(')
                return call(name);
            if (name.compare(u"TRUE", Qt::CaseInsensitive) == 0 || name.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
                auto n = std::make_unique<Node>();
                n->kind = Node::Boolean;
                // TRUE gives 1 and FALSE 0.
                n->number = name.compare(u"TRUE", Qt::CaseInsensitive) == 0;
                return n;
            }
            at = from;
            if (auto r = tryReference(QString(), false))
                return r;
            auto n = std::make_unique<Node>();
            n->kind = Node::Name;
            n->text = name.toUpper();
            at = from + name.size();
            return n;
        }
        fail(QStringLiteral(u"“%1”处无法识别").arg(s.mid(at, 12)));
    }

    // A cell (A1, $A$1), a range (A1:B5) or whole columns (A:C) at `at`.
    std::unique_ptr<Node> tryReference(const QString &sheet, bool hasSheet)
    {
        // On every failure `at` goes back to `from` and null is returned, so the caller can read
        // the same text another way.
        const qsizetype from = at;
        auto part = [&]() {
            const qsizetype p = at;
            while (at < s.size() && (s[at] == u'$' || (s[at].isLetterOrNumber() && s[at].unicode() < 128)))
                ++at;
            return QStringView(s).mid(p, at - p);
        };
        auto column = [](QStringView v) {
            if (v.startsWith(u'$'))
                v = v.mid(1);
            return SheetRef::columnIndex(v);
        };
        auto n = std::make_unique<Node>();
        n->kind = Node::Ref;
        n->text = sheet;
        n->hasSheet = hasSheet;
        const QStringView first = part();
        // A part followed by another name character, as in "A1_X" or "A1.B", is a name rather than
        // a reference.
        if (at < s.size() && nameChar(s[at])) {
            at = from;
            return nullptr;
        }
        // Corners are put in order: "B5:A1" gives rows 0 to 4 and columns 0 to 1. When the part
        // after ':' is no cell, `at` goes back to the colon, leaving it unread so parse() fails on
        // it.
        if (SheetRef::parse(first, n->row1, n->column1)) {
            n->row2 = n->row1;
            n->column2 = n->column1;
            if (at < s.size() && s[at] == u':') {
                const qsizetype colon = at++;
                const QStringView second = part();
                int r = 0, c = 0;
                if (SheetRef::parse(second, r, c) && !(at < s.size() && nameChar(s[at]))) {
                    n->row1 = std::min(n->row1, r);
                    n->row2 = std::max(n->row2, r);
                    n->column1 = std::min(n->column1, c);
                    n->column2 = std::max(n->column2, c);
                } else {
                    at = colon;
                }
            }
            return n;
        }
        // Whole columns cover every row: "A:C" gives rows 0 to 1048575 and columns 0 to 2.
        const int c1 = column(first);
        if (c1 >= 0 && at < s.size() && s[at] == u':') {
            ++at;
            const int c2 = column(part());
            if (c2 >= 0 && !(at < s.size() && nameChar(s[at]))) {
                n->row1 = 0;
                n->row2 = SheetRef::MaxRows - 1;
                n->column1 = std::min(c1, c2);
                n->column2 = std::max(c1, c2);
                return n;
            }
        }
        at = from;
        return nullptr;
    }

    // After "Sheet!" only a reference or "#REF!" may follow; the latter becomes an Error node
    // holding "#REF!".
    std::unique_ptr<Node> reference(const QString &sheet, bool hasSheet)
    {
        if (auto r = tryReference(sheet, hasSheet))
            return r;
        if (s.mid(at, 5).compare(u"#REF!", Qt::CaseInsensitive) == 0) {
            at += 5;
            auto n = std::make_unique<Node>();
            n->kind = Node::Error;
            n->text = QStringLiteral("#REF!");
            return n;
        }
        fail(QStringLiteral(u"“%1!”后缺少单元格引用").arg(sheet));
    }

    // The three prefixes are tried in order and the longest comes first, so "_XLFN._XLWS.SORT" is
    // stored as "SORT". "F()" gets no arguments, while an empty slot as in "IF(A1,,2)" becomes a
    // Missing node.
    std::unique_ptr<Node> call(const QString &name)
    {
        Deeper d(this);
        auto n = std::make_unique<Node>();
        n->kind = Node::Call;
        n->text = name.toUpper();
        for (const char *prefix : {"_XLFN._XLWS.", "_XLFN.", "_XLWS."})
            if (n->text.startsWith(QLatin1String(prefix)))
                n->text.remove(0, qsizetype(std::strlen(prefix)));
        // Always consumes the '(' that primary() saw before calling.
        next(u'(');
        if (next(u')'))
            return n;
        for (;;) {
            const QChar c = peek();
            if (c == u',' || c == u')') {
                auto missing = std::make_unique<Node>();
                missing->kind = Node::Missing;
                n->args.push_back(std::move(missing));
            } else {
                n->args.push_back(comparison());
            }
            if (next(u','))
                continue;
            if (next(u')'))
                return n;
            fail(QStringLiteral(u"函数 %1 缺少右括号“)”").arg(n->text));
        }
    }

    const QString &s;
    qsizetype at = 0;
    int depth = 0;
    int operators = 0;
};

// Only functions of the Functions table are checked; program functions and unknown names pass with
// any count. Example: "ROUND(1)" has 1 argument against a minimum of 2 and fails. Arguments are
// checked recursively, so nested calls are covered too.
void checkArity(const Node &n)
{
    if (n.kind == Node::Call)
        if (const Function *f = function(n.text))
            if (int(n.args.size()) < f->min || int(n.args.size()) > f->max)
                throw ParseError{QStringLiteral(u"函数 %1 的参数个数不对").arg(n.text)};
    for (const auto &a : n.args)
        checkArity(*a);
}

// ---------------------------------------------------------------------------
// Values


} // namespace

// An exact, case-sensitive comparison of Latin-1 bytes, so the name must already be upper-cased as
// call() stores it.
const Function *function(const QString &name)
{
    const QByteArray n = name.toLatin1();
    for (const Function &f : Functions)
        if (n == f.name)
            return &f;
    return nullptr;
}

// The same exact comparison as function(), against the table of functions left to the spreadsheet
// program.
bool isProgramFunction(const QString &name)
{
    const QByteArray n = name.toLatin1();
    for (const char *f : ProgramFunctions)
        if (n == f)
            return true;
    return false;
}

// Returns the root, or null with the message in `error` when `error` is not null; a formula that
// parses but has a wrong argument count also gives null.
std::unique_ptr<TSheetFormulaNode> parse(const QString &formula, QString *error)
{
    try {
        Parser parser(formula);
        auto root = parser.parse();
        checkArity(*root);
        return root;
    } catch (const ParseError &e) {
        if (error)
            *error = e.message;
        return nullptr;
    }
}

} // namespace SheetFormulaParser
