#include "Fragment.h"

#include "DocxDocument.h"
#include "StoryEdit.h"
#include "StyleSheet.h"
#include "XmlOrder.h"

#include <QHash>

#include <cstring>
#include <functional>

namespace {

bool is(pugi::xml_node n, const char *name) { return std::strcmp(n.name(), name) == 0; }

// Deep copy of blocks with every node copied through `copyNode`.
struct Cloner
{
    std::function<pugi::xml_node(pugi::xml_node)> copyNode;
    std::map<const void *, pugi::xml_node> memo; // shared run properties stay shared

    pugi::xml_node node(pugi::xml_node n)
    {
        if (!n)
            return {};
        auto it = memo.find(n.internal_object());
        if (it != memo.end())
            return it->second;
        pugi::xml_node c = copyNode(n);
        memo.emplace(n.internal_object(), c);
        return c;
    }

    TInline item(const TInline &i)
    {
        TInline c = i;
        c.rPr = node(i.rPr);
        c.xml = node(i.xml);
        return c;
    }

    std::unique_ptr<TParagraph> paragraph(const TParagraph &p, size_t from, size_t to)
    {
        auto c = std::make_unique<TParagraph>();
        c->pPr = p.pPr ? copyNode(p.pPr) : pugi::xml_node(); // paragraph properties are never shared
        for (size_t i = from; i < to && i < p.items.size(); ++i)
            c->items.push_back(item(p.items[i]));
        return c;
    }

    void list(const TBlockList &from, TBlockList &to, TBlock *wrapper, TCell *cell)
    {
        for (const auto &b : from)
            BlockList::insert(to, to.size(), block(*b), wrapper, cell);
    }

