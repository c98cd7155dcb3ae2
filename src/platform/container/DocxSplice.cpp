/*
 * Finds the byte ranges of a word-processing document part's body children with a small
 * hand-written scanner, without parsing the XML into a tree, so untouched content can be copied
 * back byte for byte. capture stores the part's bytes, the root's namespace declarations and the
 * header and footer parts, and pairs each body child with the model block the reader made from it.
 * save later builds the part from the original bytes of unchanged blocks and the engine's bytes of
 * the others, giving new drawings fresh ids. At any mismatch or failed check it returns the
 * engine's package. save returns empty until a capture has succeeded.
 */
#include "DocxSplice.h"

#include "platform/word/DocxDocument.h"
#include "platform/word/OpcPackage.h"

#include <QRegularExpression>

#include <pugixml.hpp>

namespace {

bool isNameChar(char c)
{
    // The characters accepted in a tag name, the prefix's colon included; the scan stops at the
    // first other character, such as a space, '/' or '>'.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' || c == '-' || c == '.';
}

// The end of the markup item at `i` ('<' …) : the index after its '>'; -1 when unterminated.
int markupEnd(const QByteArray &x, int i)
{
    // Comments and CDATA come before the general "<!" case because their content may hold a '>'
    // that must not end them.
    if (x.mid(i, 4) == "<!--") {
        const int e = int(x.indexOf("-->", i + 4));
        return e < 0 ? -1 : e + 3;
    }
    if (x.mid(i, 9) == "<![CDATA[") {
        const int e = int(x.indexOf("]]>", i + 9));
        return e < 0 ? -1 : e + 3;
    }
    if (x.mid(i, 2) == "<?") {
        const int e = int(x.indexOf("?>", i + 2));
        return e < 0 ? -1 : e + 2;
    }
    if (x.mid(i, 2) == "<!") {
        const int e = int(x.indexOf('>', i + 2));
        return e < 0 ? -1 : e + 1;
    }
    // An ordinary tag ends at the first '>' outside quotes; `quote` holds the open quote so a '>'
    // inside an attribute value is skipped.
    char quote = 0;
    for (int j = i + 1; j < x.size(); ++j) {
        const char c = x[j];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return j + 1;
        }
    }
    return -1;
}

QByteArray tagName(const QByteArray &x, int i)
{
    // A leading '/' is skipped, so an end tag gives the same name as its start tag: "</w:p>" gives
    // "w:p".
    int j = i + 1;
    if (j < x.size() && x[j] == '/')
        ++j;
    const int s = j;
    while (j < x.size() && isNameChar(x[j]))
        ++j;
    return x.mid(s, j - s);
}

// `end` is the index after '>', so end - 2 is the character before it: "<w:br/>" counts as
// self-closing.
bool selfClosing(const QByteArray &x, int end) { return end >= 2 && x[end - 2] == '/'; }

// The end of the element starting at `i`; -1 when unterminated.
int elementEnd(const QByteArray &x, int i)
{
    int end = markupEnd(x, i);
    if (end < 0)
        return -1;
    if (selfClosing(x, end))
        return end;
    // Tags are paired by depth alone, without comparing names. For
    // "<w:p><w:r/><w:r><w:t>a</w:t></w:r></w:p>" the depth goes 1, stays 1 at the self-closing
    // run, then 2, 3, 2, 1, 0, and the index after "</w:p>" is returned. Comments, processing
    // instructions and declarations leave the depth alone.
    int depth = 1;
    int j = end;
    while (depth > 0) {
        j = int(x.indexOf('<', j));
        if (j < 0)
            return -1;
        const int e = markupEnd(x, j);
        if (e < 0)
            return -1;
        if (x[j + 1] == '/')
            --depth;
        else if (x[j + 1] != '!' && x[j + 1] != '?' && !selfClosing(x, e))
            ++depth;
        j = e;
    }
    return j;
}

