/*
 * Types the water calculation into the word processor as a series of selection operations. TTypist
 * wraps the application's selection and turns lists of TPiece runs into plain or subscript text,
 * EQ fields and four-column tables. Write reads the scheme's head flags and the already computed
 * TYSResult in a fixed item order, and each step types wherever the previous one left the
 * selection. Formulas are fields, either typed run by run so that subscripts can sit inside the
 * code, or given whole with the numbers filled in. QReason joins the same pieces that Write types
 * for item 11, so the plain sentence and the document come from one source.
 */
#include "YSDocument.h"

#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordFields.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <functional>
#include <vector>

namespace YSDocument {

QString DocumentName()
{
    return QStringLiteral(u"施工用水计算");
}

QString WindowCaption()
{
    return QStringLiteral(u"施工用水投标书结构");
}

namespace {

// Two decimals, used for nearly every quantity and coefficient; 3.456 gives "3.46".
QString f2(float v)
{
    return QString::asprintf("%.2f", double(v));
}
// No decimals, used for t, tLiving, P1 and P2; 7.6 gives "8".
QString f0(float v)
{
    return QString::asprintf("%.0f", double(v));
}
// One decimal, used for the percentage rates and for d in millimetres.
QString f1(double v)
{
    return QString::asprintf("%.1f", v);
}

// A piece of typed text: plain, or lowered (a subscript).
struct TPiece
{
    QString text;
    bool sub = false;
};
using TPieces = std::vector<TPiece>;

// S and T build the runs that Type(TPieces) walks: S for a lowered run, T for ordinary text. For
// example {T("q"), S("1")} types q with a subscript 1.
TPiece S(const QString &t)
{
    return {t, true};
}
TPiece T(const QString &t)
{
    return {t, false};
}

// The typing of one document: the selection of its word processor.
class TTypist
{
public:
    // Holds references to the application and to the selection it returns. Every method types or
    // moves at that one selection, so calls must run in document order.
    TTypist(TWordApplication &word) : m_word(word), m_sel(word.Selection()) {}

