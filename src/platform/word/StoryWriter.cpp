/*
 * Writes a story model back as its part's XML. writePart first builds a small frame document
 * holding the root element, its namespace declarations and, for the main document, the root's
 * other children and an empty w:body, prints it with a text mark where the content belongs and
 * splits the output there into head and tail. Each top-level block is then written by a Writer
 * into its own small document, printed after the head and freed, so only a few blocks stand as a
 * tree at any time. The Writer keeps field state and the last paragraph across blocks so that
 * fields still open at the end are closed in that paragraph. Output goes to a byte array, or to a
 * QIODevice in chunks of about 256 KiB.
 */
#include "StoryWriter.h"

#include "DocxDocument.h"
#include "EquationWriter.h"
#include "Story.h"
#include "StyleSheet.h"
#include "WordError.h"

#include <QIODevice>

#include <cstring>
#include <unordered_map>
#include <string>

namespace {

bool is(pugi::xml_node n, const char *name) { return std::strcmp(n.name(), name) == 0; }

// Skips every attribute whose name starts with "xmlns"; namespace declarations are put on the root
// by declareAll instead.
void copyAttributes(pugi::xml_node from, pugi::xml_node to)
{
    for (pugi::xml_attribute a = from.first_attribute(); a; a = a.next_attribute())
        if (std::strncmp(a.name(), "xmlns", 5) != 0)
            to.append_attribute(a.name()) = a.value();
}

// Writes model blocks as XML; one instance serves a whole part, so field state carries from block
// to block.
struct Writer
{
    // nextDrawingId, when set, numbers every copied wp:docPr in turn.
    StoryWriter::TOptions options;
    TStyleSheet *styles = nullptr;
    // Field state across paragraphs: true while in a field's code.
    std::vector<bool> fields;
    // The most recent w:p written; fields still open are closed in it.
    pugi::xml_node lastParagraph;
    bool wroteParagraph = false; // since the last piece was begun

    // Appends one run with an end field character per open field. Example: two open fields give
    // two such runs. With no paragraph written yet, entries are only dropped.
    void closeFields()
    {
        for (; !fields.empty(); fields.pop_back())
            if (lastParagraph)
                lastParagraph.append_child("w:r").append_child("w:fldChar").append_attribute("w:fldCharType") = "end";
    }

    // An inline wrapper opened in the paragraph being written.
    struct Open
    {
        pugi::xml_node source;  // the wrapper element read
        pugi::xml_node content; // where its content goes
        // True for w:del and w:moveFrom; text inside is written as w:delText or w:delInstrText.
        bool deleted;
    };

    // Walks the subtree below n depth first without recursion and gives every wp:docPr the next id
    // from the counter. Example: counter at 5 and two wp:docPr give ids 5 and 6, leaving 7.
    void renumberDrawings(pugi::xml_node n)
    {
        if (!options.nextDrawingId)
            return;
        pugi::xml_node cur = n;
        while (cur) {
            if (is(cur, "wp:docPr")) {
                pugi::xml_attribute id = cur.attribute("id");
                if (!id)
                    id = cur.append_attribute("id");
                id.set_value((*options.nextDrawingId)++);
            }
            if (cur.first_child()) {
                cur = cur.first_child();
                continue;
            }
            // Climbs until an ancestor has a next sibling, stopping at n so the walk never leaves
            // the subtree.
            while (cur && cur != n && !cur.next_sibling())
                cur = cur.parent();
            if (!cur || cur == n)
                break;
            cur = cur.next_sibling();
        }
    }

    // Every verbatim copy goes through here so drawing ids are renumbered.
    pugi::xml_node copy(pugi::xml_node parent, pugi::xml_node node)
    {
        pugi::xml_node c = parent.append_copy(node);
        renumberDrawings(c);
        return c;
    }

    void writeText(pugi::xml_node run, const QString &text, bool code, bool deleted, bool plainSpace)
    {
        // The element name follows the field state and the enclosing wrappers, whichever element
        // the text was read from.
        const char *name = code ? (deleted ? "w:delInstrText" : "w:instrText") : (deleted ? "w:delText" : "w:t");
        pugi::xml_node t = run.append_child(name);
        const QByteArray utf8 = text.toUtf8();
        // Text read without the attribute goes back without it: white space
        // that was not shown must not start showing.
        if (!plainSpace && !text.isEmpty()
            && (text.front().isSpace() || text.back().isSpace() || text.contains(QStringLiteral("  "))))
            t.append_attribute("xml:space") = "preserve";
        t.append_child(pugi::node_pcdata).set_value(utf8.constData());
    }