void namespacesOf(const QByteArray &tag, QMap<QByteArray, QByteArray> &out)
{
    // Only prefixed declarations are collected; a default "xmlns=" has no prefix and is not
    // matched. A prefix declared twice keeps the last URI.
    static const QRegularExpression decl(QStringLiteral("xmlns:([A-Za-z_][\\w.-]*)\\s*=\\s*[\"']([^\"']*)[\"']"));
    auto it = decl.globalMatch(QString::fromUtf8(tag));
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1).toUtf8(), m.captured(2).toUtf8());
    }
}

QSet<QByteArray> prefixesUsed(const QByteArray &xml)
{
    // Prefixes on element names and on attribute names. "xml" and "xmlns" are excluded because
    // they are bound by XML itself and are never declared on the root.
    static const QRegularExpression element(QStringLiteral("</?([A-Za-z_][\\w.-]*):"));
    static const QRegularExpression attribute(QStringLiteral("\\s([A-Za-z_][\\w.-]*):[\\w.-]+\\s*="));
    QSet<QByteArray> out;
    const QString s = QString::fromUtf8(xml);
    for (const QRegularExpression *re : {&element, &attribute}) {
        auto it = re->globalMatch(s);
        while (it.hasNext()) {
            const QByteArray p = it.next().captured(1).toUtf8();
            if (p != "xml" && p != "xmlns")
                out.insert(p);
        }
    }
    return out;
}

} // namespace

bool TDocxSplice::scanBody(const QByteArray &x, std::vector<Range> &children, std::vector<QByteArray> &names,
                           int &bodyStart, int &tail, QMap<QByteArray, QByteArray> *rootNamespaces)
{
    children.clear();
    names.clear();
    // The root element's start tag.
    int i = 0;
    for (;;) {
        i = int(x.indexOf('<', i));
        if (i < 0)
            return false;
        // The XML declaration, comments and a doctype before the root are skipped whole.
        if (x[i + 1] == '?' || x[i + 1] == '!') {
            i = markupEnd(x, i);
            if (i < 0)
                return false;
            continue;
        }
        break;
    }
    const int rootEnd = markupEnd(x, i);
    // The root must be named literally "w:document", so a part that binds the same namespace to
    // another prefix is refused.
    if (rootEnd < 0 || tagName(x, i) != "w:document")
        return false;
    if (rootNamespaces)
        namespacesOf(x.mid(i, rootEnd - i), *rootNamespaces);
    // w:body among the root's children.
    int j = rootEnd;
    for (;;) {
        j = int(x.indexOf('<', j));
        // Reaching an end tag before w:body means the root closed without a body.
        if (j < 0 || x[j + 1] == '/')
            return false;
        const QByteArray name = tagName(x, j);
        if (name == "w:body")
            break;
        // Root children before the body, such as a background element, are skipped whole.
        const int e = (x[j + 1] == '!' || x[j + 1] == '?') ? markupEnd(x, j) : elementEnd(x, j);
        if (e < 0)
            return false;
        j = e;
    }
    const int bodyTagEnd = markupEnd(x, j);
    // A self-closing body has no content to split.
    if (bodyTagEnd < 0 || selfClosing(x, bodyTagEnd))
        return false;
    bodyStart = bodyTagEnd;
    int k = bodyStart;
    for (;;) {
        k = int(x.indexOf('<', k));
        if (k < 0)
            return false;
        // Children are skipped whole, so the first end tag met at this level is the body's own,
        // and the tail starts there.
        if (x[k + 1] == '/') {
            tail = k;
            break;
        }
        if (x[k + 1] == '!' || x[k + 1] == '?') {
            k = markupEnd(x, k);
            if (k < 0)
                return false;
            continue;
        }
        const int e = elementEnd(x, k);
        if (e < 0)
            return false;
        children.push_back({k, e});
        names.push_back(tagName(x, k));
        k = e;
    }
    // The final section properties belong to the tail.
    if (!children.empty() && names.back() == "w:sectPr") {
        tail = children.back().start;
        children.pop_back();
        names.pop_back();
    }
    return true;
}

