/*
 * Turns the WordprocessingML properties of a docx document into Qt character and block formats,
 * and produces the labels of numbered and bulleted paragraphs. Each run or paragraph property is
 * looked up first in the element's own properties, then along its style's w:basedOn chain, then in
 * the document defaults. Theme fonts are read lazily on first need. Run looks and block formats
 * are cached, keyed by the raw XML of their property element. List definitions are read at
 * construction into nine levels per num id, and nextLabel keeps running counters, so labels must
 * be requested in document order; reloadNumbering rereads the definitions and drops the counters
 * and the block cache.
 */
#include "WordFormats.h"

#include "WordViewTypes.h"

#include "platform/word/DocxDocument.h"
#include "platform/word/StyleSheet.h"
#include "platform/word/ThemeFonts.h"
#include "platform/word/XmlNamespaces.h"

#include <QSet>

#include <cstring>

namespace {

// Reads an on/off property element: an absent element means off, and a present one means on unless
// w:val is 0, false, off or none, so both <w:b/> and <w:b w:val="1"/> give bold.
bool onOff(pugi::xml_node n)
{
    if (!n)
        return false;
    const char *v = n.attribute("w:val").value();
    return !(!std::strcmp(v, "0") || !std::strcmp(v, "false") || !std::strcmp(v, "off") || !std::strcmp(v, "none"));
}

QString str(const char *s) { return QString::fromUtf8(s); }

// Serialises the node without indentation into bytes, used as a cache key so equal property
// elements share one cached result; a null node gives an empty key.
QByteArray xmlText(pugi::xml_node n)
{
    if (!n)
        return {};
    struct W : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    } w;
    n.print(w, "", pugi::format_raw);
    return w.out;
}

// Accepts exactly six hex digits such as "C00000"; any other length or a non-hex digit gives an
// invalid QColor, which callers treat as no colour.
QColor hexColor(const char *v)
{
    const QByteArray s(v);
    if (s.size() != 6)
        return {};
    bool ok = false;
    const uint rgb = s.toUInt(&ok, 16);
    return ok ? QColor::fromRgb(rgb) : QColor();
}

// Unknown names and an empty value give an invalid QColor through QHash::value.
QColor highlightColor(const char *v)
{
    static const QHash<QByteArray, QColor> colors = {
        {"yellow", QColor(255, 255, 0)},   {"green", QColor(0, 255, 0)},     {"cyan", QColor(0, 255, 255)},
        {"magenta", QColor(255, 0, 255)},  {"blue", QColor(0, 0, 255)},      {"red", QColor(255, 0, 0)},
        {"darkBlue", QColor(0, 0, 128)},   {"darkCyan", QColor(0, 128, 128)}, {"darkGreen", QColor(0, 128, 0)},
        {"darkMagenta", QColor(128, 0, 128)}, {"darkRed", QColor(128, 0, 0)}, {"darkYellow", QColor(128, 128, 0)},
        {"darkGray", QColor(128, 128, 128)}, {"lightGray", QColor(192, 192, 192)}, {"black", QColor(0, 0, 0)},
        {"white", QColor(255, 255, 255)}};
    return colors.value(QByteArray(v));
}