    // An EQ field of the paragraph beginning at item `begin`: where its result
    // starts and ends, and its code with the raised and lowered characters.
    struct Equation
    {
        size_t separate = size_t(-1);
        size_t end = size_t(-1);
        std::vector<EquationWriter::TCodeChar> code;
    };
    // Scans from a field begin, counting nesting: the separate is noted only at depth 1, the end
    // where depth falls to 0. Code text at depth 1 before the separate is gathered with its script
    // level, -1 for subscript and 1 for superscript, taken through the style sheet from the run
    // and paragraph properties. A field that never ends, or whose code EquationWriter does not
    // accept, gives an empty Equation with end at -1.
    Equation equationAt(const TParagraph &p, size_t begin) const
    {
        Equation eq;
        int depth = 0;
        QString code;
        for (size_t i = begin; i < p.items.size(); ++i) {
            const TInline &it = p.items[i];
            if (it.kind == TInlineKind::FieldBegin)
                ++depth;
            else if (it.kind == TInlineKind::FieldSeparate && depth == 1 && eq.separate == size_t(-1))
                eq.separate = i;
            else if (it.kind == TInlineKind::FieldEnd && --depth == 0) {
                eq.end = i;
                break;
            } else if (it.kind == TInlineKind::Text && depth == 1 && eq.separate == size_t(-1)) {
                code += it.text;
                int script = 0;
                if (styles) {
                    const char *v = styles->runProperty(it.rPr, p.pPr, "w:vertAlign").attribute("w:val").value();
                    script = !std::strcmp(v, "subscript") ? -1 : !std::strcmp(v, "superscript") ? 1 : 0;
                }
                for (QChar c : it.text)
                    eq.code.push_back({c, script});
            }
        }
        if (eq.end == size_t(-1) || !EquationWriter::isEquation(code))
            return {};
        return eq;
    }

