/*
 * Copies a range of a story into a TFragment, and puts fragments back into stories. copy walks the
 * blocks with Collector, which counts positions as the story does, and clones what falls in [a, b)
 * into the fragment's own node store through TBlockCloner. It also records the source document's
 * serial, part, namespaces and package snapshot, so that a later paste can resolve references.
 * take moves a document's main story into a fragment without copying. paste clones the blocks
 * again into the target's store: across documents it hands the work to TDocumentMerger; within one
 * document it remaps relationship ids and drops bookmarks, then insertBlocks splices the blocks
 * in.
 */
#include "Fragment.h"

#include "DocumentMerger.h"
#include "DocxDocument.h"
#include "PartCopier.h"
#include "StyleSheet.h"
#include "StoryEdit.h"
#include "XmlOrder.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Cloning blocks

pugi::xml_node TBlockCloner::node(pugi::xml_node n, bool shallow)
{
    if (!n)
        return {};
    // The memo is keyed by the source node, so a node shared by several blocks is cloned once and
    // the clones share it too; a null node gives null and is not memoized.
    auto it = memo.find(n.internal_object());
    if (it != memo.end())
        return it->second;
    pugi::xml_node c = copyNode(n, shallow);
    memo.emplace(n.internal_object(), c);
    return c;
}

TInline TBlockCloner::item(const TInline &i)
{
    TInline c = i;
    c.rPr = node(i.rPr);
    // The elements that open and close a wrap are cloned with the shallow flag set.
    c.xml = node(i.xml, i.kind == TInlineKind::WrapStart || i.kind == TInlineKind::WrapEnd);
    return c;
}

std::unique_ptr<TParagraph> TBlockCloner::paragraph(const TParagraph &p, size_t from, size_t to)
{
    auto c = std::make_unique<TParagraph>();
    c->pPr = p.pPr ? copyNode(p.pPr, false) : pugi::xml_node(); // paragraph properties are never shared
    // The bounds are clamped to the item count, so a `from` past the end reserves nothing.
    c->items.reserve(std::min(to, p.items.size()) - std::min(from, p.items.size()));
    for (size_t i = from; i < to && i < p.items.size(); ++i)
        c->items.push_back(item(p.items[i]));
    return c;
}

void TBlockCloner::list(const TBlockList &from, TBlockList &to, TBlock *wrapper, TCell *cell)
{
    to.reserve(to.size() + from.size());
    // Each clone goes in through BlockList::insert with the new wrapper or cell, so that its owner
    // links point at the new container and not the old one.
    for (const auto &b : from)
        BlockList::insert(to, to.size(), block(*b), wrapper, cell);
}

std::unique_ptr<TBlock> TBlockCloner::block(const TBlock &b)
{
    switch (b.kind()) {
    case TBlock::Paragraph: {
        const TParagraph &p = static_cast<const TParagraph &>(b);
        return paragraph(p, 0, p.items.size());
    }
    case TBlock::Table: {
        const TTable &t = static_cast<const TTable &>(b);
        auto c = std::make_unique<TTable>();
        // Table, row and cell properties go through node() and its memo, unlike paragraph
        // properties, which are always fresh copies.
        c->tblPr = node(t.tblPr);
        c->tblGrid = node(t.tblGrid);
        for (pugi::xml_node n : t.tail)
            c->tail.push_back(node(n));
        for (const auto &r : t.rows) {
            auto row = std::make_unique<TRow>();
            row->table = c.get();
            row->trPr = node(r->trPr);
            row->tblPrEx = node(r->tblPrEx);
            for (pugi::xml_node n : r->before)
                row->before.push_back(node(n));
            for (pugi::xml_node n : r->tail)
                row->tail.push_back(node(n));
            for (const auto &cell : r->cells) {
                auto cc = std::make_unique<TCell>();
                cc->row = row.get();
                cc->tcPr = node(cell->tcPr);
                for (pugi::xml_node n : cell->before)
                    cc->before.push_back(node(n));
                list(cell->blocks, cc->blocks, nullptr, cc.get());
                row->cells.push_back(std::move(cc));
            }
            c->rows.push_back(std::move(row));
        }
        return c;
    }
    case TBlock::Wrapper: {
        const TWrapperBlock &w = static_cast<const TWrapperBlock &>(b);
        auto c = std::make_unique<TWrapperBlock>();
        // The wrapper element is copied shallow, and its blocks are cloned as a list owned by the
        // new wrapper.
        c->xml = node(w.xml, true);
        list(w.blocks, c->blocks, c.get(), nullptr);
        return c;
    }
    case TBlock::Opaque: {
        auto c = std::make_unique<TOpaqueBlock>();
        c->xml = node(static_cast<const TOpaqueBlock &>(b).xml);
        return c;
    }
    }
    return {};
}

