/*
 * Works on the block tree of a story: it finds fields in paragraphs, collects paragraphs in
 * document order, and removes or rewrites content found there. fieldsIn pairs the field begin,
 * separate and end items within one paragraph. propertiesToText and renameFieldTargets use it to
 * turn DOCPROPERTY fields into text and to rename the bookmark a field points to. dropGoBack
 * removes _GoBack bookmarks wherever their marks sit. dropTablesOfContents removes
 * table-of-contents content controls and TOC fields, handing the paragraphs it empties to
 * removeParagraphs. Each edit of a paragraph's items is followed by changed on that paragraph.
 */
#include "MergeFields.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <set>

namespace MergeFields {

namespace {

bool is(pugi::xml_node n, const char *name) { return std::strcmp(n.name(), name) == 0; }

// Matches a w:sdt whose document-part gallery is exactly Table of Contents.
bool isTocWrapper(const TWrapperBlock &w)
{
    return is(w.xml, "w:sdt")
        && !std::strcmp(w.xml.child("w:sdtPr").child("w:docPartObj").child("w:docPartGallery").attribute("w:val").value(),
                        "Table of Contents");
}

// Tells whether any item takes up width; a paragraph left without one is treated as empty.
bool hasWidth(const TParagraph &p)
{
    return std::any_of(p.items.begin(), p.items.end(), [](const TInline &i) { return i.width() > 0; });
}

} // namespace

// Returns the first word of the code, upper-cased: " docproperty Title " → DOCPROPERTY.
QString TField::keyword() const { return code.trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper(); }

std::vector<TField> fieldsIn(const TParagraph &p)
{
    std::vector<TField> out;
    // open is a stack of fields begun but not ended, so a nested field closes before its parent.
    // Code text goes only to the innermost open field still before its separator, so a nested
    // field's code stays out of its parent's. The code treats size_t(-1) as no separator seen. A
    // begin that is never ended is not reported, and an end with nothing open is ignored.
    std::vector<TField> open;
    for (size_t i = 0; i < p.items.size(); ++i) {
        const TInline &it = p.items[i];
        switch (it.kind) {
        case TInlineKind::FieldBegin:
            open.push_back({});
            open.back().begin = i;
            break;
        case TInlineKind::FieldSeparate:
            // Only the first separator of a field counts.
            if (!open.empty() && open.back().separate == size_t(-1))
                open.back().separate = i;
            break;
        case TInlineKind::FieldEnd:
            if (!open.empty()) {
                open.back().end = i;
                out.push_back(open.back());
                open.pop_back();
            }
            break;
        case TInlineKind::Text:
            if (!open.empty() && open.back().separate == size_t(-1))
                open.back().code += it.text;
            break;
        default:
            break;
        }
    }
    // Ends close inner fields first, so the list is sorted back into order of begin.
    std::sort(out.begin(), out.end(), [](const TField &a, const TField &b) { return a.begin < b.begin; });
    return out;
}

void paragraphs(TBlockList &blocks, std::vector<TParagraph *> &out)
{
    // Depth first, in document order, descending into table cells and wrapper blocks; other blocks
    // contribute nothing.
    for (auto &b : blocks) {
        if (TParagraph *p = b->asParagraph())
            out.push_back(p);
        else if (TTable *t = b->asTable()) {
            for (auto &r : t->rows)
                for (auto &c : r->cells)
                    paragraphs(c->blocks, out);
        } else if (TWrapperBlock *w = b->asWrapper())
            paragraphs(w->blocks, out);
    }
}

void dropGoBack(TBlockList &blocks)
{
    auto isGoBack = [](pugi::xml_node n) {
        return is(n, "w:bookmarkStart") && QString::fromUtf8(n.attribute("w:name").value()).compare(u"_GoBack", Qt::CaseInsensitive) == 0;
    };
    auto isMark = [](pugi::xml_node n) { return is(n, "w:bookmarkStart") || is(n, "w:bookmarkEnd"); };
    // Bookmark starts and ends sit in paragraphs and also between the rows
    // and cells of tables and between blocks: both go wherever they are.
    QSet<QByteArray> ids;
    // Runs twice. The first pass only gathers the ids of bookmark starts named _GoBack, in any
    // case. The second removes every start and end carrying those ids. Ends carry no name, so they
    // can only be matched by id once all starts are known.
    std::function<void(TBlockList &, bool)> walk = [&](TBlockList &list, bool remove) {
        auto nodes = [&](std::vector<pugi::xml_node> &v) {
            if (!remove) {
                for (pugi::xml_node n : v)
                    if (isGoBack(n))
                        ids.insert(n.attribute("w:id").value());
                return;
            }
            // nodes handles the loose marks kept between table rows and cells.
            v.erase(std::remove_if(v.begin(), v.end(), [&](pugi::xml_node n) { return isMark(n) && ids.contains(n.attribute("w:id").value()); }),
                    v.end());
        };
        for (size_t i = 0; i < list.size();) {
            TBlock *b = list[i].get();
            if (TParagraph *p = b->asParagraph()) {
                if (!remove) {
                    for (const TInline &it : p->items)
                        if (it.kind == TInlineKind::Marker && isGoBack(it.xml))
                            ids.insert(it.xml.attribute("w:id").value());
                } else {
                    const size_t before = p->items.size();
                    p->items.erase(std::remove_if(p->items.begin(), p->items.end(), [&](const TInline &it) {
                                       return it.kind == TInlineKind::Marker && isMark(it.xml) && ids.contains(it.xml.attribute("w:id").value());
                                   }),
                                   p->items.end());
                    // changed is called only when something was actually removed.
                    if (p->items.size() != before)
                        p->changed();
                }
            } else if (TTable *t = b->asTable()) {
                nodes(t->tail);
                for (auto &r : t->rows) {
                    nodes(r->before);
                    nodes(r->tail);
                    for (auto &c : r->cells) {
                        nodes(c->before);
                        walk(c->blocks, remove);
                    }
                }
            } else if (TWrapperBlock *w = b->asWrapper()) {
                walk(w->blocks, remove);
            } else if (b->kind() == TBlock::Opaque) {
                pugi::xml_node n = static_cast<TOpaqueBlock *>(b)->xml;
                if (!remove && isGoBack(n))
                    ids.insert(n.attribute("w:id").value());
                else if (remove && isMark(n) && ids.contains(n.attribute("w:id").value())) {
                    // An opaque block holding a matching mark is removed from its list. The
                    // continue keeps i on the block that moved into its place.
                    list.erase(list.begin() + long(i));
                    continue;
                }
            }
            ++i;
        }
    };
    walk(blocks, false);
    // Without any _GoBack bookmark, nothing is walked a second time.
    if (!ids.isEmpty())
        walk(blocks, true);
}

// Each paragraph is erased from the list it belongs to, and one not found there is skipped.
// Callers pass each paragraph once; dropTablesOfContents deduplicates before calling.
void removeParagraphs(TBlockList &blocks, const std::vector<TParagraph *> &doomed)
{
    for (TParagraph *p : doomed) {
        TBlockList &list = *p->ownerList;
        const size_t i = BlockList::indexOf(list, p);
        if (i != size_t(-1))
            list.erase(list.begin() + long(i));
    }
    // Wrappers left without content go too.
    std::function<void(TBlockList &)> sweep = [&](TBlockList &list) {
        // Goes from the end backwards, inner wrappers first. This keeps earlier indices valid
        // while erasing, and also removes a wrapper that holds only emptied wrappers.
        for (size_t i = list.size(); i-- > 0;) {
            if (TWrapperBlock *w = list[i]->asWrapper()) {
                sweep(w->blocks);
                if (w->blocks.empty())
                    list.erase(list.begin() + long(i));
            }
        }
    };
    sweep(blocks);
}

bool dropTablesOfContents(TBlockList &blocks)
{
    bool found = false;
    // Content controls made to hold a table of contents go whole (with their title).
    std::function<void(TBlockList &)> wrappers = [&](TBlockList &list) {
        // Goes backwards so that erasing keeps the indices still to visit valid; a removed
        // wrapper's contents are not searched.
        for (size_t i = list.size(); i-- > 0;) {
            if (TWrapperBlock *w = list[i]->asWrapper()) {
                if (isTocWrapper(*w)) {
                    list.erase(list.begin() + long(i));
                    found = true;
                } else {
                    wrappers(w->blocks);
                }
            }
        }
    };
    wrappers(blocks);

    // TOC fields elsewhere, which run over several paragraphs.
    std::vector<TParagraph *> paras;
    // Collects paragraphs at top level and inside wrappers, in order; the contents of tables are
    // not searched.
    std::function<void(TBlockList &)> collect = [&](TBlockList &list) {
        for (auto &b : list) {
            if (TParagraph *p = b->asParagraph())
                paras.push_back(p);
            else if (TWrapperBlock *w = b->asWrapper())
                collect(w->blocks);
        }
    };
    collect(blocks);
    // A field may span paragraphs, so open fields form one stack over the whole paragraph list.
    // Each position is a paragraph index plus an item index.
    struct Open { size_t para, item; QString code; bool inCode = true; };
    struct Range { size_t para0, item0, para1, item1; };
    std::vector<Open> open;
    std::vector<Range> tocs;
    for (size_t pi = 0; pi < paras.size(); ++pi) {
        const auto &items = paras[pi]->items;
        for (size_t ii = 0; ii < items.size(); ++ii) {
            const TInline &it = items[ii];
            if (it.kind == TInlineKind::FieldBegin)
                open.push_back({pi, ii, {}});
            else if (it.kind == TInlineKind::FieldSeparate && !open.empty())
                open.back().inCode = false;
            else if (it.kind == TInlineKind::Text && !open.empty() && open.back().inCode)
                open.back().code += it.text;
            else if (it.kind == TInlineKind::FieldEnd && !open.empty()) {
                const Open o = open.back();
                open.pop_back();
                // Only outermost fields whose first code word is TOC, in any case, are recorded,
                // e.g. " TOC \o "1-3" \h ". Nested fields inside a TOC go with it.
                if (open.empty() && o.code.trimmed().section(u' ', 0, 0).compare(u"TOC", Qt::CaseInsensitive) == 0)
                    tocs.push_back({o.para, o.item, pi, ii});
            }
        }
    }
    std::vector<TParagraph *> doomed;
    // Ranges are handled last to first, so when two share a paragraph, erasing the later one
    // leaves the earlier one's item indices valid.
    for (auto r = tocs.rbegin(); r != tocs.rend(); ++r) {
        found = true;
        TParagraph *first = paras[r->para0];
        TParagraph *last = paras[r->para1];
        // Within one paragraph, the items from begin through end go. The paragraph itself stays
        // unless it is left empty.
        if (first == last) {
            first->items.erase(first->items.begin() + long(r->item0), first->items.begin() + long(r->item1) + 1);
        } else {
            // Across paragraphs, the last loses everything through the end, the first loses
            // everything from the begin, and the paragraphs between go whole. A first or last
            // paragraph with no width left is removed too, unless it ends a section and so carries
            // section properties.
            last->items.erase(last->items.begin(), last->items.begin() + long(r->item1) + 1);
            first->items.erase(first->items.begin() + long(r->item0), first->items.end());
            for (size_t pi = r->para0 + 1; pi < r->para1; ++pi)
                doomed.push_back(paras[pi]);
            if (!hasWidth(*last) && !last->endsSection())
                doomed.push_back(last);
            last->changed();
        }
        first->changed();
        if (!hasWidth(*first) && !first->endsSection())
            doomed.push_back(first);
    }
    // The same paragraph can be doomed twice, as the last of one range and the first of the next,
    // so duplicates are dropped before removal.
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    removeParagraphs(blocks, doomed);
    return found;
}

namespace {

// Whether a field's switches change how its value is shown (\* MERGEFORMAT
// and \* CHARFORMAT keep only the formatting of the result).
bool changesValue(const QString &code)
{
    // Matches \@ and \# switches, where group 2 is empty, and \* switches, where group 2 is the
    // format word. "\* Upper" → UPPER changes the value; "\* MERGEFORMAT" does not.
    static const QRegularExpression format(QStringLiteral(R"(\\([@#]|\*\s*"?(\w+)))"));
    for (auto it = format.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString general = m.captured(2).toUpper();
        if (general.isEmpty() || (general != u"MERGEFORMAT" && general != u"CHARFORMAT"))
            return true;
    }
    return false;
}

} // namespace

void propertiesToText(TBlockList &blocks, const std::function<QString(const QString &, bool *, bool *)> &property)
{
    std::vector<TParagraph *> paras;
    paragraphs(blocks, paras);
    for (TParagraph *p : paras) {
        const std::vector<TField> fields = fieldsIn(*p);
        // Fields go last to first within a paragraph, so erasing a later field keeps the item
        // indices of earlier ones valid.
        for (auto f = fields.rbegin(); f != fields.rend(); ++f) {
            if (f->keyword() != u"DOCPROPERTY")
                continue;
            // Inside another field's code (or holding fields itself): left alone.
            bool nested = false;
            for (const TField &g : fields)
                if (&g != &*f && ((g.begin < f->begin && g.end > f->end) || (g.begin > f->begin && g.end < f->end)))
                    nested = true;
            if (nested)
                continue;
            // The property name is the second word, or the text between the code's first two
            // quotes: DOCPROPERTY "Project Name" \* MERGEFORMAT → Project Name. With no closing
            // quote, only the leading quote is dropped.
            QString name = f->code.trimmed().section(u' ', 1, 1, QString::SectionSkipEmpty);
            if (name.startsWith(u'"')) {
                const int close = int(f->code.indexOf(u'"', f->code.indexOf(u'"') + 1));
                name = close > 0 ? f->code.mid(f->code.indexOf(u'"') + 1, close - f->code.indexOf(u'"') - 1) : name.mid(1);
            }
            bool known = false;
            bool text = false;
            // The callback sets known when the property exists, and text when its value is plain
            // text.
            const QString value = property(name, &known, &text);
            const bool shown = f->separate != size_t(-1);
            // A field with a result keeps that result unless the property is known text and no
            // switch reshapes it; an unknown property therefore keeps its result, and only the
            // field codes around it go. The end is erased first, so begin and separate still point
            // at the right items.
            if (shown && !(known && text && !changesValue(f->code))) {
                // The result stays as it was shown: a date, a yes/no or a
                // number the field wrote in its format ("11.06.19", "Y").
                p->items.erase(p->items.begin() + long(f->end));
                p->items.erase(p->items.begin() + long(f->begin), p->items.begin() + long(f->separate) + 1);
                p->changed();
                continue;
            }
            // Text shown as stored: the property's value, which a stale result may not show yet.
            pugi::xml_node rPr = p->items[f->begin].rPr;
            if (shown)
                for (size_t i = f->separate + 1; i < f->end; ++i)
                    if (p->items[i].kind == TInlineKind::Text) {
                        rPr = p->items[i].rPr;
                        break;
                    }
            // The whole field goes. A known non-empty value takes its place, while an unknown
            // property without a result leaves nothing.
            p->items.erase(p->items.begin() + long(f->begin), p->items.begin() + long(f->end) + 1);
            if (known && !value.isEmpty()) {
                TInline item;
                item.kind = TInlineKind::Text;
                item.text = value;
                item.rPr = rPr;
                p->items.insert(p->items.begin() + long(f->begin), item);
            }
            p->changed();
        }
    }
}

QString renameInCode(const QString &code, const std::function<QString(const QString &)> &rename)
{
    // Group 1 is everything up to the target and group 2 is the target: "REF _Ref12 \h" gives
    // _Ref12. Both patterns are anchored at the start of the code, and HYPERLINK takes the target
    // after its first \l switch.
    static const QRegularExpression ref(QStringLiteral(R"(^(\s*(?:REF|PAGEREF|NOTEREF)\s+"?)([^\s"\\]+))"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression link(QStringLiteral(R"(^(\s*HYPERLINK\b.*?\\l\s+"?)([^\s"]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The first pattern that matches decides. A rename returning the same name leaves the code
    // untouched; otherwise the new target is spliced in and the rest of the code is kept.
    for (const QRegularExpression *re : {&ref, &link}) {
        const QRegularExpressionMatch m = re->match(code);
        if (!m.hasMatch())
            continue;
        const QString renamed = rename(m.captured(2));
        if (renamed == m.captured(2))
            return code;
        return m.captured(1) + renamed + code.mid(m.capturedEnd(2));
    }
    return code;
}

void renameFieldTargets(TBlockList &blocks, const std::function<QString(const QString &)> &rename)
{
    std::vector<TParagraph *> paras;
    paragraphs(blocks, paras);
    for (TParagraph *p : paras) {
        const std::vector<TField> fields = fieldsIn(*p);
        // Fields are rewritten last to first within the paragraph.
        for (auto f = fields.rbegin(); f != fields.rend(); ++f) {
            const QString code = renameInCode(f->code, rename);
            if (code == f->code)
                continue;
            // The new code goes into the first text of the code; the rest of its text goes.
            size_t stop = f->separate != size_t(-1) ? f->separate : f->end;
            bool placed = false;
            int depth = 0;
            for (size_t i = f->begin + 1; i < stop;) {
                TInline &it = p->items[i];
                if (it.kind == TInlineKind::FieldBegin)
                    ++depth;
                else if (it.kind == TInlineKind::FieldEnd)
                    --depth;
                if (depth == 0 && it.kind == TInlineKind::Text) {
                    if (!placed) {
                        it.text = code;
                        placed = true;
                    } else {
                        p->items.erase(p->items.begin() + long(i));
                        --stop;
                        continue;
                    }
                }
                ++i;
            }
            p->changed();
        }
    }
}

} // namespace MergeFields
