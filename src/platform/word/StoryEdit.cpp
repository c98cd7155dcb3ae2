/*
 * Changes a story's block tree, then reports each change to the story so its spans and revision
 * stay in step. A position becomes a paragraph and an item offset through spanAt, and splitItems
 * cuts the items there so that edits act on whole items. insertText turns text into items and
 * paragraph splits fed to insertItems and splitParagraph. deleteRange removes wholly covered
 * tables first, then trims paragraphs from the last to the first. formatRuns rewrites run
 * properties, with one result for each distinct original.
 */
#include "StoryEdit.h"

#include "DocxDocument.h"
#include "StyleSheet.h"
#include "WordError.h"
#include "XmlOrder.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace StoryEdit {

namespace {

// Throws TWordError on a row-end span. The offset is clamped to s.length - 1, so a position at or
// beyond the mark lands just before it. Example: a span at 20 of length 6 with pos 30 gives offset
// 5.
TParagraph *paragraphAt(TStory &story, int pos, int &offset)
{
    const TSpan &s = story.spanAt(pos);
    if (!s.para)
        throw TWordError(QStringLiteral(u"不能在表格行尾插入内容。"));
    offset = std::clamp(pos - s.start, 0, s.length - 1);
    return s.para;
}

TInline textItem(const QString &text, pugi::xml_node rPr)
{
    TInline it;
    it.kind = TInlineKind::Text;
    it.text = text;
    it.rPr = rPr;
    return it;
}

// Wrapper starts and ends are paired by the identity of their shared XML node. Only pairs with
// both halves in [from, to) are dropped, and the vector is rebuilt rather than erased in place.
void removeZeroWidthPairs(std::vector<TInline> &items, size_t from, size_t to)
{
    // Width-carrying items go; wrappers whose start and end both lie in the
    // range go with them; bookmarks and other markers stay.
    std::set<const void *> starts;
    for (size_t i = from; i < to; ++i)
        if (items[i].kind == TInlineKind::WrapStart)
            starts.insert(items[i].xml.internal_object());
    std::set<const void *> paired;
    for (size_t i = from; i < to; ++i)
        if (items[i].kind == TInlineKind::WrapEnd && starts.count(items[i].xml.internal_object()))
            paired.insert(items[i].xml.internal_object());
    std::vector<TInline> kept;
    kept.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (i >= from && i < to) {
            const TInline &it = items[i];
            if (it.width() > 0)
                continue;
            if ((it.kind == TInlineKind::WrapStart || it.kind == TInlineKind::WrapEnd) && paired.count(it.xml.internal_object()))
                continue;
        }
        kept.push_back(std::move(items[i]));
    }
    items.swap(kept);
}

bool endsRange(const TInline &item)
{
    if (item.kind != TInlineKind::Marker)
        return false;
    const char *name = item.xml.name();
    const size_t n = std::strlen(name);
    // n > 8 lets a name end in "RangeEnd" only when it is longer than that suffix.
    return !std::strcmp(name, "w:bookmarkEnd") || !std::strcmp(name, "w:permEnd") || (n > 8 && !std::strcmp(name + n - 8, "RangeEnd"));
}

// The copy drops the section properties and the tracked property change, so only the original
// paragraph keeps the section break and the revision record.
pugi::xml_node copyPPrWithoutSection(TStory &story, pugi::xml_node pPr)
{
    if (!pPr)
        return {};
    pugi::xml_node c = story.document()->store().copy(pPr);
    XmlOrder::removeChildren(c, "w:sectPr");
    XmlOrder::removeChildren(c, "w:pPrChange");
    return c;
}

} // namespace

// At an exact boundary, items that close a range are stepped over so they stay on the left.
// Example: items "abc" and "de" with offset 4: acc 3 < 4 < 5, so "de" splits into "d" and "e" and
// the result is 2. An offset past every item returns items.size().
size_t splitItems(TParagraph *para, int offset)
{
    int acc = 0;
    auto &items = para->items;
    for (size_t i = 0; i < items.size(); ++i) {
        const int w = items[i].width();
        if (acc == offset) {
            // What ends at the position stays with the text before it: a
            // wrapper's end, a bookmark's or a comment's end.
            if (items[i].kind == TInlineKind::WrapEnd || endsRange(items[i]))
                continue;
            return i;
        }
        if (acc < offset && offset < acc + w) {
            // Only text items are wider than one.
            TInline tail = items[i];
            tail.text = items[i].text.mid(offset - acc);
            items[i].text.truncate(offset - acc);
            items.insert(items.begin() + long(i) + 1, std::move(tail));
            return i + 1;
        }
        acc += w;
    }
    return items.size();
}