bool TDocxSplice::capture(TDocxDocument &document, const QByteArray *package)
{
    // Reset first so any early return leaves the splice invalid, and save then returns empty.
    m_valid = false;
    m_headerFooter.clear();
    m_namespaces.clear();
    TOpcPackage written;
    const TOpcPackage *source = &document.package();
    // Given bytes take the place of the engine's in-memory package as the source of the part.
    // Bytes that cannot be read make the capture fail.
    if (package) {
        try {
            written.readBytes(*package);
        } catch (...) {
            return false;
        }
        source = &written;
    }
    m_part = source->part(document.mainPart());
    // Only header and footer parts present in the source are kept.
    for (TStory *s : document.headerFooterStories())
        if (source->hasPart(s->partName()))
            m_headerFooter.insert(s->partName(), source->part(s->partName()));

    std::vector<QByteArray> names;
    if (!scanBody(m_part, m_ranges, names, m_bodyStart, m_tail, &m_namespaces))
        return false;
    // The "w" prefix must be bound to the WordprocessingML main namespace, or the prefix-based
    // scan cannot be trusted.
    if (m_namespaces.value("w") != "http://schemas.openxmlformats.org/wordprocessingml/2006/main")
        return false;
    // One model block per body child, except the ones the reader keeps elsewhere.
    std::vector<Range> kept;
    std::vector<QByteArray> keptNames;
    // Any sectPr or customXmlPr left among the children (the final sectPr was already moved to the
    // tail) makes the capture fail. On success `kept` therefore matches m_ranges.
    for (size_t i = 0; i < m_ranges.size(); ++i)
        if (names[i] != "w:sectPr" && names[i] != "w:customXmlPr") {
            kept.push_back(m_ranges[i]);
            keptNames.push_back(names[i]);
        } else {
            return false; // a section's properties in the body itself: leave it to the engine
        }
    const TBlockList &blocks = document.main().blocks;
    size_t count = blocks.size();
    // When the body is p, tbl and the model has three blocks whose last is a paragraph without a
    // source, that extra paragraph is left out and count becomes 2.
    if (count == kept.size() + 1 && blocks.back()->kind() == TBlock::Paragraph && !static_cast<const TParagraph *>(blocks.back().get())->source)
        --count; // the paragraph the reader adds after a final table
    if (count != kept.size())
        return false;
    m_blocks.clear();
    for (size_t i = 0; i < count; ++i) {
        const TBlock *b = blocks[i].get();
        const QByteArray &n = keptNames[i];
        // Each element must agree with its block's kind: tables may also be opaque; sdt and
        // customXml become wrappers or opaque blocks; any other element must be opaque.
        const bool fits = n == "w:p" ? b->kind() == TBlock::Paragraph
                        : n == "w:tbl" ? (b->kind() == TBlock::Table || b->kind() == TBlock::Opaque)
                        : (n == "w:sdt" || n == "w:customXml") ? (b->kind() == TBlock::Wrapper || b->kind() == TBlock::Opaque)
                        : b->kind() == TBlock::Opaque;
        if (!fits)
            return false;
        // Block pointers are what save matches on, so a block the model replaces with a new object
        // counts as new.
        m_blocks.push_back(b);
    }
    m_ranges = kept;
    m_valid = true;
    return true;
}

bool TDocxSplice::pristine(const TBlock *block, const QSet<const void *> &changed)
{
    // `changed` holds the addresses of edited objects. A block is pristine only if neither it nor
    // any block nested in its table cells or wrapper is among them.
    if (changed.contains(block))
        return false;
    if (const TTable *t = const_cast<TBlock *>(block)->asTable()) {
        for (const auto &r : t->rows)
            for (const auto &c : r->cells)
                for (const auto &b : c->blocks)
                    if (!pristine(b.get(), changed))
                        return false;
    } else if (const TWrapperBlock *w = const_cast<TBlock *>(block)->asWrapper()) {
        for (const auto &b : w->blocks)
            if (!pristine(b.get(), changed))
                return false;
    }
    return true;
}

