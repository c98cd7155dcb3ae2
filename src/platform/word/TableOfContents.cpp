/*
 * Finds, builds, removes and renumbers tables of contents in the main story. find walks each
 * paragraph's inline items with a stack of open fields. Nested fields, such as the PAGEREF fields
 * inside entries, are matched to their own ends, and each field whose code starts with TOC is
 * reported with its levels and, when it fills one alone, its content control. insert gathers
 * headings by outline level, gives each a _Toc bookmark, builds a control of entry paragraphs
 * linked to those bookmarks and places it at the requested position. It then runs find again to
 * reach the new table and fill in estimated page numbers. updatePageNumbers and setPageNumbers
 * both rewrite PAGEREF results through replaceResults, working from the last field backwards.
 */
#include "TableOfContents.h"

#include "DocxDocument.h"
#include "ListNumbers.h"
#include "MergeFields.h"
#include "MergeIds.h"
#include "PageEstimator.h"
#include "StoryEdit.h"
#include "StyleSheet.h"
#include "WordError.h"
#include "XmlOrder.h"

#include <QRegularExpression>

#include <cstring>
#include <functional>

namespace TableOfContents {

namespace {

// Compares the node's full qualified name, prefix included, so "w:sdt" matches only an element
// written with the w prefix.
bool is(pugi::xml_node n, const char *name) { return std::strcmp(n.name(), name) == 0; }
QByteArray u8(const QString &v) { return v.toUtf8(); }

// True only for a w:sdt wrapper whose docPartGallery value is exactly "Table of Contents"; a null
// block or a block that is not a wrapper gives false.
bool isTocControl(const TBlock *block)
{
    const TWrapperBlock *w = block ? const_cast<TBlock *>(block)->asWrapper() : nullptr;
    return w && is(w->xml, "w:sdt")
        && !std::strcmp(w->xml.child("w:sdtPr").child("w:docPartObj").child("w:docPartGallery").attribute("w:val").value(),
                        "Table of Contents");
}

// Builds one inline item; rPr and xml default to empty nodes and text to a null string.
TInline item(TInlineKind kind, pugi::xml_node rPr, const QString &text = QString(), pugi::xml_node xml = {})
{
    TInline it;
    it.kind = kind;
    it.rPr = rPr;
    it.text = text;
    it.xml = xml;
    return it;
}

QString codeFor(int upper, int lower) { return QStringLiteral(" TOC \\o \"%1-%2\" \\h \\z \\u ").arg(upper).arg(lower); }

// The heading text an entry shows: fields' results, tabs and breaks as blanks.
QString entryText(const TParagraph &p)
{
    QString t = p.plainText();
    // Tabs, vertical tabs, form feeds and every other control character become spaces, so
    // simplified() can fold them with ordinary blanks.
    for (QChar &c : t)
        if (c == u'\t' || c == u'\v' || c == u'\f' || c.unicode() < 0x20)
            c = u' ';
    t.remove(QChar(0x01));
    // simplified() trims both ends and collapses inner runs to one space, so a heading made only
    // of blanks yields an empty string, which insert skips.
    return t.simplified();
}

} // namespace

QString noEntriesText() { return QStringLiteral(u"未找到目录项。"); }

std::vector<TToc> find(TDocxDocument &document)
{
    std::vector<TToc> out;
    TStory &story = document.main();
    // A field whose begin has been seen but not its end: position of its begin character, code
    // gathered so far, whether its separator is still to come, and the paragraph it began in.
    struct Open
    {
        int pos;
        QString code;
        bool inCode = true;
        TParagraph *para;
    };
    // Stack of open fields; because fields nest, each FieldEnd closes the most recently opened
    // one.
    std::vector<Open> open;
    for (const TSpan &s : story.spans()) {
        if (!s.para)
            continue;
        // pos advances by each item's width only after its case runs, so FieldBegin and FieldEnd
        // record the position of their own character.
        int pos = s.start;
        for (const TInline &it : s.para->items) {
            switch (it.kind) {
            case TInlineKind::FieldBegin:
                open.push_back({pos, {}, true, s.para});
                break;
            case TInlineKind::FieldSeparate:
                if (!open.empty())
                    open.back().inCode = false;
                break;
            case TInlineKind::Text:
                // Only text before the separator is gathered as code; text after it is the field's
                // shown result.
                if (!open.empty() && open.back().inCode)
                    open.back().code += it.text;
                break;
            case TInlineKind::FieldEnd:
                // An end with no open begin is ignored.
                if (!open.empty()) {
                    const Open o = open.back();
                    open.pop_back();
                    // The first word of the trimmed code decides, case-insensitively, so " toc \o
                    // ..." counts while a PAGEREF or other field does not.
                    if (o.code.trimmed().section(u' ', 0, 0).compare(u"TOC", Qt::CaseInsensitive) == 0) {
                        TToc toc;
                        toc.begin = o.pos;
                        toc.end = pos;
                        toc.code = o.code;
                        // Each level is one digit; a code with no matching \o switch keeps the
                        // TToc defaults of 1 and 9.
                        static const QRegularExpression levels(QStringLiteral(R"re(\\o\s*"(\d)\s*-\s*(\d)")re"));
                        const QRegularExpressionMatch m = levels.match(o.code);
                        if (m.hasMatch()) {
                            // Clamping keeps 1 <= upper <= lower <= 9, e.g. \o "5-3" gives upper 5
                            // and lower 5.
                            toc.upper = std::clamp(m.captured(1).toInt(), 1, 9);
                            toc.lower = std::clamp(m.captured(2).toInt(), toc.upper, 9);
                        }
                        // The wrapper is kept only when the begin's paragraph is in a
                        // table-of-contents control and the end's paragraph is in that same
                        // control, which lets remove delete the control whole.
                        if (isTocControl(o.para->ownerWrapper) && o.para->ownerWrapper == s.para->ownerWrapper)
                            toc.wrapper = o.para->ownerWrapper->asWrapper();
                        out.push_back(toc);
                    }
                }
                break;
            default:
                break;
            }
            pos += it.width();
        }
    }
    return out;
}

int insert(TDocxDocument &document, int pos, int upper, int lower)
{
    // Levels must satisfy 1 <= upper <= lower <= 9; otherwise a TWordError is thrown before
    // anything changes.
    if (upper < 1 || lower > 9 || upper > lower)
        throw TWordError(QStringLiteral(u"目录的标题级别无效（%1 到 %2）。").arg(upper).arg(lower));
    TStory &story = document.main();
    TStyleSheet &styles = document.styles();
    TNodeStore &store = document.store();
    // pos is clamped into 0..length()-1, so a position past the end lands on the story's last
    // position.
    pos = std::clamp(pos, 0, story.length() - 1);
    TParagraph *const atPara = story.spanAt(pos).para;
    const int atStart = story.spanAt(pos).start;
    // A span with no paragraph cannot take the table; this check also comes before any change.
    if (!atPara)
        throw TWordError(QStringLiteral(u"不能在表格行尾插入目录。"));

    // The headings listed, before the table of contents is there.
    struct Heading
    {
        // The heading paragraph, its outline level and the text its entry shows.
        TParagraph *para;
        int level;
        QString text;
    };
    std::vector<Heading> headings;
    for (const TSpan &s : story.spans()) {
        // Paragraphs already inside a table-of-contents control are skipped, so an existing
        // table's entries never become headings of the new one.
        if (!s.para || isTocControl(s.para->ownerWrapper))
            continue;
        const int level = styles.outlineLevel(s.para->pPr);
        if (level < upper || level > lower)
            continue;
        const QString text = entryText(*s.para);
        if (!text.isEmpty())
            headings.push_back({s.para, level, text});
    }
    const TListNumbers numbers(document);

    // Each heading is a bookmark the entry links to (an earlier one is used again).
    TMergeIds ids(document);
    // Bookmark names, one per heading and in the same order; entries link to them and their
    // PAGEREF codes cite them.
    QStringList names;
    for (Heading &h : headings) {
        QString name;
        // Only the items before the first item of nonzero width are searched, so a _Toc bookmark
        // is reused only at the very start of the heading; when several are there, the last wins.
        for (const TInline &it : h.para->items) {
            if (it.width() > 0)
                break;
            if (it.kind == TInlineKind::Marker && is(it.xml, "w:bookmarkStart")
                && QString::fromUtf8(it.xml.attribute("w:name").value()).startsWith(u"_Toc"))
                name = QString::fromUtf8(it.xml.attribute("w:name").value());
        }
        if (name.isEmpty()) {
            // New names are numbered from the count of names so far and passed through
            // ids.bookmarkName, whose result is the name used; the new bookmark spans the whole
            // paragraph.
            name = ids.bookmarkName(QStringLiteral("_Toc%1").arg(100000001 + int(names.size())));
            const QString id = ids.bookmarkId(name);
            pugi::xml_node start = store.create("w:bookmarkStart");
            start.append_attribute("w:id") = u8(id).constData();
            start.append_attribute("w:name") = u8(name).constData();
            pugi::xml_node end = store.create("w:bookmarkEnd");
            end.append_attribute("w:id") = u8(id).constData();
            h.para->items.insert(h.para->items.begin(), item(TInlineKind::Marker, {}, {}, start));
            h.para->items.push_back(item(TInlineKind::Marker, {}, {}, end));
            h.para->changed();
        }
        names << name;
    }

    // The content control and its paragraphs.
    auto control = std::make_unique<TWrapperBlock>();
    // The control is built detached and goes into the story only after all its paragraphs exist.
    control->xml = store.create("w:sdt");
    pugi::xml_node sdtPr = control->xml.append_child("w:sdtPr");
    sdtPr.append_child("w:id").append_attribute("w:val") = u8(ids.contentControlId()).constData();
    pugi::xml_node gallery = sdtPr.append_child("w:docPartObj");
    gallery.append_child("w:docPartGallery").append_attribute("w:val") = "Table of Contents";
    gallery.append_child("w:docPartUnique");
    // The right-aligned dot-leader tab for page numbers is placed at the text width of the section
    // that governs the insertion paragraph.
    const int width = StoryEdit::textWidth(StoryEdit::governingSectPr(story, atPara));
    pugi::xml_node runProps = store.create("w:rPr");
    runProps.append_child("w:noProof");
    // Each entry gets the built-in style for its level when the style sheet yields an id, and
    // always its own right tab, so page numbers line up even without the style.
    auto entryPPr = [&](int level) {
        pugi::xml_node pPr = store.create("w:pPr");
        const QString style = styles.builtinStyleId(-(19 + level), true);
        if (!style.isEmpty())
            XmlOrder::setAttr(XmlOrder::ensureChild(pPr, "w:pStyle"), "w:val", u8(style).constData());
        pugi::xml_node tab = XmlOrder::ensureChild(pPr, "w:tabs").append_child("w:tab");
        tab.append_attribute("w:val") = "right";
        tab.append_attribute("w:leader") = "dot";
        tab.append_attribute("w:pos") = width;
        return pPr;
    };
    // Only the first entry paragraph carries the TOC field's begin, code and separator, and the
    // last paragraph its end, so all entries lie inside the field's result.
    auto fieldStart = [&](std::vector<TInline> &items) {
        items.push_back(item(TInlineKind::FieldBegin, runProps));
        items.push_back(item(TInlineKind::Text, runProps, codeFor(upper, lower)));
        items.push_back(item(TInlineKind::FieldSeparate, runProps));
    };
    for (size_t i = 0; i < headings.size(); ++i) {
        auto p = std::make_unique<TParagraph>();
        p->pPr = entryPPr(headings[i].level);
        if (i == 0)
            fieldStart(p->items);
        // The same hyperlink node both opens and closes the entry through WrapStart and WrapEnd,
        // wrapping number, text, tab and PAGEREF field.
        pugi::xml_node link = store.create("w:hyperlink");
        link.append_attribute("w:anchor") = u8(names[int(i)]).constData();
        link.append_attribute("w:history") = "1";
        p->items.push_back(item(TInlineKind::WrapStart, {}, {}, link));
        const QString number = numbers.numberOf(headings[i].para);
        // A tab suffix becomes its own Tab item; any other suffix is appended to the number, e.g.
        // "1.2" with suffix " " gives "1.2 ".
        if (!number.isEmpty()) {
            p->items.push_back(item(TInlineKind::Text, runProps, number));
            const QString suffix = numbers.suffixOf(headings[i].para);
            if (suffix == u"\t")
                p->items.push_back(item(TInlineKind::Tab, runProps));
            else if (!suffix.isEmpty())
                p->items.back().text += suffix;
        }
        p->items.push_back(item(TInlineKind::Text, runProps, headings[i].text));
        p->items.push_back(item(TInlineKind::Tab, runProps));
        p->items.push_back(item(TInlineKind::FieldBegin, runProps));
        p->items.push_back(item(TInlineKind::Text, runProps, QStringLiteral(" PAGEREF %1 \\h ").arg(names[int(i)])));
        p->items.push_back(item(TInlineKind::FieldSeparate, runProps));
        // A placeholder result of "1", replaced by the estimate when updatePageNumbers runs at the
        // end of insert.
        p->items.push_back(item(TInlineKind::Text, runProps, QStringLiteral("1")));
        p->items.push_back(item(TInlineKind::FieldEnd, runProps));
        p->items.push_back(item(TInlineKind::WrapEnd, {}, {}, link));
        BlockList::insert(control->blocks, control->blocks.size(), std::move(p), control.get(), atPara->ownerCell);
    }
    // The last paragraph holds the TOC field's end. With headings it has nothing else and default
    // properties; with none it also opens the field and shows noEntriesText().
    auto last = std::make_unique<TParagraph>();
    if (headings.empty()) {
        last->pPr = entryPPr(upper);
        fieldStart(last->items);
        last->items.push_back(item(TInlineKind::Text, runProps, noEntriesText()));
    }
    last->items.push_back(item(TInlineKind::FieldEnd, runProps));
    BlockList::insert(control->blocks, control->blocks.size(), std::move(last), control.get(), atPara->ownerCell);

    // In front of the paragraph at `pos` (split there when inside it).
    const int before = story.length();
    // Splitting when pos is inside the paragraph makes pos a paragraph start, so the control lands
    // in front of the text that followed pos.
    if (pos > atStart)
        StoryEdit::splitParagraph(story, pos);
    TParagraph *para = story.spanAt(pos).para;
    TBlockList &list = *para->ownerList;
    // The control takes the owner wrapper and cell of the paragraph now at pos and goes right
    // before it.
    BlockList::insert(list, BlockList::indexOf(list, para), std::move(control), para->ownerWrapper, para->ownerCell);
    story.structureChanged();
    story.shiftForInsert(pos, story.length() - before);
    // The new field's begin is at pos, the start of the control's first paragraph, so a fresh find
    // yields its TToc.
    for (const TToc &toc : find(document))
        if (toc.begin == pos) {
            updatePageNumbers(document, toc);
            break;
        }
    return pos;
}

int remove(TDocxDocument &document, const TToc &toc)
{
    TStory &story = document.main();
    const int before = story.length();
    if (toc.wrapper) {
        // The content control goes whole.
        int start = -1, end = -1;
        // start and end cover all paragraphs of the control, from the first one's start to the
        // last one's end.
        for (const TSpan &s : story.spans())
            if (s.para && s.para->ownerWrapper == toc.wrapper) {
                if (start < 0)
                    start = s.start;
                end = s.end();
            }
        TBlockList &list = *toc.wrapper->ownerList;
        list.erase(list.begin() + long(BlockList::indexOf(list, toc.wrapper)));
        story.structureChanged();
        story.shiftForDelete(start, end - start);
        // A story left with no blocks gets one empty paragraph.
        if (story.blocks.empty())
            BlockList::insert(story.blocks, 0, std::make_unique<TParagraph>(), nullptr, nullptr);
    } else {
        // Without a control, only begin through the end character is deleted; deleteRange returns
        // the width it removed, which shiftForDelete then applies.
        story.shiftForDelete(toc.begin, StoryEdit::deleteRange(story, toc.begin, toc.end + 1));
    }
    story.structureChanged();
    // The result is the drop in story length, not the range width.
    return before - story.length();
}

namespace {

// The PAGEREF fields of the entries, in document order: (entry paragraph start, paragraph, field).
struct TEntryRef
{
    int start;
    TParagraph *para;
    MergeFields::TField field;
};

// Keeps only PAGEREF fields that have a separator, since without one there is no result to
// replace; a paragraph counts when it overlaps begin..end.
std::vector<TEntryRef> entryRefs(TStory &story, const TToc &toc)
{
    std::vector<TEntryRef> refs;
    for (const TSpan &s : story.spans())
        if (s.para && s.end() > toc.begin && s.start <= toc.end)
            for (const MergeFields::TField &f : MergeFields::fieldsIn(*s.para))
                if (f.keyword() == u"PAGEREF" && f.separate != size_t(-1))
                    refs.push_back({s.start, s.para, f});
    return refs;
}

// Replaces the result of each field by `number(i, field)` (null: left alone), from the last
// field (positions before it stay put).
void replaceResults(TStory &story, const std::vector<TEntryRef> &refs,
                    const std::function<QString(size_t, const MergeFields::TField &)> &number)
{
    // Working backwards, each edit changes only positions and item indexes after it, so the starts
    // and indexes saved in earlier refs, even in the same paragraph, stay valid.
    for (size_t n = refs.size(); n-- > 0;) {
        const TEntryRef &r = refs[n];
        const QString text = number(n, r.field);
        if (text.isNull())
            continue;
        TParagraph *p = r.para;
        const MergeFields::TField &f = r.field;
        // offset is the width from the paragraph start through the separator, so r.start + offset
        // is where the old result begins.
        int offset = 0;
        for (size_t i = 0; i <= f.separate; ++i)
            offset += p->items[i].width();
        int oldWidth = 0;
        for (size_t i = f.separate + 1; i < f.end; ++i)
            oldWidth += p->items[i].width();
        // The new result takes the separator's run properties and replaces all items between
        // separator and end.
        pugi::xml_node rPr = p->items[f.separate].rPr;
        p->items.erase(p->items.begin() + long(f.separate) + 1, p->items.begin() + long(f.end));
        p->items.insert(p->items.begin() + long(f.separate) + 1, item(TInlineKind::Text, rPr, text));
        p->changed();
        story.contentChanged();
        // The story shift is a delete of the old width then an insert of the new length, e.g. "1"
        // replaced by "12" deletes 1 and inserts 2.
        story.shiftForDelete(r.start + offset, oldWidth);
        story.shiftForInsert(r.start + offset, int(text.size()));
    }
}

} // namespace

void updatePageNumbers(TDocxDocument &document, const TToc &toc)
{
    TStory &story = document.main();
    const TPageEstimator pages(document);
    // Maps each bookmarkStart name in the main story to its paragraph; with duplicate names the
    // later one wins.
    QHash<QString, const TParagraph *> headings;
    for (const TSpan &s : story.spans())
        if (s.para)
            for (const TInline &it : s.para->items)
                if (it.kind == TInlineKind::Marker && is(it.xml, "w:bookmarkStart"))
                    headings.insert(QString::fromUtf8(it.xml.attribute("w:name").value()), s.para);
    replaceResults(story, entryRefs(story, toc), [&](size_t, const MergeFields::TField &f) {
        // The bookmark name is the second word of the code, e.g. " PAGEREF _Toc5 \h " gives _Toc5;
        // an unknown name yields a null string, so that field is left alone.
        const TParagraph *heading = headings.value(f.code.trimmed().section(u' ', 1, 1, QString::SectionSkipEmpty));
        return heading ? QString::number(pages.pageNumber(heading)) : QString();
    });
}

bool setPageNumbers(TDocxDocument &document, const TToc &toc, const QStringList &pages)
{
    TStory &story = document.main();
    const std::vector<TEntryRef> refs = entryRefs(story, toc);
    if (refs.size() != size_t(pages.size()))
        return false;
    // A null string in pages leaves that field unchanged, because replaceResults skips null text.
    replaceResults(story, refs, [&](size_t i, const MergeFields::TField &) { return pages.at(qsizetype(i)); });
    return true;
}

} // namespace TableOfContents
