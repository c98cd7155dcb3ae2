/*
 * Parses a Word story part (the main document, a header or a footer) with pugixml and builds the
 * block model from it. The model holds paragraphs with flat lists of inline items, tables of rows
 * and cells, wrapper blocks for block-level content controls and custom XML, and opaque blocks for
 * everything else. read parses the part and places the tree in the node store; a Reader then walks
 * it, with readBlocks dispatching to readParagraph and readTable, which call back into readBlocks
 * for cell content. A single depth counter, raised by Guard on each nested call, bounds that
 * recursion. Model items keep pugixml handles to nodes in the store, so the store must outlive the
 * story.
 */
#include "StoryReader.h"

#include "DocModel.h"
#include "Story.h"
#include "WordError.h"

#include <cstring>

namespace {

// Exact comparison of the qualified name, prefix included, so "w:p" matches only an element
// written with the "w" prefix.
bool is(pugi::xml_node n, const char *name) { return std::strcmp(n.name(), name) == 0; }

// Holds the node store, used to create field characters for simple fields, and the nesting depth
// shared by every recursive read.
struct Reader
{
    TNodeStore &store;
    int depth = 0;

    // Counts one level for as long as it lives; readInline, readTable and readBlocks each take
    // one. A paragraph in a body table reaches depth 4: readBlocks(body), readTable,
    // readBlocks(cell), readInline. When the constructor throws, its destructor does not run, but
    // the exception ends the whole read.
    struct Guard
    {
        int &d;
        explicit Guard(int &depth) : d(depth)
        {
            if (++d > TStory::MaxNesting)
                throw TDocxFormatError(QStringLiteral(u"文档的表格或内容控件嵌套过深，无法打开。"));
        }
        ~Guard() { --d; }
    };

    // Inline elements whose children are themselves inline content; readInline brackets their
    // content with WrapStart and WrapEnd items. The list ends at the null entry.
    static bool isWrapper(pugi::xml_node n)
    {
        static const char *const names[] = {"w:hyperlink", "w:ins", "w:del", "w:moveFrom", "w:moveTo",
                                            "w:smartTag", "w:customXml", "w:sdt", "w:dir", "w:bdo", nullptr};
        for (int i = 0; names[i]; ++i)
            if (is(n, names[i]))
                return true;
        return false;
    }
    // Property children of inline wrappers; readInline drops them because the writer copies them
    // from the wrapper's own element.
    static bool isWrapperProperty(pugi::xml_node n)
    {
        return is(n, "w:sdtPr") || is(n, "w:sdtEndPr") || is(n, "w:smartTagPr") || is(n, "w:customXmlPr");
    }

    // Whether white space in a text element counts (xml:space on it or around it).
    static bool preserved(pugi::xml_node t)
    {
        // The nearest xml:space, on the element or on any ancestor, decides; any value other than
        // "preserve" means white space is not kept.
        for (pugi::xml_node n = t; n; n = n.parent())
            if (pugi::xml_attribute a = n.attribute("xml:space"))
                return !std::strcmp(a.value(), "preserve");
        return false;
    }

