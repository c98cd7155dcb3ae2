/*
 * Converts sums of money between integer fen (hundredths of a yuan) and their written forms:
 * capital Chinese numerals such as 壹仟零伍拾元伍角, and figures such as 1,050.50. ParseCapital splits at
 * 元 and reads the yuan through Whole, Below100m and Below10k. Each of these splits at its own unit
 * (亿, 万) and hands the parts down, then the 角 and 分 are read with a pattern. Each level returns
 * nullopt for text it cannot read. FormatCapital goes the other way, writing four-digit groups
 * with Below10kText.
 */
#include "ChineseAmount.h"

#include <QRegularExpression>

namespace ChineseAmount {

namespace {

const QString Digits = QStringLiteral(u"零壹贰叁肆伍陆柒捌玖");

int DigitOf(QChar c)
{
    const qsizetype i = Digits.indexOf(c);
    return i >= 0 ? int(i) : -1;
}

int UnitOf(QChar c)
{
    switch (c.unicode()) {
    case u'拾': return 10;
    case u'佰': return 100;
    case u'仟': return 1000;
    default: return 0;
    }
}

// A number below ten thousand: 壹仟零伍拾, 拾伍, 玖. Units fall from left to
// right, every digit but the last stands before a unit, 零 only between them.
std::optional<qint64> Below10k(const QString &s)
{
    if (s.isEmpty())
        return std::nullopt;
    qint64 total = 0;
    int pending = -1;     // a digit waiting for its unit
    // Starting above 仟 means that no unit has been seen yet.
    int lastUnit = 10000; // the units seen so far fall
    bool zero = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'零') {
            // 零 may stand only between a unit and the next digit: not at either end, not after a
            // digit still waiting for its unit, and not twice in a row.
            if (pending >= 0 || zero || i == 0 || i + 1 == s.size())
                return std::nullopt;
            zero = true;
            continue;
        }
        if (const int d = DigitOf(c); d > 0) {
            if (pending >= 0)
                return std::nullopt;
            pending = d;
            continue;
        }
        const int unit = UnitOf(c);
        // Units must strictly fall, and 万 or 亿 here are rejected.
        if (unit == 0 || unit >= lastUnit)
            return std::nullopt;
        if (pending < 0) {
            // "拾伍" stands for fifteen only at the start.
            if (unit != 10 || i != 0)
                return std::nullopt;
            pending = 1;
        }
        // A gap of more than one place is written with 零 (壹仟零伍拾).
        if (lastUnit != 10000 && unit * 10 != lastUnit && !zero)
            return std::nullopt;
        total += qint64(pending) * unit;
        pending = -1;
        lastUnit = unit;
        zero = false;
    }
    // A final digit must follow 拾 or a 零, or stand alone: 壹佰零伍 gives 105, but 壹佰伍 is rejected.
    if (pending >= 0) {
        if (lastUnit != 10000 && lastUnit != 10 && !zero)
            return std::nullopt;
        total += pending;
    }
    return total;
}

