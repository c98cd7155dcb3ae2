#pragma once

#include "DocModel.h"
#include "XmlNamespaces.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class TDocxDocument;

// One stretch of a story's positions: a paragraph (its items and mark) or
// the end-of-row mark of a table row.
struct TSpan
{
    TParagraph *para = nullptr; // null: end-of-row mark of `row`
    TRow *row = nullptr;        // innermost row around the paragraph, or the row that ends
    TCell *cell = nullptr;      // innermost cell around the paragraph
    int start = 0;
    int length = 0;
    bool cellEnd = false;       // the paragraph's mark is its cell's end-of-cell mark
    int end() const { return start + length; }
};

// A live pair of positions in a story, moved by every edit of that story the
// way the word processor moves its ranges.
struct TAnchor
{
    int start = 0;
    int end = 0;
    bool alive = true;
};

// A story: the main text, or one header or footer part.
class TStory
{
public:
    enum Kind { Main, Header, Footer };
    TStory(TDocxDocument *document, Kind kind, QString partName);
    ~TStory();
    TStory(const TStory &) = delete;
    TStory &operator=(const TStory &) = delete;

    TDocxDocument *document() const { return m_document; }
    Kind kind() const { return m_kind; }
    const QString &partName() const { return m_partName; }

    TBlockList blocks;
    pugi::xml_node finalSectPr; // main story: the last section's properties
    pugi::xml_node rootSource;  // the part's root element as read (attributes, other children)
    pugi::xml_node bodySource;  // w:body as read
    TXmlNamespaces ns;

    // Positions.
    const std::vector<TSpan> &spans();
    int length();
    // Index of the span holding `pos` (clamped into the story).
    int spanIndexAt(int pos);
    const TSpan &spanAt(int pos) { return spans()[size_t(spanIndexAt(pos))]; }
    // First position of a paragraph, or -1.
    int startOf(const TParagraph *para);
    int indexOfSpan(const TParagraph *para);
    // The raw text of [a, b) with one character per position: paragraph
    // marks '\r', section marks U+E000, end-of-cell and end-of-row marks '\a',
    // field characters U+0013/U+0014/U+0015.
    QString rawText(int a, int b);
    // What a reader sees of [a, b): field codes hidden unless shown,
    // section marks '\f', end-of-cell and end-of-row marks "\r\a".
    QString visibleText(int a, int b);
    static QString rawItemText(const TInline &item);

    // Changes.
    void structureChanged();  // blocks were added, removed or moved
    void contentChanged();    // items of paragraphs changed
    // Properties changed, or items were split, without any position moving:
    // what was worked out from the blocks is outdated, the positions are not.
    void formatChanged();
    // `para` (a paragraph of this story) became `delta` positions longer
    // (shorter when negative) and nothing else moved.
    // `near` is a position in or at the end of the paragraph, when known.
    void paragraphResized(const TParagraph *para, int delta, int near = -1);
    void markModified();
    // Counts the changes above: what was worked out from the story's blocks
    // (a collection's list of paragraphs or fields) holds while it stays the same.
    quint64 revision() const { return m_revision; }

    // Live positions.
    std::shared_ptr<TAnchor> anchor(int start, int end);
    // `count` positions were inserted at `pos`. Positions after `pos` move; a
    // position at `pos` moves when it starts a range or is a collapsed range,
    // unless `keepAtPos` (a table made from the paragraph there). `grower`
    // (may be null) is the range that inserted after itself and grows.
    void shiftForInsert(int pos, int count, TAnchor *grower = nullptr, bool keepAtPos = false);
    // [a, a + removed) was removed.
    void shiftForDelete(int a, int removed);
    void killAnchors();

    // Depth guard for nested structures read from files.
    static constexpr int MaxNesting = 48;

private:
    void rebuild();
    void index(TBlockList &list, TRow *row, TCell *cell, int &pos);

    TDocxDocument *m_document;
    Kind m_kind;
    QString m_partName;
    std::vector<TSpan> m_spans;
    // Span of each paragraph, made on first use after the spans were made.
    std::unordered_map<const TParagraph *, int> m_spanOf;
    bool m_dirty = true;
    quint64 m_revision = 0;
    int m_length = 0;
    std::vector<std::weak_ptr<TAnchor>> m_anchors;
    size_t m_anchorsKept = 0;
};
