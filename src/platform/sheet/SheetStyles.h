#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What a cell format (an entry of cellXfs in the styles part) means for
// showing a cell: the number format, the font, the fill and the alignment.
// The styles part itself is kept as it was read.
struct TSheetFormat
{
    int numFmtId = 0;
    QString numFmt;          // the format code ("0.00", "yyyy/m/d" …)
    QString fontName;
    double fontSize = 11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    quint32 fontColor = 0;   // 0xAARRGGBB; 0: automatic
    quint32 fill = 0;        // 0xAARRGGBB of a solid fill; 0: none
    int horizontal = 0;      // 0 general, 1 left, 2 centre, 3 right, 4 fill, 5 justify
    int vertical = 2;        // 0 top, 1 centre, 2 bottom
    bool wrap = false;
    bool border = false;     // some border is drawn
};

class TSheetStyles
{
public:
    void read(const QByteArray &xml);
    // The format of cell style index `s` (the default one when out of range).
    const TSheetFormat &format(int s) const;
    int count() const { return int(m_formats.size()); }
    // Formats text for a number shown with style `s`.
    QString formatNumber(double value, int s, bool date1904) const;

    static QString builtinFormat(int numFmtId);

private:
    QList<TSheetFormat> m_formats;
    TSheetFormat m_default;
};

// Number format codes applied to values, as the spreadsheet program shows them.
namespace SheetNumberFormat {
QString format(double value, const QString &code, bool date1904 = false);
QString general(double value);
bool isDateFormat(const QString &code);
} // namespace SheetNumberFormat
