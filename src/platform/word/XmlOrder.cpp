/*
 * Keeps the child elements of WordprocessingML property and style elements in a fixed order. Each
 * known parent name maps to a table of child names that ends in nullptr, and a child's rank is its
 * index in that table. Names missing from the table, and every name under an unknown parent, rank
 * 1000, so they sort after all known children. ensureChild and insertChild place a new child
 * before the first element sibling of higher rank, and sort reorders existing children by the same
 * ranks.
 */
#include "XmlOrder.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const PPrOrder[] = {"w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr",
    "w:widowControl", "w:numPr", "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs", "w:suppressAutoHyphens",
    "w:kinsoku", "w:wordWrap", "w:overflowPunct", "w:topLinePunct", "w:autoSpaceDE", "w:autoSpaceDN", "w:bidi",
    "w:adjustRightInd", "w:snapToGrid", "w:spacing", "w:ind", "w:contextualSpacing", "w:mirrorIndents",
    "w:suppressOverlap", "w:jc", "w:textDirection", "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl",
    "w:divId", "w:cnfStyle", "w:rPr", "w:sectPr", "w:pPrChange", nullptr};

const char *const RPrOrder[] = {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rStyle", "w:rFonts", "w:b", "w:bCs", "w:i", "w:iCs", "w:caps",
    "w:smallCaps", "w:strike", "w:dstrike", "w:outline", "w:shadow", "w:emboss", "w:imprint", "w:noProof",
    "w:snapToGrid", "w:vanish", "w:webHidden", "w:color", "w:spacing", "w:w", "w:kern", "w:position", "w:sz",
    "w:szCs", "w:highlight", "w:u", "w:effect", "w:bdr", "w:shd", "w:fitText", "w:vertAlign", "w:rtl", "w:cs",
    "w:em", "w:lang", "w:eastAsianLayout", "w:specVanish", "w:oMath", "w:rPrChange", nullptr};

const char *const SectPrOrder[] = {"w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr",
    "w:type", "w:pgSz", "w:pgMar", "w:paperSrc", "w:pgBorders", "w:lnNumType", "w:pgNumType", "w:cols",
    "w:formProt", "w:vAlign", "w:noEndnote", "w:titlePg", "w:textDirection", "w:bidi", "w:rtlGutter",
    "w:docGrid", "w:printerSettings", "w:sectPrChange", nullptr};

const char *const TblPrOrder[] = {"w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual",
    "w:tblStyleRowBandSize", "w:tblStyleColBandSize", "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd",
    "w:tblBorders", "w:shd", "w:tblLayout", "w:tblCellMar", "w:tblLook", "w:tblCaption", "w:tblDescription",
    "w:tblPrChange", nullptr};

const char *const TrPrOrder[] = {"w:cnfStyle", "w:divId", "w:gridBefore", "w:gridAfter", "w:wBefore",
    "w:wAfter", "w:cantSplit", "w:trHeight", "w:tblHeader", "w:tblCellSpacing", "w:jc", "w:hidden", "w:ins",
    "w:del", "w:trPrChange", nullptr};

const char *const TcPrOrder[] = {"w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge", "w:tcBorders",
    "w:shd", "w:noWrap", "w:tcMar", "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark", "w:headers",
    "w:cellIns", "w:cellDel", "w:cellMerge", "w:tcPrChange", nullptr};

const char *const StyleOrder[] = {"w:name", "w:aliases", "w:basedOn", "w:next", "w:link", "w:autoRedefine",
    "w:hidden", "w:uiPriority", "w:semiHidden", "w:unhideWhenUsed", "w:qFormat", "w:locked", "w:personal",
    "w:personalCompose", "w:personalReply", "w:rsid", "w:pPr", "w:rPr", "w:tblPr", "w:trPr", "w:tcPr",
    "w:tblStylePr", nullptr};

