#pragma once

#include "WordRange.h"

#include <memory>

namespace TableOfContents {
struct TToc;
}

// A table of contents of a document, known by where its field begins.
class TWordTableOfContents
{
public:
    TWordTableOfContents(TWordDocument *document, int begin);
    int UpperHeadingLevel() const;
    int LowerHeadingLevel() const;
    // Changing the levels makes the entries again.
    void SetUpperHeadingLevel(int level);
    void SetLowerHeadingLevel(int level);
    // Removes the table of contents (with the content control holding it).
    void Delete();
    // Makes the entries again from the document's headings.
    void Update();
    // Writes the estimated page numbers into the entries again.
    void UpdatePageNumbers();
    // Writes the page numbers a layout program gave, one per entry in order;
    // false (nothing changed) when the entries are not as many.
    bool SetPageNumbers(const QStringList &pages);
    TWordRangePtr Range() const;

private:
    TableOfContents::TToc locate() const;
    void rebuild(int upper, int lower);
    TWordDocument *m_document;
    TWordRangePtr m_anchor; // collapsed at the field's begin character
};

class TWordTablesOfContents
{
public:
    explicit TWordTablesOfContents(TWordDocument *document) : m_document(document) {}
    int Count() const;
    std::shared_ptr<TWordTableOfContents> Item(int index) const; // 1-based, in document order
    // A table of contents at `range` (replacing it) listing headings of levels
    // upper..lower by their outline levels, its entries written out.
    std::shared_ptr<TWordTableOfContents> Add(TWordRangePtr range, bool useHeadingStyles = true, int upperHeadingLevel = 1,
                                              int lowerHeadingLevel = 9, bool useFields = false);
    // The look of new tables of contents (0: from the template's TOC styles).
    int Format() const;
    void SetFormat(int format);

private:
    TWordDocument *m_document;
};
