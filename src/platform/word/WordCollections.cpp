/*
 * Implements the collection and item objects over a document model: paragraphs, sections, headers
 * and footers, page numbers, page setup, styles and words. Most of them walk the spans of a
 * TStory, where paragraph spans carry para and table-cell spans carry cell. Sections are counted
 * from the main-story paragraphs outside cells whose endsSection() is true, and the last section
 * uses the story's finalSectPr. Sections, header/footer stories and page-number paragraphs are
 * looked up again on every call, so they follow later edits; TWordParagraphs instead caches its
 * list keyed on the story revision and its range bounds. Page measures are stored in twentieths of
 * a point and returned in points.
 */
#include "WordCollections.h"

#include "DocxDocument.h"
#include "RunFormat.h"
#include "StoryEdit.h"
#include "StyleSheet.h"
#include "WordDocument.h"
#include "WordError.h"
#include "XmlOrder.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Paragraphs

const std::vector<std::pair<int, int>> &TWordParagraphs::list() const
{
    TStory &story = m_range->story();
    const int a = m_range->Start();
    // b is clamped to the story length and to at least a, so a range running past the end still
    // gives a valid interval.
    const int b = std::max(a, std::min(m_range->End(), story.length()));
    if (!m_cache)
        m_cache = std::make_shared<Cache>();
    Cache &c = *m_cache;
    // The list is rebuilt only when the story revision or the bounds change. The returned
    // reference stays valid until a later call rebuilds it.
    if (c.revision != story.revision() || c.a != a || c.b != b) {
        c.paragraphs.clear();
        for (const TSpan &s : story.spans()) {
            if (!s.para)
                continue;
            // A collapsed range picks the paragraph that contains the point; otherwise every
            // paragraph overlapping [a, b) is picked. With paragraphs [0,10) and [10,20), the
            // range 10..12 picks only the second, because 10 > 10 fails for the first.
            if (a == b ? (a >= s.start && a < s.end()) : (s.start < b && s.end() > a))
                c.paragraphs.emplace_back(s.start, s.end());
        }
        c.revision = story.revision();
        c.a = a;
        c.b = b;
    }
    return c.paragraphs;
}

int TWordParagraphs::Count() const { return int(list().size()); }

std::shared_ptr<TWordParagraph> TWordParagraphs::Item(int index) const
{
    const auto &paras = list();
    if (index < 1 || index > int(paras.size()))
        throw TWordError(QStringLiteral(u"段落编号 %1 超出范围（共 %2 段）。").arg(index).arg(paras.size()));
    // The paragraph item covers the whole paragraph, from its start to its end.
    const auto [start, end] = paras[size_t(index - 1)];
    return std::make_shared<TWordParagraph>(std::make_shared<TWordRange>(m_range->Document(), &m_range->story(), start, end));
}

TParagraph *TWordParagraph::paragraph() const
{
    // Uses the span at the range start and throws when that span is not a paragraph, for example a
    // table-cell span.
    const TSpan &s = m_range->story().spanAt(m_range->Start());
    if (!s.para)
        throw TWordError(QStringLiteral(u"该位置不是段落。"));
    return s.para;
}

int TWordParagraph::OutlineLevel() const
{
    return m_range->Document()->model().styles().outlineLevel(paragraph()->pPr);
}

void TWordParagraph::SetOutlineLevel(int level)
{
    if (level < 1 || level > 10)
        throw TWordError(QStringLiteral(u"大纲级别必须在 1 到 10 之间。"));
    TParagraph *p = paragraph();
    // Levels 1..10 are stored zero-based: level 3 writes w:outlineLvl="2". ensurePPr creates the
    // paragraph properties when they are missing.
    XmlOrder::setAttr(XmlOrder::ensureChild(StoryEdit::ensurePPr(m_range->story(), p), "w:outlineLvl"), "w:val", level - 1);
    m_range->story().formatChanged();
}

void TWordParagraph::applyHeading(int level)
{
    // The whole paragraph takes the heading style of the level (Normal for body text).
    TStory &story = m_range->story();
    const TSpan &s = story.spanAt(m_range->Start());
    // The style is applied to the full paragraph around the range start, not only to the range
    // itself.
    TWordRange whole(m_range->Document(), &story, s.start, s.end());
    // Level 2 passes -3 and level 9 passes -10; level 10 or more passes -1.
    whole.SetStyle(level >= 10 ? -1 : -(level + 1));
}