namespace {

bool is(pugi::xml_node n, const char *name) { return std::strcmp(n.name(), name) == 0; }

// Collects the blocks of [a, b): paragraphs cut at the edges; tables and
// wrappers whole when wholly inside, otherwise their paragraphs.
struct Collector
{
    // a and b bound the range; length is the story's length, used to test the story's ends; pos is
    // the running position of the walk.
    TBlockCloner &cloner;
    TFragment &out;
    int a, b;
    int length;
    int pos = 0;

    // A paragraph counts its length, text plus one for the mark; a table counts its cells' blocks
    // plus one per row; a wrapper counts its blocks; other blocks count nothing. A one-row table
    // with two cells, each holding an empty paragraph, has width 1 + 1 + 1 = 3.
    static int width(const TBlock &blk)
    {
        if (const TParagraph *p = const_cast<TBlock &>(blk).asParagraph())
            return p->length();
        int w = 0;
        if (TTable *t = const_cast<TBlock &>(blk).asTable()) {
            for (auto &r : t->rows) {
                for (auto &c : r->cells)
                    for (auto &x : c->blocks)
                        w += width(*x);
                w += 1;
            }
        } else if (TWrapperBlock *wr = const_cast<TBlock &>(blk).asWrapper()) {
            for (auto &x : wr->blocks)
                w += width(*x);
        }
        return w;
    }

    void walk(const TBlockList &list)
    {
        for (const auto &blk : list) {
            const int w = width(*blk);
            const int start = pos;
            const int end = pos + w;
            // With a story of length 10: copying [0, 10) takes a block at 0 (a == 0) and one at 10
            // (b == length), while copying [3, 7) takes neither a block at 3 nor one at 7.
            if (blk->kind() == TBlock::Opaque) {
                // Between blocks: taken inside the range, and at the story's
                // ends when the range reaches them (a bookmark's end after the last paragraph).
                if ((start > a || a == 0) && (start < b || b == length))
                    BlockList::insert(out.blocks, out.blocks.size(), cloner.block(*blk), nullptr, nullptr);
                continue;
            }
            // Blocks that lie outside the range, or only touch its edges, are skipped.
            if (end <= a || start >= b) {
                pos = end;
                continue;
            }
            if (TParagraph *p = blk->asParagraph()) {
                // Paragraphs are always cut, even when wholly inside. With a paragraph at 5 of
                // width 6 and the range [7, 20): la = 2, lb = 6, which is more than the text
                // length 5, so the copy runs from offset 2 through the mark.
                const int textLen = w - 1;
                const int la = std::max(a, start) - start;
                const int lb = std::min(b, end) - start;
                TParagraph &src = *p;
                // splitItems changes the source paragraph's items so that a boundary falls at the
                // offset; copy() calls formatChanged for this once the walk is done.
                const size_t i0 = StoryEdit::splitItems(&src, la);
                // With its mark the paragraph comes whole, with the markers (bookmark ends) after its text.
                const size_t i1 = lb > textLen ? src.items.size() : StoryEdit::splitItems(&src, std::min(lb, textLen));
                auto c = cloner.paragraph(src, i0, i1);
                // Only the last paragraph collected decides this flag.
                out.lastHasMark = lb > textLen;
                BlockList::insert(out.blocks, out.blocks.size(), std::move(c), nullptr, nullptr);
                pos = end;
                continue;
            }
            if (start >= a && end <= b) {
                BlockList::insert(out.blocks, out.blocks.size(), cloner.block(*blk), nullptr, nullptr);
                out.lastHasMark = true;
                pos = end;
                continue;
            }
            // A table or wrapper cut by the range contributes its paragraphs, placed at the top
            // level of the fragment; pos advances by one per row, as width() counts it.
            if (TTable *t = blk->asTable()) {
                for (auto &r : t->rows) {
                    for (auto &c : r->cells)
                        walk(c->blocks);
                    pos += 1;
                }
            } else if (TWrapperBlock *wr = blk->asWrapper()) {
                walk(wr->blocks);
            }
            // Resetting to the block's end keeps pos in step with width() whatever the recursion
            // did.
            pos = end;
        }
    }
};

} // namespace