    // Turns one w:r into items, one per content element, all sharing the run's w:rPr handle (null
    // when the run has none).
    void readRun(pugi::xml_node r, std::vector<TInline> &items)
    {
        pugi::xml_node rPr = r.child("w:rPr");
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            // Text nodes, the run properties and rendering hints are not kept, so a hint is not
            // written back.
            if (c.type() != pugi::node_element || is(c, "w:rPr") || is(c, "w:lastRenderedPageBreak"))
                continue;
            TInline it;
            it.rPr = rPr;
            // Deleted text and field instructions become plain Text too: the writer picks the
            // element name again from the field state and from enclosing w:del or w:moveFrom
            // wrappers.
            if (is(c, "w:t") || is(c, "w:delText") || is(c, "w:instrText") || is(c, "w:delInstrText")) {
                it.kind = TInlineKind::Text;
                it.text = QString::fromUtf8(c.child_value());
                // An empty text element yields no item.
                if (it.text.isEmpty())
                    continue;
                // Room was made for a character per byte: Chinese text needs a third of it.
                if (it.text.capacity() > it.text.size() + 8)
                    it.text.squeeze();
                // (Field codes are not shown: they are written as the engine writes its own.)
                it.plainSpace = (is(c, "w:t") || is(c, "w:delText")) && !preserved(c);
                // A run's consecutive texts read as one item (each keeps the
                // white space at its ends only where it was preserved).
                if (!items.empty() && items.back().kind == TInlineKind::Text && items.back().rPr == rPr
                    && items.back().xml == r && !it.plainSpace && !items.back().plainSpace) {
                    items.back().text += it.text;
                    continue;
                }
                it.xml = r; // marks the run the text came from (not written)
            } else if (is(c, "w:tab")) {
                it.kind = TInlineKind::Tab;
            } else if (is(c, "w:br") || is(c, "w:cr")) {
                it.kind = TInlineKind::Break;
                const char *type = c.attribute("w:type").value();
                // A missing or unknown w:type gives an empty string and so a line break; w:cr
                // always reads as a line break unless it carries a type.
                it.brk = !std::strcmp(type, "page") ? TBreakKind::Page : !std::strcmp(type, "column") ? TBreakKind::Column : TBreakKind::Line;
                // A w:br with any attribute keeps its node so the writer copies it unchanged; a
                // bare one is rebuilt from brk.
                if (is(c, "w:br") && c.first_attribute())
                    it.xml = c;
            } else if (is(c, "w:fldChar")) {
                const char *type = c.attribute("w:fldCharType").value();
                // Any other value, including a missing attribute, counts as a field end.
                it.kind = !std::strcmp(type, "begin") ? TInlineKind::FieldBegin
                        : !std::strcmp(type, "separate") ? TInlineKind::FieldSeparate
                                                           : TInlineKind::FieldEnd;
                // The node is kept so attributes such as w:dirty survive; the writer sets
                // fldCharType again from the item's kind.
                it.xml = c;
            } else {
                // The element is copied verbatim on write; text gives it a character in the
                // paragraph's text: U+2011, U+00AD, a tab, 0x02 for note references, the symbol's
                // character, or 0x01 for anything else.
                it.kind = TInlineKind::Object;
                it.xml = c;
                if (is(c, "w:noBreakHyphen"))
                    it.text = QString(QChar(0x2011));
                else if (is(c, "w:softHyphen"))
                    it.text = QString(QChar(0x00AD));
                else if (is(c, "w:ptab"))
                    it.text = QStringLiteral("\t");
                else if (is(c, "w:footnoteReference") || is(c, "w:endnoteReference"))
                    it.text = QString(QChar(0x02));
                else if (is(c, "w:sym")) {
                    bool ok = false;
                    // w:char is read as hex, e.g. "F0B7" gives 0xF0B7; a value that fails to parse
                    // or falls outside 0x20 to 0xFFFD gives "(".
                    const uint code = QString::fromUtf8(c.attribute("w:char").value()).toUInt(&ok, 16);
                    it.text = ok && code >= 0x20 && code < 0xFFFE ? QString(QChar(char16_t(code))) : QStringLiteral("(");
                } else
                    it.text = QString(QChar(0x01));
            }
            items.push_back(std::move(it));
        }
    }