void TWordParagraph::OutlinePromote()
{
    const int level = OutlineLevel();
    // Headings move one level up, but not above 1: level 4 becomes 3, and level 1 stays 1.
    if (level <= 9) {
        applyHeading(std::max(1, level - 1));
        return;
    }
    // Body text becomes a heading at the level of the heading before it.
    TStory &story = m_range->story();
    TStyleSheet &styles = m_range->Document()->model().styles();
    int target = 1;
    // Only spans before the range start count, and paragraphs in table cells are skipped. The last
    // heading found sets the level; with none, the paragraph becomes a level-1 heading.
    for (const TSpan &s : story.spans()) {
        if (s.start >= m_range->Start())
            break;
        if (s.para && !s.cell) {
            const int l = styles.outlineLevel(s.para->pPr);
            if (l <= 9)
                target = l;
        }
    }
    applyHeading(target);
}

void TWordParagraph::OutlineDemote()
{
    const int level = OutlineLevel();
    // Level 9 stays 9, and body text (level 10) is left unchanged.
    if (level <= 9)
        applyHeading(std::min(9, level + 1));
}

void TWordParagraph::OutlineDemoteToBody() { applyHeading(10); }

// ---------------------------------------------------------------------------
// Sections

int TWordSections::count(TWordDocument *document)
{
    // Starts at 1 because the final section ends without a break paragraph. Paragraphs in table
    // cells never count.
    int n = 1;
    for (const TSpan &s : document->model().main().spans())
        if (s.para && !s.cell && s.para->endsSection())
            ++n;
    return n;
}

pugi::xml_node TWordSections::sectPr(TWordDocument *document, int index)
{
    TStory &main = document->model().main();
    // For the index-th break paragraph this returns its sectPr. Any other index, including 0 or
    // one past the breaks, falls through to the final section, whose sectPr is created in the
    // model's store on first use.
    int n = 0;
    for (const TSpan &s : main.spans())
        if (s.para && !s.cell && s.para->endsSection() && ++n == index)
            return s.para->sectPr();
    if (!main.finalSectPr)
        main.finalSectPr = document->model().store().create("w:sectPr");
    return main.finalSectPr;
}

std::pair<int, int> TWordSections::range(TWordDocument *document, int index)
{
    TStory &main = document->model().main();
    // Each section runs from the end of the previous break paragraph to the end of its own. With
    // breaks ending at 40 and 90 in a story of length 150, section 2 is 40..90 and section 3 is
    // 90..150.
    int n = 0, start = 0;
    for (const TSpan &s : main.spans())
        if (s.para && !s.cell && s.para->endsSection()) {
            if (++n == index)
                return {start, s.end()};
            start = s.end();
        }
    return {start, main.length()};
}

int TWordSections::sectionAt(TWordDocument *document, int pos)
{
    int n = 1;
    // A break paragraph ending exactly at pos already counts, so a position right after a break
    // belongs to the next section.
    for (const TSpan &s : document->model().main().spans())
        if (s.para && !s.cell && s.para->endsSection() && s.end() <= pos)
            ++n;
    return std::min(n, count(document));
}

std::shared_ptr<TWordSection> TWordSections::Item(int index) const
{
    if (index < 1 || index > Count())
        throw TWordError(QStringLiteral(u"节编号 %1 超出范围（共 %2 节）。").arg(index).arg(Count()));
    // Collection index 1 maps to section m_first, so a collection can start at a later section.
    return std::make_shared<TWordSection>(m_document, m_first + index - 1);
}

TWordRangePtr TWordSection::Range() const
{
    const auto r = TWordSections::range(m_document, m_index);
    // The range is computed when called, so it follows edits made after the section object was
    // created.
    return std::make_shared<TWordRange>(m_document, &m_document->model().main(), r.first, r.second);
}

// ---------------------------------------------------------------------------
// Headers and footers

std::shared_ptr<TWordHeaderFooter> TWordHeadersFooters::Item(int index) const
{
    // Only indices 1..3 are accepted, and the section number is checked against the current
    // section count.
    if (index < 1 || index > 3)
        throw TWordError(QStringLiteral(u"页眉页脚编号 %1 无效。").arg(index));
    if (m_section < 1 || m_section > TWordSections::count(m_document))
        throw TWordError(QStringLiteral(u"节编号 %1 超出范围。").arg(m_section));
    return std::make_shared<TWordHeaderFooter>(m_document, m_section, m_header, index);
}

