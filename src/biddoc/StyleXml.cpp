/*
 * Reads and writes the paragraph and character formatting of styles, the page numbers in headers
 * and footers, and multilevel heading numbering. It works directly on a DOCX model's XML parts
 * and, for headers and footers, through the document's range and field objects. Style lookups walk
 * a style's basedOn chain and then the document defaults, taking the first style that sets a
 * property. Paragraph looks convert between stored twips, hundredths of characters or lines, and
 * the points, characters and multiples shown to the user; writers validate first and then mark the
 * style sheet or part as changed. A page number is recognised by its PAGE field, and rebuilt by
 * deleting the old paragraphs and inserting text around a new field.
 */
#include "StyleXml.h"

#include "platform/word/DocxDocument.h"
#include "platform/word/Story.h"
#include "platform/word/StyleSheet.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordError.h"
#include "platform/word/WordFields.h"
#include "platform/word/WordRange.h"
#include "platform/word/XmlOrder.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <vector>

namespace StyleXml {

// Indexed by separator number, from 0 for hyphen to 4 for en dash.
const char *const ChapterSeparatorNames[5] = {"hyphen", "period", "colon", "emDash", "enDash"};

namespace {

QString s(const char *v) { return QString::fromUtf8(v); }

// Returns the style and its ancestors through w:basedOn, nearest first. The walk stops at an
// unknown id, at an empty basedOn, or after 20 styles, which bounds a basedOn loop.
std::vector<pugi::xml_node> chain(const TStyleSheet &styles, const QString &id)
{
    std::vector<pugi::xml_node> out;
    QString at = id;
    for (int depth = 0; depth < 20 && !at.isEmpty(); ++depth) {
        pugi::xml_node st = styles.style(at);
        if (!st)
            break;
        out.push_back(st);
        at = s(st.child("w:basedOn").attribute("w:val").value());
    }
    return out;
}

pugi::xml_node defaultsRPr(const TStyleSheet &styles)
{
    // pugixml returns a null node at each missing level, so a document without defaults gives a
    // null node and lookups on it find nothing.
    return styles.part().root().child("w:docDefaults").child("w:rPrDefault").child("w:rPr");
}

pugi::xml_node defaultsPPr(const TStyleSheet &styles)
{
    return styles.part().root().child("w:docDefaults").child("w:pPrDefault").child("w:pPr");
}

// The first run property `name` of the style's chain, then of the defaults.
pugi::xml_node runProp(const TStyleSheet &styles, const QString &id, const char *name)
{
    for (pugi::xml_node st : chain(styles, id))
        if (pugi::xml_node n = st.child("w:rPr").child(name))
            return n;
    return defaultsRPr(styles).child(name);
}

// The first paragraph property `name` with attribute `attr` (any when null).
pugi::xml_node paraProp(const TStyleSheet &styles, const QString &id, const char *name, const char *attr = nullptr)
{
    // The attribute test lets a lookup pass over a style that has the element without that
    // attribute. For example, a style whose w:ind holds only w:left is skipped when w:leftChars is
    // asked for, so a base style's w:leftChars is still found.
    for (pugi::xml_node st : chain(styles, id))
        if (pugi::xml_node n = st.child("w:pPr").child(name))
            if (!attr || n.attribute(attr))
                return n;
    pugi::xml_node n = defaultsPPr(styles).child(name);
    return !attr || n.attribute(attr) ? n : pugi::xml_node();
}

bool toggleValue(pugi::xml_node n)
{
    // A missing element is off. An element without w:val reads "" and so is on. Only "0", "false"
    // and "off" turn it off.
    if (!n)
        return false;
    const char *v = n.attribute("w:val").value();
    return !(!std::strcmp(v, "0") || !std::strcmp(v, "false") || !std::strcmp(v, "off"));
}

int alignmentOfJc(const char *v)
{
    if (!std::strcmp(v, "center"))
        return 1;
    if (!std::strcmp(v, "right") || !std::strcmp(v, "end"))
        return 2;
    if (!std::strcmp(v, "both"))
        return 3;
    if (!std::strcmp(v, "distribute"))
        return 4;
    // Unknown values, "left", "start" and the empty string of a missing element all give 0.
    return 0;
}

const char *jcOfAlignment(int a)
{
    static const char *const names[] = {"left", "center", "right", "both", "distribute"};
    // The index must be 0 to 4; setParagraphOfStyle checks this through checkParagraphLook before
    // calling.
    return names[a];
}

// A paragraph of a header or footer: where it is and what it holds.
struct TPara
{
    int start = 0, end = 0; // end after the paragraph mark
    bool page = false, numPages = false;
    QString text;           // with its paragraph mark
    int alignment = 0;
};

std::vector<TPara> paragraphsOf(TWordDocument &document, TStory *story)
{
    std::vector<TPara> out;
    if (!story)
        return out;
    // The range covers the whole story, from 0 to its length. Paragraphs are numbered from 1, and
    // a paragraph is flagged page or numPages when any of its fields has that type.
    auto whole = std::make_shared<TWordRange>(&document, story, 0, story->length());
    TWordParagraphs paras = whole->Paragraphs();
    for (int i = 1, n = paras.Count(); i <= n; ++i) {
        TWordRangePtr r = paras.Item(i)->Range();
        TPara p;
        p.start = r->Start();
        p.end = r->End();
        p.text = r->Text();
        TWordFields fields = r->Fields();
        for (int j = 1, m = fields.Count(); j <= m; ++j) {
            const int type = fields.Item(j)->Type();
            p.page = p.page || type == Wd::FieldPage;
            p.numPages = p.numPages || type == Wd::FieldNumPages;
        }
        p.alignment = r->ParagraphFormat().Alignment();
        out.push_back(p);
    }
    return out;
}

std::shared_ptr<TWordHeaderFooter> headerOf(TWordDocument &document, int section, bool header, int index = 1)
{
    auto sec = document.Sections().Item(section);
    // Index 1 is the primary header or footer. First-page ones are asked for with
    // Wd::HeaderFooterFirstPage.
    return header ? sec->Headers().Item(index) : sec->Footers().Item(index);
}

void removePageParagraphs(TWordDocument &document, const std::shared_ptr<TWordHeaderFooter> &hf)
{
    if (!hf->Exists())
        return;
    TStory *story = hf->story();
    // The paragraphs are read again after every deletion because positions shift. At most 100
    // rounds run.
    for (int guard = 0; guard < 100; ++guard) {
        const std::vector<TPara> paras = paragraphsOf(document, story);
        auto it = std::find_if(paras.begin(), paras.end(), [](const TPara &p) { return p.page; });
        if (it == paras.end())
            return;
        int a = it->start, b = it->end;
        // Example: with "A¶" followed by a last paragraph "{PAGE}¶", the range runs from A's mark
        // to just before the final mark, so A's text ends up in the story's own last mark.
        if (paras.size() == 1)
            b = it->end - 1; // the story keeps its one paragraph, emptied
        else if (it + 1 == paras.end())
            a = it->start - 1, b = it->end - 1; // the last paragraph goes with the mark before it
        std::make_shared<TWordRange>(&document, story, a, b)->Delete();
    }
}

int patternOf(const TPara &p)
{
    // Text containing "第" counts as worded. With NUMPAGES that gives pattern 2, without it pattern
    // 1; a NUMPAGES field alone gives 3 and a bare number 0. These are the same patterns
    // placePageNumber writes.
    const bool numbered = p.text.contains(u'第');
    if (p.numPages)
        return numbered ? 2 : 3;
    return numbered ? 1 : 0;
}

} // namespace

// There are 1440 twips and 25.4 mm to the inch, and the result is rounded to tenths of a
// millimetre. So 1701 twips give 30.0 mm, and twipsOfMm(30.0) gives 1701 back.
double mmOfTwips(int twips) { return std::round(twips * 25.4 / 1440.0 * 10.0) / 10.0; }

int twipsOfMm(double mm) { return int(std::lround(mm * 1440.0 / 25.4)); }

bool gutterAtTop(TDocxDocument &model) { return toggleValue(model.settings().root().child("w:gutterAtTop")); }

static void setSettingToggle(TDocxDocument &model, const char *name, bool on)
{
    // On is written as the bare element, which toggleValue reads as on. Off removes every such
    // element. A settings part without a root is left untouched.
    pugi::xml_node root = model.settings().root();
    if (!root)
        return;
    if (on)
        XmlOrder::ensureChild(root, name).remove_attribute("w:val");
    else
        XmlOrder::removeChildren(root, name);
    model.settings().dirty = true;
}

void setGutterAtTop(TDocxDocument &model, bool top) { setSettingToggle(model, "w:gutterAtTop", top); }

bool mirrorMargins(TDocxDocument &model) { return toggleValue(model.settings().root().child("w:mirrorMargins")); }

void setMirrorMargins(TDocxDocument &model, bool on) { setSettingToggle(model, "w:mirrorMargins", on); }

QString displayName(const TStyleSheet &styles, const QString &id)
{
    // The Normal style shows as "正文", and other built-ins show their Chinese name when one exists.
    // Otherwise the stored name is used, or the id when the style has no name.
    const QString name = s(styles.style(id).child("w:name").attribute("w:val").value());
    const int builtin = TStyleSheet::builtinIdOfName(name);
    if (builtin == -1)
        return QStringLiteral(u"正文");
    if (builtin != 0) {
        const QString chinese = TStyleSheet::builtinChineseName(builtin);
        if (!chinese.isEmpty())
            return chinese;
    }
    return name.isEmpty() ? id : name;
}

QString fontOfStyle(const TStyleSheet &styles, const QString &id, const char *slot)
{
    // A style's w:rFonts counts only when it names this slot or its theme form, so "w:eastAsia"
    // also matches "w:eastAsiaTheme". Next come the defaults, and last 宋体 for the East Asian slot
    // or Times New Roman for any other.
    const QByteArray theme = QByteArray(slot) + "Theme";
    for (pugi::xml_node st : chain(styles, id)) {
        pugi::xml_node f = st.child("w:rPr").child("w:rFonts");
        if (f.attribute(slot) || f.attribute(theme.constData()))
            return styles.fontOf(f, slot);
    }
    pugi::xml_node f = defaultsRPr(styles).child("w:rFonts");
    const QString name = styles.fontOf(f, slot);
    if (!name.isEmpty())
        return name;
    return !std::strcmp(slot, "w:eastAsia") ? QStringLiteral(u"宋体") : QStringLiteral("Times New Roman");
}

int halfPointsOfStyle(const TStyleSheet &styles, const QString &id)
{
    pugi::xml_node sz = runProp(styles, id, "w:sz");
    // w:sz is in half points. A missing or non-positive value gives 21, which is 10.5 points.
    const int v = sz.attribute("w:val").as_int();
    return v > 0 ? v : 21;
}

bool toggleOfStyle(const TStyleSheet &styles, const QString &id, const char *name)
{
    return toggleValue(runProp(styles, id, name));
}

bool underlineOfStyle(const TStyleSheet &styles, const QString &id)
{
    pugi::xml_node u = runProp(styles, id, "w:u");
    // Underline is on for any w:u whose value is not "none".
    return u && std::strcmp(u.attribute("w:val").value(), "none") != 0;
}

QString colorOfStyle(const TStyleSheet &styles, const QString &id)
{
    const QString v = s(runProp(styles, id, "w:color").attribute("w:val").value());
    // Empty for a missing or "auto" color; otherwise upper-cased, so "ff0000" reads as "FF0000".
    return v.isEmpty() || v.compare(u"auto", Qt::CaseInsensitive) == 0 ? QString() : v.toUpper();
}

bool isHexColor(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    return hex.match(text).hasMatch();
}

void setToggle(pugi::xml_node rPr, const char *name, bool on)
{
    pugi::xml_node n = XmlOrder::ensureChild(rPr, name);
    // Unlike the settings toggles, off is written as w:val="0", so it overrides a base style that
    // has the toggle on.
    if (on)
        n.remove_attribute("w:val");
    else
        XmlOrder::setAttr(n, "w:val", "0");
}

TParagraphLook paragraphOfStyle(const TStyleSheet &styles, const QString &id)
{
    TParagraphLook look;
    // Half points times ten gives the twips of one character: 21 half points are 10.5 points,
    // which is 210 twips.
    const double charTwips = halfPointsOfStyle(styles, id) * 10.0; // one character of the style's size
    look.alignment = alignmentOfJc(paraProp(styles, id, "w:jc").attribute("w:val").value());
    if (!paraProp(styles, id, "w:jc"))
        look.alignment = 0;
    look.outlineLevel = styles.styleOutlineLevel(id);
    // Hundredths of characters win over twips. w:leftChars="200" gives 2; failing that,
    // w:left="420" at 210 twips per character gives 2.00.
    const auto indent = [&](const char *chars, const char *twips) -> double {
        if (pugi::xml_node n = paraProp(styles, id, "w:ind", chars))
            return n.attribute(chars).as_int() / 100.0;
        if (pugi::xml_node n = paraProp(styles, id, "w:ind", twips))
            return std::round(n.attribute(twips).as_int() / charTwips * 100.0) / 100.0;
        return 0;
    };
    look.leftChars = indent("w:leftChars", "w:left");
    look.rightChars = indent("w:rightChars", "w:right");
    const double hanging = indent("w:hangingChars", "w:hanging");
    // A hanging indent wins over a first-line indent and is returned as a negative first-line
    // value.
    look.firstLineChars = hanging > 0 ? -hanging : indent("w:firstLineChars", "w:firstLine");
    const auto spacing = [&](const char *lines, const char *twips) -> double {
        // w:beforeLines="50" gives 0.5 × 15.6 = 7.8 points. Failing that, w:before="240" twips
        // give 12 points.
        if (pugi::xml_node n = paraProp(styles, id, "w:spacing", lines))
            return std::round(n.attribute(lines).as_int() / 100.0 * 15.6 * 10.0) / 10.0; // grid lines of 15.6 points
        if (pugi::xml_node n = paraProp(styles, id, "w:spacing", twips))
            return n.attribute(twips).as_int() / 20.0;
        return 0;
    };
    look.beforePoints = spacing("w:beforeLines", "w:before");
    look.afterPoints = spacing("w:afterLines", "w:after");
    // Without w:line, the rule and value keep their TParagraphLook defaults. Rules 3 and 4 hold
    // points (line/20). Auto spacing of 240, 360 and 480 maps to rules 0 to 2; any other auto
    // value gives rule 5 with a multiple, so 300 gives 1.25.
    if (pugi::xml_node n = paraProp(styles, id, "w:spacing", "w:line")) {
        const int line = n.attribute("w:line").as_int();
        const char *rule = n.attribute("w:lineRule").value();
        if (!std::strcmp(rule, "atLeast") || !std::strcmp(rule, "exact")) {
            look.lineRule = !std::strcmp(rule, "exact") ? 4 : 3;
            look.lineValue = line / 20.0;
        } else if (line == 240) {
            look.lineRule = 0, look.lineValue = 1;
        } else if (line == 360) {
            look.lineRule = 1, look.lineValue = 1.5;
        } else if (line == 480) {
            look.lineRule = 2, look.lineValue = 2;
        } else {
            look.lineRule = 5, look.lineValue = line / 240.0;
        }
    }
    look.keepNext = toggleValue(paraProp(styles, id, "w:keepNext"));
    look.pageBreakBefore = toggleValue(paraProp(styles, id, "w:pageBreakBefore"));
    return look;
}

void checkParagraphLook(const TParagraphLook &look)
{
    // Raises TWordError at the first value out of range. setParagraphOfStyle calls this before
    // touching the XML, so a rejected look changes nothing.
    if (look.alignment < 0 || look.alignment > 4)
        throw TWordError(QStringLiteral(u"对齐方式 %1 无效。").arg(look.alignment));
    if (look.outlineLevel < 1 || look.outlineLevel > 10)
        throw TWordError(QStringLiteral(u"大纲级别必须在 1 到 10 之间。"));
    if (look.leftChars < 0 || look.rightChars < 0 || look.leftChars > 50 || look.rightChars > 50
        || std::abs(look.firstLineChars) > 50)
        throw TWordError(QStringLiteral(u"缩进必须在 0 到 50 个字符之间。"));
    if (look.beforePoints < 0 || look.afterPoints < 0 || look.beforePoints > 1584 || look.afterPoints > 1584)
        throw TWordError(QStringLiteral(u"段前段后间距必须在 0 到 1584 磅之间。"));
    if (look.lineRule < 0 || look.lineRule > 5)
        throw TWordError(QStringLiteral(u"行距类型 %1 无效。").arg(look.lineRule));
    if ((look.lineRule == 3 || look.lineRule == 4) && (look.lineValue < 0.7 || look.lineValue > 1584))
        throw TWordError(QStringLiteral(u"固定行距必须在 0.7 到 1584 磅之间。"));
    if (look.lineRule == 5 && (look.lineValue < 0.06 || look.lineValue > 132))
        throw TWordError(QStringLiteral(u"多倍行距必须在 0.06 到 132 倍之间。"));
}

void setParagraphOfStyle(TStyleSheet &styles, const QString &id, const TParagraphLook &look)
{
    pugi::xml_node style = styles.style(id);
    if (!style)
        throw TWordError(QStringLiteral(u"模板中没有要设置的样式。"));
    checkParagraphLook(look);

    const double charTwips = halfPointsOfStyle(styles, id) * 10.0;
    pugi::xml_node pPr = XmlOrder::ensureChild(style, "w:pPr");
    XmlOrder::setAttr(XmlOrder::ensureChild(pPr, "w:jc"), "w:val", jcOfAlignment(look.alignment));
    // The look holds levels 1 to 10, while w:outlineLvl stores 0 to 9.
    XmlOrder::setAttr(XmlOrder::ensureChild(pPr, "w:outlineLvl"), "w:val", look.outlineLevel - 1);

    pugi::xml_node ind = XmlOrder::ensureChild(pPr, "w:ind");
    // All existing indent attributes are cleared, so older character-based values cannot outrank
    // the new ones when the style is read back.
    while (ind.first_attribute())
        ind.remove_attribute(ind.first_attribute());
    // Each indent is written both in hundredths of characters and in twips at this style's size.
    // For example, 2 characters at 210 twips give leftChars 200 and left 420.
    const auto putIndent = [&](const char *chars, const char *twips, double value) {
        XmlOrder::setAttr(ind, chars, int(std::lround(value * 100)));
        XmlOrder::setAttr(ind, twips, int(std::lround(value * charTwips)));
    };
    putIndent("w:leftChars", "w:left", look.leftChars);
    putIndent("w:rightChars", "w:right", look.rightChars);
    if (look.firstLineChars < 0)
        putIndent("w:hangingChars", "w:hanging", -look.firstLineChars);
    else
        putIndent("w:firstLineChars", "w:firstLine", look.firstLineChars);

    pugi::xml_node sp = XmlOrder::ensureChild(pPr, "w:spacing");
    // Clearing also drops any beforeLines or afterLines. paragraphOfStyle prefers those over
    // twips, so if they stayed they would hide the new point values.
    while (sp.first_attribute())
        sp.remove_attribute(sp.first_attribute());
    XmlOrder::setAttr(sp, "w:before", int(std::lround(look.beforePoints * 20)));
    XmlOrder::setAttr(sp, "w:after", int(std::lround(look.afterPoints * 20)));
    // Rules 0 to 2 use the fixed auto values 240, 360 and 480. Rule 5 stores the multiple in
    // 240ths, so 1.25 becomes 300. Rules 3 and 4 store points as twips.
    static const int autoLines[] = {240, 360, 480};
    if (look.lineRule <= 2) {
        XmlOrder::setAttr(sp, "w:line", autoLines[look.lineRule]);
        XmlOrder::setAttr(sp, "w:lineRule", "auto");
    } else if (look.lineRule == 5) {
        XmlOrder::setAttr(sp, "w:line", int(std::lround(look.lineValue * 240)));
        XmlOrder::setAttr(sp, "w:lineRule", "auto");
    } else {
        XmlOrder::setAttr(sp, "w:line", int(std::lround(look.lineValue * 20)));
        XmlOrder::setAttr(sp, "w:lineRule", look.lineRule == 4 ? "exact" : "atLeast");
    }
    setToggle(pPr, "w:keepNext", look.keepNext);
    setToggle(pPr, "w:pageBreakBefore", look.pageBreakBefore);
    styles.changed();
}

// ---------------------------------------------------------------------------
// Page numbers

TPageNumberPlace pageNumberPlace(TWordDocument &document, int section)
{
    TPageNumberPlace place;
    pugi::xml_node titlePg = TWordSections::sectPr(&document, section).child("w:titlePg");
    // Without w:titlePg the first page uses the primary header and footer, so firstPage is true.
    // The footer is searched before the header, and the first paragraph with a PAGE field decides.
    // Type is 0 for header and 1 for footer; the position is kept only for centre (1) or right
    // (2), otherwise it is 0.
    place.firstPage = !toggleValue(titlePg);
    for (bool header : {false, true}) {
        auto hf = headerOf(document, section, header);
        if (!hf->Exists())
            continue;
        for (const TPara &p : paragraphsOf(document, hf->story())) {
            if (!p.page)
                continue;
            place.found = true;
            place.type = header ? 0 : 1;
            place.position = p.alignment == 1 || p.alignment == 2 ? p.alignment : 0;
            return place;
        }
    }
    return place;
}

int pageNumberPattern(TWordDocument &document, int section)
{
    // Uses the same search order as pageNumberPlace. Returns -1 when no PAGE field is found.
    for (bool header : {false, true}) {
        auto hf = headerOf(document, section, header);
        if (!hf->Exists())
            continue;
        for (const TPara &p : paragraphsOf(document, hf->story()))
            if (p.page)
                return patternOf(p);
    }
    return -1;
}

void setPageNumberPattern(TWordDocument &document, int section, int pattern)
{
    const TPageNumberPlace place = pageNumberPlace(document, section);
    // Nothing changes when there is no page number or its pattern already matches. Otherwise the
    // number is rebuilt in the same place with the new wording.
    if (place.found && pageNumberPattern(document, section) != pattern)
        placePageNumber(document, section, place.type == 0, place.position, place.firstPage, pattern);
}

void placePageNumber(TWordDocument &document, int section, bool inHeader, int position, bool firstPage, int pattern)
{
    auto header = headerOf(document, section, true), footer = headerOf(document, section, false);
    // Page-number paragraphs are removed from both the primary header and the primary footer
    // first, so only the new one remains.
    removePageParagraphs(document, header);
    removePageParagraphs(document, footer);
    auto target = inHeader ? header : footer;
    target->PageNumbers().Add(position, true);
    TStory *story = target->story();
    // The page number is the first paragraph; word it.
    auto para = std::make_shared<TWordRange>(&document, story, 0, paragraphsOf(document, story).front().end);
    // fieldEnd is the end of the first field in that paragraph, which is the PAGE field just
    // added.
    const int fieldEnd = para->Fields().Item(1)->Range()->End();
    const auto insertAt = [&](int pos, const QString &text) {
        std::make_shared<TWordRange>(&document, story, pos, pos)->InsertAfter(text);
    };
    const auto numPagesAt = [&](int pos) {
        auto at = std::make_shared<TWordRange>(&document, story, pos, pos);
        at->Fields().Add(at, Wd::FieldNumPages);
    };
    const int numPagesWidth = 1 + 10 + 1 + 1 + 1; // begin, " NUMPAGES ", separator, "1", end
    // Text after the field goes in before "第" is added at position 0, so positions counted from
    // fieldEnd stay right. In pattern 2, "页 共" takes three positions, the NUMPAGES field sits at
    // fieldEnd+3 and spans 14, and the closing "页" goes at fieldEnd+17.
    switch (pattern) {
    case 1:
        insertAt(fieldEnd, QStringLiteral(u"页"));
        insertAt(0, QStringLiteral(u"第"));
        break;
    case 2:
        insertAt(fieldEnd, QStringLiteral(u"页 共"));
        numPagesAt(fieldEnd + 3);
        insertAt(fieldEnd + 3 + numPagesWidth, QStringLiteral(u"页"));
        insertAt(0, QStringLiteral(u"第"));
        break;
    // Pattern 3 gives {PAGE}/{NUMPAGES}. Pattern 0 and any other value leave the bare number.
    case 3:
        insertAt(fieldEnd, QStringLiteral("/"));
        numPagesAt(fieldEnd + 1);
        break;
    default: break;
    }

    pugi::xml_node sect = TWordSections::sectPr(&document, section);
    if (firstPage) {
        clearFirstPage(document, section);
    } else {
        // A bare w:titlePg turns on a separate first page.
        XmlOrder::ensureChild(sect, "w:titlePg").remove_attribute("w:val");
        // The first page shows the rest of the header and footer, without the page number.
        for (const auto &primary : {header, footer}) {
            const QString text = textWithoutPageNumbers(document, primary);
            auto first = headerOf(document, section, primary->IsHeader(), Wd::HeaderFooterFirstPage);
            TWordRangePtr r = first->Range();
            // Everything except the story's final paragraph mark is replaced. The style is then
            // set at position 0: -32 for a header and -33 for a footer.
            r->SetRange(0, std::max(0, r->End() - 1));
            r->SetText(text);
            r->SetRange(0, 0);
            r->SetStyle(primary->IsHeader() ? -32 : -33);
        }
    }
    document.model().setModified();
}

bool holdsPageNumber(TWordDocument &document, const std::shared_ptr<TWordHeaderFooter> &hf)
{
    if (!hf->Exists())
        return false;
    for (const TPara &p : paragraphsOf(document, hf->story()))
        if (p.page)
            return true;
    return false;
}

QString textWithoutPageNumbers(TWordDocument &document, const std::shared_ptr<TWordHeaderFooter> &hf)
{
    if (!hf->Exists())
        return {};
    QString text;
    for (const TPara &p : paragraphsOf(document, hf->story()))
        if (!p.page)
            text += p.text;
    // Paragraphs keep their marks when joined; only the trailing mark is dropped, so the text can
    // replace a story's content ahead of its final mark.
    if (text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

void clearFirstPage(TWordDocument &document, int section)
{
    // Removes every w:titlePg, so the first page goes back to the primary header and footer.
    XmlOrder::removeChildren(TWordSections::sectPr(&document, section), "w:titlePg");
    document.model().setModified();
}

// ---------------------------------------------------------------------------
// Heading numbering

bool needsLegalNumbers(const QStringList &formats, const QStringList &styles, int level0)
{
    // level0 counts from 0. For example, with styles "chineseCounting" and "decimal" and a
    // second-level format "%1.%2", %1 refers to a non-decimal level, so the result is true. Only
    // placeholders %1 to %level0 are checked.
    if (styles.value(level0) != u"decimal")
        return false;
    const QString format = formats.value(level0);
    for (int k = 1; k <= level0; ++k)
        if (format.contains(QStringLiteral("%%1").arg(k)) && styles.value(k - 1) != u"decimal")
            return true;
    return false;
}

THeadingNumbering headingNumbering(TDocxDocument &model)
{
    THeadingNumbering out;
    TStyleSheet &styles = model.styles();
    TXmlPart &numbering = model.numbering(false);
    for (int level = 1; level <= 9; ++level) {
        QString format, style = QStringLiteral("decimal");
        // Headings 1 to 9 are built-ins -2 to -10. A heading without numbering gives an empty
        // format and "decimal"; a numId of "0" counts as no numbering.
        const QString id = styles.builtinStyleId(-(level + 1), false);
        pugi::xml_node numPr = styles.style(id).child("w:pPr").child("w:numPr");
        const QByteArray numId = numPr.child("w:numId").attribute("w:val").value();
        const int ilvl = numPr.child("w:ilvl") ? numPr.child("w:ilvl").attribute("w:val").as_int() : 0;
        // Follows num to its abstractNum, then to the level named by the style's w:ilvl (0 when
        // absent).
        if (!numId.isEmpty() && numId != "0" && !numbering.isNull()) {
            pugi::xml_node root = numbering.root();
            pugi::xml_node num = root.find_child_by_attribute("w:num", "w:numId", numId.constData());
            const char *abstractId = num.child("w:abstractNumId").attribute("w:val").value();
            pugi::xml_node abstract = root.find_child_by_attribute("w:abstractNum", "w:abstractNumId", abstractId);
            pugi::xml_node lvl = abstract.find_child_by_attribute("w:lvl", "w:ilvl", QByteArray::number(ilvl).constData());
            if (lvl) {
                format = s(lvl.child("w:lvlText").attribute("w:val").value());
                const QString fmt = s(lvl.child("w:numFmt").attribute("w:val").value());
                // A missing numFmt reads as decimal.
                style = fmt.isEmpty() ? QStringLiteral("decimal") : fmt;
                // Levels are numbered from 1 in the dialog; the list may count from another level.
                if (ilvl != level - 1)
                    for (int k = 1; k <= 9; ++k)
                        format.replace(QStringLiteral("%%1").arg(k), QStringLiteral("%%1").arg(k - ilvl + level - 1));
            }
        }
        // Each list always gets nine entries, one per heading level.
        out.formats << format;
        out.styles << style;
    }
    return out;
}

void setHeadingNumbering(TDocxDocument &model, const THeadingNumbering &numbering)
{
    TStyleSheet &styles = model.styles();
    QStringList headingIds;
    for (int level = 1; level <= 9; ++level) {
        // All nine heading styles are looked up (created if asked) before anything changes. Any
        // missing one raises.
        const QString id = styles.builtinStyleId(-(level + 1), true);
        if (id.isEmpty())
            throw TWordError(QStringLiteral(u"模板中没有标题%1样式。").arg(level));
        headingIds << id;
    }
    bool any = false;
    for (const QString &f : numbering.formats)
        any = any || !f.isEmpty();
    // The old numbering links are removed from all nine headings in every case. When every format
    // is empty, the function stops right after this, leaving the headings unnumbered.
    for (const QString &id : headingIds)
        XmlOrder::removeChildren(styles.style(id).child("w:pPr"), "w:numPr");
    styles.changed();
    if (!any)
        return;

    TXmlPart &part = model.numbering(true);
    pugi::xml_node root = part.root();
    // New ids are one above the largest in use. With abstract lists 0 and 1 and lists 1 to 3, the
    // new ids are 2 and 4. An empty part gives 0 and 1, which keeps numId 0 free.
    int maxAbstract = -1, maxNum = 0;
    for (pugi::xml_node n : root.children("w:abstractNum"))
        maxAbstract = std::max(maxAbstract, n.attribute("w:abstractNumId").as_int());
    for (pugi::xml_node n : root.children("w:num"))
        maxNum = std::max(maxNum, n.attribute("w:numId").as_int());
    const int abstractId = maxAbstract + 1, numId = maxNum + 1;

    // Every abstract list comes before the first list that uses one.
    pugi::xml_node before = root.child("w:num");
    if (!before)
        before = root.child("w:numIdMacAtCleanup");
    pugi::xml_node abstract = before ? root.insert_child_before("w:abstractNum", before) : root.append_child("w:abstractNum");
    abstract.append_attribute("w:abstractNumId") = abstractId;
    // A list id of its own, the same for the same numbering (templates are made reproducibly).
    const quint32 nsid = qHash(numbering.formats.join(u'|') + numbering.styles.join(u'|'), quint32(abstractId)) | 0x10000000u;
    // Setting bit 0x10000000 makes the hex value eight digits long; it is written upper-case.
    abstract.append_child("w:nsid").append_attribute("w:val") = QByteArray::number(nsid, 16).toUpper().constData();
    abstract.append_child("w:multiLevelType").append_attribute("w:val") = "multilevel";
    for (int i = 0; i < 9; ++i) {
        const QString format = numbering.formats.value(i);
        // A level with an empty format numbers nothing (numFmt "none"). A missing style entry
        // defaults to "decimal".
        const QString style = format.isEmpty() ? QStringLiteral("none") : numbering.styles.value(i, QStringLiteral("decimal"));
        pugi::xml_node lvl = abstract.append_child("w:lvl");
        lvl.append_attribute("w:ilvl") = i;
        lvl.append_child("w:start").append_attribute("w:val") = 1;
        lvl.append_child("w:numFmt").append_attribute("w:val") = style.toUtf8().constData();
        // Each level names its heading style, tying level i to heading i+1. Every level starts at
        // 1, uses a space suffix and has zero indents.
        lvl.append_child("w:pStyle").append_attribute("w:val") = headingIds.at(i).toUtf8().constData();
        if (needsLegalNumbers(numbering.formats, numbering.styles, i))
            lvl.append_child("w:isLgl");
        lvl.append_child("w:suff").append_attribute("w:val") = "space";
        lvl.append_child("w:lvlText").append_attribute("w:val") = format.toUtf8().constData();
        lvl.append_child("w:lvlJc").append_attribute("w:val") = "left";
        pugi::xml_node ind = lvl.append_child("w:pPr").append_child("w:ind");
        ind.append_attribute("w:left") = 0;
        ind.append_attribute("w:firstLine") = 0;
    }
    pugi::xml_node cleanup = root.child("w:numIdMacAtCleanup");
    // The new w:num goes before w:numIdMacAtCleanup when that element exists, since the schema
    // keeps it last.
    pugi::xml_node num = cleanup ? root.insert_child_before("w:num", cleanup) : root.append_child("w:num");
    num.append_attribute("w:numId") = numId;
    num.append_child("w:abstractNumId").append_attribute("w:val") = abstractId;
    part.dirty = true;

    for (int i = 0; i < 9; ++i) {
        // numPr was removed above, so these children are new rather than duplicates.
        pugi::xml_node numPr = XmlOrder::ensureChild(XmlOrder::ensureChild(styles.style(headingIds.at(i)), "w:pPr"), "w:numPr");
        numPr.append_child("w:ilvl").append_attribute("w:val") = i;
        numPr.append_child("w:numId").append_attribute("w:val") = numId;
    }
    styles.changed();
}

} // namespace StyleXml
