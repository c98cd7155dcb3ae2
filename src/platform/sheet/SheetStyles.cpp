/*
 * Turns the styles part of a workbook into one TSheetFormat per cellXfs entry, so a cell's style
 * index can be looked up directly. read first collects custom number formats, fonts, fills and
 * borders into lists indexed by position. It then resolves each xf's numFmtId, fontId, fillId and
 * borderId against those lists; ids outside a list leave the TSheetFormat defaults. Colours pass
 * through colorOf, where 0 means no colour and anything else carries alpha 0xFF. format and
 * formatNumber read only the list built by the last read.
 */
#include "SheetStyles.h"

#include "SheetXml.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// The legacy indexed colours (0-63).
const quint32 Indexed[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000,
    0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
    0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
    0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The colours of the standard office theme, in the order theme indices use.
const quint32 Theme[10] = {0xFFFFFF, 0x000000, 0xE7E6E6, 0x44546A, 0x4472C4,
                           0xED7D31, 0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47};

// Returns 0 when the node is absent or gives no usable colour, so 0 keeps meaning automatic; a
// found colour gets alpha 0xFF, which keeps black (0xFF000000) apart from 0. Only the first
// attribute present among rgb, indexed and theme is tried, so an out-of-range indexed value does
// not fall through to theme.
quint32 colorOf(pugi::xml_node c)
{
    if (!c)
        return 0;
    quint32 rgb = 0;
    bool have = false;
    if (const char *v = c.attribute("rgb").value(); *v) {
        bool ok = false;
        // Only the last six hex digits count: an ARGB value "FF1F4E79" gives 0x1F4E79, and its
        // alpha is replaced at the end.
        rgb = QByteArray(v).right(6).toUInt(&ok, 16);
        have = ok;
    } else if (pugi::xml_attribute ix = c.attribute("indexed")) {
        const int i = ix.as_int(-1);
        if (i >= 0 && i < 64) {
            rgb = Indexed[i];
            have = true;
        }
    } else if (pugi::xml_attribute th = c.attribute("theme")) {
        const int i = th.as_int(-1);
        if (i >= 0 && i < 10) {
            rgb = Theme[i];
            have = true;
        }
    }
    if (!have)
        return 0;
    // A negative tint scales each channel toward 0 and a positive one moves it toward 255. With
    // tint 0.5, a channel of 100 becomes 100 + 155 × 0.5 = 177.5, rounded to 178; with tint -0.25,
    // 200 becomes 150. The clamp keeps tints beyond ±1 inside 0 to 255.
    const double tint = c.attribute("tint").as_double(0);
    if (tint != 0) {
        auto adj = [&](int v) {
            const double r = tint < 0 ? v * (1 + tint) : v + (255 - v) * tint;
            return std::clamp(int(std::lround(r)), 0, 255);
        };
        rgb = quint32(adj(int(rgb >> 16) & 255) << 16 | adj(int(rgb >> 8) & 255) << 8 | adj(int(rgb) & 255));
    }
    return 0xFF000000u | rgb;
}

// The font fields an xf copies into TSheetFormat; size 11 and colour 0 remain when the font
// element has no sz or color.
struct Font
{
    QString name;
    double size = 11;
    bool bold = false, italic = false, underline = false;
    quint32 color = 0;
};

// Reads a boolean font property: an absent element is false and an element without val is true. A
// val of "0", "false" or "none" is false, and any other val, such as an underline val of "double",
// is true.
bool flag(pugi::xml_node n)
{
    if (!n)
        return false;
    const pugi::xml_attribute v = n.attribute("val");
    if (!v)
        return true;
    const QByteArray s(v.value());
    return s != "0" && s != "false" && s != "none";
}

} // namespace

// Ids with no case here, such as 23 to 26, 41 to 44 or anything above 58, show as General; read
// prefers a numFmt of the styles part with the same id.
QString TSheetStyles::builtinFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral(u"¥#,##0;¥-#,##0");
    case 6: return QStringLiteral(u"¥#,##0;[Red]¥-#,##0");
    case 7: return QStringLiteral(u"¥#,##0.00;¥-#,##0.00");
    case 8: return QStringLiteral(u"¥#,##0.00;[Red]¥-#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/??");
    case 14: return QStringLiteral("yyyy/m/d");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy/m/d h:mm");
    case 27: case 28: case 29: case 30: case 36: case 50: case 51: case 52: case 53:
        return QStringLiteral(u"yyyy\"年\"m\"月\"");
    case 31: case 57: case 58: return QStringLiteral(u"yyyy\"年\"m\"月\"d\"日\"");
    case 32: return QStringLiteral(u"h\"时\"mm\"分\"");
    case 33: return QStringLiteral(u"h\"时\"mm\"分\"ss\"秒\"");
    case 34: case 55: return QStringLiteral(u"上午/下午h\"时\"mm\"分\"");
    case 35: case 56: return QStringLiteral(u"上午/下午h\"时\"mm\"分\"ss\"秒\"");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QStringLiteral("General");
    }
}

