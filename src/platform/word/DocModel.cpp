/*
 * Implements the model's bookkeeping. It gives checked casts between block kinds, a paragraph's
 * cached length and plain text, and cell span and merge flags read from the kept XML. It also
 * gives table width, owner back-pointers for block lists, and a node store that keeps parsed parts
 * alive and holds new nodes in one scratch tree. After editing items, call changed() before
 * trusting length() again.
 */
#include "DocModel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

TParagraph *TBlock::asParagraph() { return m_kind == Paragraph ? static_cast<TParagraph *>(this) : nullptr; }
TTable *TBlock::asTable() { return m_kind == Table ? static_cast<TTable *>(this) : nullptr; }
TWrapperBlock *TBlock::asWrapper() { return m_kind == Wrapper ? static_cast<TWrapperBlock *>(this) : nullptr; }

int TParagraph::length() const
{
    if (m_length < 0) {
        // Starts at one for the paragraph mark: items "Hi" and a tab give 1 + 2 + 1 = 4.
        int n = 1;
        for (const TInline &i : items)
            n += i.width();
        m_length = n;
    }
    return m_length;
}

QString TParagraph::plainText(bool withCodes) const
{
    QString out;
    int depthInCode = 0; // fields whose code we are in
    // One entry per open field, true while its code part is being read; depthInCode counts the
    // true entries.
    std::vector<bool> stack;
    for (const TInline &i : items) {
        switch (i.kind) {
        case TInlineKind::FieldBegin:
            stack.push_back(true);
            ++depthInCode;
            break;
        case TInlineKind::FieldSeparate:
            // A separate or end with no open field is ignored, so unbalanced field characters
            // cannot drive the count negative.
            if (!stack.empty() && stack.back()) {
                stack.back() = false;
                --depthInCode;
            }
            break;
        case TInlineKind::FieldEnd:
            if (!stack.empty()) {
                if (stack.back())
                    --depthInCode;
                stack.pop_back();
            }
            break;
        case TInlineKind::Text:
            // Code text appears only with withCodes; tabs, breaks and objects inside a code never
            // do.
            if (depthInCode == 0 || withCodes)
                out += i.text;
            break;
        case TInlineKind::Tab:
            if (depthInCode == 0)
                out += u'\t';
            break;
        case TInlineKind::Break:
            if (depthInCode == 0)
                out += i.brk == TBreakKind::Line ? QChar(u'\v') : i.brk == TBreakKind::Page ? QChar(u'\f') : QChar(0x0E);
            break;
        case TInlineKind::Object:
            if (depthInCode == 0)
                out += i.text;
            break;
        default:
            break;
        }
    }
    return out;
}

int TCell::gridSpan() const
{
    // A missing, zero, negative or unreadable span gives 1.
    const int n = tcPr ? std::atoi(tcPr.child("w:gridSpan").attribute("w:val").value()) : 0;
    return n > 0 ? n : 1;
}

bool TCell::vMergeContinue() const
{
    if (!tcPr)
        return false;
    pugi::xml_node v = tcPr.child("w:vMerge");
    // Any w:val other than "restart", or none, marks a cell that continues the merge above.
    return v && std::strcmp(v.attribute("w:val").value(), "restart") != 0;
}

int TTable::columnCount() const
{
    int n = 0;
    for (pugi::xml_node c = tblGrid.child("w:gridCol"); c; c = c.next_sibling("w:gridCol"))
        ++n;
    // The width is the larger of the declared grid and the widest row's summed spans: a 3-column
    // grid with a row spanning 2 + 2 gives 4.
    for (const auto &r : rows) {
        int w = 0;
        for (const auto &c : r->cells)
            w += c->gridSpan();
        n = std::max(n, w);
    }
    return n;
}

namespace BlockList {

void adopt(TBlockList &list, TBlock *ownerWrapper, TCell *ownerCell)
{
    for (auto &b : list) {
        // Resets the back-pointers of every block, for a list that was filled or moved without
        // insert.
        b->ownerList = &list;
        b->ownerWrapper = ownerWrapper;
        b->ownerCell = ownerCell;
    }
}

void insert(TBlockList &list, size_t index, std::unique_ptr<TBlock> block, TBlock *ownerWrapper, TCell *ownerCell)
{
    block->ownerList = &list;
    block->ownerWrapper = ownerWrapper;
    block->ownerCell = ownerCell;
    // An index past the end is clamped, so the block is appended.
    list.insert(list.begin() + long(std::min(index, list.size())), std::move(block));
}

size_t indexOf(const TBlockList &list, const TBlock *block)
{
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].get() == block)
            return i;
    return size_t(-1);
}

} // namespace BlockList

TNodeStore::TNodeStore()
{
    m_root = m_scratch.append_child("store");
}

pugi::xml_document &TNodeStore::adoptParsed(std::unique_ptr<pugi::xml_document> doc)
{
    // Each document is held by its own pointer, so the returned reference stays valid when the
    // vector grows.
    m_docs.push_back(std::move(doc));
    return *m_docs.back();
}

pugi::xml_node TNodeStore::create(const char *name)
{
    return m_root.append_child(name);
}

pugi::xml_node TNodeStore::copy(pugi::xml_node node)
{
    if (!node)
        return {};
    return m_root.append_copy(node);
}

pugi::xml_node TNodeStore::copyRunProperties(pugi::xml_node rPr)
{
    if (!rPr)
        return {};
    struct Text : pugi::xml_writer
    {
        std::string bytes;
        void write(const void *data, size_t size) override { bytes.append(static_cast<const char *>(data), size); }
    } key;
    // The raw serialization is the key. Properties written alike share one node, while the same
    // properties in another attribute or child order get separate copies.
    rPr.print(key, "", pugi::format_raw | pugi::format_no_declaration);
    auto found = m_runProperties.find(key.bytes);
    if (found != m_runProperties.end())
        return found->second;
    pugi::xml_node c = copy(rPr);
    m_runProperties.emplace(std::move(key.bytes), c);
    return c;
}

pugi::xml_node TNodeStore::copyShallow(pugi::xml_node node)
{
    if (!node)
        return {};
    pugi::xml_node c = m_root.append_child(node.name());
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        c.append_attribute(a.name()) = a.value();
    for (pugi::xml_node p = node.first_child(); p; p = p.next_sibling())
        if (isWrapperProperty(p))
            c.append_copy(p);
    return c;
}

bool TNodeStore::isWrapperProperty(pugi::xml_node n)
{
    const char *name = n.name();
    return !std::strcmp(name, "w:sdtPr") || !std::strcmp(name, "w:sdtEndPr") || !std::strcmp(name, "w:smartTagPr")
        || !std::strcmp(name, "w:customXmlPr");
}