    void Type(const QString &text) { m_sel.TypeText(text); }
    void Sub(const QString &text)
    {
        // Subscript is switched off again after the run, so whatever is typed next is ordinary
        // text.
        m_sel.Font().SetSubscript(true);
        m_sel.TypeText(text);
        m_sel.Font().SetSubscript(false);
    }
    void Type(const TPieces &pieces)
    {
        for (const TPiece &p : pieces)
            p.sub ? Sub(p.text) : Type(p.text);
    }
    // A field whose code is typed run by run (subscripts inside the equation).
    void TypedField(const TPieces &code)
    {
        // The field is created with a two-space placeholder code. Its code range is then selected,
        // so the typed runs replace the placeholder, which lets subscripts appear inside the
        // equation code.
        auto field = m_word.ActiveDocument()->Fields().Add(m_sel.Range(), Wd::FieldEmpty, QStringLiteral("  "), false);
        field->SetShowCodes(true);
        field->Code()->Select();
        Type(code);
        // Hiding the codes shows the field's result. EndKey then moves the selection past the
        // field to the end of the line, so the next Type lands after it.
        field->SetShowCodes(false);
        m_sel.EndKey(Wd::Line);
    }
    // A field with its whole code given.
    void Field(const QString &code)
    {
        // The code goes in as one string, so no part of it can be a subscript; Write uses this for
        // the formulas with their numbers filled in.
        m_word.ActiveDocument()->Fields().Add(m_sel.Range(), Wd::FieldEmpty, code, false);
    }
    // A table of 4 columns: the header cells, then a row per list row; the
    // selection leaves it below.
    void Table(const std::vector<TPieces> &header, const std::vector<QStringList> &rows)
    {
        // The table starts with a single row, and header[i] goes into cell i, with one move right
        // between cells. Each further row comes from moving right past the last cell, so each row
        // of `rows` needs four cells to line up under the header.
        auto table = m_word.ActiveDocument()->Tables().Add(m_sel.Range(), 1, 4);
        for (size_t i = 0; i < header.size(); ++i) {
            if (i > 0)
                m_sel.MoveRight(Wd::Cell);
            Type(header[i]);
        }
        for (const QStringList &row : rows) {
            for (const QString &cell : row) {
                m_sel.MoveRight(Wd::Cell);
                Type(cell);
            }
        }
        // Cells read left-aligned, not spread like the justified body text,
        // and without its first-line indent.
        TWordParagraphFormat cells = table->Range()->ParagraphFormat();
        cells.SetAlignment(0);
        cells.SetFirstLineIndent(0);
        // One character right and then one line down takes the selection out of the last cell to
        // the paragraph below the table, where typing continues.
        m_sel.MoveRight(Wd::Character, 1);
        m_sel.MoveDown(Wd::Line, 1);
    }
    TWordSelection &Selection() { return m_sel; }

private:
    TWordApplication &m_word;
    TWordSelection &m_sel;
};

const TPieces &Consumers()
{
    // The opening parenthesis is here but the closing one is not: Reason closes it with ")", and
    // item 10 closes it with "）".
    static const TPieces p = {T(QStringLiteral("(q")), S(QStringLiteral("1")), T(QStringLiteral("+q")), S(QStringLiteral("2")),
                              T(QStringLiteral("+q")), S(QStringLiteral("3")), T(QStringLiteral("+q")), S(QStringLiteral("4"))};
    return p;
}

// Item 11's opening, the relation of S to q5 and the area clause, all true of
// the numbers shown.
TPieces Reason(const TYSResult &r)
{
    // Starts with a line break, which QReason trims away again.
    TPieces p = {T(QStringLiteral(u"\r\n因为 "))};
    p.insert(p.end(), Consumers().begin(), Consumers().end());
    // YSCalc::Relation supplies the comparison text between S and q5, so the sentence agrees with
    // the numbers shown.
    p.push_back(T(QStringLiteral(") ") + YSCalc::Relation(r.S, r.q5) + QStringLiteral(" q")));
    p.push_back(S(QStringLiteral("5")));
    // The area is compared with 5 ha in the same way; the area is shown with two decimals.
    p.push_back(T(QStringLiteral(u"，而且工地面积= %1 ha %2 5 ha，\r\n").arg(f2(r.Area), YSCalc::Relation(r.Area, 5.0f))));
    return p;
}

} // namespace

QString QReason(const TYSResult &result)
{
    QString text;
    // Joining only the text drops the subscript flag, so q with a lowered 5 becomes "q5".
    // trimmed() then strips the line breaks that Reason adds at both ends.
    for (const TPiece &p : Reason(result))
        text += p.text;
    return text.trimmed();
}

void Write(TWordApplication &word, const TYSScheme &scheme, const TYSResult &r)
{
    TTypist w(word);
    TWordSelection &sel = w.Selection();
    const TCalcRow &h = scheme.Head;
    // flag and num read the scheme row. plain formats a list value the way CalcRows::Display
    // formats a Number column, using a column built here with only its type set.
    auto flag = [&](const char *f) { return CalcRows::Flag(h, QString::fromLatin1(f)); };
    auto num = [&](const char *f) { return CalcRows::Number(h, QString::fromLatin1(f)); };
    auto plain = [](const TCalcRow &row, const char *f) { return CalcRows::Display({QString(), QString(), TCalcType::Number, {}, {}}, row.value(QString::fromLatin1(f))); };
    auto text = [](const TCalcRow &row, const char *f) { return CalcRows::Text(row, QString::fromLatin1(f)); };
    const QString one = QStringLiteral("1"), two = QStringLiteral("2"), three = QStringLiteral("3"), four = QStringLiteral("4"),
                  five = QStringLiteral("5");

    // 1. The title.
    sel.Font().SetBold(true);
    // 1 and 3 are Word's centred and justified paragraph alignments: the title is centred and the
    // body is justified.
    sel.ParagraphFormat().SetAlignment(1);
    w.Type(QStringLiteral(u"施工用水量及主干管径的计算\r\n"));
    sel.Font().SetBold(false);
    sel.ParagraphFormat().SetAlignment(3);

    // 2. Construction water on site.
    w.Type({T(QStringLiteral(u"\r\n1．现场施工用水量q")), S(one), T(QStringLiteral(u"：\r\n"))});
    // One table row per site row, in list order: name, DE, unit and quantity. An empty list leaves
    // only the header row.
    std::vector<QStringList> rows;
    for (const TCalcRow &row : scheme.Site)
        rows.push_back({text(row, "YSName"), plain(row, "DE"), text(row, "Unit"), plain(row, "Quantity")});
    w.Table({{T(QStringLiteral(u"施工用水对象"))},
             {T(QStringLiteral(u"耗水量(N")), S(one), T(QStringLiteral(")"))},
             {T(QStringLiteral(u"单位"))},
             {T(QStringLiteral(u"日工程量(Q")), S(one), T(QStringLiteral(")"))}},
            rows);

    // 3.-5. Its formula, values and result.
    w.Type({T(QStringLiteral(u"\r\n计算公式： q")), S(one), T(QStringLiteral(" = "))});
    // The general formula is typed run by run because its symbols carry subscripts; the version
    // with numbers below is a plain Field.
    w.TypedField({T(QStringLiteral("EQ k")), S(one), T(QStringLiteral(u"∑\\F(Q")), S(one), T(QStringLiteral(u"×N")), S(one),
                  T(QStringLiteral(",T")), S(one), T(QStringLiteral(u"×t) \\F(k")), S(two), T(QStringLiteral(u",8×3600)"))});
    w.Type({T(QStringLiteral(u"\r\n式中 K")), S(one), T(QStringLiteral(u"取（%1）").arg(f2(r.K1))), T(QStringLiteral(u"，K")), S(two),
            T(QStringLiteral(u"取（%1）").arg(f2(r.K2))), T(QStringLiteral(u"，T")), S(one),
            T(QStringLiteral(u"取（%1），t取（%2）").arg(f2(r.T1), f0(r.t)))});
    w.Type({T(QStringLiteral(u"\r\n则 q")), S(one), T(QStringLiteral(" = "))});
    // The filled-in formula shows the values the result holds. The q1 printed on the next line is
    // read from the result, not computed from this arithmetic.
    w.Field(QStringLiteral(u"EQ %1×\\F(%2,%3×%4) \\F(%5,8×3600)").arg(f2(r.K1), f2(r.SumQ1N1), f2(r.T1), f0(r.t), f2(r.K2)));
    w.Type(QStringLiteral(u"\r\n     = %1\r\n").arg(f2(r.q1)));

    // 6. Machinery.
    if (!flag("SGJX")) {
        w.Type(QStringLiteral(u"\r\n2．无特殊用水机械，故不计机械用水量："));
    } else if (flag("SGJXBL")) {
        // The rate is shown twice: as entered with one decimal, and as a factor with two. A rate
        // of 5 gives "5.0 %" and "0.05"; q2 itself is read from the result.
        w.Type({T(QStringLiteral(u"\r\n2．机械用水量q")), S(two),
                T(QStringLiteral(u"按施工用水的 %1 %计算；").arg(f1(num("SGJXRate")))), T(QStringLiteral("\r\n q")), S(two),
                T(QStringLiteral(u" = %1×%2").arg(f2(r.q1), f2(float(num("SGJXRate") / 100)))),
                T(QStringLiteral("\r\n   = %1").arg(f2(r.q2)))});
    } else if (!scheme.Machines.isEmpty()) {
        w.Type({T(QStringLiteral(u"\r\n2．施工机械用水量q")), S(two), T(QStringLiteral(u"：\r\n"))});
        std::vector<QStringList> machines;
        for (const TCalcRow &row : scheme.Machines)
            machines.push_back({text(row, "YSName"), plain(row, "DE"), text(row, "Unit"),
                                CalcRows::Display({QString(), QString(), TCalcType::Integer, {}, {}}, row.value(QStringLiteral("Quantity")))});
        w.Table({{T(QStringLiteral(u"用水机械名称"))},
                 {T(QStringLiteral(u"耗水量(N")), S(two), T(QStringLiteral(")"))},
                 {T(QStringLiteral(u"单位"))},
                 {T(QStringLiteral(u"同一种机械台数(Q")), S(two), T(QStringLiteral(")"))}},
                machines);
        w.Type({T(QStringLiteral(u"\r\n计算公式：q")), S(two), T(QStringLiteral(" = "))});
        w.TypedField({T(QStringLiteral("EQ k")), S(one), T(QStringLiteral(u"∑Q")), S(two), T(QStringLiteral(u"×N")), S(two),
                      T(QStringLiteral(" \\F(k")), S(two), T(QStringLiteral(u",8×3600)"))});
        w.Type({T(QStringLiteral(u"\r\n式中 K")), S(one), T(QStringLiteral(u"取（%1）").arg(f2(r.JXK1))), T(QStringLiteral(u"，K")),
                S(two), T(QStringLiteral(u"取（%1）").arg(f2(r.JXK2)))});
        w.Type({T(QStringLiteral(u"\r\n则 q")), S(two), T(QStringLiteral(" = "))});
        w.Field(QStringLiteral(u"EQ %1×%2 \\F(%3,8×3600)").arg(f2(r.JXK1), f2(r.SumQ2N2), f2(r.JXK2)));
        w.Type(QStringLiteral(u"\r\n     = %1\r\n").arg(f2(r.q2)));
    }

    // 7. Living water on the site.
    if (!flag("SHSG")) {
        w.Type({T(QStringLiteral(u"\r\n3．施工现场生活用水q")), S(three), T(QStringLiteral(u"忽略不计："))});
    } else if (flag("SHSGBL")) {
        w.Type({T(QStringLiteral(u"\r\n3．施工现场生活用水q")), S(three),
                T(QStringLiteral(u"按施工用水的 %1 %计算：").arg(f1(num("SHSGRate")))), T(QStringLiteral("\r\n q")), S(three),
                T(QStringLiteral(u" = %1×%2").arg(f2(r.q1), f2(float(num("SHSGRate") / 100)))),
                T(QStringLiteral("\r\n   = %1").arg(f2(r.q3)))});
    } else {
        w.Type({T(QStringLiteral(u"\r\n3．施工现场生活用水q")), S(three), T(QStringLiteral(u"：\r\n计算公式：q")), S(three),
                T(QStringLiteral(" = "))});
        // Site living water divides by t×8×3600, with tLiving standing for t, while item 4 divides
        // by 24×3600.
        w.TypedField({T(QStringLiteral("EQ P")), S(one), T(QStringLiteral(u"×N")), S(three), T(QStringLiteral(" \\F(k")), S(four),
                      T(QStringLiteral(u",t×8×3600)"))});
        w.Type({T(QStringLiteral(u"\r\n式中 P")), S(one), T(QStringLiteral(u"取（%1 人）").arg(f0(r.P1))), T(QStringLiteral(u"，N")),
                S(three), T(QStringLiteral(u"取（%1 L/s）").arg(f2(r.N3))), T(QStringLiteral(u"，K")), S(four),
                T(QStringLiteral(u"取（%1），t取（%2）").arg(f2(r.K4), f0(r.tLiving)))});
        w.Type({T(QStringLiteral(u"\r\n则 q")), S(three), T(QStringLiteral(" = "))});
        w.Field(QStringLiteral(u"EQ %1×%2 \\F(%3,%4×8×3600)").arg(f2(r.P1), f2(r.N3), f2(r.K4), f0(r.tLiving)));
        w.Type(QStringLiteral(u"\r\n     = %1\r\n").arg(f2(r.q3)));
    }

    // 8. Living water of the camp.
    if (!flag("SHJM")) {
        w.Type({T(QStringLiteral(u"\r\n4．生活区生活用水q")), S(four), T(QStringLiteral(u"忽略不计："))});
    } else if (flag("SHJMBL")) {
        w.Type({T(QStringLiteral(u"\r\n4．生活区生活用水q")), S(four),
                T(QStringLiteral(u"按施工用水的 %1 %计算：").arg(f1(num("SHJMRate")))), T(QStringLiteral("\r\n q")), S(four),
                T(QStringLiteral(u" = %1×%2").arg(f2(r.q1), f2(float(num("SHJMRate") / 100)))),
                T(QStringLiteral("\r\n   = %1").arg(f2(r.q4)))});
    } else {
        w.Type({T(QStringLiteral(u"\r\n4．生活区生活用水q")), S(four), T(QStringLiteral(u"：\r\n计算公式：q")), S(four),
                T(QStringLiteral(" = "))});
        w.TypedField({T(QStringLiteral("EQ P")), S(two), T(QStringLiteral(u"×N")), S(four), T(QStringLiteral(" \\F(k")), S(three),
                      T(QStringLiteral(u",24×3600)"))});
        w.Type({T(QStringLiteral(u"\r\n式中 P")), S(two), T(QStringLiteral(u"取（%1 人）").arg(f0(r.P2))), T(QStringLiteral(u"，N")),
                S(four), T(QStringLiteral(u"取（%1）").arg(f2(r.N4))), T(QStringLiteral(u"，K")), S(three),
                T(QStringLiteral(u"取（%1）").arg(f2(r.K3)))});
        w.Type({T(QStringLiteral(u"\r\n则 q")), S(four), T(QStringLiteral(" = "))});
        w.Field(QStringLiteral(u"EQ %1×%2 \\F(%3,24×3600)").arg(f0(r.P2), f2(r.N4), f2(r.K3)));
        w.Type(QStringLiteral(u"\r\n     = %1\r\n").arg(f2(r.q4)));
    }

    // 9. Fire water.
    w.Type({T(QStringLiteral(u"\r\n5．消防用水量q")), S(five), T(QStringLiteral(u"查施工手册，消防用水取 %1\r\n").arg(f2(r.q5)))});

    // 10. The total.
    w.Type({T(QStringLiteral(u"\r\n6．总用水量Q：\r\n")), T(QStringLiteral(u"已知 "))});
    // Consumers() leaves the parenthesis open, and the full-width "）" typed next closes it.
    w.Type(Consumers());
    w.Type(QStringLiteral(u"）= %1 ").arg(f2(r.S)));

    // 11. Why Q is what it is.
    w.Type(Reason(r));
    w.Type(QStringLiteral(u"所以 Q = "));
    switch (r.Rule) {
    case TYSResult::QIsSum:
        w.Type({T(QStringLiteral("q")), S(one), T(QStringLiteral("+q")), S(two), T(QStringLiteral("+q")), S(three),
                T(QStringLiteral("+q")), S(four),
                T(QStringLiteral(" = %1+%2+%3+%4 = %5 \r\n").arg(f2(r.q1), f2(r.q2), f2(r.q3), f2(r.q4), f2(r.Q)))});
        break;
    case TYSResult::QIsFire:
        w.Type({T(QStringLiteral("q")), S(five), T(QStringLiteral(" = %1\r\n").arg(f2(r.Q)))});
        break;
    case TYSResult::QIsFireHalf:
        w.Type({T(QStringLiteral("q")), S(five), T(QStringLiteral("+(q")), S(one), T(QStringLiteral("+q")), S(two),
                T(QStringLiteral("+q")), S(three), T(QStringLiteral("+q")), S(four), T(QStringLiteral(u")/2，\r\n")),
                T(QStringLiteral(" Q = %1+(%2+%3+%4+%5)/2 = %6 \r\n").arg(f2(r.q5), f2(r.q1), f2(r.q2), f2(r.q3), f2(r.q4), f2(r.Q)))});
        break;
    }

    // 12. The main pipe.
    w.Type(QStringLiteral(u"\r\n7．管径d的计算："));
    w.Type(QStringLiteral(u"\r\n计算公式：d = "));
    w.Field(QStringLiteral(u"EQ \\R(,\\F(4Q,π×υ×1000))"));
    w.Type(QStringLiteral(u"\r\n式中υ= %1 ").arg(f2(r.V)));
    w.Type(QStringLiteral(u"\r\n所以 d = "));
    w.Field(QStringLiteral(u"EQ \\R(,\\F(4×%1,3.14×%2×1000))").arg(f2(r.Q), f2(r.V)));
    // d is printed in metres with five decimals, then times 1000 with one decimal: d = 0.10234
    // prints "0.10234 (m) = 102.3 (mm)".
    w.Type(QStringLiteral(u"\r\n       = %1 (m) = %2 (mm)").arg(QString::asprintf("%.5f", double(r.d)), f1(double(r.d) * 1000)));

    // Story moves the selection to the start of the whole document, not just the current line.
    sel.HomeKey(Wd::Story);
}

} // namespace YSDocument
