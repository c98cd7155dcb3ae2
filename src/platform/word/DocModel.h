#pragma once

#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The document model: a story (the body, a header, a footer) is a list of
// blocks; a block is a paragraph, a table, a wrapper around blocks (a block
// content control) or an element the engine keeps without understanding it.
// A paragraph is a flat list of inline items. Property and unknown elements
// stay XML nodes (owned by the document's node store) and are written back
// as they were; the model only holds handles to them.
//
// Character positions follow the word processor's: text counts its UTF-16
// units; a tab, a break, a field character, a picture or other object counts
// one; a paragraph ends with a mark that counts one ("\r", or "\f" when the
// paragraph ends a section); each table cell ends with an end-of-cell mark
// (the mark of its last paragraph) and each row with an end-of-row mark.

enum class TInlineKind : quint8 {
    Text,          // characters of one run (w:t, w:instrText, w:delText)
    Tab,           // w:tab
    Break,         // w:br / w:cr
    FieldBegin,    // w:fldChar begin
    FieldSeparate, // w:fldChar separate
    FieldEnd,      // w:fldChar end
    Object,        // a drawing, symbol, footnote reference, equation … (one character)
    Marker,        // a zero-width element at paragraph level (bookmark, proofing mark …)
    WrapStart,     // start of a wrapper (hyperlink, inline content control, insertion …)
    WrapEnd,       // its end
};

enum class TBreakKind : quint8 { Line, Page, Column };

struct TInline
{
    TInlineKind kind = TInlineKind::Text;
    TBreakKind brk = TBreakKind::Line;
    bool paraLevel = false; // Object written at paragraph level (m:oMath), not inside a run
    bool showCodes = false; // FieldBegin: the field shows its code (not saved)
    // Text read without xml:space="preserve": white space at its ends is not
    // shown by word processors, and it is written back without the attribute.
    bool plainSpace = false;
    QString text;           // Text: its characters; Object: the character it stands for
    pugi::xml_node rPr;     // run properties, null for none; may be shared by several items
    pugi::xml_node xml;     // the element kept (object, marker, wrapper, fldChar, br)

    int width() const
    {
        switch (kind) {
        case TInlineKind::Text: return int(text.size());
        case TInlineKind::Marker:
        case TInlineKind::WrapStart:
        case TInlineKind::WrapEnd: return 0;
        default: return 1;
        }
    }
};

class TBlock;
class TCell;
class TRow;
class TTable;
class TParagraph;
class TWrapperBlock;
using TBlockList = std::vector<std::unique_ptr<TBlock>>;

class TBlock
{
public:
    enum Kind { Paragraph, Table, Wrapper, Opaque };
    explicit TBlock(Kind kind) : m_kind(kind) {}
    virtual ~TBlock() = default;
    Kind kind() const { return m_kind; }

    TParagraph *asParagraph();
    TTable *asTable();
    TWrapperBlock *asWrapper();

    // Where the block sits: the list that owns it and the cell or wrapper
    // that owns that list (null for a story's own list).
    TBlockList *ownerList = nullptr;
    TBlock *ownerWrapper = nullptr;
    TCell *ownerCell = nullptr;

private:
    Kind m_kind;
};

class TParagraph : public TBlock
{
public:
    TParagraph() : TBlock(Paragraph) {}

    pugi::xml_node pPr;      // may be null
    pugi::xml_node source;   // the element read (its attributes are written back); may be null
    std::vector<TInline> items;

    // Width of the items plus one for the mark. Cached: call changed() after editing items.
    int length() const;
    void changed() { m_length = -1; }
    bool endsSection() const { return pPr && pPr.child("w:sectPr"); }
    pugi::xml_node sectPr() const { return pPr ? pPr.child("w:sectPr") : pugi::xml_node(); }
    // The text of the items (results of fields, not their codes unless shown).
    QString plainText(bool withCodes = false) const;

private:
    mutable int m_length = -1;
};

class TCell
{
public:
    pugi::xml_node tcPr;
    pugi::xml_node source;
    std::vector<pugi::xml_node> before; // row-level elements kept in front of this cell
    TBlockList blocks;
    TRow *row = nullptr;
    int gridSpan() const;
    bool vMergeContinue() const;
};

class TRow
{
public:
    pugi::xml_node trPr;
    pugi::xml_node tblPrEx;
    pugi::xml_node source;
    std::vector<pugi::xml_node> before; // table-level elements kept in front of this row
    std::vector<pugi::xml_node> tail;   // row-level elements after the last cell
    std::vector<std::unique_ptr<TCell>> cells;
    TTable *table = nullptr;
};

class TTable : public TBlock
{
public:
    TTable() : TBlock(Table) {}
    pugi::xml_node tblPr;
    pugi::xml_node tblGrid;
    pugi::xml_node source;
    std::vector<pugi::xml_node> tail;   // table-level elements after the last row
    std::vector<std::unique_ptr<TRow>> rows;
    int columnCount() const;
};

// A block content control (w:sdt with w:sdtContent) or custom XML block.
class TWrapperBlock : public TBlock
{
public:
    TWrapperBlock() : TBlock(Wrapper) {}
    pugi::xml_node xml; // the wrapper element; its properties (w:sdtPr, w:sdtEndPr) are its children
    TBlockList blocks;
};

class TOpaqueBlock : public TBlock
{
public:
    TOpaqueBlock() : TBlock(Opaque) {}
    pugi::xml_node xml;
};

// Owner bookkeeping for block lists.
namespace BlockList {
void adopt(TBlockList &list, TBlock *ownerWrapper, TCell *ownerCell);
void insert(TBlockList &list, size_t index, std::unique_ptr<TBlock> block, TBlock *ownerWrapper, TCell *ownerCell);
size_t indexOf(const TBlockList &list, const TBlock *block);
} // namespace BlockList

// Storage for the XML nodes the model refers to. Parsed parts stay alive for
// the life of the document; new and copied nodes go into a scratch tree.
class TNodeStore
{
public:
    TNodeStore();
    pugi::xml_document &adoptParsed(std::unique_ptr<pugi::xml_document> doc);
    pugi::xml_node create(const char *name);
    pugi::xml_node copy(pugi::xml_node node);
    // A wrapper element (hyperlink, content control, revision …) without its
    // content: its attributes and property children, all a wrapper item needs.
    pugi::xml_node copyShallow(pugi::xml_node node);
    static bool isWrapperProperty(pugi::xml_node n);
    // A copy of the run properties `rPr` that items may share: one node for
    // every set of equal properties. Like every run-properties node, it is
    // never changed in place (a writer gives its items a copy of their own).
    pugi::xml_node copyRunProperties(pugi::xml_node rPr);

private:
    std::vector<std::unique_ptr<pugi::xml_document>> m_docs;
    std::unordered_map<std::string, pugi::xml_node> m_runProperties;
    pugi::xml_document m_scratch;
    pugi::xml_node m_root;
};