pugi::xml_node ensurePPr(TStory &story, TParagraph *para)
{
    // Creates an empty w:pPr in the document's node store only when the paragraph has none.
    if (!para->pPr)
        para->pPr = story.document()->store().create("w:pPr");
    return para->pPr;
}

pugi::xml_node runPropsFromMark(TStory &story, pugi::xml_node markRPr)
{
    if (!markRPr)
        return {};
    pugi::xml_node c = story.document()->store().copy(markRPr);
    for (const char *n : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"})
        XmlOrder::removeChildren(c, n);
    // Tracked-change children are removed, and a copy left empty comes back as null, so callers
    // treat it as no properties.
    return c.first_child() ? c : pugi::xml_node();
}

// Prefers the last text, tab or break item starting before the offset, and otherwise the first one
// at or after it. Example: "ab"(A) then "cd"(B): offset 2 gives A, and offset 0 gives A through
// the after branch. With neither, it uses the mark's properties; row-end spans give null.
pugi::xml_node formatAt(TStory &story, int pos)
{
    const TSpan &s = story.spanAt(pos);
    if (!s.para)
        return {};
    const int offset = pos - s.start;
    int acc = 0;
    pugi::xml_node before, after;
    bool haveBefore = false;
    for (const TInline &it : s.para->items) {
        const bool carries = it.kind == TInlineKind::Text || it.kind == TInlineKind::Tab || it.kind == TInlineKind::Break;
        if (carries && acc < offset) {
            before = it.rPr;
            haveBefore = true;
        }
        if (carries && acc >= offset && !haveBefore) {
            after = it.rPr;
            break;
        }
        acc += it.width();
        if (acc >= offset && haveBefore)
            break;
    }
    if (haveBefore)
        return before;
    if (after)
        return after;
    return runPropsFromMark(story, s.para->pPr.child("w:rPr"));
}

void splitParagraph(TStory &story, int pos)
{
    int offset = 0;
    // The new paragraph takes the items before the split and is inserted at p's index. p keeps its
    // identity, mark, section properties and the items after the split.
    TParagraph *p = paragraphAt(story, pos, offset);
    const size_t idx = splitItems(p, offset);
    auto n = std::make_unique<TParagraph>();
    n->pPr = copyPPrWithoutSection(story, p->pPr);
    n->items.assign(std::make_move_iterator(p->items.begin()), std::make_move_iterator(p->items.begin() + long(idx)));
    p->items.erase(p->items.begin(), p->items.begin() + long(idx));
    // When only zero-width items follow the split, p becomes the new empty paragraph and takes the
    // style's next style. The default style is written by removing w:pStyle, and outline level and
    // numbering are dropped with the style change.
    const bool atEnd = p->items.empty() || std::all_of(p->items.begin(), p->items.end(), [](const TInline &i) { return i.width() == 0; });
    if (atEnd && p->pPr && story.document()) {
        // A new paragraph after the end of one takes the style's "next" style.
        TStyleSheet &styles = story.document()->styles();
        const QString style = styles.paragraphStyleId(p->pPr);
        const QString next = styles.nextStyleId(style);
        if (next != style) {
            if (next == styles.defaultStyleId("paragraph"))
                XmlOrder::removeChildren(p->pPr, "w:pStyle");
            else
                XmlOrder::setAttr(XmlOrder::ensureChild(p->pPr, "w:pStyle"), "w:val", next.toUtf8().constData());
            XmlOrder::removeChildren(p->pPr, "w:outlineLvl");
            XmlOrder::removeChildren(p->pPr, "w:numPr");
        }
    }
    n->changed();
    p->changed();
    TBlockList &list = *p->ownerList;
    BlockList::insert(list, BlockList::indexOf(list, p), std::move(n), p->ownerWrapper, p->ownerCell);
    // A span was added, so positions after the split move and the story must reindex.
    story.structureChanged();
}

int insertItems(TStory &story, int pos, const std::vector<TInline> &items)
{
    int offset = 0;
    TParagraph *p = paragraphAt(story, pos, offset);
    size_t idx = splitItems(p, offset);
    int width = 0;
    for (const TInline &it : items) {
        width += it.width();
        // Text joins the text before it when both have the same properties.
        if (it.kind == TInlineKind::Text && idx > 0 && p->items[idx - 1].kind == TInlineKind::Text
            && p->items[idx - 1].rPr == it.rPr && !p->items[idx - 1].xml && p->items[idx - 1].plainSpace == it.plainSpace) {
            p->items[idx - 1].text += it.text;
            continue;
        }
        p->items.insert(p->items.begin() + long(idx), it);
        ++idx;
    }
    p->changed();
    // pos is the hint so that only the spans after this paragraph shift, without a rebuild.
    story.paragraphResized(p, width, pos);
    return width;
}

// Characters gather in buffer, flushText turns them into a text item, and flushItems inserts the
// pending items at cur and advances it. Example: "ab\r\ncd" at 0 inserts "ab" (2), splits (1) and
// inserts "cd" (2), returning 5.
int insertText(TStory &story, int pos, const QString &text, pugi::xml_node rPr)
{
    int cur = pos;
    QString buffer;
    std::vector<TInline> pending;
    auto flushText = [&]() {
        if (!buffer.isEmpty()) {
            pending.push_back(textItem(buffer, rPr));
            buffer.clear();
        }
    };
    auto flushItems = [&]() {
        flushText();
        if (!pending.empty()) {
            cur += insertItems(story, cur, pending);
            pending.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u == '\r' || u == '\n') {
            // "\r\n" counts as a single paragraph break.
            if (u == '\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            // Pending items are inserted before the split, so they end up in the paragraph before
            // the new mark.
            flushItems();
            splitParagraph(story, cur);
            ++cur;
            continue;
        }
        if (u == '\t' || u == '\v' || u == '\f') {
            flushText();
            TInline it;
            it.rPr = rPr;
            if (u == '\t')
                it.kind = TInlineKind::Tab;
            else {
                it.kind = TInlineKind::Break;
                it.brk = u == '\v' ? TBreakKind::Line : TBreakKind::Page;
            }
            pending.push_back(it);
            continue;
        }
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF)
            continue;
        // Surrogates are kept only as complete pairs; a lone half is dropped.
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                buffer += c;
                buffer += text.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        buffer += c;
    }
    flushItems();
    return cur - pos;
}

int deleteRange(TStory &story, int a, int b)
{
    const int total = story.length();
    a = std::clamp(a, 0, total);
    b = std::clamp(b, a, total);
    if (a == b)
        return 0;
    // A copy, since the spans are rebuilt as the blocks change. Removed blocks sit in graveyard
    // until the function returns, so the pointers in these copies stay valid.
    const std::vector<TSpan> spans = story.spans();

    // Tables wholly inside [a, b) go as a whole.
    std::vector<TTable *> covered;
    {
        std::map<TTable *, std::pair<int, int>> extent;
        for (const TSpan &s : spans) {
            // Each span widens the extent of every table around it, climbing from its row's table
            // through owner cells to the outermost table.
            for (TRow *r = s.row; r; r = r->table->ownerCell ? r->table->ownerCell->row : nullptr) {
                auto &e = extent.try_emplace(r->table, s.start, s.end()).first->second;
                e.first = std::min(e.first, s.start);
                e.second = std::max(e.second, s.end());
            }
        }
        for (const auto &[table, e] : extent) {
            if (e.first < a || e.second > b)
                continue;
            bool outer = true;
            // A table is removed whole only when no enclosing table is also wholly inside the
            // range; the outer one takes it along.
            for (TCell *c = table->ownerCell; c; c = c->row->table->ownerCell) {
                const auto &pe = extent[c->row->table];
                if (pe.first >= a && pe.second <= b)
                    outer = false;
            }
            if (outer)
                covered.push_back(table);
        }
    }
    auto insideCovered = [&](const TSpan &s) {
        for (TRow *r = s.row; r; r = r->table->ownerCell ? r->table->ownerCell->row : nullptr)
            if (std::find(covered.begin(), covered.end(), r->table) != covered.end())
                return true;
        return false;
    };
    std::vector<std::unique_ptr<TBlock>> graveyard;
    for (TTable *t : covered) {
        TBlockList &list = *t->ownerList;
        const size_t i = BlockList::indexOf(list, t);
        graveyard.push_back(std::move(list[i]));
        list.erase(list.begin() + long(i));
    }

    // The last paragraph outside any table; its mark is never removed.
    const TParagraph *lastOfStory = nullptr;
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        if (it->para && !it->cell) {
            lastOfStory = it->para;
            break;
        }

    // Works from the end, so merging a paragraph into the next one touches only paragraphs already
    // handled.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        const TSpan &s = *it;
        if (s.end() <= a || s.start >= b || !s.para || insideCovered(s))
            continue;
        TParagraph *p = s.para;
        // Example: a span at 10 of length 6 (5 characters and a mark) with a=12, b=20 gives la 2
        // and lb 6. Characters 2 to 5 go, and since lb > textLen the mark goes too.
        const int textLen = s.length - 1;
        const int la = std::max(a, s.start) - s.start;
        const int lb = std::min(b, s.end()) - s.start;
        if (std::min(lb, textLen) > la) {
            const size_t i0 = splitItems(p, la);
            const size_t i1 = splitItems(p, std::min(lb, textLen));
            removeZeroWidthPairs(p->items, i0, i1);
            p->changed();
        }
        if (lb <= textLen || s.cellEnd || p == lastOfStory)
            continue;
        TBlockList &list = *p->ownerList;
        const size_t i = BlockList::indexOf(list, p);
        TParagraph *next = i + 1 < list.size() ? list[i + 1]->asParagraph() : nullptr;
        if (next) {
            // The paragraph's mark goes: its items join the next paragraph,
            // whose mark (and formatting) remains.
            next->items.insert(next->items.begin(), std::make_move_iterator(p->items.begin()),
                               std::make_move_iterator(p->items.end()));
            next->changed();
            graveyard.push_back(std::move(list[i]));
            list.erase(list.begin() + long(i));
        } else if (p->length() == 1 && i + 1 < list.size()) {
            graveyard.push_back(std::move(list[i]));
            list.erase(list.begin() + long(i));
        }
    }
    story.structureChanged();
    // Counts what actually went, since cell marks, row marks and the last mark may stay.
    return total - story.length();
}

