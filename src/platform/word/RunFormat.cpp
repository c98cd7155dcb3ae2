/*
 * Reads and writes character and paragraph formatting on w:rPr and w:pPr elements. Setters change
 * direct properties, creating children through ensureChild and setAttr and throwing TWordError for
 * values out of range. Getters resolve effective values through the style sheet's runProperty and
 * paragraphProperty. Colors use a table where index 0 is auto and 1 to 16 are six-digit hex
 * values, alignments use codes 0 to 4, and Undefined makes the color and alignment setters do
 * nothing.
 */
#include "RunFormat.h"

#include "StyleSheet.h"
#include "WordError.h"
#include "XmlOrder.h"

#include <cmath>
#include <cstring>

namespace {

using XmlOrder::ensureChild;
using XmlOrder::setAttr;

// Indexes match colorIndex and setColorIndex; entries 1 to 16 are compared with upper-cased
// w:color values.
const char *const ColorHex[] = {"auto", "000000", "0000FF", "00FFFF", "00FF00", "FF00FF", "FF0000", "FFFF00",
                                "FFFFFF", "000080", "008080", "008000", "800080", "800000", "808000", "808080", "C0C0C0"};

// A present toggle is on unless w:val is 0, false, off or none; a missing element is off, and one
// without w:val is on.
bool onOff(pugi::xml_node n)
{
    if (!n)
        return false;
    const char *v = n.attribute("w:val").value();
    return !(!std::strcmp(v, "0") || !std::strcmp(v, "false") || !std::strcmp(v, "off") || !std::strcmp(v, "none"));
}

// On is written as the bare element and off as w:val 0, which onOff reads back the same way.
void setToggle(pugi::xml_node rPr, const char *name, bool on)
{
    pugi::xml_node n = ensureChild(rPr, name);
    n.remove_attribute("w:val");
    if (!on)
        n.append_attribute("w:val") = "0";
}

} // namespace

namespace RunFormat {

// A name is East Asian if any character is at or above U+2E80, or if it starts,
// case-insensitively, with one of the listed Latin-spelled names; the null entry ends the list.
bool isEastAsianFont(const QString &name)
{
    for (QChar c : name)
        if (c.unicode() >= 0x2E80)
            return true;
    static const char *const latinNamed[] = {"SimSun", "SimHei", "NSimSun", "FangSong", "KaiTi", "Microsoft YaHei",
                                             "DengXian", "STSong", "STHeiti", "STKaiti", "STFangsong", "Noto Sans CJK",
                                             "Noto Serif CJK", "Source Han", "WenQuanYi", "MingLiU", "PMingLiU", nullptr};
    for (int i = 0; latinNamed[i]; ++i)
        if (name.startsWith(QString::fromLatin1(latinNamed[i]), Qt::CaseInsensitive))
            return true;
    return false;
}

// True at the first character in U+2E80 to U+9FFF, the compatibility ideographs, the half- and
// full-width forms or the CJK symbols block, or one of a few curly quotes, the ellipsis or the
// dash.
bool hasEastAsianText(const QString &text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF)
            || (u >= 0x3000 && u <= 0x303F) || u == 0x201C || u == 0x201D || u == 0x2018 || u == 0x2019 || u == 0x2026
            || u == 0x2014)
            return true;
    }
    return false;
}

void setFontName(pugi::xml_node rPr, const QString &name)
{
    // Names that are blank or only whitespace throw.
    if (name.trimmed().isEmpty())
        throw TWordError(QStringLiteral(u"字体名称不能为空。"));
    pugi::xml_node f = ensureChild(rPr, "w:rFonts");
    const QByteArray v = name.toUtf8();
    // Theme attributes are removed so the explicit names take effect; eastAsia is written only for
    // East Asian names, so a Latin font leaves the East Asian font unchanged.
    for (const char *a : {"w:asciiTheme", "w:hAnsiTheme"})
        f.remove_attribute(a);
    setAttr(f, "w:ascii", v.constData());
    setAttr(f, "w:hAnsi", v.constData());
    if (isEastAsianFont(name)) {
        f.remove_attribute("w:eastAsiaTheme");
        setAttr(f, "w:eastAsia", v.constData());
    }
}