    // Flattens the children of a paragraph, an inline wrapper or a simple field into items in
    // document order, recursing into nested wrappers and fields.
    void readInline(pugi::xml_node parent, std::vector<TInline> &items)
    {
        Guard g(depth);
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || is(c, "w:pPr"))
                continue;
            if (is(c, "w:r")) {
                readRun(c, items);
            } else if (is(c, "w:fldSimple")) {
                // A w:fldSimple is expanded into the complex form (begin, code text from w:instr,
                // separate, result, end) so the writer handles both alike. All four items take the
                // properties of the field's first run, or none if it has no run.
                TInline begin;
                begin.kind = TInlineKind::FieldBegin;
                // Created in the store so the handle stays valid after reading; it carries over
                // w:dirty and w:fldLock.
                begin.xml = store.create("w:fldChar");
                begin.xml.append_attribute("w:fldCharType") = "begin";
                if (pugi::xml_attribute d = c.attribute("w:dirty"))
                    begin.xml.append_attribute("w:dirty") = d.value();
                if (pugi::xml_attribute l = c.attribute("w:fldLock"))
                    begin.xml.append_attribute("w:fldLock") = l.value();
                pugi::xml_node firstRun = c.child("w:r");
                begin.rPr = firstRun.child("w:rPr");
                items.push_back(begin);
                TInline code;
                code.kind = TInlineKind::Text;
                code.rPr = begin.rPr;
                code.text = QString::fromUtf8(c.attribute("w:instr").value());
                if (!code.text.isEmpty())
                    items.push_back(code);
                TInline sep;
                sep.kind = TInlineKind::FieldSeparate;
                sep.rPr = begin.rPr;
                items.push_back(sep);
                // The field's own children form the result.
                readInline(c, items);
                TInline end;
                end.kind = TInlineKind::FieldEnd;
                end.rPr = begin.rPr;
                items.push_back(end);
            } else if (isWrapper(c)) {
                // Start and end items both point at the wrapper element; the writer finds the
                // matching start by this node. A w:sdt's inline content is read from its
                // w:sdtContent.
                TInline start;
                start.kind = TInlineKind::WrapStart;
                start.xml = c;
                items.push_back(start);
                if (is(c, "w:sdt"))
                    readInline(c.child("w:sdtContent"), items);
                else
                    readInline(c, items);
                TInline end;
                end.kind = TInlineKind::WrapEnd;
                end.xml = c;
                items.push_back(end);
            } else if (isWrapperProperty(c)) {
                continue; // kept with the wrapper element
            } else if (is(c, "m:oMath") || is(c, "m:oMathPara")) {
                TInline obj;
                obj.kind = TInlineKind::Object;
                obj.paraLevel = true;
                obj.xml = c;
                obj.text = QString(QChar(0x01));
                items.push_back(obj);
            } else {
                // Any other element is kept as a Marker and copied verbatim at its place.
                TInline m;
                m.kind = TInlineKind::Marker;
                m.xml = c;
                items.push_back(m);
            }
        }
    }

    // Reads a w:p. Afterwards Text items lose the w:r handle that readRun set only for merging, so
    // no Text item keeps a run node; breaks, fields and objects keep theirs.
    std::unique_ptr<TParagraph> readParagraph(pugi::xml_node p)
    {
        auto para = std::make_unique<TParagraph>();
        para->source = p;
        para->pPr = p.child("w:pPr");
        readInline(p, para->items);
        for (TInline &it : para->items)
            if (it.kind == TInlineKind::Text && it.xml && is(it.xml, "w:r"))
                it.xml = pugi::xml_node();
        return para;
    }

    // Reads a w:tbl keeping handles to w:tblPr and w:tblGrid. Elements between rows are gathered
    // in pending and stored as the next row's before, and elements between cells as the next
    // cell's before, so the writer can put them back in order; those after the last row or cell
    // become a tail.
    std::unique_ptr<TTable> readTable(pugi::xml_node t)
    {
        Guard g(depth);
        auto table = std::make_unique<TTable>();
        table->source = t;
        table->tblPr = t.child("w:tblPr");
        table->tblGrid = t.child("w:tblGrid");
        std::vector<pugi::xml_node> pending;
        for (pugi::xml_node c = t.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || is(c, "w:tblPr") || is(c, "w:tblGrid"))
                continue;
            if (!is(c, "w:tr")) {
                pending.push_back(c);
                continue;
            }
            auto row = std::make_unique<TRow>();
            row->table = table.get();
            row->source = c;
            // Moving leaves pending valid but unspecified; clear makes it empty before it is
            // filled again.
            row->before = std::move(pending);
            pending.clear();
            row->trPr = c.child("w:trPr");
            row->tblPrEx = c.child("w:tblPrEx");
            std::vector<pugi::xml_node> cellPending;
            for (pugi::xml_node tc = c.first_child(); tc; tc = tc.next_sibling()) {
                if (tc.type() != pugi::node_element || is(tc, "w:trPr") || is(tc, "w:tblPrEx"))
                    continue;
                if (!is(tc, "w:tc")) {
                    cellPending.push_back(tc);
                    continue;
                }
                auto cell = std::make_unique<TCell>();
                cell->row = row.get();
                cell->source = tc;
                cell->tcPr = tc.child("w:tcPr");
                cell->before = std::move(cellPending);
                cellPending.clear();
                // The cell's blocks get the cell as owner; ensureEndsWithParagraph then makes its
                // last non-opaque block a paragraph.
                readBlocks(tc, cell->blocks, nullptr, cell.get());
                ensureEndsWithParagraph(cell->blocks, nullptr, cell.get());
                row->cells.push_back(std::move(cell));
            }
            row->tail = std::move(cellPending);
            if (row->cells.empty()) {
                // A row without cells cannot hold positions: keep it as it was.
                table->tail.insert(table->tail.end(), row->before.begin(), row->before.end());
                table->tail.push_back(c);
                continue;
            }
            table->rows.push_back(std::move(row));
        }
        // Elements after the last row.
        table->tail.insert(table->tail.end(), pending.begin(), pending.end());
        return table;
    }

    // Reads block-level children into list and records each block's list, wrapper and cell so it
    // can find its container. w:tcPr is read by readTable and the body's w:sectPr by read, so both
    // are skipped here.
    void readBlocks(pugi::xml_node parent, TBlockList &list, TBlock *ownerWrapper, TCell *ownerCell)
    {
        Guard g(depth);
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || is(c, "w:tcPr") || is(c, "w:sectPr"))
                continue;
            std::unique_ptr<TBlock> block;
            if (is(c, "w:p")) {
                block = readParagraph(c);
            } else if (is(c, "w:tbl")) {
                std::unique_ptr<TTable> t = readTable(c);
                // A table with no row that holds a cell becomes opaque and is copied verbatim.
                if (t->rows.empty()) {
                    auto o = std::make_unique<TOpaqueBlock>();
                    o->xml = c;
                    block = std::move(o);
                } else {
                    block = std::move(t);
                }
            } else if ((is(c, "w:sdt") && c.child("w:sdtContent")) || is(c, "w:customXml")) {
                auto w = std::make_unique<TWrapperBlock>();
                w->xml = c;
                readBlocks(is(c, "w:sdt") ? c.child("w:sdtContent") : c, w->blocks, w.get(), ownerCell);
                if (w->blocks.empty()) {
                    auto o = std::make_unique<TOpaqueBlock>();
                    o->xml = c;
                    block = std::move(o);
                } else {
                    block = std::move(w);
                }
            } else if (is(c, "w:customXmlPr")) {
                // Dropped here: the writer copies it from its w:customXml.
                continue;
            } else {
                auto o = std::make_unique<TOpaqueBlock>();
                o->xml = c;
                block = std::move(o);
            }
            block->ownerList = &list;
            block->ownerWrapper = ownerWrapper;
            block->ownerCell = ownerCell;
            list.push_back(std::move(block));
        }
    }

    // Scans backward past opaque blocks; if the first other block is a paragraph nothing changes,
    // otherwise an empty paragraph is appended. Example: [Paragraph, Table, Opaque] ends as
    // [Paragraph, Table, Opaque, Paragraph]; an empty list gets one paragraph.
    static void ensureEndsWithParagraph(TBlockList &list, TBlock *ownerWrapper, TCell *ownerCell)
    {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if ((*it)->kind() == TBlock::Opaque)
                continue;
            if ((*it)->kind() == TBlock::Paragraph)
                return;
            break;
        }
        BlockList::insert(list, list.size(), std::make_unique<TParagraph>(), ownerWrapper, ownerCell);
    }
};

} // namespace