    std::unique_ptr<TBlock> block(const TBlock &b)
    {
        switch (b.kind()) {
        case TBlock::Paragraph: {
            const TParagraph &p = static_cast<const TParagraph &>(b);
            return paragraph(p, 0, p.items.size());
        }
        case TBlock::Table: {
            const TTable &t = static_cast<const TTable &>(b);
            auto c = std::make_unique<TTable>();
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
            c->xml = node(w.xml);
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
};

// Collects the blocks of [a, b): paragraphs cut at the edges; tables and
// wrappers whole when wholly inside, otherwise their paragraphs.
struct Collector
{
    Cloner &cloner;
    TFragment &out;
    int a, b;
    int pos = 0;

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
            if (blk->kind() == TBlock::Opaque) {
                if (start > a && start < b)
                    BlockList::insert(out.blocks, out.blocks.size(), cloner.block(*blk), nullptr, nullptr);
                continue;
            }
            if (end <= a || start >= b) {
                pos = end;
                continue;
            }
            if (TParagraph *p = blk->asParagraph()) {
                const int textLen = w - 1;
                const int la = std::max(a, start) - start;
                const int lb = std::min(b, end) - start;
                TParagraph &src = *p;
                const size_t i0 = StoryEdit::splitItems(&src, la);
                const size_t i1 = StoryEdit::splitItems(&src, std::min(lb, textLen));
                auto c = cloner.paragraph(src, i0, i1);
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
            if (TTable *t = blk->asTable()) {
                for (auto &r : t->rows) {
                    for (auto &c : r->cells)
                        walk(c->blocks);
                    pos += 1;
                }
            } else if (TWrapperBlock *wr = blk->asWrapper()) {
                walk(wr->blocks);
            }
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
    a = std::clamp(a, 0, length);
    b = std::clamp(b, a, length);
    std::shared_ptr<TNodeStore> store = frag->store;
    Cloner cloner{[store](pugi::xml_node n) { return store->copy(n); }, {}};
    Collector collector{cloner, *frag, a, b};
    collector.walk(story.blocks);
    frag->throughStoryEnd = b >= length && frag->lastHasMark;
    if (frag->throughStoryEnd && story.kind() == TStory::Main && story.finalSectPr)
        frag->finalSectPr = store->copy(story.finalSectPr);
    TDocxDocument *doc = story.document();
    frag->sourceSerial = doc->serial();
    frag->sourcePart = story.partName();
    frag->sourcePackage = doc->package();
    frag->sourcePackage.setRelationships(doc->mainPart(), doc->mainRels());
    frag->sourceStyles = doc->styles().part().serialize();
    if (!doc->numbering(false).isNull())
        frag->sourceNumbering = doc->numbering(false).serialize();
    story.contentChanged(); // splitting items for the copy changed no text, but the index is rebuilt
    return frag;
}

int paste(TStory &story, int pos, const TFragment &frag)
{
    if (frag.blocks.empty())
        return 0;
    TDocxDocument *doc = story.document();
    const bool samePart = frag.sourceSerial == doc->serial() && frag.sourcePart == story.partName();
    const bool sameDoc = frag.sourceSerial == doc->serial();
    TNodeStore &store = doc->store();

    // What another package's nodes need: relationships, styles and numbering brought along.
    TStyleSheet sourceStyles(nullptr);
    if (!sameDoc && !frag.sourceStyles.isEmpty())
        sourceStyles.part().parse(QStringLiteral("styles.xml"), frag.sourceStyles);
    const TOpcRelationships sourceRels = frag.sourcePackage.relationships(frag.sourcePart);
    QHash<QString, QString> relMap;
    auto mapRel = [&](const QString &id) -> QString {
        if (relMap.contains(id))
            return relMap.value(id);
        QString mapped;
        if (const TOpcRelationship *r = sourceRels.byId(id)) {
            if (r->external) {
                TOpcRelationships rels = doc->relsOf(story.partName());
                mapped = rels.add(r->type, r->target, true);
                doc->setRelsOf(story.partName(), rels);
            } else {
                const QString part = TOpcPackage::resolveTarget(frag.sourcePart, r->target);
                const QByteArray bytes = frag.sourcePackage.part(part);
                if (r->type.endsWith(u"/image"))
                    mapped = doc->addMedia(bytes, part.mid(part.lastIndexOf(u'.') + 1), story.partName());
                else if (!bytes.isNull()) {
                    const QString name = doc->package().uniquePartName(part);
                    doc->package().setPart(name, bytes);
                    const QString type = frag.sourcePackage.contentType(part);
                    if (!type.isEmpty())
                        doc->package().setOverride(name, type);
                    const TOpcRelationships own = frag.sourcePackage.relationships(part);
                    if (!own.isEmpty())
                        doc->package().setRelationships(name, own);
                    TOpcRelationships rels = doc->relsOf(story.partName());
                    mapped = rels.add(r->type, TOpcPackage::relativeTarget(story.partName(), name));
                    doc->setRelsOf(story.partName(), rels);
                }
            }
        }
        relMap.insert(id, mapped);
        return mapped;
    };
    auto fixNode = [&](pugi::xml_node n) {
        // Walk the copied element: relationship ids and style references.
        pugi::xml_node cur = n;
        while (cur) {
            if (cur.type() == pugi::node_element) {
                for (pugi::xml_attribute at = cur.first_attribute(); at; at = at.next_attribute()) {
                    if (!samePart && std::strncmp(at.name(), "r:", 2) == 0) {
                        const QString mapped = mapRel(QString::fromUtf8(at.value()));
                        at.set_value(mapped.toUtf8().constData());
                    }
                }
                if (!sameDoc && (is(cur, "w:pStyle") || is(cur, "w:rStyle") || is(cur, "w:tblStyle"))) {
                    const QString mine = doc->styles().importStyle(sourceStyles, QString::fromUtf8(cur.attribute("w:val").value()));
                    if (mine.isEmpty())
                        cur.parent().remove_child(cur), cur = pugi::xml_node();
                    else
                        cur.attribute("w:val").set_value(mine.toUtf8().constData());
                }
                if (cur && !sameDoc && is(cur, "w:numPr")) {
                    // Lists of another package: kept as text, their numbering left behind.
                    pugi::xml_node parent = cur.parent();
                    parent.remove_child(cur);
                    cur = parent;
                }
            }
            if (!cur)
                break;
            if (cur.first_child() && cur.type() == pugi::node_element && !is(cur, "w:numPr")) {
                cur = cur.first_child();
                continue;
            }
            while (cur && cur != n && !cur.next_sibling())
                cur = cur.parent();
            if (!cur || cur == n)
                break;
            cur = cur.next_sibling();
        }
    };
    Cloner cloner{[&](pugi::xml_node n) {
                      pugi::xml_node c = store.copy(n);
                      fixNode(c);
                      return c;
                  },
                  {}};
    TBlockList blocks;
    for (const auto &b : frag.blocks)
        BlockList::insert(blocks, blocks.size(), cloner.block(*b), nullptr, nullptr);
    // Items that cannot travel: notes and comments of another package, and bookmarks.
    std::function<void(TBlockList &)> scrub = [&](TBlockList &list) {
        for (auto &b : list) {
            if (TParagraph *p = b->asParagraph()) {
                auto &items = p->items;
                items.erase(std::remove_if(items.begin(), items.end(), [&](const TInline &it) {
                                if (!it.xml)
                                    return false;
                                if (is(it.xml, "w:bookmarkStart") || is(it.xml, "w:bookmarkEnd"))
                                    return true;
                                if (!sameDoc && (is(it.xml, "w:footnoteReference") || is(it.xml, "w:endnoteReference")
                                                 || is(it.xml, "w:commentReference") || is(it.xml, "w:commentRangeStart")
                                                 || is(it.xml, "w:commentRangeEnd")))
                                    return true;
                                return false;
                            }),
                            items.end());
                p->changed();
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

    const int before = story.length();
    // Inline only: one paragraph without its mark.
    if (blocks.size() == 1 && blocks[0]->asParagraph() && !frag.lastHasMark) {
        return StoryEdit::insertItems(story, pos, blocks[0]->asParagraph()->items);
    }
    int offset = pos - story.spanAt(pos).start;
    if (!story.spanAt(pos).para)
        return 0;
    if (offset > 0) {
        StoryEdit::splitParagraph(story, pos);
        offset = 0;
    }
    TParagraph *p = story.spanAt(pos).para;
    TBlockList &list = *p->ownerList;
    size_t at = BlockList::indexOf(list, p);
    const bool replaceLast = frag.throughStoryEnd && p->length() == 1 && at + 1 == list.size() && !p->ownerCell
        && !p->ownerWrapper && blocks.back()->asParagraph();
    // The last block: its items open the paragraph at `pos` unless it came with its mark.
    if (!frag.lastHasMark && blocks.back()->asParagraph()) {
        TParagraph *last = blocks.back()->asParagraph();
        p->items.insert(p->items.begin(), last->items.begin(), last->items.end());
        p->changed();
        blocks.pop_back();
    } else if (replaceLast) {
        TParagraph *last = blocks.back()->asParagraph();
        p->items = last->items;
        pugi::xml_node sect = p->pPr ? p->pPr.child("w:sectPr") : pugi::xml_node();
        p->pPr = last->pPr;
        if (sect) {
            pugi::xml_node ppr = StoryEdit::ensurePPr(story, p);
            XmlOrder::removeChildren(ppr, "w:sectPr");
            ppr.append_copy(sect);
        }
        p->changed();
        blocks.pop_back();
        if (frag.finalSectPr && story.kind() == TStory::Main) {
            pugi::xml_node target = story.finalSectPr ? story.finalSectPr : (story.finalSectPr = store.create("w:sectPr"));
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
    }
    for (auto &b : blocks) {
        if (TParagraph *bp = b->asParagraph())
            if (pugi::xml_node sect = bp->sectPr(); sect && !samePart) {
                XmlOrder::removeChildren(sect, "w:headerReference");
                XmlOrder::removeChildren(sect, "w:footerReference");
            }
        BlockList::insert(list, at++, std::move(b), p->ownerWrapper, p->ownerCell);
    }
    story.structureChanged();
    return story.length() - before;
}

} // namespace Fragment
