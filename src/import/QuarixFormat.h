#pragma once

#include <QString>

// Numbers written with a number picture such as "0.00", "0.000", "#,##" or
// "###.00": `0` a digit always written, `#` a digit written only when
// significant, `,` in the whole part thousands separators, `.` the decimal
// point; the value is rounded to the digits written (halves away from zero).
QString FormatFloat(const QString &picture, double x);
// x written with the picture when x > 0, otherwise the empty text.
QString FormatPositive(const QString &picture, double x);
// A number with thousands separators and `decimals` decimals ("%.0n").
QString FormatThousands(double x, int decimals);
