#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The typefaces of a theme part's font scheme, by slot: "majorAscii",
// "majorHAnsi", "majorEastAsia" (the simplified-Chinese font when the scheme
// names one), "majorBidi" and the same with "minor". Empty for a part that
// cannot be read.
QHash<QString, QString> ReadThemeFonts(const QByteArray &themeXml);