// Matches the parent's full qualified name, prefix included, so only the w: prefix is recognised;
// any other parent gets nullptr.
const char *const *orderFor(const char *parent)
{
    if (!std::strcmp(parent, "w:pPr"))
        return PPrOrder;
    if (!std::strcmp(parent, "w:rPr"))
        return RPrOrder;
    if (!std::strcmp(parent, "w:sectPr"))
        return SectPrOrder;
    if (!std::strcmp(parent, "w:tblPr"))
        return TblPrOrder;
    if (!std::strcmp(parent, "w:trPr"))
        return TrPrOrder;
    if (!std::strcmp(parent, "w:tcPr"))
        return TcPrOrder;
    if (!std::strcmp(parent, "w:style"))
        return StyleOrder;
    return nullptr;
}

// Scans up to the nullptr sentinel; a table name listed twice would rank by its first index. For
// example, "w:jc" under w:pPr ranks 26 and "w:pStyle" ranks 0.
int rank(const char *const *order, const char *name)
{
    if (!order)
        return 1000;
    for (int i = 0; order[i]; ++i)
        if (!std::strcmp(order[i], name))
            return i;
    return 1000;
}

} // namespace

namespace XmlOrder {

pugi::xml_node ensureChild(pugi::xml_node parent, const char *name)
{
    // An existing child is returned as it is, even if it sits out of order.
    if (pugi::xml_node existing = parent.child(name))
        return existing;
    const char *const *order = orderFor(parent.name());
    const int mine = rank(order, name);
    // Only element siblings are ranked; text and comment nodes are skipped. When the rank is 1000,
    // no sibling ranks higher and the child is appended.
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        // Strict ">" puts the new child after siblings of equal rank, so after any existing child
        // of the same name.
        if (rank(order, c.name()) > mine)
            return parent.insert_child_before(name, c);
    }
    return parent.append_child(name);
}

// Same placement as ensureChild but never looks for an existing child, so repeated calls add
// several children of the same name, each after the last one.
pugi::xml_node insertChild(pugi::xml_node parent, const char *name)
{
    const char *const *order = orderFor(parent.name());
    const int mine = rank(order, name);
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && rank(order, c.name()) > mine)
            return parent.insert_child_before(name, c);
    }
    return parent.append_child(name);
}

void removeChildren(pugi::xml_node parent, const char *name)
{
    // Looks the name up again after each removal until child() returns an empty node; this ends at
    // once when there is none.
    while (pugi::xml_node c = parent.child(name))
        parent.remove_child(c);
}

void sort(pugi::xml_node parent)
{
    const char *const *order = orderFor(parent.name());
    if (!order)
        return;
    // Every child node is collected, including non-element ones, which rank 1000 because their
    // names match no table entry.
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        children.push_back(c);
    for (size_t i = 1; i < children.size(); ++i) {
        // Insertion sort: move each child behind the last one that ranks not above it.
        const int r = rank(order, children[i].name());
        size_t j = i;
        // Strict ">" leaves equal ranks in their existing order, so the sort is stable. In w:pPr
        // with [w:jc(26), w:pStyle(0)], i=1 and r=0, so j falls to 0 and w:pStyle moves before
        // w:jc.
        while (j > 0 && rank(order, children[j - 1].name()) > r)
            --j;
        if (j != i) {
            // Moves node i in the document before node j, then mirrors the move in the vector.
            // This keeps children[] equal to the document order, which later iterations compare
            // against and use as insert targets.
            parent.insert_move_before(children[i], children[j]);
            pugi::xml_node moved = children[i];
            children.erase(children.begin() + long(i));
            children.insert(children.begin() + long(j), moved);
        }
    }
}

void setAttr(pugi::xml_node n, const char *name, const char *value)
{
    pugi::xml_attribute a = n.attribute(name);
    // A new attribute goes after the existing ones; an existing one keeps its place and only its
    // value changes.
    if (!a)
        a = n.append_attribute(name);
    a.set_value(value);
}

void setAttr(pugi::xml_node n, const char *name, int value)
{
    // Writes the decimal text, e.g. 720 becomes "720".
    setAttr(n, name, std::to_string(value).c_str());
}

} // namespace XmlOrder
