#pragma once

#include "YSData.h"

#include <QString>

// The water demand of a scheme, worked in single precision as the
// construction handbook's method: q1 construction water, q2 machinery, q3
// living water on the site, q4 the camp, q5 fire water; the total Q and the
// main pipe's diameter d (m).
struct TYSResult
{
    // How Q was chosen from S = q1+q2+q3+q4 and q5.
    enum TQRule {
        QIsSum,      // S > q5: Q = S
        QIsFire,     // S <= q5 and a site under 5 ha: Q = q5
        QIsFireHalf, // otherwise: Q = q5 + S/2
    };

    float q1 = 0, q2 = 0, q3 = 0, q4 = 0, q5 = 0, S = 0, Q = 0, d = 0;
    TQRule Rule = QIsSum;
    // The values read for the document.
    float K1 = 0, K2 = 0, T1 = 0, t = 0, SumQ1N1 = 0;
    float JXK1 = 0, JXK2 = 0, SumQ2N2 = 0;
    float K4 = 0, P1 = 0, tLiving = 0, N3 = 0;
    float K3 = 0, P2 = 0, N4 = 0;
    float Area = 0, V = 0;
};

namespace YSCalc {

// The calculation; a scheme that cannot be computed raises TBidError with the
// lines that say why ("现场施工用水|每天工作班数为0\r\n" ...).
TYSResult Calculate(const TYSScheme &scheme);

// Q from S, q5 and the site area (ha) by the handbook's rule.
TYSResult::TQRule ChooseQ(float S, float q5, float area, float *Q);

// The relation of a to b as the document writes it: "<", "=" or ">".
QString Relation(float a, float b);

// "总的用水量（L/S）：%.2f\r\n主干管径（m）：%.5f".
QString ResultText(const TYSResult &result);

} // namespace YSCalc