    // Writes a paragraph. Consecutive items share a run while their properties handle stays the
    // same and nothing structural comes between; wrappers form a stack, and top() is where content
    // currently goes.
    void writeParagraph(pugi::xml_node parent, TParagraph &p)
    {
        pugi::xml_node out = parent.append_child("w:p");
        wroteParagraph = true;
        if (p.source)
            copyAttributes(p.source, out);
        if (p.pPr)
            copy(out, p.pPr);
        std::vector<Open> open;
        auto top = [&]() { return open.empty() ? out : open.back().content; };
        auto deleted = [&]() {
            for (const Open &o : open)
                if (o.deleted)
                    return true;
            return false;
        };
        pugi::xml_node run;
        pugi::xml_node runProps;
        bool haveRun = false;
        // Only forces the next content item to begin a new run; it writes nothing.
        auto flush = [&]() { haveRun = false; };
        lastParagraph = out;
        Equation equation; // the EQ field being written: its result is the equation as Office Math
        for (size_t index = 0; index < p.items.size(); ++index) {
            const TInline &it = p.items[index];
            // Detection happens only at a field begin while no equation is pending, so fields
            // nested in one do not restart it.
            if (it.kind == TInlineKind::FieldBegin && equation.end == size_t(-1))
                equation = equationAt(p, index);
            // A field without a separate: when its end is reached, a separate and the equation are
            // written first, then the end item below.
            if (equation.end != size_t(-1) && index == equation.end && equation.separate == size_t(-1)) {
                // No result yet: the equation is the result.
                flush();
                top().append_child("w:r").append_child("w:fldChar").append_attribute("w:fldCharType") = "separate";
                if (!fields.empty())
                    fields.back() = false;
                EquationWriter::write(equation.code, top());
                equation = Equation();
            }
            // Field characters stay balanced whatever edits left behind.
            if ((it.kind == TInlineKind::FieldSeparate || it.kind == TInlineKind::FieldEnd) && fields.empty())
                continue;
            if (it.kind == TInlineKind::FieldSeparate && !fields.back())
                continue;
            switch (it.kind) {
            case TInlineKind::Marker:
                // Copied verbatim into the current container; the next content item begins a new
                // run.
                flush();
                copy(top(), it.xml);
                continue;
            case TInlineKind::WrapStart: {
                // A new element with the wrapper's name, attributes and property children; a w:sdt
                // gets a fresh w:sdtContent for its content.
                flush();
                pugi::xml_node el = top().append_child(it.xml.name());
                copyAttributes(it.xml, el);
                for (pugi::xml_node c = it.xml.first_child(); c; c = c.next_sibling())
                    if (is(c, "w:sdtPr") || is(c, "w:sdtEndPr") || is(c, "w:smartTagPr") || is(c, "w:customXmlPr"))
                        copy(el, c);
                pugi::xml_node content = is(it.xml, "w:sdt") ? el.append_child("w:sdtContent") : el;
                open.push_back({it.xml, content, is(it.xml, "w:del") || is(it.xml, "w:moveFrom")});
                continue;
            }
            case TInlineKind::WrapEnd: {
                flush();
                // Closes the matching wrapper and any opened after it. Example: with [w:ins,
                // w:hyperlink] open, the w:ins end closes both; an end with no match closes
                // nothing.
                for (size_t i = open.size(); i-- > 0;)
                    if (open[i].source == it.xml) {
                        open.resize(i);
                        break;
                    }
                continue;
            }
            case TInlineKind::Object:
                // Equations are copied outside any run.
                if (it.paraLevel) {
                    flush();
                    copy(top(), it.xml);
                    continue;
                }
                break;
            default:
                break;
            }
            // Handles are compared, not contents: two runs with equal but separate w:rPr elements
            // stay two runs.
            if (!haveRun || runProps != it.rPr) {
                run = top().append_child("w:r");
                if (it.rPr)
                    copy(run, it.rPr);
                runProps = it.rPr;
                haveRun = true;
            }
            const bool inCode = !fields.empty() && fields.back();
            switch (it.kind) {
            case TInlineKind::Text:
                writeText(run, it.text, inCode, deleted(), it.plainSpace);
                break;
            case TInlineKind::Tab:
                run.append_child("w:tab");
                break;
            case TInlineKind::Break:
                // A break read with attributes is copied; otherwise a w:br is built from its kind,
                // a line break needing no type.
                if (it.xml)
                    copy(run, it.xml);
                else {
                    pugi::xml_node br = run.append_child("w:br");
                    if (it.brk == TBreakKind::Page)
                        br.append_attribute("w:type") = "page";
                    else if (it.brk == TBreakKind::Column)
                        br.append_attribute("w:type") = "column";
                }
                break;
            case TInlineKind::FieldBegin:
            case TInlineKind::FieldSeparate:
            case TInlineKind::FieldEnd: {
                const char *type = it.kind == TInlineKind::FieldBegin ? "begin" : it.kind == TInlineKind::FieldSeparate ? "separate" : "end";
                // The read field character is copied with its type set from the item; items
                // without one get a bare w:fldChar.
                if (it.xml && is(it.xml, "w:fldChar")) {
                    pugi::xml_node f = copy(run, it.xml);
                    pugi::xml_attribute a = f.attribute("w:fldCharType");
                    if (!a)
                        a = f.append_attribute("w:fldCharType");
                    a.set_value(type);
                } else {
                    run.append_child("w:fldChar").append_attribute("w:fldCharType") = type;
                }
                if (it.kind == TInlineKind::FieldBegin)
                    fields.push_back(true);
                else if (it.kind == TInlineKind::FieldSeparate) {
                    if (!fields.empty())
                        fields.back() = false;
                } else if (!fields.empty())
                    fields.pop_back();
                // The stored result is skipped by setting index to end - 1, so the loop's
                // increment lands on the end item. Example: separate at 4 and end at 9 continue at
                // 9.
                if (it.kind == TInlineKind::FieldSeparate && equation.separate == index) {
                    // The stored result is replaced by the equation.
                    flush();
                    EquationWriter::write(equation.code, top());
                    index = equation.end - 1;
                    equation = Equation();
                }
                break;
            }
            case TInlineKind::Object:
                copy(run, it.xml);
                break;
            default:
                break;
            }
        }
    }

