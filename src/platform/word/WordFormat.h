#pragma once

#include "WordConstants.h"

#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>

class TWordRange;
class TWordSelection;
class TWordDocument;

// Character formatting of a range, of the selection's insertion point, or of a style.
class TWordFont
{
public:
    TWordFont(std::shared_ptr<TWordRange> range, TWordSelection *selection);
    TWordFont(TWordDocument *document, const QString &styleId);

    QString Name() const;
    void SetName(const QString &name);
    double Size() const;          // Wd::Undefined when mixed
    void SetSize(double points);
    int Bold() const;             // 1, 0 or Wd::Undefined
    void SetBold(bool on);
    int Subscript() const;
    void SetSubscript(bool on);
    int Superscript() const;
    void SetSuperscript(bool on);
    int ColorIndex() const;       // 0 automatic, 1..16 the word processor's colours
    void SetColorIndex(int index);
    void Reset();

private:
    template <typename T> T read(T mixed, const std::function<T(pugi::xml_node, pugi::xml_node)> &get) const;
    void change(const std::function<void(pugi::xml_node)> &fn);

    std::shared_ptr<TWordRange> m_range;
    TWordSelection *m_selection = nullptr;
    TWordDocument *m_document = nullptr;
    QString m_styleId;
};

// Paragraph formatting of the paragraphs of a range, or of a style.
class TWordParagraphFormat
{
public:
    explicit TWordParagraphFormat(std::shared_ptr<TWordRange> range);
    TWordParagraphFormat(TWordDocument *document, const QString &styleId);

    int Alignment() const;        // Wd::Undefined when mixed
    void SetAlignment(int alignment);
    void SetLineSpacingRule(int rule); // Wd::LineSpaceSingle .. Wd::LineSpaceDouble
    void SetFirstLineIndent(double points);
    int OutlineLevel() const;     // 1..9, 10 body text
    void SetOutlineLevel(int level);
    void Reset();

private:
    std::shared_ptr<TWordRange> m_range;
    TWordDocument *m_document = nullptr;
    QString m_styleId;
};

// Searching forward or backward from a range. Special texts: ^p paragraph
// mark, ^t tab, ^b section break, ^m page break, ^l line break, ^^ caret.
class TWordFind
{
public:
    explicit TWordFind(TWordRange *range) : m_range(range) {}
    QString Text;
    bool Forward = true;
    int Wrap = Wd::FindStop;
    bool MatchCase = false;
    void ClearFormatting() {}
    // Looks for Text; on success the range (or the selection) becomes the match.
    bool Execute();
    bool Execute(const QString &text) { Text = text; return Execute(); }
    bool Found() const { return m_found; }

private:
    TWordRange *m_range;
    bool m_found = false;
};

// Inline pictures of a range.
class TWordInlineShapes
{
public:
    explicit TWordInlineShapes(std::shared_ptr<TWordRange> range) : m_range(std::move(range)) {}
    int Count() const;
    // Inserts the picture file at `range` (the collection's range when null), embedded in the document.
    void AddPicture(const QString &path, bool linkToFile = false, bool saveWithDocument = true,
                    std::shared_ptr<TWordRange> range = nullptr);

private:
    std::shared_ptr<TWordRange> m_range;
};