// Builds the numeral greedily from the largest value down, e.g. 1994 takes m (994 left), cm (94),
// xc (4), iv, giving "mcmxciv"; zero, negatives and 4000 and up stay decimal.
QString roman(int n, bool upper)
{
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    static const char *const symbols[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
    QString out;
    for (int i = 0; i < 13; ++i)
        while (n >= values[i]) {
            out += QString::fromLatin1(symbols[i]);
            n -= values[i];
        }
    return upper ? out.toUpper() : out;
}

// The letter is chosen by (n-1) mod 26 and repeated (n-1)/26 + 1 times, so n = 28 gives the second
// letter twice, "bb"; zero and negatives stay decimal.
QString letters(int n, bool upper)
{
    if (n <= 0)
        return QString::number(n);
    // Word repeats the letter: a … z, aa … zz.
    const QChar c = QChar(char16_t((upper ? u'A' : u'a') + (n - 1) % 26));
    return QString((n - 1) / 26 + 1, c);
}

// Writes 0..999 with the chosen digit table, where d[0] is zero; negatives, and everything from
// 1000 up, stay decimal.
QString chinese(int n, bool legal)
{
    static const char16_t *digits = u"零一二三四五六七八九";
    static const char16_t *legalDigits = u"零壹贰叁肆伍陆柒捌玖";
    const char16_t *d = legal ? legalDigits : digits;
    if (n < 0 || n >= 100000)
        return QString::number(n);
    if (n < 10)
        return QString(QChar(d[n]));
    const QString ten = legal ? QStringLiteral(u"拾") : QStringLiteral(u"十");
    // Outside legal style, 10..19 drop the leading one, so 15 is ten followed by d[5]; legal style
    // falls through to the next branch and writes d[1] before ten.
    if (n < 20 && !legal)
        return ten + (n % 10 ? QString(QChar(d[n % 10])) : QString());
    // 23 becomes d[2], ten, d[3]; a multiple of ten leaves the units off.
    if (n < 100)
        return QString(QChar(d[n / 10])) + ten + (n % 10 ? QString(QChar(d[n % 10])) : QString());
    const QString hundred = legal ? QStringLiteral(u"佰") : QStringLiteral(u"百");
    if (n < 1000) {
        // A remainder below ten gets d[0] before it (105: d[1], hundred, d[0], d[5]); outside
        // legal style a remainder 10..19 gets an explicit d[1] before the recursive tens, so 115
        // reads hundred, one, ten, five.
        const int rest = n % 100;
        return QString(QChar(d[n / 100])) + hundred
            + (rest == 0 ? QString() : rest < 10 ? QString(QChar(d[0])) + QChar(d[rest]) : (rest < 20 && !legal ? QString(QChar(d[1])) + chinese(rest, legal) : chinese(rest, legal)));
    }
    return QString::number(n);
}

} // namespace

// m_styles points into the document's style sheet, so the document has to outlive this object;
// numbering is read here and afterwards only through reloadNumbering.
TWordFormats::TWordFormats(TDocxDocument &document) : m_document(document), m_styles(&document.styles())
{
    readNumbering();
}

// ---------------------------------------------------------------------------
// Styles

std::vector<pugi::xml_node> TWordFormats::styleChain(const QString &id) const
{
    // Follows w:basedOn outward from the given style, nearest style first; the 20-step limit stops
    // a cycle of basedOn references, and an unknown id ends the chain early.
    std::vector<pugi::xml_node> chain;
    QString cur = id;
    for (int depth = 0; depth < 20 && !cur.isEmpty(); ++depth) {
        pugi::xml_node st = m_styles->style(cur);
        if (!st)
            break;
        chain.push_back(st);
        cur = str(st.child("w:basedOn").attribute("w:val").value());
    }
    return chain;
}

QString TWordFormats::styleId(pugi::xml_node pPr) const { return m_styles->paragraphStyleId(pPr); }

int TWordFormats::outlineLevel(pugi::xml_node pPr) const { return m_styles->outlineLevel(pPr); }