namespace StoryReader {

// 16384 bytes of source XML.
constexpr qsizetype SmallPart = 16384;

// Parses the part, places its root in the store, checks the root's name against the story kind,
// reads the blocks and makes the story end with a paragraph. Malformed XML or a wrong root throws
// TDocxFormatError naming the part.
void read(TStory &story, const QByteArray &xml, TNodeStore &store)
{
    auto doc = std::make_unique<pugi::xml_document>();
    // parse_ws_pcdata_single keeps white-space-only text that is an element's only child, so <w:t>
    // </w:t> keeps its space.
    const pugi::xml_parse_result ok = doc->load_buffer(xml.constData(), size_t(xml.size()),
                                                        pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!ok)
        throw TDocxFormatError(QStringLiteral(u"文档部件 %1 不是有效的XML（%2，位置 %3）。")
                                   .arg(story.partName(), QString::fromUtf8(ok.description()))
                                   .arg(qlonglong(ok.offset)));
    story.ns.normalize(*doc);
    // A small part (a header, a footer) joins the store's shared tree: a
    // document of its own would take a whole memory page of the XML library.
    pugi::xml_node root = xml.size() < SmallPart ? store.copy(doc->document_element())
                                                 : store.adoptParsed(std::move(doc)).document_element();
    story.rootSource = root;
    Reader reader{store};
    if (story.kind() == TStory::Main) {
        if (!is(root, "w:document"))
            throw TDocxFormatError(QStringLiteral(u"文档部件 %1 不是Word正文。").arg(story.partName()));
        pugi::xml_node body = root.child("w:body");
        story.bodySource = body;
        reader.readBlocks(body, story.blocks, nullptr, nullptr);
        // Kept apart because readBlocks skips w:sectPr. Without w:body, body is a null node, no
        // blocks are read, and the story ends with one empty paragraph.
        story.finalSectPr = body.child("w:sectPr");
    } else {
        if (!is(root, "w:hdr") && !is(root, "w:ftr"))
            throw TDocxFormatError(QStringLiteral(u"文档部件 %1 不是页眉或页脚。").arg(story.partName()));
        reader.readBlocks(root, story.blocks, nullptr, nullptr);
    }
    Reader::ensureEndsWithParagraph(story.blocks, nullptr, nullptr);
    story.structureChanged();
}

} // namespace StoryReader
