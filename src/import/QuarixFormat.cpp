/*
 * Formats numbers with a number picture. FormatFloat reads the picture's digit counts, rounds the
 * magnitude, trims optional fraction zeros, pads required whole digits, groups thousands and puts
 * the sign back; the other two functions wrap it.
 */
#include "QuarixFormat.h"

#include <cmath>

namespace {

// A comma goes before each digit that has a multiple of three digits from it to the end: "1234567"
// gives "1,234,567".
QString Grouped(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

} // namespace

QString FormatFloat(const QString &picture, double x)
{
    const qsizetype dot = picture.indexOf(u'.');
    const QString whole = dot < 0 ? picture : picture.left(dot);
    const QString fraction = dot < 0 ? QString() : picture.mid(dot + 1);
    const bool thousands = whole.contains(u',');
    // decimals counts every `0` and `#` after the point, and minDecimals ends at the last `0`:
    // "0.0##" gives 3 and 1.
    int decimals = 0, minDecimals = 0;
    for (QChar c : fraction) {
        if (c == u'0') {
            ++decimals;
            minDecimals = decimals;
        } else if (c == u'#') {
            ++decimals;
        }
    }
    const int minWhole = int(whole.count(u'0'));
    const double scale = std::pow(10.0, decimals);
    // Example: picture "#,##0.0#" and x 1234.5678 give scale 100, 123457 after rounding, then
    // "1234" and "57", and finally "1,234.57".
    const double rounded = std::round(std::fabs(x) * scale) / scale;
    QString text = QString::number(rounded, 'f', decimals);
    QString intPart = text.section(u'.', 0, 0);
    QString fracPart = decimals > 0 ? text.section(u'.', 1, 1) : QString();
    // "0.0#" writes 2.50 as "2.5"; "0.##" writes 3.00 as "3", with no point.
    while (fracPart.size() > minDecimals && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    // With no required whole digit, 0.25 under "#.##" becomes ".25", and zero under "#" becomes
    // empty.
    if (intPart == u"0" && minWhole == 0)
        intPart.clear();
    while (intPart.size() < minWhole)
        intPart.prepend(u'0');
    if (thousands)
        intPart = Grouped(intPart);
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += u'.' + fracPart;
    // The sign follows the rounded value, so -0.004 under "0.00" gives "0.00", not "-0.00".
    if (rounded != 0 && x < 0 && !out.isEmpty())
        out.prepend(u'-');
    return out;
}

QString FormatPositive(const QString &picture, double x)
{
    return x > 0 ? FormatFloat(picture, x) : QString();
}

QString FormatThousands(double x, int decimals)
{
    QString picture = QStringLiteral("#,##0");
    // Example: decimals 2 gives the picture "#,##0.00".
    if (decimals > 0)
        picture += u'.' + QString(decimals, u'0');
    return FormatFloat(picture, x);
}
