/*
 * Computes the list number text each paragraph of the main story shows, and can write those
 * numbers into the paragraphs as plain text. The constructor indexes the numbering part's list
 * instances and definitions, then walks every paragraph in document order keeping nine level
 * counters per list definition. It stores each numbered paragraph's text and suffix for numberOf
 * and suffixOf. format turns one counter value into the text of a numbering format, using the
 * roman, letter and Chinese helpers. WriteAsText builds all numbers first and only then edits the
 * story.
 */
#include "ListNumbers.h"

#include "DocxDocument.h"
#include "MergeFields.h"
#include "Story.h"
#include "StoryEdit.h"
#include "StyleSheet.h"
#include "XmlOrder.h"
#include "XmlPart.h"

#include <QSet>

#include <array>
#include <cstring>

namespace {

QString s(const char *v) { return QString::fromUtf8(v); }

// Writes 1…9999 with a digit and a unit for each non-zero place, and a single zero digit for any
// run of zeros between them; other values stay Arabic. E.g. 1005: 一千, then two zero places set the
// flag, then 零五 → 一千零五; 12 → 十二.
QString chinese(int value, bool legal)
{
    static const char16_t *const plain = u"零一二三四五六七八九";
    static const char16_t *const money = u"零壹贰叁肆伍陆柒捌玖";
    const char16_t *digits = legal ? money : plain;
    const QString units[] = {QString(), legal ? QStringLiteral(u"拾") : QStringLiteral(u"十"),
                             legal ? QStringLiteral(u"佰") : QStringLiteral(u"百"), legal ? QStringLiteral(u"仟") : QStringLiteral(u"千")};
    if (value <= 0 || value > 9999)
        return QString::number(value);
    QString out;
    bool zero = false;
    for (int unit = 3; unit >= 0; --unit) {
        int pow = 1;
        for (int i = 0; i < unit; ++i)
            pow *= 10;
        const int d = value / pow % 10;
        if (d == 0) {
            zero = !out.isEmpty();
            continue;
        }
        if (zero)
            out += QChar(digits[0]);
        zero = false;
        // 十, 十一 … rather than 一十, 一十一 (plain counting only).
        if (!(d == 1 && unit == 1 && out.isEmpty() && !legal))
            out += QChar(digits[d]);
        out += units[unit];
    }
    return out;
}

// Greedy subtraction over the table, e.g. 1994 → M, CM, XC, IV; zero or a negative value gives an
// empty string.
QString roman(int value)
{
    static const std::array<std::pair<int, const char *>, 13> table = {{{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
        {100, "C"}, {90, "XC"}, {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};
    QString out;
    for (const auto &[v, r] : table)
        for (; value >= v; value -= v)
            out += QLatin1String(r);
    return out;
}

QString letters(int value)
{
    // A … Z, AA … ZZ, AAA …: the letter repeated, as the word processor writes them.
    if (value <= 0)
        return QString::number(value);
    // E.g. 28: letter index 27 % 26 = 1 → B, repeated 27 / 26 + 1 = 2 times → BB.
    const QChar c(u'A' + (value - 1) % 26);
    return QString((value - 1) / 26 + 1, c);
}

} // namespace

// Unknown formats, and values a format cannot write, fall back to decimal. The format none gives
// an empty string, so only the level text's literal characters remain.
QString TListNumbers::format(int value, const QString &numFmt)
{
    if (numFmt == u"decimalZero")
        return value < 10 && value >= 0 ? u'0' + QString::number(value) : QString::number(value);
    if (numFmt == u"upperRoman")
        return roman(value);
    if (numFmt == u"lowerRoman")
        return roman(value).toLower();
    if (numFmt == u"upperLetter")
        return letters(value);
    if (numFmt == u"lowerLetter")
        return letters(value).toLower();
    if (numFmt == u"chineseCounting" || numFmt == u"chineseCountingThousand" || numFmt == u"taiwaneseCounting"
        || numFmt == u"taiwaneseCountingThousand" || numFmt == u"japaneseCounting")
        return chinese(value, false);
    if (numFmt == u"chineseLegalSimplified" || numFmt == u"ideographLegalTraditional")
        return chinese(value, true);
    if (numFmt == u"ideographTraditional")
        return value >= 1 && value <= 10 ? QString(QChar(QStringLiteral(u"甲乙丙丁戊己庚辛壬癸").at(value - 1))) : QString::number(value);
    if (numFmt == u"ideographZodiac")
        return value >= 1 && value <= 12 ? QString(QChar(QStringLiteral(u"子丑寅卯辰巳午未申酉戌亥").at(value - 1))) : QString::number(value);
    if (numFmt == u"decimalEnclosedCircle" || numFmt == u"decimalEnclosedCircleChinese")
        return value >= 1 && value <= 20 ? QString(QChar(char16_t(0x2460 + value - 1))) : QString::number(value);
    if (numFmt == u"decimalFullWidth" || numFmt == u"decimalFullWidth2") {
        QString out = QString::number(value);
        // Each ASCII digit is shifted to its full-width form, which starts at U+FF10.
        for (QChar &c : out)
            c = QChar(char16_t(0xFF10 + (c.unicode() - u'0')));
        return out;
    }
    if (numFmt == u"none")
        return {};
    return QString::number(value);
}

TListNumbers::TListNumbers(TDocxDocument &document)
{
    TXmlPart &numbering = document.numbering(false);
    // Without a numbering part no paragraph gets a number, and numberOf returns empty for all of
    // them.
    if (numbering.isNull())
        return;
    TStyleSheet &styles = document.styles();
    // w:num instances and w:abstractNum definitions keyed by their ids. A missing id yields a null
    // node, which later lookups pass through harmlessly.
    QHash<QString, pugi::xml_node> nums, abstracts;
    for (pugi::xml_node n = numbering.root().first_child(); n; n = n.next_sibling()) {
        if (!std::strcmp(n.name(), "w:num"))
            nums.insert(s(n.attribute("w:numId").value()), n);
        else if (!std::strcmp(n.name(), "w:abstractNum"))
            abstracts.insert(s(n.attribute("w:abstractNumId").value()), n);
    }
    // The list definition a list counts in (a list style's definition for a definition that only links to it).
    auto definitionOf = [&](pugi::xml_node num) {
        pugi::xml_node def = abstracts.value(s(num.child("w:abstractNumId").attribute("w:val").value()));
        // A definition linked to a numbering style follows that style's numId to the definition it
        // uses. If that chain fails, the linking definition itself is kept.
        if (pugi::xml_node link = def.child("w:numStyleLink")) {
            const pugi::xml_node style = styles.style(s(link.attribute("w:val").value()));
            const QString linked = s(style.child("w:pPr").child("w:numPr").child("w:numId").attribute("w:val").value());
            if (pugi::xml_node n = nums.value(linked))
                def = abstracts.value(s(n.child("w:abstractNumId").attribute("w:val").value()));
        }
        return def;
    };
    // A w:lvl inside the instance's override for that level wins over the definition's own level.
    auto level = [](pugi::xml_node def, pugi::xml_node num, int ilvl) {
        for (pugi::xml_node o = num.child("w:lvlOverride"); o; o = o.next_sibling("w:lvlOverride"))
            if (o.attribute("w:ilvl").as_int() == ilvl && o.child("w:lvl"))
                return o.child("w:lvl");
        for (pugi::xml_node l = def.child("w:lvl"); l; l = l.next_sibling("w:lvl"))
            if (l.attribute("w:ilvl").as_int() == ilvl)
                return l;
        return pugi::xml_node();
    };
    // A level without w:start starts at 0.
    auto startOf = [](pugi::xml_node lvl) { return lvl.child("w:start") ? lvl.child("w:start").attribute("w:val").as_int() : 0; };

    // value holds the last number given at each of the nine levels. started says whether the level
    // has counted since it was last reset.
    struct Counters
    {
        int value[9] = {};
        bool started[9] = {};
    };
    // Keyed by definition node, so list instances sharing one definition count on from one another
    // unless an override restarts them.
    QHash<const void *, Counters> counters; // by list definition
    QSet<QString> listsSeen;
    std::vector<TParagraph *> paras;
    MergeFields::paragraphs(document.main().blocks, paras);
    for (const TParagraph *p : paras) {
        // The list and level: the paragraph's own, else its style chain's.
        QString numId = s(p->pPr.child("w:numPr").child("w:numId").attribute("w:val").value());
        pugi::xml_attribute ilvlAttr = p->pPr.child("w:numPr").child("w:ilvl").attribute("w:val");
        const QString styleId = styles.paragraphStyleId(p->pPr);
        if (numId.isEmpty()) {
            QString id = styleId;
            // Follows basedOn for at most 20 steps, so a cycle among styles ends. The first style
            // with a numId wins, and an ilvl is taken from the nearest style that has one.
            for (int depth = 0; depth < 20 && !id.isEmpty() && numId.isEmpty(); ++depth) {
                const pugi::xml_node st = styles.style(id);
                numId = s(st.child("w:pPr").child("w:numPr").child("w:numId").attribute("w:val").value());
                if (!ilvlAttr)
                    ilvlAttr = st.child("w:pPr").child("w:numPr").child("w:ilvl").attribute("w:val");
                id = s(st.child("w:basedOn").attribute("w:val").value());
            }
        }
        const pugi::xml_node num = nums.value(numId);
        // numId 0 turns numbering off; an id naming no w:num is skipped as well.
        if (numId.isEmpty() || numId == u"0" || !num)
            continue;
        const pugi::xml_node def = definitionOf(num);
        if (!def)
            continue;
        int ilvl = ilvlAttr ? ilvlAttr.as_int() : -1;
        // Without an ilvl, the level whose w:pStyle names the paragraph's style is used. Failing
        // that, clamping makes it level 0.
        if (ilvl < 0)
            for (pugi::xml_node l = def.child("w:lvl"); l && ilvl < 0; l = l.next_sibling("w:lvl"))
                if (s(l.child("w:pStyle").attribute("w:val").value()) == styleId)
                    ilvl = l.attribute("w:ilvl").as_int();
        ilvl = std::clamp(ilvl, 0, 8);
        Counters &c = counters[def.internal_object()];
        // A startOverride sets value to start minus one and marks the level started, so the next
        // paragraph at that level gets exactly the start; deeper levels are reset. This runs only
        // on an instance's first use.
        if (!listsSeen.contains(numId)) {
            listsSeen.insert(numId);
            // A list that starts again: its overrides set the counters on its first use.
            for (pugi::xml_node o = num.child("w:lvlOverride"); o; o = o.next_sibling("w:lvlOverride"))
                if (pugi::xml_node so = o.child("w:startOverride")) {
                    const int k = std::clamp(o.attribute("w:ilvl").as_int(), 0, 8);
                    c.value[k] = so.attribute("w:val").as_int() - 1;
                    c.started[k] = true;
                    for (int d = k + 1; d < 9; ++d)
                        c.started[d] = false;
                }
        }
        const pugi::xml_node lvl = level(def, num, ilvl);
        // Example with start 1 and text %1.%2: levels 0,1,1,0,1 give 1, 1.1, 1.2, 2, 2.1. The
        // second level-0 paragraph counts on and resets level 1, which then begins again at its
        // start.
        if (c.started[ilvl])
            ++c.value[ilvl];
        else
            c.value[ilvl] = startOf(lvl);
        c.started[ilvl] = true;
        // Deeper levels are reset unless their w:lvlRestart is present with value 0; any non-zero
        // value resets them too.
        for (int d = ilvl + 1; d < 9; ++d) {
            const pugi::xml_node deeper = level(def, num, d);
            if (!deeper.child("w:lvlRestart") || deeper.child("w:lvlRestart").attribute("w:val").as_int() != 0)
                c.started[d] = false;
        }
        const QString fmt = s(lvl.child("w:numFmt").attribute("w:val").value());
        QString text = s(lvl.child("w:lvlText").attribute("w:val").value());
        if (fmt != u"bullet") {
            const bool legal = bool(lvl.child("w:isLgl"));
            // Each %1…%9 in the level text takes the counter of that level in that level's format,
            // or decimal for all of them under w:isLgl. A level that has not counted shows its
            // start.
            for (int k = 0; k < 9; ++k) {
                const QString token = u'%' + QString::number(k + 1);
                if (!text.contains(token))
                    continue;
                const pugi::xml_node kl = level(def, num, k);
                const int value = c.started[k] ? c.value[k] : startOf(kl);
                text.replace(token, format(value, legal ? QStringLiteral("decimal") : s(kl.child("w:numFmt").attribute("w:val").value())));
            }
        }
        // With the format none and no placeholders left, only the level text's literal characters
        // remain, trimmed.
        if (fmt == u"none" && !text.contains(u'%'))
            text = text.trimmed();
        const QString suff = s(lvl.child("w:suff").attribute("w:val").value());
        m_numbers.insert(p, text);
        // The suffix defaults to a tab when w:suff is missing or names tab.
        m_suffixes.insert(p, suff == u"space" ? QStringLiteral(" ") : suff == u"nothing" ? QString() : QStringLiteral("\t"));
    }
}

void TListNumbers::WriteAsText(TDocxDocument &document)
{
    // Numbers are computed once, before any edit, so the inserted text and the cleared numPr
    // cannot change the counting.
    const TListNumbers numbers(document);
    TStory &story = document.main();
    // From the last paragraph, so that the positions of those before stay put.
    std::vector<std::pair<int, TParagraph *>> numbered;
    for (const TSpan &s : story.spans())
        if (s.para && !numbers.numberOf(s.para).isEmpty())
            numbered.push_back({s.start, s.para});
    for (auto n = numbered.rbegin(); n != numbered.rend(); ++n) {
        TParagraph *p = n->second;
        const QString text = numbers.numberOf(p) + numbers.suffixOf(p);
        // The number takes the character formatting found at the paragraph's start.
        StoryEdit::insertText(story, n->first, text, StoryEdit::formatAt(story, n->first));
        pugi::xml_node numPr = StoryEdit::ensurePPr(story, p).child("w:numPr");
        if (!numPr)
            numPr = XmlOrder::ensureChild(StoryEdit::ensurePPr(story, p), "w:numPr");
        // numPr's children are replaced by a lone numId 0, which also overrides any numbering the
        // paragraph style would supply.
        for (pugi::xml_node c = numPr.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            numPr.remove_child(c);
            c = next;
        }
        numPr.append_child("w:numId").append_attribute("w:val") = 0;
    }
    // One notification after all edits lets the story recompute formatting once.
    story.formatChanged();
}
