#pragma once

#include <QString>
#include <QStringList>

// Font names as Chinese documents use them: the Windows names of the common
// Chinese and Latin fonts are mapped to the fonts installed here (so that
// "宋体" shows as a Song face and "黑体" as a Hei face), and sizes have their
// Chinese names ("小四" is 12 points).
namespace FontNames {

// Registers the substitutes once; later calls do nothing.
void installSubstitutes();
// The fonts offered in the font box: the common document fonts first.
QStringList documentFonts();
// "初号" … "八号" followed by the point sizes.
QStringList sizeNames();
// Points of a size name or number ("小四" → 12, "10.5" → 10.5); 0 when not a size.
double pointsOf(const QString &name);
// The Chinese name of a size when it has one ("小四"), otherwise the number.
QString nameOf(double points);

} // namespace FontNames