const char *TWordHeaderFooter::typeName() const
{
    // First-page and even-page indices map to their w:type; any other index uses "default".
    return m_index == Wd::HeaderFooterFirstPage ? "first" : m_index == Wd::HeaderFooterEvenPages ? "even" : "default";
}

static pugi::xml_node findReference(pugi::xml_node sectPr, const char *name, const char *type)
{
    for (pugi::xml_node r = sectPr.child(name); r; r = r.next_sibling(name)) {
        const char *t = r.attribute("w:type").value();
        // A reference without w:type counts as "default".
        if (!std::strcmp(t, type) || (!*t && !std::strcmp(type, "default")))
            return r;
    }
    return {};
}

TStory *TWordHeaderFooter::story() const
{
    // The search walks back from this section, so a section without its own reference shows the
    // one of the nearest earlier section. It returns nullptr when no section has one.
    for (int i = m_section; i >= 1; --i) {
        pugi::xml_node ref = findReference(TWordSections::sectPr(m_document, i), referenceName(), typeName());
        if (ref)
            return m_document->model().headerFooter(QString::fromUtf8(ref.attribute("r:id").value()));
    }
    return nullptr;
}

bool TWordHeaderFooter::Exists() const { return story() != nullptr; }

bool TWordHeaderFooter::LinkToPrevious() const
{
    // Section 1 is never linked. A later section is linked exactly when its sectPr has no
    // reference of this kind and type.
    if (m_section == 1)
        return false;
    return !findReference(TWordSections::sectPr(m_document, m_section), referenceName(), typeName());
}

static void addReference(pugi::xml_node sectPr, const char *name, const char *type, const QString &relId)
{
    pugi::xml_node ref = XmlOrder::insertChild(sectPr, name);
    ref.append_attribute("w:type") = type;
    ref.append_attribute("r:id") = relId.toUtf8().constData();
}

void TWordHeaderFooter::SetLinkToPrevious(bool link)
{
    // Section 1 and a request that matches the current state are no-ops.
    if (m_section == 1 || link == LinkToPrevious())
        return;
    TDocxDocument &doc = m_document->model();
    pugi::xml_node sect = TWordSections::sectPr(m_document, m_section);
    if (link) {
        // Linking removes this section's own reference and releases its part, so the previous
        // section's story shows through.
        pugi::xml_node ref = findReference(sect, referenceName(), typeName());
        const QString id = QString::fromUtf8(ref.attribute("r:id").value());
        sect.remove_child(ref);
        doc.releaseHeaderFooter(id);
    } else {
        // The section gets its own copy of what it showed.
        QString sourceId;
        // Unlinking copies the part of the nearest earlier section that has one. If no earlier
        // section has one, a new empty part is added.
        for (int i = m_section - 1; i >= 1 && sourceId.isEmpty(); --i)
            if (pugi::xml_node r = findReference(TWordSections::sectPr(m_document, i), referenceName(), typeName()))
                sourceId = QString::fromUtf8(r.attribute("r:id").value());
        const QString id = sourceId.isEmpty() ? doc.addHeaderFooter(m_header) : doc.copyHeaderFooter(sourceId, m_header);
        addReference(sect, referenceName(), typeName(), id);
    }
    doc.setModified();
}

TStory *TWordHeaderFooter::ensureStory()
{
    if (TStory *s = story())
        return s;
    TDocxDocument &doc = m_document->model();
    const QString id = doc.addHeaderFooter(m_header);
    // A new reference always goes on section 1; later sections without their own reference reach
    // it through story()'s backward walk.
    addReference(TWordSections::sectPr(m_document, 1), referenceName(), typeName(), id);
    if (m_index == Wd::HeaderFooterEvenPages) {
        pugi::xml_node s = doc.settings().root();
        // Even-page headers and footers also set w:evenAndOddHeaders in the settings part, which
        // is marked dirty.
        XmlOrder::ensureChild(s, "w:evenAndOddHeaders");
        doc.settings().dirty = true;
    }
    return doc.headerFooter(id);
}

TWordRangePtr TWordHeaderFooter::Range()
{
    TStory *s = ensureStory();
    return std::make_shared<TWordRange>(m_document, s, 0, s->length());
}

// ---------------------------------------------------------------------------
// Page numbers: PAGE fields in a header or footer.

