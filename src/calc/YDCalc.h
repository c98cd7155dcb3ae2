#pragma once

#include "YDData.h"

#include <QString>

// The electricity demand of a scheme:
// P = K×(K1∑P1/cosφ＋K2∑P2＋K3∑P3＋K4∑P4), with lighting left out (mode 1),
// taken as a percentage of the power load (mode 2) or computed from the
// lighting lists (mode 3). Double precision throughout.
struct TYDResult
{
    int Mode = 0;
    double K = 0, K1 = 0, K2 = 0, K3 = 0, K4 = 0, Cos = 0;
    double SumP1 = 0, SumP2 = 0, SumP3 = 0, SumP4 = 0;
    double D1 = 0, D2 = 0; // motors K1∑P1/cosφ, welders K2∑P2
    double Rate = 0;       // the lighting share r of mode 2
    double Pz = 0;         // the lighting load of mode 2
    double P = 0;          // the total demand, kVA
    QString Summary;       // the result message; empty when there is nothing to compute
};

namespace YDCalc {

// The input check before saving, computing and writing: the collected message
// ("请输入方案名称！", "\r\n请选择照明用电的计算方式！", ...), empty when the
// scheme passes. `mode` 0 means no lighting mode is selected; `percentText`
// is the text of the percentage edit.
QString CheckScheme(const QString &name, int mode, const QString &percentText);

// The calculation. A cosφ of 0 raises TBidError (division by zero).
TYDResult Calculate(const TYDScheme &scheme);

} // namespace YDCalc