void setSize(pugi::xml_node rPr, double points)
{
    // The negated range test also rejects NaN. Sizes are stored in half-points in both w:sz and
    // w:szCs: 10.5 pt becomes 21.
    if (!(points >= 1 && points <= 1638))
        throw TWordError(QStringLiteral(u"字号必须在 1 到 1638 磅之间。"));
    const int half = int(std::lround(points * 2));
    setAttr(ensureChild(rPr, "w:sz"), "w:val", half);
    setAttr(ensureChild(rPr, "w:szCs"), "w:val", half);
}

void setBold(pugi::xml_node rPr, bool on)
{
    setToggle(rPr, "w:b", on);
    setToggle(rPr, "w:bCs", on);
}

void setSubscript(pugi::xml_node rPr, bool on)
{
    // Turning subscript off removes w:vertAlign only when it says subscript, so an existing
    // superscript stays.
    pugi::xml_node v = rPr.child("w:vertAlign");
    if (on)
        setAttr(ensureChild(rPr, "w:vertAlign"), "w:val", "subscript");
    else if (v && !std::strcmp(v.attribute("w:val").value(), "subscript"))
        rPr.remove_child(v);
}

void setSuperscript(pugi::xml_node rPr, bool on)
{
    // Turning superscript off likewise leaves a subscript in place.
    pugi::xml_node v = rPr.child("w:vertAlign");
    if (on)
        setAttr(ensureChild(rPr, "w:vertAlign"), "w:val", "superscript");
    else if (v && !std::strcmp(v.attribute("w:val").value(), "superscript"))
        rPr.remove_child(v);
}

QString hexOfColorIndex(int index)
{
    if (index < 0 || index > 16)
        return {};
    return QString::fromLatin1(ColorHex[index]);
}

void setColorIndex(pugi::xml_node rPr, int index)
{
    // Undefined leaves the color untouched; any other value outside 0 to 16 throws.
    if (index == Undefined)
        return;
    if (index < 0 || index > 16)
        throw TWordError(QStringLiteral(u"颜色编号 %1 无效。").arg(index));
    pugi::xml_node c = ensureChild(rPr, "w:color");
    // Theme color attributes are cleared so that the explicit value is the one in effect.
    for (const char *a : {"w:themeColor", "w:themeTint", "w:themeShade"})
        c.remove_attribute(a);
    setAttr(c, "w:val", ColorHex[index]);
}

void setEastAsianHint(pugi::xml_node rPr)
{
    setAttr(ensureChild(rPr, "w:rFonts"), "w:hint", "eastAsia");
}

void reset(pugi::xml_node rPr)
{
    // next is read before removal so the walk survives deleting the current node; the style and
    // revision children are kept.
    for (pugi::xml_node c = rPr.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (std::strcmp(c.name(), "w:rStyle") != 0 && std::strcmp(c.name(), "w:rPrChange") != 0
            && std::strcmp(c.name(), "w:ins") != 0 && std::strcmp(c.name(), "w:del") != 0)
            rPr.remove_child(c);
        c = next;
    }
}

QString fontName(const TStyleSheet &styles, pugi::xml_node rPr, pugi::xml_node pPr)
{
    // The Latin font is the name; when only an East Asian font is set, that one.
    pugi::xml_node f = styles.runProperty(rPr, pPr, "w:rFonts");
    QString name = f ? styles.fontOf(f, "w:ascii") : QString();
    if (name.isEmpty() && f)
        name = styles.fontOf(f, "w:eastAsia");
    return name;
}

double size(const TStyleSheet &styles, pugi::xml_node rPr, pugi::xml_node pPr)
{
    pugi::xml_node n = styles.runProperty(rPr, pPr, "w:sz");
    // With no w:sz in the chain the default is 20 half-points (10 pt); a zero, negative or
    // non-numeric value also gives 10.
    const int half = n ? std::atoi(n.attribute("w:val").value()) : 20;
    return half > 0 ? half / 2.0 : 10.0;
}

bool bold(const TStyleSheet &styles, pugi::xml_node rPr, pugi::xml_node pPr)
{
    return onOff(styles.runProperty(rPr, pPr, "w:b"));
}

bool subscript(const TStyleSheet &styles, pugi::xml_node rPr, pugi::xml_node pPr)
{
    pugi::xml_node n = styles.runProperty(rPr, pPr, "w:vertAlign");
    return n && !std::strcmp(n.attribute("w:val").value(), "subscript");
}