    // Writes a table in the order readTable read it: elements before each row and cell, then
    // tails. A table without w:tblPr gets one with automatic width, and one without a grid gets
    // one empty w:gridCol per column.
    void writeTable(pugi::xml_node parent, TTable &t)
    {
        pugi::xml_node out = parent.append_child("w:tbl");
        if (t.source)
            copyAttributes(t.source, out);
        if (t.tblPr)
            copy(out, t.tblPr);
        else
            out.append_child("w:tblPr").append_child("w:tblW").append_attribute("w:type") = "auto";
        if (t.tblGrid)
            copy(out, t.tblGrid);
        else {
            pugi::xml_node g = out.append_child("w:tblGrid");
            for (int i = t.columnCount(); i > 0; --i)
                g.append_child("w:gridCol");
        }
        for (auto &r : t.rows) {
            for (pugi::xml_node b : r->before)
                copy(out, b);
            pugi::xml_node tr = out.append_child("w:tr");
            if (r->source)
                copyAttributes(r->source, tr);
            if (r->tblPrEx)
                copy(tr, r->tblPrEx);
            if (r->trPr)
                copy(tr, r->trPr);
            for (auto &c : r->cells) {
                for (pugi::xml_node b : c->before)
                    copy(tr, b);
                pugi::xml_node tc = tr.append_child("w:tc");
                if (c->source)
                    copyAttributes(c->source, tc);
                if (c->tcPr)
                    copy(tc, c->tcPr);
                writeBlocks(tc, c->blocks);
                // A cell whose blocks are empty or end in a non-paragraph gets an empty w:p.
                if (c->blocks.empty() || c->blocks.back()->kind() != TBlock::Paragraph)
                    tc.append_child("w:p");
            }
            for (pugi::xml_node b : r->tail)
                copy(tr, b);
        }
        for (pugi::xml_node b : t.tail)
            copy(out, b);
    }

    // Writes blocks in list order into parent.
    void writeBlocks(pugi::xml_node parent, TBlockList &blocks)
    {
        for (auto &b : blocks)
            writeBlock(parent, *b);
    }

    // Writes one block by kind; a wrapper gets its element, attributes and property children, and
    // its blocks go into a new w:sdtContent for a w:sdt or into the element itself otherwise.
    void writeBlock(pugi::xml_node parent, TBlock &block)
    {
        TBlock *b = &block;
        {
            switch (b->kind()) {
            case TBlock::Paragraph:
                writeParagraph(parent, *b->asParagraph());
                break;
            case TBlock::Table:
                writeTable(parent, *b->asTable());
                break;
            case TBlock::Wrapper: {
                TWrapperBlock *w = b->asWrapper();
                pugi::xml_node el = parent.append_child(w->xml.name());
                copyAttributes(w->xml, el);
                for (pugi::xml_node c = w->xml.first_child(); c; c = c.next_sibling())
                    if (is(c, "w:sdtPr") || is(c, "w:sdtEndPr") || is(c, "w:customXmlPr"))
                        copy(el, c);
                writeBlocks(is(w->xml, "w:sdt") ? el.append_child("w:sdtContent") : el, w->blocks);
                break;
            }
            case TBlock::Opaque:
                copy(parent, static_cast<TOpaqueBlock *>(b)->xml);
                break;
            }
        }
    }
};

// A pugixml writer that appends everything printed to a QByteArray.
struct ByteWriter : pugi::xml_writer
{
    QByteArray &out;
    explicit ByteWriter(QByteArray &target) : out(target) {}
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};

// Text put where the content belongs; its first place in the printed frame splits head from tail.
const char *const BodyMark = "@@tendrix-story-content@@";

} // namespace