// A number below one hundred million: [N万][零]N.
std::optional<qint64> Below100m(const QString &s)
{
    const qsizetype wan = s.indexOf(u'万');
    if (wan < 0)
        return Below10k(s);
    // Only one 万 is allowed, and the part before it must be at least 壹.
    if (s.indexOf(u'万', wan + 1) >= 0)
        return std::nullopt;
    const std::optional<qint64> high = Below10k(s.left(wan));
    if (!high || *high == 0)
        return std::nullopt;
    QString rest = s.mid(wan + 1);
    // One 零 may follow 万: 壹万零伍佰 gives 10000 + 500 = 10500.
    if (rest.startsWith(u'零'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return *high * 10000;
    const std::optional<qint64> low = Below10k(rest);
    if (!low)
        return std::nullopt;
    return *high * 10000 + *low;
}

std::optional<qint64> Whole(const QString &s)
{
    // Below10k rejects a lone 零, so zero is handled here.
    if (s == u"零")
        return 0;
    const qsizetype yi = s.indexOf(u'亿');
    if (yi < 0)
        return Below100m(s);
    const std::optional<qint64> high = Below100m(s.left(yi));
    if (!high || *high == 0)
        return std::nullopt;
    QString rest = s.mid(yi + 1);
    if (rest.startsWith(u'零'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return *high * 100000000;
    const std::optional<qint64> low = Below100m(rest);
    if (!low)
        return std::nullopt;
    return *high * 100000000 + *low;
}

// Writes n below 10000 with units and drops trailing zeros. A 零 goes before a digit that follows
// zeros once a digit is written, or before the first digit when leadingZero marks a higher group
// before it. For example, 1050 gives 壹仟零伍拾, and 50 with leadingZero gives 零伍拾.
QString Below10kText(int n, bool leadingZero)
{
    static const int units[] = {1000, 100, 10, 1};
    static const QString unitText = QStringLiteral(u"仟佰拾");
    QString out;
    bool zero = leadingZero;
    bool started = false;
    for (int i = 0; i < 4; ++i) {
        const int d = (n / units[i]) % 10;
        if (d == 0) {
            if (started || leadingZero)
                zero = true;
            continue;
        }
        if (zero && (started || leadingZero))
            out += u'零';
        zero = false;
        started = true;
        out += Digits.at(d);
        if (i < 3)
            out += unitText.at(i);
    }
    return out;
}

} // namespace

bool IsCapitalChar(QChar c)
{
    static const QString chars = QStringLiteral(u"零壹贰叁肆伍陆柒捌玖拾佰仟万亿元圆角分整正");
    return chars.contains(c);
}

std::optional<qint64> ParseCapital(const QString &input)
{
    QString s = input;
    // Blanks, a 人民币 prefix and a final 整 or 正 are dropped, and 圆 is read as 元.
    s.remove(QRegularExpression(QStringLiteral(u"\\s")));
    if (s.startsWith(u"人民币"))
        s.remove(0, 3);
    s.replace(u'圆', u'元');
    if (s.endsWith(u'整') || s.endsWith(u'正'))
        s.chop(1);
    if (s.isEmpty())
        return std::nullopt;
    qint64 yuan = 0;
    QString small = s;
    const qsizetype y = s.indexOf(u'元');
    if (y >= 0) {
        if (s.indexOf(u'元', y + 1) >= 0)
            return std::nullopt;
        const std::optional<qint64> whole = Whole(s.left(y));
        if (!whole)
            return std::nullopt;
        yuan = *whole;
        small = s.mid(y + 1);
        // A 零 right after 元 must lead on to a 角 or 分 part.
        if (small.startsWith(u'零')) {
            small.remove(0, 1);
            if (small.isEmpty())
                return std::nullopt;
        }
    } else if (!s.contains(u'角') && !s.contains(u'分')) {
        return std::nullopt;
    }
    // What follows the yuan: [N角][[零]N分].
    qint64 fen = 0;
    // 角 and 分 each take one digit from 壹 to 玖, and a 零 may come before the 分. For 壹佰元零伍分, yuan is
    // 100 and small becomes 伍分 once its 零 is stripped, giving 10005 fen.
    static const QRegularExpression smallPattern(QStringLiteral(u"^(?:([壹贰叁肆伍陆柒捌玖])角)?(?:零?([壹贰叁肆伍陆柒捌玖])分)?$"));
    const QRegularExpressionMatch m = smallPattern.match(small);
    if (!m.hasMatch())
        return std::nullopt;
    if (!m.captured(1).isEmpty())
        fen += 10 * DigitOf(m.captured(1).at(0));
    if (!m.captured(2).isEmpty())
        fen += DigitOf(m.captured(2).at(0));
    if (y < 0 && fen == 0)
        return std::nullopt;
    return yuan * 100 + fen;
}

QString FormatCapital(qint64 fen)
{
    if (fen < 0)
        return {};
    const qint64 yuan = fen / 100;
    const int jiao = int(fen / 10 % 10);
    const int cents = int(fen % 10);
    QString out;
    if (yuan > 0) {
        // The yuan splits into 亿, 万 and unit groups, and a 亿 count of 10000 or more is itself
        // written with 万.
        const int yi = int(yuan / 100000000);
        const int wan = int(yuan / 10000 % 10000);
        const int rest = int(yuan % 10000);
        // Set once a higher group is written, so that a lower group with leading zeros starts with
        // 零.
        bool before = false;
        if (yi > 0) {
            const int yiWan = yi / 10000, yiRest = yi % 10000;
            if (yiWan > 0)
                out += Below10kText(yiWan, false) + u'万';
            if (yiRest > 0)
                out += Below10kText(yiRest, yiWan > 0 && yiRest < 1000);
            out += u'亿';
            before = true;
        }
        if (wan > 0) {
            out += Below10kText(wan, before && wan < 1000) + u'万';
            before = true;
        } else if (before && rest > 0) {
            out += u'零';
            before = false;
        }
        if (rest > 0)
            out += Below10kText(rest, before && rest < 1000);
        out += u'元';
    }
    // With no 角 or 分 the text ends in 整, and zero is written 零元整.
    if (jiao == 0 && cents == 0)
        return (out.isEmpty() ? QStringLiteral(u"零元") : out) + u'整';
    if (jiao > 0)
        out += Digits.at(jiao) + QStringLiteral(u"角");
    else if (yuan > 0)
        out += u'零';
    if (cents > 0)
        out += Digits.at(cents) + QStringLiteral(u"分");
    return out;
}

std::optional<qint64> ParseFigures(const QString &input)
{
    // Accepts an optional 人民币 or RMB, ￥ or ¥, a whole part that is plain or grouped by threes with
    // ASCII or full-width commas, up to six decimals, and an optional 元 or 万元.
    static const QRegularExpression pattern(
        QStringLiteral(u"^(?:人民币|RMB)?\\s*[￥¥]?\\s*(\\d{1,3}(?:[,，]\\d{3})+|\\d+)(?:\\.(\\d{1,6}))?\\s*(万元|元)?$"));
    const QRegularExpressionMatch m = pattern.match(input.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(1);
    whole.remove(u',').remove(u'，');
    QString decimals = m.captured(2);
    const bool wan = m.captured(3) == u"万元";
    // With 万元 one unit is 10000 yuan, so six decimals reach the fen: 1.5万元 gives 1000000 + 500000
    // = 1500000 fen.
    const int places = wan ? 6 : 2;
    if (decimals.size() > places) {
        // Figures past the fen must all be zero.
        if (QStringView(decimals).mid(places).toString().count(u'0') != decimals.size() - places)
            return std::nullopt;
        decimals.truncate(places);
    }
    decimals = decimals.leftJustified(places, u'0');
    bool ok = false;
    const qint64 w = whole.toLongLong(&ok);
    if (!ok || whole.size() > 13)
        return std::nullopt;
    const qint64 d = decimals.toLongLong();
    return wan ? w * 1000000 + d : w * 100 + d;
}

QString FormatFigures(qint64 fen)
{
    QString whole = QString::number(fen / 100);
    // Commas go in every three figures from the right: 123456789 fen gives 1,234,567.89.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return whole + u'.' + QStringLiteral("%1").arg(fen % 100, 2, 10, QLatin1Char('0'));
}

} // namespace ChineseAmount