namespace Fragment {

std::shared_ptr<TFragment> copy(TStory &story, int a, int b)
{
    auto frag = std::make_shared<TFragment>();
    const int length = story.length();
    // a is clamped to [0, length] and b to [a, length]: a = 8, b = 2 gives an empty range at 8.
    a = std::clamp(a, 0, length);
    b = std::clamp(b, a, length);
    std::shared_ptr<TNodeStore> store = frag->store;
    // The lambda holds its own shared pointer to the fragment's store, so the cloned nodes live in
    // that store.
    TBlockCloner cloner{[store](pugi::xml_node n, bool shallow) { return shallow ? store->copyShallow(n) : store->copy(n); }, {}};
    Collector collector{cloner, *frag, a, b, length};
    collector.walk(story.blocks);
    // Reaching the end also needs the last paragraph's mark to have been taken.
    frag->throughStoryEnd = b >= length && frag->lastHasMark;
    frag->wholeStory = a == 0 && frag->throughStoryEnd && story.kind() == TStory::Main;
    // Final section properties come along only from a main story copied through its end.
    if (frag->throughStoryEnd && story.kind() == TStory::Main && story.finalSectPr)
        frag->finalSectPr = store->copy(story.finalSectPr);
    TDocxDocument *doc = story.document();
    frag->sourceSerial = doc->serial();
    frag->sourcePart = story.partName();
    frag->namespaces = story.ns.declarations();
    if (story.rootSource)
        frag->ignorable = story.rootSource.attribute("mc:Ignorable").value();
    frag->sourcePackage = doc->package();
    // The document keeps its main relationships apart from the package, so the snapshot gets the
    // current ones written in.
    frag->sourcePackage.setRelationships(doc->mainPart(), doc->mainRels());
    // Styles and numbering are serialized now, so that later edits to the source do not change
    // what a paste sees.
    frag->sourceStyles = doc->styles().part().serialize();
    if (!doc->numbering(false).isNull())
        frag->sourceNumbering = doc->numbering(false).serialize();
    story.formatChanged(); // splitting items for the copy moved no position
    return frag;
}

std::shared_ptr<TFragment> take(std::shared_ptr<TDocxDocument> doc)
{
    auto frag = std::make_shared<TFragment>();
    TStory &main = doc->main();
    // After the move, clear() puts the main story into a defined empty state before
    // structureChanged() is called.
    frag->blocks = std::move(main.blocks);
    main.blocks.clear();
    main.structureChanged();
    // adopt makes the moved blocks top-level blocks of the fragment, with no wrapper and no cell.
    BlockList::adopt(frag->blocks, nullptr, nullptr);
    frag->lastHasMark = true;
    frag->throughStoryEnd = true;
    frag->wholeStory = true;
    // Unlike copy(), the nodes themselves are kept; the document moved into owner below keeps
    // them, the style sheet and the numbering root alive, which is why owner is set last.
    frag->finalSectPr = main.finalSectPr;
    frag->sourceSerial = doc->serial();
    frag->sourcePart = doc->mainPart();
    frag->namespaces = main.ns.declarations();
    if (main.rootSource)
        frag->ignorable = main.rootSource.attribute("mc:Ignorable").value();
    // The parts as they were read: the stories' XML is not needed again.
    frag->sourcePackage = doc->package();
    // The main part's bytes are dropped from the snapshot, since its content now lives in the
    // moved blocks.
    frag->sourcePackage.setPart(doc->mainPart(), QByteArray());
    frag->sourceStyleSheet = &doc->styles();
    frag->sourceNumberingRoot = doc->numbering(false).root();
    frag->owner = std::move(doc);
    return frag;
}

TPlacement insertBlocks(TStory &story, int pos, TBlockList blocks, bool lastHasMark, bool throughStoryEnd)
{
    TPlacement out;
    if (blocks.empty())
        return out;
    const int before = story.length();
    const TSpan &at0 = story.spanAt(pos);
    // With no paragraph at pos, nothing is inserted and the width stays at its default.
    if (!at0.para)
        return out;
    if (story.kind() == TStory::Main)
        out.governing = StoryEdit::governingSectPr(story, at0.para);
    // Inline only: one paragraph without its mark.
    if (blocks.size() == 1 && blocks[0]->asParagraph() && !lastHasMark) {
        out.width = StoryEdit::insertItems(story, pos, blocks[0]->asParagraph()->items);
        return out;
    }
    // After a split the paragraph at pos starts exactly there, and the blocks are inserted before
    // it.
    if (pos > at0.start)
        StoryEdit::splitParagraph(story, pos);
    TParagraph *p = story.spanAt(pos).para;
    TBlockList &list = *p->ownerList;
    const size_t at = BlockList::indexOf(list, p);
    // Replacing needs a paste through the story's end onto an empty last paragraph (only its mark)
    // at the story's top level, and a paragraph as the pasted last block.
    const bool replaceLast = throughStoryEnd && p->length() == 1 && at + 1 == list.size() && !p->ownerCell
        && !p->ownerWrapper && blocks.back()->asParagraph();
    // Without a mark, the last pasted paragraph's items are moved into the paragraph at pos, so
    // the paste ends inside that paragraph.
    if (!lastHasMark && blocks.back()->asParagraph()) {
        // The last block's items open the paragraph at `pos`.
        TParagraph *last = blocks.back()->asParagraph();
        p->items.insert(p->items.begin(), last->items.begin(), last->items.end());
        p->changed();
        blocks.pop_back();
    } else if (replaceLast) {
        // The story's empty last paragraph becomes the pasted last paragraph
        // (its section stays, and so do the bookmarks and other marks it held).
        TParagraph *last = blocks.back()->asParagraph();
        // The marks already held by the old paragraph are put before the pasted items.
        std::vector<TInline> marks = std::move(p->items);
        p->items = std::move(last->items);
        p->items.insert(p->items.begin(), std::make_move_iterator(marks.begin()), std::make_move_iterator(marks.end()));
        // The section properties are taken out before pPr is replaced, since they live in it; any
        // w:sectPr brought by the pasted pPr is removed before the kept one is added.
        pugi::xml_node sect = p->sectPr();
        p->pPr = last->pPr;
        if (sect) {
            pugi::xml_node ppr = StoryEdit::ensurePPr(story, p);
            XmlOrder::removeChildren(ppr, "w:sectPr");
            ppr.append_copy(sect);
        }
        p->changed();
        blocks.pop_back();
        out.replacedLast = true;
        out.lastPasted = p;
    } else if (!blocks.empty()) {
        out.lastPasted = blocks.back()->asParagraph();
    }
    // The remaining blocks take the owners of the paragraph they are inserted before.
    for (auto &b : blocks) {
        b->ownerList = &list;
        b->ownerWrapper = p->ownerWrapper;
        b->ownerCell = p->ownerCell;
    }
    list.insert(list.begin() + long(at), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    story.structureChanged();
    // The width is the growth of the story's length, in positions.
    out.width = story.length() - before;
    return out;
}

int paste(TStory &story, int pos, const TFragment &frag, const TMergeOptions &options)
{
    if (frag.blocks.empty())
        return 0;
    TDocxDocument *doc = story.document();
    // A different serial means another document, whose parts and ids must be merged.
    if (frag.sourceSerial != doc->serial())
        return TDocumentMerger(*doc, frag, options).paste(story, pos);

    // Within one document: relationships differ only between its parts.
    const bool samePart = frag.sourcePart == story.partName();
    TNodeStore &store = doc->store();
    // Maps relationship ids of the fragment's package snapshot to ids valid from the target part.
    TPartCopier parts(*doc, frag.sourcePackage);
    auto fixNode = [&](pugi::xml_node n) {
        if (samePart)
            return;
        // A pre-order walk without recursion: it goes down to a first child, else climbs until a
        // sibling is found, and stops on coming back to n. Each attribute with the "r:" prefix
        // gets the id mapped to the target part.
        for (pugi::xml_node cur = n; cur;) {
            for (pugi::xml_attribute at = cur.first_attribute(); at; at = at.next_attribute())
                if (std::strncmp(at.name(), "r:", 2) == 0)
                    at.set_value(parts.mapRelationship(frag.sourcePart, QString::fromUtf8(at.value()), story.partName()).toUtf8().constData());
            if (cur.first_child()) {
                cur = cur.first_child();
                continue;
            }
            while (cur && cur != n && !cur.next_sibling())
                cur = cur.parent();
            cur = cur && cur != n ? cur.next_sibling() : pugi::xml_node();
        }
    };
    // Each node copied into the document's store is remapped once; the memo keeps shared nodes
    // from being remapped again.
    TBlockCloner cloner{[&](pugi::xml_node n, bool shallow) {
                            pugi::xml_node c = shallow ? store.copyShallow(n) : store.copy(n);
                            fixNode(c);
                            return c;
                        },
                        {}};
    TBlockList blocks;
    cloner.list(frag.blocks, blocks, nullptr, nullptr);
    // Bookmarks stay where they are: a copy would repeat their names.
    std::function<void(TBlockList &)> scrub = [&](TBlockList &list) {
        for (auto &b : list) {
            if (TParagraph *p = b->asParagraph()) {
                auto &items = p->items;
                items.erase(std::remove_if(items.begin(), items.end(), [&](const TInline &it) {
                                return it.xml && (is(it.xml, "w:bookmarkStart") || is(it.xml, "w:bookmarkEnd"));
                            }),
                            items.end());
                p->changed();
                // Header and footer references are removed from a section pasted into a different
                // part.
                if (pugi::xml_node sect = p->sectPr(); sect && !samePart) {
                    XmlOrder::removeChildren(sect, "w:headerReference");
                    XmlOrder::removeChildren(sect, "w:footerReference");
                }
            } else if (TTable *t = b->asTable()) {
                for (auto &r : t->rows)
                    for (auto &c : r->cells)
                        scrub(c->blocks);
            } else if (TWrapperBlock *w = b->asWrapper()) {
                scrub(w->blocks);
            }
        }
    };
    scrub(blocks);
    const TPlacement placed = insertBlocks(story, pos, std::move(blocks), frag.lastHasMark, frag.throughStoryEnd);
    // Only a whole story pasted onto the target's last paragraph brings its last section's
    // properties.
    if (placed.replacedLast && frag.finalSectPr && story.kind() == TStory::Main) {
        // The whole story pasted at the end: its last section's properties come along.
        pugi::xml_node target = story.finalSectPr ? story.finalSectPr : (story.finalSectPr = store.create("w:sectPr"));
        // The target keeps its section type: when the target has continuous and the pasted section
        // has nextPage, the result is continuous; when the target has no type, the pasted type is
        // removed too.
        const QByteArray type = target.child("w:type").attribute("w:val").value();
        pugi::xml_node fresh = store.copy(frag.finalSectPr);
        if (!samePart) {
            XmlOrder::removeChildren(fresh, "w:headerReference");
            XmlOrder::removeChildren(fresh, "w:footerReference");
        }
        if (!type.isEmpty())
            XmlOrder::setAttr(XmlOrder::ensureChild(fresh, "w:type"), "w:val", type.constData());
        else
            XmlOrder::removeChildren(fresh, "w:type");
        story.finalSectPr = fresh;
    }
    // Returns the number of positions the paste added, 0 when nothing could be placed.
    return placed.width;
}

} // namespace Fragment