namespace {

bool isPageField(const TParagraph *p, size_t beginIndex)
{
    QString code;
    // Concatenates the text items that follow FieldBegin up to the first non-text item, which
    // forms the field code. " page \* MERGEFORMAT " gives the first word PAGE and matches;
    // "NUMPAGES" does not.
    for (size_t i = beginIndex + 1; i < p->items.size(); ++i) {
        const TInline &it = p->items[i];
        if (it.kind != TInlineKind::Text)
            break;
        code += it.text;
    }
    const QString word = code.trimmed().section(u' ', 0, 0).toUpper();
    return word == u"PAGE";
}

std::vector<TParagraph *> pageNumberParagraphs(TStory *story)
{
    std::vector<TParagraph *> out;
    if (!story)
        return out;
    for (const TSpan &s : story->spans()) {
        if (!s.para)
            continue;
        // A paragraph is listed once, however many PAGE fields it holds, so Count and Item number
        // paragraphs, not fields.
        for (size_t i = 0; i < s.para->items.size(); ++i)
            if (s.para->items[i].kind == TInlineKind::FieldBegin && isPageField(s.para, i)) {
                out.push_back(s.para);
                break;
            }
    }
    return out;
}

} // namespace

// Recounted on every call. A page number object keeps only its index, so it refers to whatever
// paragraph holds that position when it is used.
int TWordPageNumbers::Count() const { return int(pageNumberParagraphs(m_owner->story()).size()); }

std::shared_ptr<TWordPageNumber> TWordPageNumbers::Item(int index) const
{
    if (index < 1 || index > Count())
        throw TWordError(QStringLiteral(u"页码编号 %1 超出范围。").arg(index));
    return std::make_shared<TWordPageNumber>(m_owner, index);
}

void TWordPageNumber::Delete()
{
    TStory *story = m_owner->story();
    const auto paras = pageNumberParagraphs(story);
    if (m_index < 1 || m_index > int(paras.size()))
        throw TWordError(QStringLiteral(u"页码已不存在。"));
    TParagraph *p = paras[size_t(m_index - 1)];
    const int start = story->startOf(p);
    // Only the field, or the whole paragraph when it holds nothing else.
    size_t begin = 0;
    // The paragraph came from pageNumberParagraphs, so this loop stops at its first PAGE field.
    while (!(p->items[begin].kind == TInlineKind::FieldBegin && isPageField(p, begin)))
        ++begin;
    // Offsets add item widths from the paragraph start, and depth skips nested fields so the end
    // lands on the matching FieldEnd. A FieldBegin at offset 3 and its FieldEnd at offset 9 give
    // beginOffset 3 and endOffset 10.
    int depth = 0, offset = 0, beginOffset = 0, endOffset = 0;
    for (size_t i = 0; i < p->items.size(); ++i) {
        if (i == begin)
            beginOffset = offset;
        if (i >= begin) {
            if (p->items[i].kind == TInlineKind::FieldBegin)
                ++depth;
            else if (p->items[i].kind == TInlineKind::FieldEnd && --depth == 0) {
                endOffset = offset + 1;
                break;
            }
        }
        offset += p->items[i].width();
    }
    if (endOffset == 0)
        endOffset = p->length() - 1;
    // rest is the visible text before and after the field, leaving out the paragraph mark.
    const QString rest = story->visibleText(start, start + beginOffset) + story->visibleText(start + endOffset, start + p->length() - 1);
    // The whole paragraph, mark included, goes only when nothing else is in it and the story has
    // more than one span, so a story always keeps a paragraph.
    const int a = rest.trimmed().isEmpty() && story->spans().size() > 1 ? start : start + beginOffset;
    const int b = rest.trimmed().isEmpty() && story->spans().size() > 1 ? start + p->length() : start + endOffset;
    story->shiftForDelete(a, StoryEdit::deleteRange(*story, a, b));
}

void TWordPageNumbers::Add(int alignment, bool firstPage)
{
    TStory *story = m_owner->ensureStory();
    // Splitting at 0 adds an empty first paragraph, and shiftForInsert(0, 1) accounts for its new
    // paragraph mark. The field below is then inserted into that paragraph.
    StoryEdit::splitParagraph(*story, 0);
    story->shiftForInsert(0, 1);
    // Field begin, code " PAGE ", separator, the result "1" and field end.
    std::vector<TInline> items(5);
    items[0].kind = TInlineKind::FieldBegin;
    items[1].kind = TInlineKind::Text;
    items[1].text = QStringLiteral(" PAGE ");
    items[2].kind = TInlineKind::FieldSeparate;
    items[3].kind = TInlineKind::Text;
    items[3].text = QStringLiteral("1");
    items[4].kind = TInlineKind::FieldEnd;
    story->shiftForInsert(0, StoryEdit::insertItems(*story, 0, items));
    TParagraph *p = story->spanAt(0).para;
    // AlignPageNumberLeft maps to 0 and AlignPageNumberCenter to 1; any other value maps to 2.
    RunFormat::setAlignment(StoryEdit::ensurePPr(*story, p), alignment == Wd::AlignPageNumberLeft ? 0
                                                            : alignment == Wd::AlignPageNumberCenter ? 1 : 2);
    // With firstPage false the section gets w:titlePg; this method never removes it.
    if (!firstPage)
        XmlOrder::ensureChild(TWordSections::sectPr(m_owner->document(), m_owner->section()), "w:titlePg");
}