// Alignment codes used throughout this class: 0 left (also when nothing sets w:jc), 1 center, 2
// right or end, 3 both, 4 distribute; pAttr supplies the value inherited from styles and defaults.
int TWordFormats::alignment(pugi::xml_node pPr) const
{
    const char *v = pAttr(pPr, "w:jc", "w:val");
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

// Both justified codes become AlignJustify, so alignmentOf gives 3 back for either of them.
Qt::Alignment TWordFormats::qtAlignment(int alignment)
{
    switch (alignment) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    case 3:
    case 4: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}

// AlignHCenter is tested first, so a value holding several horizontal flags counts as centred.
int TWordFormats::alignmentOf(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return 1;
    if (a & Qt::AlignRight)
        return 2;
    if (a & Qt::AlignJustify)
        return 3;
    return 0;
}

// Looks up an attribute of a paragraph property in the paragraph's own pPr, then along its style
// chain nearest first, then in the document defaults; when none sets it, pugixml's empty value is
// returned, which callers test with *v.
const char *TWordFormats::pAttr(pugi::xml_node pPr, const char *element, const char *attribute) const
{
    if (pugi::xml_attribute a = pPr.child(element).attribute(attribute))
        return a.value();
    for (pugi::xml_node st : styleChain(styleId(pPr)))
        if (pugi::xml_attribute a = st.child("w:pPr").child(element).attribute(attribute))
            return a.value();
    const pugi::xml_node defaults = m_styles->part().root().child("w:docDefaults").child("w:pPrDefault").child("w:pPr");
    return defaults.child(element).attribute(attribute).value();
}

// ---------------------------------------------------------------------------
// Runs

QString TWordFormats::themeFont(const QString &which)
{
    // The theme is read at most once; the flag is set before reading, so a missing theme part is
    // not looked up again.
    if (!m_themeRead) {
        m_themeRead = true;
        if (const TOpcRelationship *r = m_document.mainRels().byType(QStringLiteral("theme")))
            m_themeFonts = ReadThemeFonts(m_document.package().part(TOpcPackage::resolveTarget(m_document.mainPart(), r->target)));
    }
    const QString f = m_themeFonts.value(which);
    if (!f.isEmpty())
        return f;
    // No theme part: the office defaults for Chinese documents.
    return which.endsWith(u"EastAsia") ? QStringLiteral(u"宋体") : QStringLiteral("Times New Roman");
}

// Resolves one font slot such as "w:ascii", whose theme form is "w:asciiTheme"; within any
// w:rFonts the theme attribute wins over the plain name. The order is the run's own fonts, its
// character style chain, its paragraph's style chain, then the document defaults; the result is
// empty when none names a font.
QString TWordFormats::fontSlot(pugi::xml_node rPr, pugi::xml_node pPr, const char *slot)
{
    const QByteArray themeSlot = QByteArray(slot) + "Theme";
    auto fromFonts = [&](pugi::xml_node f) -> QString {
        if (!f)
            return {};
        if (const char *t = f.attribute(themeSlot.constData()).value(); *t)
            return themeFont(str(t));
        return str(f.attribute(slot).value());
    };
    QString v = fromFonts(rPr.child("w:rFonts"));
    if (!v.isEmpty())
        return v;
    for (pugi::xml_node st : styleChain(str(rPr.child("w:rStyle").attribute("w:val").value())))
        if (!(v = fromFonts(st.child("w:rPr").child("w:rFonts"))).isEmpty())
            return v;
    for (pugi::xml_node st : styleChain(styleId(pPr)))
        if (!(v = fromFonts(st.child("w:rPr").child("w:rFonts"))).isEmpty())
            return v;
    return fromFonts(m_styles->part().root().child("w:docDefaults").child("w:rPrDefault").child("w:rPr").child("w:rFonts"));
}

TRunLook TWordFormats::look(pugi::xml_node rPr, pugi::xml_node pPr)
{
    // The key is the run properties as raw XML plus the paragraph style id, joined by a
    // unit-separator byte, so equal runs in paragraphs of the same style are resolved once.
    QByteArray key = xmlText(rPr);
    key += '\x1f';
    key += styleId(pPr).toUtf8();
    const auto it = m_lookCache.constFind(key);
    if (it != m_lookCache.cend())
        return it.value();

    TRunLook l;
    const TStyleSheet &s = *m_styles;
    // ascii falls back to hAnsi, and either empty slot falls back to a fixed family, so every look
    // names two families.
    l.ascii = fontSlot(rPr, pPr, "w:ascii");
    if (l.ascii.isEmpty())
        l.ascii = fontSlot(rPr, pPr, "w:hAnsi");
    l.eastAsia = fontSlot(rPr, pPr, "w:eastAsia");
    if (l.ascii.isEmpty())
        l.ascii = QStringLiteral("Times New Roman");
    if (l.eastAsia.isEmpty())
        l.eastAsia = QStringLiteral(u"宋体");
    // w:sz is in half-points, so "24" gives 12 pt; a missing size counts as 21 half-points, and a
    // zero or unparsable value also ends at 10.5 pt.
    const pugi::xml_node sz = s.runProperty(rPr, pPr, "w:sz");
    const int half = sz ? std::atoi(sz.attribute("w:val").value()) : 21;
    l.size = half > 0 ? half / 2.0 : 10.5;
    l.bold = onOff(s.runProperty(rPr, pPr, "w:b"));
    l.italic = onOff(s.runProperty(rPr, pPr, "w:i"));
    const pugi::xml_node u = s.runProperty(rPr, pPr, "w:u");
    // Any underline style except none counts as underlined; which style it is, is not kept.
    l.underline = u && std::strcmp(u.attribute("w:val").value(), "none") != 0;
    l.strike = onOff(s.runProperty(rPr, pPr, "w:strike")) || onOff(s.runProperty(rPr, pPr, "w:dstrike"));
    const char *va = s.runProperty(rPr, pPr, "w:vertAlign").attribute("w:val").value();
    // 1 superscript, 2 subscript, 0 normal, as applyLook reads them.
    l.vertical = !std::strcmp(va, "superscript") ? 1 : !std::strcmp(va, "subscript") ? 2 : 0;
    l.color = hexColor(s.runProperty(rPr, pPr, "w:color").attribute("w:val").value());
    l.highlight = highlightColor(s.runProperty(rPr, pPr, "w:highlight").attribute("w:val").value());
    // A named highlight takes precedence; otherwise the fill colour of the run's shading serves as
    // the background.
    if (!l.highlight.isValid()) {
        const char *fill = s.runProperty(rPr, pPr, "w:shd").attribute("w:fill").value();
        l.highlight = hexColor(fill);
    }
    l.hidden = onOff(s.runProperty(rPr, pPr, "w:vanish"));
    m_lookCache.insert(key, l);
    return l;
}

// The East Asian family follows the Latin one in the families list, so Qt can fall back to it for
// characters the first family lacks.
void TWordFormats::applyLook(QTextCharFormat &f, const TRunLook &l)
{
    QStringList families;
    families << l.ascii;
    if (l.eastAsia != l.ascii)
        families << l.eastAsia;
    f.setFontFamilies(families);
    f.setFontPointSize(l.size);
    f.setFontWeight(l.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(l.italic);
    f.setFontUnderline(l.underline);
    f.setFontStrikeOut(l.strike);
    f.setVerticalAlignment(l.vertical == 1 ? QTextCharFormat::AlignSuperScript
                           : l.vertical == 2 ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
    // An invalid colour clears the brush instead of setting black, leaving the text in the view's
    // default colour, which is what automatic means here.
    if (l.color.isValid())
        f.setForeground(l.color);
    else
        f.clearForeground();
    if (l.highlight.isValid())
        f.setBackground(l.highlight);
    else
        f.clearBackground();
}

QTextCharFormat TWordFormats::charFormat(pugi::xml_node rPr, pugi::xml_node pPr)
{
    QTextCharFormat f;
    applyLook(f, look(rPr, pPr));
    return f;
}

// ---------------------------------------------------------------------------
// Paragraphs

QTextBlockFormat TWordFormats::blockFormat(pugi::xml_node pPr)
{
    using namespace WordView;
    // Cached by the raw pPr XML; the result carries list indents, which is why reloadNumbering
    // clears this cache.
    const QByteArray key = xmlText(pPr);
    const auto cached = m_blockCache.constFind(key);
    if (cached != m_blockCache.cend())
        return cached.value();
    QTextBlockFormat f;
    const QString style = styleId(pPr);
    f.setProperty(StyleId, style);
    f.setAlignment(qtAlignment(alignment(pPr)));
    const int level = outlineLevel(pPr);
    if (level >= 1 && level <= 9)
        f.setHeadingLevel(level);

    // The size of a character of the paragraph, for lengths given in characters and lines.
    const double charPt = look(pPr.child("w:rPr"), pPr).size;
    auto number = [](const char *v, double otherwise) { return *v ? std::atof(v) : otherwise; };

    double before = twipsToPx(number(pAttr(pPr, "w:spacing", "w:before"), 0));
    double after = twipsToPx(number(pAttr(pPr, "w:spacing", "w:after"), 0));
    // Line-based spacing replaces twip spacing: w:beforeLines is in hundredths of a line, taken as
    // 1.3 times the character size, so 100 with 10.5 pt text gives 13.65 pt.
    if (const char *lines = pAttr(pPr, "w:spacing", "w:beforeLines"); *lines)
        before = pointsToPx(std::atof(lines) / 100.0 * charPt * 1.3);
    if (const char *lines = pAttr(pPr, "w:spacing", "w:afterLines"); *lines)
        after = pointsToPx(std::atof(lines) / 100.0 * charPt * 1.3);
    f.setTopMargin(before);
    f.setBottomMargin(after);

    const char *line = pAttr(pPr, "w:spacing", "w:line");
    const char *rule = pAttr(pPr, "w:spacing", "w:lineRule");
    // For exact and atLeast, w:line is in twips; any other rule reads it in 240ths of a line, so
    // 360 gives 150% proportional height, and zero or negative values set nothing.
    if (*line) {
        const double v = std::atof(line);
        if (!std::strcmp(rule, "exact"))
            f.setLineHeight(twipsToPx(v), QTextBlockFormat::FixedHeight);
        else if (!std::strcmp(rule, "atLeast"))
            f.setLineHeight(twipsToPx(v), QTextBlockFormat::MinimumHeight);
        else if (v > 0)
            f.setLineHeight(v / 240.0 * 100.0, QTextBlockFormat::ProportionalHeight);
    }

    auto ind = [&](const char *a, const char *alt) {
        const char *v = pAttr(pPr, "w:ind", a);
        if (!*v && alt)
            v = pAttr(pPr, "w:ind", alt);
        return number(v, 0);
    };
    // Character-based indents are hundredths of a character of size charPt, so w:firstLineChars
    // 200 at 10.5 pt gives 21 pt.
    auto chars = [&](const char *a) { return pointsToPx(number(pAttr(pPr, "w:ind", a), 0) / 100.0 * charPt); };
    double left = twipsToPx(ind("w:left", "w:start"));
    double right = twipsToPx(ind("w:right", "w:end"));
    // A hanging indent is a negative first-line indent; when both are given, the hanging amount is
    // subtracted from the first-line amount.
    double first = twipsToPx(ind("w:firstLine", nullptr)) - twipsToPx(ind("w:hanging", nullptr));
    if (*pAttr(pPr, "w:ind", "w:leftChars"))
        left = chars("w:leftChars");
    if (*pAttr(pPr, "w:ind", "w:firstLineChars"))
        first = chars("w:firstLineChars");
    // The character forms replace the twip forms, and hangingChars is tested last, so it wins over
    // firstLineChars.
    if (*pAttr(pPr, "w:ind", "w:hangingChars"))
        first = -chars("w:hangingChars");
    // Margins are clamped at zero, while the text indent stays negative for hanging paragraphs.
    f.setLeftMargin(std::max(0.0, left));
    f.setRightMargin(std::max(0.0, right));
    f.setTextIndent(first);

    // Only the paragraph's own shading is read here, not shading that comes from a style.
    if (const char *fill = pPr.child("w:shd").attribute("w:fill").value(); *fill) {
        const QColor c = hexColor(fill);
        if (c.isValid())
            f.setBackground(c);
    }
    // pageBreakBefore is resolved through the style sheet's paragraphProperty rather than pAttr.
    if (onOff(m_styles->paragraphProperty(pPr, "w:pageBreakBefore")))
        f.setProperty(PageBreakBefore, true);
    // Only a w:sectPr directly in this pPr marks the paragraph as ending a section.
    if (pPr.child("w:sectPr"))
        f.setProperty(SectionBreak, true);
    const auto num = numbering(pPr);
    if (num.first > 0) {
        f.setProperty(NumId, num.first);
        f.setProperty(NumLevel, num.second);
        if (const TListLevel *lvl = listLevel(num.first, num.second)) {
            // The level's indents apply unless the paragraph sets its own.
            if (!pPr.child("w:ind").attribute("w:left") && !pPr.child("w:ind").attribute("w:start")
                && !pPr.child("w:ind").attribute("w:leftChars") && lvl->left > 0)
                f.setLeftMargin(twipsToPx(lvl->left));
            if (!pPr.child("w:ind").attribute("w:hanging") && !pPr.child("w:ind").attribute("w:firstLine")
                && !pPr.child("w:ind").attribute("w:firstLineChars") && !pPr.child("w:ind").attribute("w:hangingChars"))
                f.setTextIndent(-twipsToPx(lvl->hanging));
        }
    }
    m_blockCache.insert(key, f);
    return f;
}

// Gives a synthetic pPr holding only a w:pStyle, made once per style id under m_scratch and reused
// afterwards, so blockFormat and look can be asked about a style that has no real paragraph; an
// empty id gives a pPr with no style.
pugi::xml_node TWordFormats::stylePPr(const QString &styleId)
{
    const auto it = m_stylePPr.constFind(styleId);
    if (it != m_stylePPr.cend())
        return it.value();
    pugi::xml_node pPr = m_scratch.append_child("w:pPr");
    if (!styleId.isEmpty())
        pPr.append_child("w:pStyle").append_attribute("w:val") = styleId.toUtf8().constData();
    m_stylePPr.insert(styleId, pPr);
    return pPr;
}

// ---------------------------------------------------------------------------
// Numbering

void TWordFormats::reloadNumbering()
{
    // The counters go too, so numbering restarts from each level's start; the block cache goes
    // because block formats carry list indents.
    m_lists.clear();
    m_abstractOf.clear();
    m_counters.clear();
    m_blockCache.clear();
    readNumbering();
}

void TWordFormats::readNumbering()
{
    // Without a numbering part the lists stay empty, and numbering() reports no list for every
    // paragraph.
    TXmlPart &part = m_document.numbering(false);
    if (part.isNull())
        return;
    const pugi::xml_node root = part.root();
    std::map<int, std::vector<TListLevel>> abstract;
    // readLevel overwrites only what the level element states, so an override's w:lvl keeps the
    // values it leaves out.
    auto readLevel = [](pugi::xml_node lvl, TListLevel &l) {
        if (pugi::xml_node n = lvl.child("w:start"))
            l.start = std::atoi(n.attribute("w:val").value());
        if (pugi::xml_node n = lvl.child("w:numFmt"))
            l.format = str(n.attribute("w:val").value());
        if (pugi::xml_node n = lvl.child("w:lvlText"))
            l.text = str(n.attribute("w:val").value());
        if (lvl.child("w:isLgl"))
            l.legal = onOff(lvl.child("w:isLgl"));
        const pugi::xml_node ind = lvl.child("w:pPr").child("w:ind");
        if (ind) {
            const char *left = ind.attribute("w:left").value();
            if (!*left)
                left = ind.attribute("w:start").value();
            l.left = std::atof(left);
            // Stored as hanging minus firstLine, so a first-line indent of 360 becomes hanging
            // -360, which blockFormat negates into a positive text indent.
            l.hanging = std::atof(ind.attribute("w:hanging").value()) - std::atof(ind.attribute("w:firstLine").value());
        }
    };
    for (pugi::xml_node a = root.child("w:abstractNum"); a; a = a.next_sibling("w:abstractNum")) {
        // Each abstract definition gets nine levels; an ilvl outside 0..8 is skipped, and a
        // repeated abstractNumId replaces the earlier definition.
        std::vector<TListLevel> levels(9);
        for (pugi::xml_node lvl = a.child("w:lvl"); lvl; lvl = lvl.next_sibling("w:lvl")) {
            const int i = std::atoi(lvl.attribute("w:ilvl").value());
            if (i >= 0 && i < 9)
                readLevel(lvl, levels[size_t(i)]);
        }
        abstract[std::atoi(a.attribute("w:abstractNumId").value())] = levels;
    }
    for (pugi::xml_node n = root.child("w:num"); n; n = n.next_sibling("w:num")) {
        const int id = std::atoi(n.attribute("w:numId").value());
        const int abs = std::atoi(n.child("w:abstractNumId").attribute("w:val").value());
        const auto it = abstract.find(abs);
        // A num whose id is not positive, or whose abstract definition is unknown, is dropped.
        if (id <= 0 || it == abstract.end())
            continue;
        std::vector<TListLevel> levels = it->second;
        for (pugi::xml_node o = n.child("w:lvlOverride"); o; o = o.next_sibling("w:lvlOverride")) {
            const int i = std::atoi(o.attribute("w:ilvl").value());
            if (i < 0 || i >= 9)
                continue;
            if (pugi::xml_node lvl = o.child("w:lvl"))
                readLevel(lvl, levels[size_t(i)]);
            // The start override is applied after the override's w:lvl, so it wins over that
            // level's w:start.
            if (pugi::xml_node s = o.child("w:startOverride"))
                levels[size_t(i)].start = std::atoi(s.attribute("w:val").value());
        }
        m_lists[id] = levels;
        // Nums over the same abstract definition share one counter key and so continue one
        // sequence; the negated id is negative because id is positive here.
        m_abstractOf[id] = n.child("w:lvlOverride") ? -id : abs; // a restarted list counts on its own
    }
}

// A direct w:numPr without a numId takes one from the first style in the chain that has one, but
// keeps its own ilvl when it states one. The result is {0, 0} when no list applies or the numId is
// undefined; otherwise it is the id with the level clamped to 0..8.
std::pair<int, int> TWordFormats::numbering(pugi::xml_node pPr) const
{
    pugi::xml_node numPr = pPr.child("w:numPr");
    int level = 0;
    if (numPr && numPr.child("w:ilvl"))
        level = std::atoi(numPr.child("w:ilvl").attribute("w:val").value());
    if (!numPr || !numPr.child("w:numId")) {
        for (pugi::xml_node st : styleChain(styleId(pPr)))
            if (pugi::xml_node n = st.child("w:pPr").child("w:numPr"); n && n.child("w:numId")) {
                if (!numPr || !numPr.child("w:ilvl"))
                    level = std::atoi(n.child("w:ilvl").attribute("w:val").value());
                numPr = n;
                break;
            }
    }
    const int id = numPr ? std::atoi(numPr.child("w:numId").attribute("w:val").value()) : 0;
    if (id <= 0 || !m_lists.count(id))
        return {0, 0};
    return {id, std::clamp(level, 0, 8)};
}

// Gives null for an unknown list or a level outside 0..8; the pointer refers into m_lists and
// stays valid until reloadNumbering clears them.
const TListLevel *TWordFormats::listLevel(int numId, int level) const
{
    const auto it = m_lists.find(numId);
    if (it == m_lists.end() || level < 0 || level >= 9)
        return nullptr;
    return &it->second[size_t(level)];
}

// Unknown formats, and values outside a format's range, fall back to plain decimal; decimalZero
// pads single digits, so 7 gives "07", and none gives an empty label.
QString TWordFormats::formatNumber(int n, const QString &f)
{
    if (f == u"decimal" || f.isEmpty())
        return QString::number(n);
    if (f == u"decimalZero")
        return n < 10 ? u'0' + QString::number(n) : QString::number(n);
    if (f == u"upperRoman" || f == u"lowerRoman")
        return roman(n, f == u"upperRoman");
    if (f == u"upperLetter" || f == u"lowerLetter")
        return letters(n, f == u"upperLetter");
    if (f == u"chineseCounting" || f == u"chineseCountingThousand" || f == u"japaneseCounting"
        || f == u"taiwaneseCounting" || f == u"taiwaneseCountingThousand" || f == u"ideographDigital")
        return chinese(n, false);
    if (f == u"chineseLegalSimplified" || f == u"ideographLegalTraditional")
        return chinese(n, true);
    if (f == u"ideographTraditional" && n >= 1 && n <= 10)
        return QString(QChar(u"甲乙丙丁戊己庚辛壬癸"[n - 1]));
    if (f == u"ideographZodiac" && n >= 1 && n <= 12)
        return QString(QChar(u"子丑寅卯辰巳午未申酉戌亥"[n - 1]));
    // Covers 1..20 as consecutive code points from 0x2460; larger values fall through to decimal.
    if ((f == u"decimalEnclosedCircle" || f == u"decimalEnclosedCircleChinese") && n >= 1 && n <= 20)
        return QString(QChar(char16_t(0x2460 + n - 1)));
    // Each digit is shifted by the same offset into the block that starts at 0xFF10.
    if (f == u"decimalFullWidth" || f == u"decimalFullWidth2") {
        QString s = QString::number(n);
        for (QChar &c : s)
            c = QChar(char16_t(0xFF10 + (c.unicode() - u'0')));
        return s;
    }
    if (f == u"none")
        return {};
    return QString::number(n);
}

// Each call advances the shared counters, so paragraphs have to be labelled in document order, and
// only reloadNumbering resets them. Counters are keyed through m_abstractOf, so two nums over one
// abstract definition continue one sequence.
QString TWordFormats::nextLabel(int numId, int level)
{
    const auto lists = m_lists.find(numId);
    if (lists == m_lists.end())
        return {};
    const std::vector<TListLevel> &levels = lists->second;
    std::vector<int> &counters = m_counters[m_abstractOf[numId]];
    // On first use each level is set to start - 1, so that its first increment yields the start
    // value.
    if (counters.empty()) {
        counters.resize(9);
        for (int i = 0; i < 9; ++i)
            counters[size_t(i)] = levels[size_t(i)].start - 1;
    }
    // Advancing a level resets every deeper level: with all starts at 1, paragraphs at levels 0,
    // 1, 1, 0 reach counters 1; 1,1; 1,2; and 2 with level 1 back at 0.
    ++counters[size_t(level)];
    for (int i = level + 1; i < 9; ++i)
        counters[size_t(i)] = levels[size_t(i)].start - 1;
    const TListLevel &l = levels[size_t(level)];
    // A bullet label is just the level's first lvlText character (• when lvlText is empty); the
    // counters above are still advanced.
    if (l.format == u"bullet") {
        // Symbol and Wingdings bullets in the private-use area, as ordinary characters.
        const QChar c = l.text.isEmpty() ? QChar(u'•') : l.text[0];
        switch (c.unicode()) {
        case 0xF0B7: case 0xF06C: return QStringLiteral(u"●");
        case 0xF0A7: case 0xF06E: return QStringLiteral(u"■");
        case 0xF0D8: return QStringLiteral(u"➢");
        case 0xF075: return QStringLiteral(u"◆");
        case 0xF0FC: return QStringLiteral(u"✓");
        case 0xF06F: case u'o': return QStringLiteral(u"○");
        default: return c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF ? QStringLiteral(u"•") : QString(c);
        }
    }
    QString text = l.text;
    // Each %k takes level k-1's counter in that level's own format, or decimal when this level is
    // legal, so "%1.%2." at level 1 after the second level-0 paragraph gives "2.1.". The max with
    // start shows a level that was never counted at its start rather than start - 1.
    for (int i = 0; i <= level && i < 9; ++i) {
        const QString value = formatNumber(std::max(counters[size_t(i)], levels[size_t(i)].start),
                                           l.legal ? QStringLiteral("decimal") : levels[size_t(i)].format);
        text.replace(u'%' + QString::number(i + 1), value);
    }
    return text;
}