QByteArray TDocxSplice::save(TDocxDocument &document, const QSet<const void *> &changed, bool asTemplate)
{
    if (!m_valid)
        return {};
    // Computed first as the fallback. The engine's writing of the main part is then read back from
    // the package as `written`.
    const QByteArray engine = document.saveBytes(asTemplate);
    TOpcPackage &package = document.package();
    const QByteArray written = package.part(document.mainPart());
    std::vector<Range> ranges;
    std::vector<QByteArray> names;
    int bodyStart = 0, tail = 0;
    QMap<QByteArray, QByteArray> engineNamespaces;
    const TBlockList &blocks = document.main().blocks;
    // The engine's output must give exactly one body child per model block, or the blocks cannot
    // be matched to ranges.
    if (!scanBody(written, ranges, names, bodyStart, tail, &engineNamespaces) || ranges.size() != blocks.size())
        return engine;

    // Maps each captured block to its range index in the original part.
    QHash<const TBlock *, int> original;
    for (size_t i = 0; i < m_blocks.size(); ++i)
        original.insert(m_blocks[i], int(i));

    // Drawing ids already used by the blocks that stay as they were.
    static const QRegularExpression docPr(QStringLiteral("(<wp:docPr\\b[^>]*?\\bid=\")(\\d+)(\")"));
    // The highest drawing id in the original part; ids in spliced blocks continue above it.
    // Original ids 1 and 4 give 4, so a changed block with two pictures gets 5 and 6.
    int maxId = 0;
    {
        auto it = docPr.globalMatch(QString::fromUtf8(m_part));
        while (it.hasNext())
            maxId = std::max(maxId, it.next().captured(2).toInt());
    }

    // The original prefix is reused: XML declaration, root start tag with its namespaces, any
    // elements before the body, and the body start tag.
    QByteArray out = m_part.left(m_bodyStart);
    out.reserve(m_part.size() + written.size() / 4);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TBlock *b = blocks[i].get();
        const int j = original.value(b, -1);
        // The order follows the model, so an unchanged block that was moved still reuses its
        // original bytes at its new place.
        if (j >= 0 && pristine(b, changed)) {
            out += m_part.mid(m_ranges[size_t(j)].start, m_ranges[size_t(j)].end - m_ranges[size_t(j)].start);
            continue;
        }
        QByteArray x = written.mid(ranges[i].start, ranges[i].end - ranges[i].start);
        // The engine's block will sit under the original root. Each prefix it uses must be
        // declared there with the same URI the engine's root gives it, or the whole save falls
        // back.
        for (const QByteArray &prefix : prefixesUsed(x))
            if (!m_namespaces.contains(prefix) || m_namespaces.value(prefix) != engineNamespaces.value(prefix))
                return engine; // the original part does not declare what this block needs
        // Fresh drawing ids: a duplicate makes pictures vanish.
        QString s = QString::fromUtf8(x);
        QString renumbered;
        int last = 0;
        // Only the digits of each id are replaced; the text between matches is copied as is. With
        // maxId 6, id="1" becomes id="7".
        auto it = docPr.globalMatch(s);
        while (it.hasNext()) {
            const auto m = it.next();
            renumbered += QStringView(s).mid(last, m.capturedStart(2) - last);
            renumbered += QString::number(++maxId);
            last = int(m.capturedEnd(2));
        }
        renumbered += QStringView(s).mid(last);
        out += renumbered.toUtf8();
    }
    // The original tail follows: the final section properties and the closing body and root tags.
    out += m_part.mid(m_tail);

    // The assembled part must parse as XML, or the engine's package is returned instead.
    pugi::xml_document check;
    if (!check.load_buffer(out.constData(), size_t(out.size())))
        return engine;
    package.setPart(document.mainPart(), out);
    // The original header and footer bytes replace the engine's writing, but only for parts still
    // in the package.
    for (auto it = m_headerFooter.cbegin(); it != m_headerFooter.cend(); ++it)
        if (package.hasPart(it.key()))
            package.setPart(it.key(), it.value());
    return package.toBytes();
}
