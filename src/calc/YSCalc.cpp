/*
 * Computes the water demand of a scheme from the head and parameter rows. It sums the site list
 * and, when used, the machine list. The optional machinery, living and camp water are added either
 * by formula or as a percentage of q1. It then picks the total Q from the fire water and site area
 * and derives the main pipe diameter. Zero divisors raise TBidError before any division.
 */
#include "YSCalc.h"

#include "platform/core/BidError.h"

#include <cmath>

namespace YSCalc {

namespace {

// Values are narrowed to float. Products are formed in double and rounded back to float at each
// stored step.
float F(const TCalcRow &row, const char *field)
{
    return float(CalcRows::Number(row, QString::fromLatin1(field)));
}

bool B(const TCalcRow &row, const char *field)
{
    return CalcRows::Flag(row, QString::fromLatin1(field));
}

} // namespace

TYSResult::TQRule ChooseQ(float S, float q5, float area, float *Q)
{
    // The test is strictly greater, so S equal to q5 falls to the area rule. For example, with q5
    // 20 and S 12, an area of 3 gives Q 20 and an area of 8 gives 20 + 6 = 26.
    if (S > q5) {
        *Q = S;
        return TYSResult::QIsSum;
    }
    if (area < 5.0f) {
        *Q = q5;
        return TYSResult::QIsFire;
    }
    *Q = float(double(q5) + double(S) / 2);
    return TYSResult::QIsFireHalf;
}

QString Relation(float a, float b)
{
    return a < b ? QStringLiteral("<") : a > b ? QStringLiteral(">") : QStringLiteral("=");
}

TYSResult Calculate(const TYSScheme &scheme)
{
    const TCalcRow &h = scheme.Head;
    const TCalcRow &p = scheme.Params;
    TYSResult r;

    r.K1 = F(p, "SGXCK1");
    r.K2 = F(p, "SGXCK2");
    r.T1 = F(p, "SGXCT1");
    r.t = F(p, "SGXCt");
    for (const TCalcRow &row : scheme.Site)
        r.SumQ1N1 = float(double(r.SumQ1N1) + double(F(row, "Quantity")) * F(row, "DE"));
    QString failure;
    // Both checks run before throwing, so when T1 and t are both 0 the message carries both lines.
    if (r.T1 == 0)
        failure += QStringLiteral(u"现场施工用水|计算期（年、季度、月、日）内有效工作日为0\r\n");
    if (r.t == 0)
        failure += QStringLiteral(u"现场施工用水|每天工作班数为0\r\n");
    if (!failure.isEmpty())
        throw TBidError(failure);
    // With K1 1.1, K2 1.5, T1 1, t 2 and one site row of 100 × 500, q1 = 1.1 × 1.5 × 50000 / 57600
    // ≈ 1.43.
    r.q1 = float(double(r.K1) * r.K2 * r.SumQ1N1 / (double(r.T1) * r.t * 8 * 3600));

    if (B(h, "SGJX")) {
        if (B(h, "SGJXBL")) {
            // In percentage mode a rate of 10 makes q2 a tenth of q1, about 0.14 in the example
            // above.
            r.q2 = float(double(r.q1) * F(h, "SGJXRate") / 100);
        } else {
            r.JXK1 = F(p, "SGJXK1");
            r.JXK2 = F(p, "SGJXK2");
            for (const TCalcRow &row : scheme.Machines)
                r.SumQ2N2 = float(double(r.SumQ2N2) + double(F(row, "Quantity")) * F(row, "DE"));
            r.q2 = float(double(r.JXK1) * r.JXK2 * r.SumQ2N2 / 28800);
        }
    }
    if (B(h, "SHSG")) {
        if (B(h, "SHSGBL")) {
            r.q3 = float(double(r.q1) * F(h, "SHSGRate") / 100);
        } else {
            r.K4 = F(p, "SHSGK");
            r.N3 = F(p, "SHSGDE");
            r.P1 = F(p, "SHSGRS");
            r.tLiving = F(p, "SHSGBS");
            if (r.tLiving == 0)
                throw TBidError(QStringLiteral(u"生活用水|每天工作班数为0\r\n"));
            r.q3 = float(double(r.K4) * r.N3 * r.P1 / (double(r.tLiving) * 8 * 3600));
        }
    }
    if (B(h, "SHJM")) {
        if (B(h, "SHJMBL")) {
            r.q4 = float(double(r.q1) * F(h, "SHJMRate") / 100);
        } else {
            r.K3 = F(p, "SHJMK");
            r.N4 = F(p, "SHJMDE");
            r.P2 = F(p, "SHJMRS");
            r.q4 = float(double(r.K3) * r.N4 * r.P2 / 86400);
        }
    }
    r.q5 = float(double(F(p, "XFYSJM")) + F(p, "XFYSXC"));
    r.Area = F(p, "XFYSMJ");
    r.S = float(double(r.q1) + r.q2 + r.q3 + r.q4);
    r.Rule = ChooseQ(r.S, r.q5, r.Area, &r.Q);

    r.V = F(h, "V");
    if (r.V == 0)
        throw TBidError(QStringLiteral(u"计算方案属性|管网中水流速度υ（m/s）为0\r\n"));
    // d = √(4Q / (πV·1000)), so Q 26 and V 1.5 give √0.0221 ≈ 0.149.
    const double radicand = 4.0 * r.Q / (double(r.V) * M_PI * 1000);
    // The negated comparison also catches NaN, which fails every comparison.
    if (!(radicand >= 0) || !std::isfinite(radicand))
        throw TBidError(QStringLiteral(u"无效的浮点运算（负数不能开平方）\r\n"));
    r.d = float(std::sqrt(radicand));
    return r;
}

QString ResultText(const TYSResult &r)
{
    return QString::asprintf("%.2f", double(r.Q)).prepend(QStringLiteral(u"总的用水量（L/S）："))
           + QStringLiteral(u"\r\n主干管径（m）：") + QString::asprintf("%.5f", double(r.d));
}

} // namespace YSCalc