// Rebuilds the format list from scratch. Empty XML leaves it empty, and format then returns
// m_default.
void TSheetStyles::read(const QByteArray &xml)
{
    m_formats.clear();
    if (xml.isEmpty())
        return;
    const auto doc = SheetXml::parse(xml, QStringLiteral("styles.xml"));
    const pugi::xml_node root = doc->document_element();

    QHash<int, QString> numFmts;
    // A later numFmt with a duplicate id replaces the earlier one.
    for (pugi::xml_node n : SheetXml::child(root, "numFmts").children())
        if (SheetXml::is(n, "numFmt"))
            numFmts.insert(n.attribute("numFmtId").as_int(), SheetXml::str(n.attribute("formatCode").value()));

    QList<Font> fonts;
    // A font's index is its position among font elements only, matching the fontId of xf entries;
    // other children are skipped without taking an index. Fills and borders below are counted the
    // same way.
    for (pugi::xml_node f : SheetXml::child(root, "fonts").children()) {
        if (!SheetXml::is(f, "font"))
            continue;
        Font font;
        font.name = SheetXml::str(SheetXml::child(f, "name").attribute("val").value());
        if (pugi::xml_node sz = SheetXml::child(f, "sz"))
            font.size = std::clamp(sz.attribute("val").as_double(11), 1.0, 409.0);
        font.bold = flag(SheetXml::child(f, "b"));
        font.italic = flag(SheetXml::child(f, "i"));
        font.underline = flag(SheetXml::child(f, "u"));
        font.color = colorOf(SheetXml::child(f, "color"));
        fonts.append(font);
    }
    QList<quint32> fills;
    for (pugi::xml_node f : SheetXml::child(root, "fills").children()) {
        if (!SheetXml::is(f, "fill"))
            continue;
        const pugi::xml_node p = SheetXml::child(f, "patternFill");
        const QByteArray type(p.attribute("patternType").value());
        // Only a solid pattern yields a colour, taken from fgColor. Other patterns, and fills with
        // no patternFill, store 0, so the cell shows no fill.
        fills.append(type == "solid" ? colorOf(SheetXml::child(p, "fgColor")) : 0);
    }
    QList<bool> borders;
    for (pugi::xml_node b : SheetXml::child(root, "borders").children()) {
        if (!SheetXml::is(b, "border"))
            continue;
        bool any = false;
        // A border counts as drawn when any side has a style other than none; sides without a
        // style attribute are ignored.
        for (pugi::xml_node side : b.children())
            if (side.attribute("style") && QByteArray(side.attribute("style").value()) != "none")
                any = true;
        borders.append(any);
    }

    for (pugi::xml_node x : SheetXml::child(root, "cellXfs").children()) {
        if (!SheetXml::is(x, "xf"))
            continue;
        TSheetFormat f;
        f.numFmtId = x.attribute("numFmtId").as_int(0);
        f.numFmt = numFmts.value(f.numFmtId, builtinFormat(f.numFmtId));
        const int fontId = x.attribute("fontId").as_int(0);
        if (fontId >= 0 && fontId < fonts.size()) {
            const Font &font = fonts[fontId];
            f.fontName = font.name;
            f.fontSize = font.size;
            f.bold = font.bold;
            f.italic = font.italic;
            f.underline = font.underline;
            f.fontColor = font.color;
        }
        const int fillId = x.attribute("fillId").as_int(0);
        if (fillId >= 0 && fillId < fills.size())
            f.fill = fills[fillId];
        const int borderId = x.attribute("borderId").as_int(0);
        if (borderId >= 0 && borderId < borders.size())
            f.border = borders[borderId];
        // Without an alignment element the defaults stay: general horizontal, bottom vertical, no
        // wrap.
        if (pugi::xml_node a = SheetXml::child(x, "alignment")) {
            const QByteArray h(a.attribute("horizontal").value());
            f.horizontal = h == "left" ? 1 : h == "center" || h == "centerContinuous" ? 2 : h == "right" ? 3
                         : h == "fill" ? 4 : h == "justify" || h == "distributed" ? 5 : 0;
            const QByteArray v(a.attribute("vertical").value());
            // Any vertical value other than top or center, including none at all, maps to 2
            // (bottom).
            f.vertical = v == "top" ? 0 : v == "center" ? 1 : 2;
            f.wrap = a.attribute("wrapText").as_bool();
        }
        m_formats.append(f);
    }
    // An xf without fontId reads fontId 0, so the first font is the default one used by m_default.
    if (!fonts.isEmpty()) {
        m_default.fontName = fonts[0].name;
        m_default.fontSize = fonts[0].size;
    }
}

// An out-of-range index, for example 5 when three xf entries were read, gives entry 0; m_default
// is returned only when no entry was read.
const TSheetFormat &TSheetStyles::format(int s) const
{
    if (s >= 0 && s < m_formats.size())
        return m_formats[s];
    return m_formats.isEmpty() ? m_default : m_formats[0];
}

QString TSheetStyles::formatNumber(double value, int s, bool date1904) const
{
    return SheetNumberFormat::format(value, format(s).numFmt, date1904);
}
