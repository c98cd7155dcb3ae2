#pragma once

#include "WordFormats.h"
#include "WordViewTypes.h"

#include <QHash>
#include <QSet>
#include <QTextFrame>

#include <map>

class QTextDocument;
class QTextBlock;
class QTextTable;
class TDocxDocument;

// Carries the user's edits from the view back into the engine's model.
// Paragraphs whose blocks were not touched stay exactly as they are;
// a changed block is made again from its characters and the engine items
// they refer to, keeping the paragraph's properties; blocks the user added
// become new paragraphs taking the properties of the one they were split
// from; paragraphs, tables and frames the user removed are removed.
class TWordViewSync
{
public:
    TWordViewSync(TDocxDocument &document, TWordFormats &formats, const TWordViewItems &items);

    // Whether any block was changed by the user since the view was built or last synced.
    static bool hasChanges(QTextDocument *view);
    // Applies the changes; returns the paragraphs made again or added, and the tables and wrappers
    // that hold other blocks than before (empty when nothing changed).
    QSet<const void *> apply(QTextDocument *view);

private:
    using Pool = std::map<const TBlock *, std::unique_ptr<TBlock>>;

    void harvest(TBlockList &list);
    TBlockList frameBlocks(QTextFrame::iterator it, TBlock *ownerWrapper, TCell *ownerCell);
    std::unique_ptr<TBlock> take(const void *block);
    // Puts back what harvesting took out of a block kept whole (a table's cells, a wrapper's blocks).
    void restoreContents(TBlock *block);
    void restoreList(TBlockList &list);
    // Whether the list holds the blocks it held before, in the same order.
    bool asBefore(const TBlockList &list) const;
    std::unique_ptr<TBlock> tableFrom(QTextTable *table, TCell *ownerCell);
    std::unique_ptr<TTable> newTable(QTextTable *table, TCell *ownerCell);
    // Whether the view's table has the rows and columns the view was built with for the model's table.
    static bool sameGrid(QTextTable *view, const TTable *table);
    void regenerate(TParagraph *para, const std::vector<QTextBlock> &blocks, pugi::xml_node pPr);
    pugi::xml_node paragraphProperties(pugi::xml_node pPr, const QTextBlock &block);
    pugi::xml_node runProperties(pugi::xml_node baseRPr, pugi::xml_node pPr, const QTextCharFormat &format);
    static bool formatMatches(const QTextBlock &block, TParagraph *para, TWordFormats &formats);

    TDocxDocument &m_document;
    TWordFormats &m_formats;
    const TWordViewItems &m_items;
    Pool m_pool;
    std::map<TBlockList *, std::vector<const TBlock *>> m_original; // list → its blocks before
    QSet<const void *> m_used;
    QSet<const void *> m_changed;
    std::map<const TParagraph *, TParagraph *> m_lastSplit; // paragraph → the last block split from it
    QHash<QByteArray, pugi::xml_node> m_runCache;
    QSet<int> m_emitted; // hidden items already placed
};