int colorIndex(const TStyleSheet &styles, pugi::xml_node rPr, pugi::xml_node pPr)
{
    pugi::xml_node n = styles.runProperty(rPr, pPr, "w:color");
    // A missing w:color counts as auto, which returns 0.
    const QString hex = n ? QString::fromUtf8(n.attribute("w:val").value()).toUpper() : QStringLiteral("auto");
    if (hex.isEmpty() || hex.compare(u"auto", Qt::CaseInsensitive) == 0)
        return 0;
    for (int i = 1; i <= 16; ++i)
        if (hex == QString::fromLatin1(ColorHex[i]))
            return i;
    // Not one of the sixteen: the nearest of them.
    bool ok = false;
    // A value that is not valid hex returns 0.
    const uint rgb = hex.toUInt(&ok, 16);
    if (!ok)
        return 0;
    int best = 1;
    long bestDistance = -1;
    // Nearest is by squared RGB distance over entries 1 to 16, and ties keep the lower index.
    // Example: 010101 is at distance 3 from entry 1 (000000), so 1 is returned.
    for (int i = 1; i <= 16; ++i) {
        const uint c = QString::fromLatin1(ColorHex[i]).toUInt(nullptr, 16);
        const long dr = long((rgb >> 16) & 255) - long((c >> 16) & 255);
        const long dg = long((rgb >> 8) & 255) - long((c >> 8) & 255);
        const long db = long(rgb & 255) - long(c & 255);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// end counts as right; any other value, including a missing w:jc, gives 0.
static int alignmentOfJc(pugi::xml_node jc)
{
    const char *v = jc.attribute("w:val").value();
    if (!std::strcmp(v, "center"))
        return 1;
    if (!std::strcmp(v, "right") || !std::strcmp(v, "end"))
        return 2;
    if (!std::strcmp(v, "both"))
        return 3;
    if (!std::strcmp(v, "distribute"))
        return 4;
    return 0;
}

int alignment(const TStyleSheet &styles, pugi::xml_node pPr)
{
    return alignmentOfJc(styles.paragraphProperty(pPr, "w:jc"));
}

void setAlignment(pugi::xml_node pPr, int alignment)
{
    static const char *const values[] = {"left", "center", "right", "both", "distribute"};
    if (alignment == Undefined)
        return;
    if (alignment < 0 || alignment > 4)
        throw TWordError(QStringLiteral(u"对齐方式 %1 无效。").arg(alignment));
    setAttr(ensureChild(pPr, "w:jc"), "w:val", values[alignment]);
}

void setLineSpacingRule(pugi::xml_node pPr, int rule)
{
    if (rule < 0 || rule > 2)
        throw TWordError(QStringLiteral(u"行距规则 %1 无效。").arg(rule));
    pugi::xml_node spacing = ensureChild(pPr, "w:spacing");
    setAttr(spacing, "w:line", 240 + 120 * rule);
    setAttr(spacing, "w:lineRule", "auto");
}

// Points become twips (12 pt gives 240); hanging indents are removed and firstLineChars is set to
// 0 so the twip value applies.
void setFirstLineIndent(pugi::xml_node pPr, double points)
{
    if (!(points >= 0 && points <= 1584))
        throw TWordError(QStringLiteral(u"首行缩进必须在 0 到 1584 磅之间。"));
    pugi::xml_node ind = ensureChild(pPr, "w:ind");
    ind.remove_attribute("w:hanging");
    ind.remove_attribute("w:hangingChars");
    setAttr(ind, "w:firstLineChars", 0);
    setAttr(ind, "w:firstLine", int(std::lround(points * 20)));
}

// Reads only the style's own w:jc, not one inherited from a base style.
int alignmentOfStyle(pugi::xml_node style)
{
    return alignmentOfJc(style.child("w:pPr").child("w:jc"));
}

void setStyleAlignment(pugi::xml_node style, int alignment)
{
    setAlignment(ensureChild(style, "w:pPr"), alignment);
}

// Keeps the style, the mark's run properties, section properties and change tracking, and removes
// every other child.
void resetParagraph(pugi::xml_node pPr)
{
    for (pugi::xml_node c = pPr.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (std::strcmp(c.name(), "w:pStyle") != 0 && std::strcmp(c.name(), "w:rPr") != 0
            && std::strcmp(c.name(), "w:sectPr") != 0 && std::strcmp(c.name(), "w:pPrChange") != 0)
            pPr.remove_child(c);
        c = next;
    }
}

} // namespace RunFormat