void formatRuns(TStory &story, int a, int b, const std::function<void(pugi::xml_node)> &change)
{
    if (b <= a)
        return;
    // Splitting items moves no position, which is why formatChanged ends this instead of
    // structureChanged.
    TNodeStore &store = story.document()->store();
    // The spans of [a, b), copied: nothing below moves a position, but the
    // story's list is not to be relied on while paragraphs change.
    std::vector<TSpan> spans;
    {
        const std::vector<TSpan> &all = story.spans();
        for (size_t i = size_t(story.spanIndexAt(a)); i < all.size() && all[i].start < b; ++i)
            spans.push_back(all[i]);
    }
    // Keyed by the original properties node, so runs that shared properties still share one
    // result. fresh serves every run that had none.
    std::map<const void *, pugi::xml_node> clones;
    pugi::xml_node fresh;
    // Each changed look is made on a scratch copy and shared with every run
    // that ends up looking the same, here and elsewhere in the document.
    pugi::xml_document scratch;
    const auto changed = [&](pugi::xml_node from) {
        scratch.reset();
        pugi::xml_node c = from ? scratch.append_copy(from) : scratch.append_child("w:rPr");
        change(c);
        return store.copyRunProperties(c);
    };
    for (const TSpan &s : spans) {
        if (s.end() <= a || s.start >= b || !s.para)
            continue;
        TParagraph *p = s.para;
        const int textLen = s.length - 1;
        const int la = std::max(a, s.start) - s.start;
        const int lb = std::min(b, s.end()) - s.start;
        if (std::min(lb, textLen) > la) {
            const size_t i0 = splitItems(p, la);
            const size_t i1 = splitItems(p, std::min(lb, textLen));
            for (size_t i = i0; i < i1; ++i) {
                TInline &it = p->items[i];
                // Zero-width and paragraph-level items are left unformatted.
                if (it.width() == 0 || it.paraLevel)
                    continue;
                if (!it.rPr) {
                    if (!fresh)
                        fresh = changed(pugi::xml_node());
                    it.rPr = fresh;
                    continue;
                }
                auto found = clones.find(it.rPr.internal_object());
                if (found == clones.end())
                    found = clones.emplace(it.rPr.internal_object(), changed(it.rPr)).first;
                it.rPr = found->second;
            }
            p->changed();
        }
        if (lb > textLen)
            change(XmlOrder::ensureChild(ensurePPr(story, p), "w:rPr"));
    }
    story.formatChanged();
}

// An empty range selects the paragraph holding a, mark included; otherwise every paragraph
// overlapping [a, b) is selected. Example: spans [0,5) and [5,9): a=b=5 gives the second, and a=3,
// b=5 gives the first.
std::vector<TParagraph *> paragraphs(TStory &story, int a, int b)
{
    std::vector<TParagraph *> out;
    const std::vector<TSpan> &spans = story.spans();
    // Spans before the one holding `a` end at or before it.
    for (size_t i = size_t(story.spanIndexAt(a)); i < spans.size(); ++i) {
        const TSpan &s = spans[i];
        // Spans are sorted by start, so none after this one can overlap.
        if (s.start > std::max(a, b))
            break;
        if (!s.para)
            continue;
        const bool inside = a == b ? (a >= s.start && a < s.end()) : (s.start < b && s.end() > a);
        if (inside)
            out.push_back(s.para);
    }
    return out;
}

} // namespace StoryEdit
