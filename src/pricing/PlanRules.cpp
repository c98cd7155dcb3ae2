/*
 * Supplies the arithmetic behind the three evaluation methods: checks on typed numbers, an exact
 * 18-decimal sum for the weights, rounding to three decimals, unbiased draws from 0 to 99, and a
 * two-stage evaluation. Prepare does the draw-free work of a combination once. It fixes the valid
 * interval and the bids that stay, and for methods 2 and 3 also the final result. Evaluate then
 * applies the draws, which only method 1 uses, so it must receive a combination prepared with the
 * same parameters.
 */
#include "PlanRules.h"

#include "platform/core/BidError.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace Pricing {

const QStringList &RuleTexts()
{
    static const QStringList texts{QStringLiteral(u"无标底招标，有标底评标 评标法"), QStringLiteral(u"有标底总价复合评标法"),
                                   QStringLiteral(u"无标底评标法")};
    return texts;
}

int RuleNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    const int index = RuleTexts().indexOf(trimmed);
    // Index 0 of the list is method 1, so the second text yields 2; a text not in the list gives
    // 0.
    return index < 0 ? 0 : index + 1;
}

bool IsDecimalText(const QString &text)
{
    // Forms such as "12.", "+5" and ".25" match; exponents, thousands separators and a lone sign
    // do not.
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    return decimal.match(text.trimmed()).hasMatch();
}

bool IsIntegerText(const QString &text)
{
    // At most nine digits, so a matching text always fits in an int when converted.
    static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\d{1,9}$)"));
    return integer.match(text.trimmed()).hasMatch();
}

namespace {

constexpr int Decimals = 18;

// A decimal text as an integer count of 10^-18; nullopt when it is not a
// decimal or too large. Digits beyond the 18th decimal are cut off.
std::optional<__int128> ScaledDecimal(const QString &text)
{
    if (!IsDecimalText(text))
        return std::nullopt;
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    const qsizetype dot = t.indexOf(u'.');
    QString whole = dot < 0 ? t : t.left(dot);
    QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    // The fraction is cut or padded to exactly 18 digits: "3.5" becomes whole "3" and fraction
    // "500000000000000000", giving 3.5·10^18.
    fraction = fraction.left(Decimals).leftJustified(Decimals, u'0');
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // After leading zeros are stripped, at most 18 whole digits plus 18 fraction digits remain,
    // well inside the 128-bit range.
    if (whole.size() > 18)
        return std::nullopt;
    __int128 value = 0;
    const QString digits = whole + fraction;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return negative ? -value : value;
}

} // namespace

bool DecimalsSumToOne(const QStringList &texts)
{
    __int128 one = 1;
    for (int i = 0; i < Decimals; ++i)
        one *= 10;
    // one now holds 10^18, the scaled value of 1. An invalid text ends the sum with false at once.
    __int128 sum = 0;
    for (const QString &text : texts) {
        const auto value = ScaledDecimal(text);
        if (!value)
            return false;
        sum += *value;
    }
    return sum == one;
}

QString FormatPrice(double value)
{
    QString text = QString::number(value, 'f', 3);
    // A small negative such as -0.0004 formats as "-0.000" and is shown as "0.000" instead.
    if (text == QStringLiteral("-0.000"))
        text = QStringLiteral("0.000");
    return text;
}

double RoundedPrice(double value)
{
    // Parsing the formatted text back makes the number equal to what the "0.000" text shows.
    return FormatPrice(value).toDouble();
}

int TSeededDraws::Next()
{
    // 2^32 = 42949672 * 100 + 96: values from the top 96 would favour 0..95.
    constexpr std::uint32_t limit = 4294967200u;
    std::uint32_t v;
    do {
        v = static_cast<std::uint32_t>(m_engine());
    } while (v >= limit);
    // Every value below the limit maps to each of 0..99 exactly 42949672 times.
    return static_cast<int>(v % 100u);
}

std::uint32_t TSeededDraws::FreshSeed()
{
    std::random_device device;
    return device();
}

double IntervalBound(double r, int x)
{
    // r·(100 + x)/100 rather than (1 + x/100)·r: 1.1·200 is 220.00000000000003
    // in binary, which would let a bid of exactly 220 in.
    return r * (100.0 + x) / 100.0;
}