namespace StoryWriter {

namespace {

// Writes the part into `out`; with `device`, hands `out` on to it whenever it
// holds a good piece, and at the end.
void writePart(TStory &story, const TOptions &options, QByteArray &out, QIODevice *device)
{
    // Styles stay null for a story without a document; equations then have no script levels.
    Writer w{options, nullptr, {}, {}};
    if (story.document())
        w.styles = &story.document()->styles();
    // The frame: the root with its namespaces and what the part holds besides the content.
    pugi::xml_document frame;
    const char *rootName = story.kind() == TStory::Main ? "w:document" : story.kind() == TStory::Header ? "w:hdr" : "w:ftr";
    pugi::xml_node root = frame.append_child(rootName);
    if (story.rootSource)
        copyAttributes(story.rootSource, root);
    pugi::xml_node holder = root;
    // For the main document the root's other elements are copied ahead of w:body, whose attributes
    // come from the body read.
    if (story.kind() == TStory::Main) {
        if (story.rootSource)
            for (pugi::xml_node c = story.rootSource.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_element && !is(c, "w:body"))
                    w.copy(root, c);
        holder = root.append_child("w:body");
        if (story.bodySource)
            copyAttributes(story.bodySource, holder);
    }
    holder.append_child(pugi::node_pcdata).set_value(BodyMark);
    // Declares the story's namespaces on the root and makes sure the w prefix is declared.
    story.ns.declareAll(root);
    if (!root.attribute("xmlns:w"))
        root.prepend_attribute("xmlns:w") = TXmlNamespaces::uriOf("w");
    QByteArray head = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    {
        ByteWriter frameOut(head);
        frame.save(frameOut, "", pugi::format_raw | pugi::format_no_declaration);
    }
    // Everything before the mark is written first, everything after it last.
    const qsizetype mark = head.indexOf(BodyMark);
    const QByteArray tail = head.mid(mark + qsizetype(std::strlen(BodyMark)));
    head.truncate(mark);

    // The content, a block at a time: the whole part never stands as one tree.
    // A piece is written out once a later piece holds the last paragraph
    // (fields left open at the end are closed in that paragraph).
    // Room for the whole part at once (an estimate from the model): growing
    // by doubling would hold up to twice the part, and squeezing a copy more.
    qint64 estimate = head.size() + tail.size() + 4096;
    // Properties are measured once per node (runs share theirs).
    struct Counter : pugi::xml_writer
    {
        qint64 bytes = 0;
        void write(const void *, size_t size) override { bytes += qint64(size); }
    };
    // Keyed by the node's internal object, so properties shared by many runs are printed once.
    std::unordered_map<const void *, qint64> propertySizes;
    const auto sizeOf = [&](pugi::xml_node n) -> qint64 {
        if (!n)
            return 0;
        auto [at, added] = propertySizes.try_emplace(n.internal_object(), 0);
        if (added) {
            Counter counter;
            n.print(counter, "", pugi::format_raw | pugi::format_no_declaration);
            at->second = counter.bytes;
        }
        return at->second;
    };
    // Writing to a device needs no estimate, so the loop runs over an empty list.
    static const std::vector<TSpan> nothing; // a part written to a device needs no estimate
    for (const TSpan &sp : device ? nothing : story.spans()) {
        if (!sp.para) {
            estimate += 64;
            continue;
        }
        estimate += 96 + sizeOf(sp.para->pPr);
        for (const TInline &it : sp.para->items) {
            estimate += 48 + sizeOf(it.rPr);
            for (QChar c : it.text)
                estimate += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        }
    }
    // 262144 bytes.
    constexpr qsizetype Chunk = qsizetype(256) << 10;
    // Hands out to the device only once it holds at least atLeast bytes; 0 forces a final write. A
    // short write throws TWordError with the device's error.
    const auto handOn = [&](qsizetype atLeast) {
        if (!device || out.size() < atLeast)
            return;
        if (device->write(out) != out.size())
            throw TWordError(QStringLiteral(u"无法写入文档：%1").arg(device->errorString()));
        out.resize(0);
    };
    // A whole piece is printed before handOn checks the size, so the buffer gets a quarter of a
    // chunk beyond it.
    out.reserve(device ? Chunk + Chunk / 4 : qsizetype(estimate));
    out += head;
    head.clear();
    ByteWriter sink(out);
    std::vector<std::unique_ptr<pugi::xml_document>> pending;
    // Prints and frees the oldest pieces until keep remain, printing the children of each piece
    // element but not the element itself.
    auto flush = [&](size_t keep) {
        while (pending.size() > keep) {
            for (pugi::xml_node c = pending.front()->first_child().first_child(); c; c = c.next_sibling())
                c.print(sink, "", pugi::format_raw | pugi::format_no_declaration);
            pending.erase(pending.begin());
            handOn(Chunk);
        }
    };
    // Each block gets its own document with a "piece" element as holder.
    auto piece = [&]() {
        pending.push_back(std::make_unique<pugi::xml_document>());
        w.wroteParagraph = false;
        return pending.back()->append_child("piece");
    };
    // After a block that wrote a paragraph, earlier pieces are printed, but the last stays, since
    // closeFields may still append to its paragraph. Example: P1, an opaque block, P2 keep [P1],
    // then [P1, O], then print both and keep [P2].
    for (auto &b : story.blocks) {
        w.writeBlock(piece(), *b);
        if (w.wroteParagraph)
            flush(1);
    }
    w.closeFields();
    flush(0);
    // The final section properties follow all content, in a piece of their own.
    if (story.kind() == TStory::Main && story.finalSectPr) {
        w.copy(piece(), story.finalSectPr);
        flush(0);
    }
    out += tail;
    handOn(0);
}

} // namespace

// Squeezes when more than half the size lies unused in capacity. Example: size 100 and capacity
// 180 leave 80 > 50, so it squeezes.
QByteArray write(TStory &story, const TOptions &options)
{
    QByteArray out;
    writePart(story, options, out, nullptr);
    if (out.capacity() - out.size() > out.size() / 2)
        out.squeeze();
    return out;
}

// Writes straight to the device through one reused buffer; failures throw TWordError.
void write(TStory &story, QIODevice &device, const TOptions &options)
{
    QByteArray buffer;
    writePart(story, options, buffer, &device);
}

} // namespace StoryWriter