bool TWordPageNumbers::RestartNumberingAtSection() const
{
    // Restart is on exactly when w:pgNumType carries w:start, whatever its value.
    return bool(TWordSections::sectPr(m_owner->document(), m_owner->section()).child("w:pgNumType").attribute("w:start"));
}

void TWordPageNumbers::SetRestartNumberingAtSection(bool restart)
{
    pugi::xml_node sect = TWordSections::sectPr(m_owner->document(), m_owner->section());
    if (restart) {
        pugi::xml_node n = XmlOrder::ensureChild(sect, "w:pgNumType");
        // An existing w:start keeps its value; 1 is written only when the attribute is absent.
        if (!n.attribute("w:start"))
            n.append_attribute("w:start") = 1;
    } else if (pugi::xml_node n = sect.child("w:pgNumType")) {
        n.remove_attribute("w:start");
    }
    m_owner->document()->model().setModified();
}

int TWordPageNumbers::StartingNumber() const
{
    // A missing w:start reads as "" and converts to 0.
    return std::atoi(TWordSections::sectPr(m_owner->document(), m_owner->section()).child("w:pgNumType").attribute("w:start").value());
}

void TWordPageNumbers::SetStartingNumber(int number)
{
    // 0 is accepted; only negative numbers are refused.
    if (number < 0)
        throw TWordError(QStringLiteral(u"起始页码不能为负数。"));
    XmlOrder::setAttr(XmlOrder::ensureChild(TWordSections::sectPr(m_owner->document(), m_owner->section()), "w:pgNumType"),
                      "w:start", number);
    m_owner->document()->model().setModified();
}

// ---------------------------------------------------------------------------
// Page setup

int TWordPageSetup::Orientation() const
{
    // Every section from m_first to m_last must agree, or the result is Undefined. A section
    // counts as landscape when w:orient is "landscape" or its width exceeds its height.
    int result = -1;
    for (int i = m_first; i <= m_last; ++i) {
        pugi::xml_node sz = TWordSections::sectPr(m_document, i).child("w:pgSz");
        const bool landscape = !std::strcmp(sz.attribute("w:orient").value(), "landscape")
            || std::atoi(sz.attribute("w:w").value()) > std::atoi(sz.attribute("w:h").value());
        const int o = landscape ? Wd::OrientLandscape : Wd::OrientPortrait;
        if (result >= 0 && result != o)
            return Wd::Undefined;
        result = o;
    }
    return result;
}

void TWordPageSetup::SetOrientation(int orientation)
{
    if (orientation != Wd::OrientPortrait && orientation != Wd::OrientLandscape)
        throw TWordError(QStringLiteral(u"纸张方向 %1 无效。").arg(orientation));
    for (int i = m_first; i <= m_last; ++i) {
        pugi::xml_node sect = TWordSections::sectPr(m_document, i);
        pugi::xml_node sz = XmlOrder::ensureChild(sect, "w:pgSz");
        int w = std::atoi(sz.attribute("w:w").value()), h = std::atoi(sz.attribute("w:h").value());
        if (w <= 0 || h <= 0) {
            // A missing or non-positive size is replaced by A4 portrait, in twentieths of a point.
            w = 11906;
            h = 16838;
        }
        const bool landscape = orientation == Wd::OrientLandscape;
        // Width and height are swapped only when they disagree with the requested orientation:
        // 11906×16838 set to landscape becomes 16838×11906.
        if ((w > h) != landscape)
            std::swap(w, h);
        XmlOrder::setAttr(sz, "w:w", w);
        XmlOrder::setAttr(sz, "w:h", h);
        if (landscape)
            XmlOrder::setAttr(sz, "w:orient", "landscape");
        else
            sz.remove_attribute("w:orient");
    }
    m_document->model().setModified();
}

