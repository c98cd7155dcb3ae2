#pragma once

#include "WordFormat.h"
#include "WordRange.h"

#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <vector>

class TWordDocument;
class TParagraph;

// A paragraph of a story, known by its range (as the word processor's Paragraph).
class TWordParagraph
{
public:
    explicit TWordParagraph(TWordRangePtr range) : m_range(std::move(range)) {}
    TWordRangePtr Range() const { return m_range; }
    int OutlineLevel() const;
    void SetOutlineLevel(int level);
    void OutlinePromote();
    void OutlineDemote();
    void OutlineDemoteToBody();
    QString Style() const { return m_range->Style(); }
    void SetStyle(const QString &nameOrId) { m_range->SetStyle(nameOrId); }
    TWordParagraphFormat Format() const { return m_range->ParagraphFormat(); }

private:
    TParagraph *paragraph() const;
    void applyHeading(int level);
    TWordRangePtr m_range;
};

class TWordParagraphs
{
public:
    explicit TWordParagraphs(TWordRangePtr range) : m_range(std::move(range)) {}
    int Count() const;
    std::shared_ptr<TWordParagraph> Item(int index) const; // 1-based
    std::shared_ptr<TWordParagraph> First() const { return Item(1); }
    std::shared_ptr<TWordParagraph> Last() const { return Item(Count()); }

private:
    // Where each paragraph of the range starts and ends, worked out once for
    // a state of the story (callers ask Item(i) for every i in turn).
    struct Cache
    {
        quint64 revision = 0;
        int a = -1, b = -1;
        std::vector<std::pair<int, int>> paragraphs;
    };
    const std::vector<std::pair<int, int>> &list() const;
    TWordRangePtr m_range;
    mutable std::shared_ptr<Cache> m_cache;
};

class TWordPageSetup
{
public:
    // The sections [first, last] (1-based) of the main story.
    TWordPageSetup(TWordDocument *document, int first, int last) : m_document(document), m_first(first), m_last(last) {}
    int Orientation() const;
    void SetOrientation(int orientation);
    double PageWidth() const;  // points
    double PageHeight() const;
    double TopMargin() const;
    void SetTopMargin(double points);
    double BottomMargin() const;
    void SetBottomMargin(double points);
    double LeftMargin() const;
    void SetLeftMargin(double points);
    double RightMargin() const;
    void SetRightMargin(double points);

private:
    double margin(const char *side) const;
    void setMargin(const char *side, double points);
    TWordDocument *m_document;
    int m_first, m_last;
};

class TWordHeaderFooter;

class TWordPageNumber
{
public:
    TWordPageNumber(std::shared_ptr<TWordHeaderFooter> owner, int index) : m_owner(std::move(owner)), m_index(index) {}
    // Removes the page number (its paragraph when it holds nothing else).
    void Delete();

private:
    std::shared_ptr<TWordHeaderFooter> m_owner;
    int m_index;
};

class TWordPageNumbers
{
public:
    explicit TWordPageNumbers(std::shared_ptr<TWordHeaderFooter> owner) : m_owner(std::move(owner)) {}
    int Count() const;
    std::shared_ptr<TWordPageNumber> Item(int index) const;
    // Adds a page number (a PAGE field in its own paragraph at the top).
    void Add(int alignment = Wd::AlignPageNumberRight, bool firstPage = true);
    bool RestartNumberingAtSection() const;
    void SetRestartNumberingAtSection(bool restart);
    int StartingNumber() const;
    void SetStartingNumber(int number);

private:
    std::shared_ptr<TWordHeaderFooter> m_owner;
};

// One header or footer of a section.
class TWordHeaderFooter : public std::enable_shared_from_this<TWordHeaderFooter>
{
public:
    TWordHeaderFooter(TWordDocument *document, int section, bool header, int index)
        : m_document(document), m_section(section), m_header(header), m_index(index) {}
    // The header's story (made when the section chain has none yet).
    TWordRangePtr Range();
    bool LinkToPrevious() const;
    void SetLinkToPrevious(bool link);
    bool Exists() const;
    bool IsHeader() const { return m_header; }
    TWordPageNumbers PageNumbers() { return TWordPageNumbers(shared_from_this()); }

    // The story shown for this section, or null when there is none.
    TStory *story() const;
    TStory *ensureStory();
    TWordDocument *document() const { return m_document; }
    int section() const { return m_section; }

private:
    const char *referenceName() const { return m_header ? "w:headerReference" : "w:footerReference"; }
    const char *typeName() const;
    TWordDocument *m_document;
    int m_section;
    bool m_header;
    int m_index;
};

class TWordHeadersFooters
{
public:
    TWordHeadersFooters(TWordDocument *document, int section, bool header)
        : m_document(document), m_section(section), m_header(header) {}
    std::shared_ptr<TWordHeaderFooter> Item(int index = Wd::HeaderFooterPrimary) const;

private:
    TWordDocument *m_document;
    int m_section;
    bool m_header;
};

class TWordSection
{
public:
    TWordSection(TWordDocument *document, int index) : m_document(document), m_index(index) {}
    TWordRangePtr Range() const;
    TWordHeadersFooters Headers() const { return TWordHeadersFooters(m_document, m_index, true); }
    TWordHeadersFooters Footers() const { return TWordHeadersFooters(m_document, m_index, false); }
    TWordPageSetup PageSetup() const { return TWordPageSetup(m_document, m_index, m_index); }
    int Index() const { return m_index; }

private:
    TWordDocument *m_document;
    int m_index;
};

class TWordSections
{
public:
    // The sections of the main story that the range touches (all for a document).
    TWordSections(TWordDocument *document, int first, int last) : m_document(document), m_first(first), m_last(last) {}
    int Count() const { return m_last - m_first + 1; }
    std::shared_ptr<TWordSection> Item(int index) const; // 1-based within the collection
    std::shared_ptr<TWordSection> First() const { return Item(1); }
    std::shared_ptr<TWordSection> Last() const { return Item(Count()); }

    // Sections of the main story: their properties and position ranges.
    static int count(TWordDocument *document);
    static pugi::xml_node sectPr(TWordDocument *document, int index);
    static std::pair<int, int> range(TWordDocument *document, int index);
    static int sectionAt(TWordDocument *document, int pos);

private:
    TWordDocument *m_document;
    int m_first, m_last;
};

class TWordStyle
{
public:
    TWordStyle(TWordDocument *document, QString id) : m_document(document), m_id(std::move(id)) {}
    QString NameLocal() const;
    QString Id() const { return m_id; }
    TWordFont Font() const { return TWordFont(m_document, m_id); }
    TWordParagraphFormat ParagraphFormat() const { return TWordParagraphFormat(m_document, m_id); }

private:
    TWordDocument *m_document;
    QString m_id;
};

class TWordStyles
{
public:
    explicit TWordStyles(TWordDocument *document) : m_document(document) {}
    int Count() const;
    // A built-in style by number (−1 Normal, −2..−10 headings, −32 header, −33 footer …).
    std::shared_ptr<TWordStyle> Item(int builtinId) const;
    std::shared_ptr<TWordStyle> Item(const QString &name) const;

private:
    TWordDocument *m_document;
};

class TWordWords
{
public:
    explicit TWordWords(TWordRangePtr range) : m_range(std::move(range)) {}
    int Count() const;
    TWordRangePtr Item(int index) const; // 1-based
    TWordRangePtr First() const { return Item(1); }

private:
    TWordRangePtr m_range;
};