bool InValidInterval(double bid, double r, int xmin, int xmax)
{
    // Both bounds are excluded. With r = 200 and x from -10 to 10 the interval is (180, 220), so
    // bids of 180 and 220 are invalid.
    return IntervalBound(r, xmin) < bid && bid < IntervalBound(r, xmax);
}

namespace {

double Mean(const std::vector<double> &values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

} // namespace

TPreparedCombination Prepare(int rule, const std::vector<double> &bids, double base, const TRuleNumbers &p)
{
    TPreparedCombination c;
    c.rule = rule;
    switch (rule) {
    case 1: {
        // Three bids are needed so that at least one remains after the two extremes are set aside.
        if (bids.size() < 3)
            throw TBidError(QStringLiteral(u"测算失败"));
        std::vector<double> sorted = bids;
        std::sort(sorted.begin(), sorted.end());
        // The reference a is the mean without the lowest and the highest bid. Bids 80, 100 and 130
        // give a = 100; with x from -10 to 10 the interval is (90, 110), so 80 and 130 drop out
        // and m = 100.
        const double a = std::accumulate(sorted.begin() + 1, sorted.end() - 1, 0.0) / double(sorted.size() - 2);
        c.lower = IntervalBound(a, p.xmin);
        c.upper = IntervalBound(a, p.xmax);
        // Only the lowest and the highest bid can drop out; the others stay.
        const bool keepLowest = InValidInterval(sorted.front(), a, p.xmin, p.xmax);
        const bool keepHighest = InValidInterval(sorted.back(), a, p.xmin, p.xmax);
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if ((i == 0 && !keepLowest) || (i + 1 == sorted.size() && !keepHighest))
                continue;
            c.validBids.push_back(sorted[i]);
        }
        c.m = Mean(c.validBids);
        c.hasResult = true;
        break;
    }
    case 2: {
        c.lower = IntervalBound(base, p.xmin);
        c.upper = IntervalBound(base, p.xmax);
        for (double v : bids)
            if (InValidInterval(v, base, p.xmin, p.xmax))
                c.validBids.push_back(v);
        // When no bid lies inside the interval, hasResult stays false and the combination yields
        // no price.
        if (c.validBids.empty())
            break;
        const double m = Mean(c.validBids);
        // k weighs the mean of the valid bids against the base price by ymin %. Base 1000, mean
        // 950 and ymin 60 give k = 970, and zmin 3 then gives 940.9.
        const double k = m * p.ymin / 100.0 + (1.0 - p.ymin / 100.0) * base;
        c.fixedResult = (1.0 - p.zmin / 100.0) * k;
        c.hasResult = true;
        break;
    }
    case 3: {
        if (bids.empty())
            throw TBidError(QStringLiteral(u"测算失败"));
        // Unlike method 1, the reference is the mean of all bids, extremes included.
        const double a = Mean(bids);
        c.lower = IntervalBound(a, p.xmin);
        c.upper = IntervalBound(a, p.xmax);
        for (double v : bids)
            if (InValidInterval(v, a, p.xmin, p.xmax))
                c.validBids.push_back(v);
        if (c.validBids.empty())
            break;
        c.fixedResult = (1.0 - p.zmin / 100.0) * Mean(c.validBids);
        c.hasResult = true;
        break;
    }
    default:
        throw TBidError(QStringLiteral(u"系统出错，请重新启动"));
    }
    return c;
}

double Evaluate(const TPreparedCombination &c, const TRuleNumbers &p, TDrawSource &draws)
{
    // Methods 2 and 3 were fully worked out in Prepare and take no draws.
    if (c.rule != 1)
        return c.fixedResult;
    const int d1 = draws.Next();
    const int d2 = draws.Next();
    // The weight w starts at ymin % and moves up in steps of 1/100 of the range, reaching at most
    // 99 % of the way to ymax %. For example, ymin 40, ymax 60 and d1 50 give w = 0.5.
    const double w = p.ymin / 100.0 + d1 * (p.ymax / 100.0 - p.ymin / 100.0) / 100.0;
    const double k = p.b * (1.0 - w) + w * c.m;
    // The reduction range is ordered first, so zmin above zmax still works. With b 1000, m 900 and
    // w 0.5, k is 950; z from 2 to 4 with d2 50 is 0.03, giving 921.5.
    const double lo = std::min(p.zmin, p.zmax) / 100.0;
    const double hi = std::max(p.zmin, p.zmax) / 100.0;
    const double z = lo + d2 * (hi - lo) / 100.0;
    return (1.0 - z) * k;
}

} // namespace Pricing