// Read from the first section only and converted to points: w:w 11906 gives 595.3.
double TWordPageSetup::PageWidth() const { return std::atoi(TWordSections::sectPr(m_document, m_first).child("w:pgSz").attribute("w:w").value()) / 20.0; }
double TWordPageSetup::PageHeight() const { return std::atoi(TWordSections::sectPr(m_document, m_first).child("w:pgSz").attribute("w:h").value()) / 20.0; }

double TWordPageSetup::margin(const char *side) const
{
    // Margins are read from the first section only, while setMargin writes every section in the
    // collection.
    return std::atoi(TWordSections::sectPr(m_document, m_first).child("w:pgMar").attribute(side).value()) / 20.0;
}

void TWordPageSetup::setMargin(const char *side, double points)
{
    // NaN fails this comparison and is refused. Values are rounded to whole twentieths: 72.3 pt is
    // stored as 1446.
    if (!(points >= 0 && points < 1584))
        throw TWordError(QStringLiteral(u"页边距无效。"));
    for (int i = m_first; i <= m_last; ++i)
        XmlOrder::setAttr(XmlOrder::ensureChild(TWordSections::sectPr(m_document, i), "w:pgMar"), side, int(std::lround(points * 20)));
    m_document->model().setModified();
}

double TWordPageSetup::TopMargin() const { return margin("w:top"); }
void TWordPageSetup::SetTopMargin(double p) { setMargin("w:top", p); }
double TWordPageSetup::BottomMargin() const { return margin("w:bottom"); }
void TWordPageSetup::SetBottomMargin(double p) { setMargin("w:bottom", p); }
double TWordPageSetup::LeftMargin() const { return margin("w:left"); }
void TWordPageSetup::SetLeftMargin(double p) { setMargin("w:left", p); }
double TWordPageSetup::RightMargin() const { return margin("w:right"); }
void TWordPageSetup::SetRightMargin(double p) { setMargin("w:right", p); }

// ---------------------------------------------------------------------------
// Styles and words

int TWordStyles::Count() const
{
    int n = 0;
    // Counts the w:style elements in the styles part, whether or not they are in use.
    for (pugi::xml_node s = m_document->model().styles().part().root().child("w:style"); s; s = s.next_sibling("w:style"))
        ++n;
    return n;
}

std::shared_ptr<TWordStyle> TWordStyles::Item(int builtinId) const
{
    // An empty id means the document's stylesheet has no style for this built-in number, and that
    // raises an error.
    const QString id = m_document->model().styles().builtinStyleId(builtinId, true);
    if (id.isEmpty())
        throw TWordError(QStringLiteral(u"文档中没有编号为 %1 的样式。").arg(builtinId));
    return std::make_shared<TWordStyle>(m_document, id);
}

std::shared_ptr<TWordStyle> TWordStyles::Item(const QString &name) const
{
    const QString id = m_document->model().styles().resolve(name, true);
    if (id.isEmpty())
        throw TWordError(QStringLiteral(u"找不到样式“%1”。").arg(name));
    return std::make_shared<TWordStyle>(m_document, id);
}

QString TWordStyle::NameLocal() const
{
    const QString name = QString::fromUtf8(m_document->model().styles().style(m_id).child("w:name").attribute("w:val").value());
    // Built-in styles report their Chinese name; any other style reports the name stored in
    // w:name.
    const int builtin = TStyleSheet::builtinIdOfName(name);
    return builtin ? TStyleSheet::builtinChineseName(builtin) : name;
}

int TWordWords::Count() const
{
    int n = 0;
    const int b = m_range->End();
    // Each step expands a collapsed range at pos to its word and continues from the word's end.
    // pos always advances by at least 1, so the loop ends even when Expand does not move past pos.
    for (int pos = m_range->Start(); pos < b; ++n) {
        auto r = m_range->Duplicate();
        r->SetRange(pos, pos);
        r->Expand(Wd::Word);
        pos = std::max(pos + 1, r->End());
    }
    return n;
}

TWordRangePtr TWordWords::Item(int index) const
{
    int n = 0;
    const int b = m_range->End();
    // The same walk as Count; it returns the index-th word, 1-based, and throws when the range
    // holds fewer words.
    for (int pos = m_range->Start(); pos < b;) {
        auto r = m_range->Duplicate();
        r->SetRange(pos, pos);
        r->Expand(Wd::Word);
        if (++n == index)
            return r;
        pos = std::max(pos + 1, r->End());
    }
    throw TWordError(QStringLiteral(u"词编号 %1 超出范围。").arg(index));
}
