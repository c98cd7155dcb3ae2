/*
 * Checks the electricity scheme's inputs and computes its demand. CheckScheme collects every input
 * problem into one message. Calculate reads the coefficients from the scheme's head row and sums
 * power times quantity over each list. It then combines these by the lighting mode into both the
 * numbers and a text summary.
 */
#include "YDCalc.h"

#include "platform/core/BidError.h"

namespace YDCalc {

QString CheckScheme(const QString &name, int mode, const QString &percentText)
{
    QString message;
    // Each failing check appends its own line, and every line after the name check starts with
    // \r\n. A scheme that has a name but no valid mode therefore gets a message that begins with a
    // line break.
    if (name.trimmed().isEmpty())
        message += QStringLiteral(u"请输入方案名称！");
    if (mode < 1 || mode > 3)
        message += QStringLiteral(u"\r\n请选择照明用电的计算方式！");
    if (mode == 2) {
        bool whole = false;
        // The percentage must parse as a whole number, so "12.5" fails toLongLong and adds the
        // invalid-data line. "150" parses and adds the over-100 line.
        const qlonglong percent = percentText.trimmed().toLongLong(&whole);
        if (!whole)
            message += QStringLiteral(u"\r\n请输入合法的数据！");
        else if (percent > 100)
            message += QStringLiteral(u"\r\n输入的百分比不能大于100！");
    }
    return message;
}

namespace {

// Adds Power × Quantity for each row, and an empty list gives 0. For example, rows (10, 2) and (5,
// 1) give 25.
double Sum(const QList<TCalcRow> &rows)
{
    double sum = 0;
    for (const TCalcRow &row : rows)
        sum += CalcRows::Number(row, QStringLiteral("Power")) * CalcRows::Number(row, QStringLiteral("Quantity"));
    return sum;
}

QString Line(const char16_t *label, double value)
{
    return QString::fromUtf16(label) + QString::asprintf("%.2f", value) + QStringLiteral("\r\n");
}

} // namespace

TYDResult Calculate(const TYDScheme &scheme)
{
    const TCalcRow &h = scheme.Head;
    TYDResult r;
    r.Mode = CalcRows::Integer(h, QStringLiteral("JSFS"));
    r.K = CalcRows::Number(h, QStringLiteral("K"));
    r.K1 = CalcRows::Number(h, QStringLiteral("K1"));
    r.Cos = CalcRows::Number(h, QStringLiteral("Cos"));
    r.SumP1 = Sum(scheme.Motors);
    r.K2 = CalcRows::Number(h, QStringLiteral("K2"));
    r.SumP2 = Sum(scheme.Welders);
    // This is checked before any mode is chosen, so a zero cosφ stops the calculation in every
    // mode, including an unknown one.
    if (r.Cos == 0)
        throw TBidError(QStringLiteral(u"浮点数被零除：cosφ 不能为0。"));
    r.D1 = r.K1 * r.SumP1 / r.Cos;
    r.D2 = r.K2 * r.SumP2;
    switch (r.Mode) {
    case 1:
        r.P = (r.D1 + r.D2) * r.K;
        r.Summary = Line(u"电动机用电：", r.D1) + Line(u"电焊机用电：", r.D2) + Line(u"总需要容量：", r.P);
        break;
    case 2:
        // JSRate is stored as a percent, so 10 gives a Rate of 0.1. With D1 + D2 = 14.29, Pz is
        // 1.43 and P = 15.71 × 1.07 ≈ 16.81.
        r.Rate = CalcRows::Number(h, QStringLiteral("JSRate")) / 100;
        r.Pz = (r.D1 + r.D2) * r.Rate;
        r.P = ((r.D1 + r.D2) + r.Pz) * r.K;
        r.Summary = Line(u"电动机用电：", r.D1) + Line(u"电焊机用电：", r.D2) + Line(u"照明用电：", r.Pz)
                    + Line(u"总需要容量：", r.P);
        break;
    case 3:
        r.K3 = CalcRows::Number(h, QStringLiteral("K3"));
        r.K4 = CalcRows::Number(h, QStringLiteral("K4"));
        // The lighting sums are divided by 1000, because the written document gives lighting need
        // in W per unit against kW for the devices.
        r.SumP3 = Sum(scheme.Indoor) / 1000;
        r.SumP4 = Sum(scheme.Outdoor) / 1000;
        r.P = (r.D1 + r.D2 + r.K3 * r.SumP3 + r.K4 * r.SumP4) * r.K;
        r.Summary = Line(u"电动机用电：", r.D1) + Line(u"电焊机用电：", r.D2) + Line(u"室内照明用电：", r.K3 * r.SumP3)
                    + Line(u"室外照明用电：", r.K4 * r.SumP4) + Line(u"总需要容量：", r.P);
        break;
    // A mode outside 1–3 leaves P at 0 and Summary empty.
    default:
        break;
    }
    return r;
}

} // namespace YDCalc
