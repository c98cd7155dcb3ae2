#pragma once

#include "WordRange.h"

#include <memory>
#include <vector>

class TTable;
class TCell;

class TWordCell
{
public:
    TWordCell(TWordDocument *document, TStory *story, TCell *cell) : m_document(document), m_story(story), m_cell(cell) {}
    // The cell's content (its text, without the end-of-cell mark, is the Range's Text less "\r\a").
    TWordRangePtr Range() const;
    int RowIndex() const;
    int ColumnIndex() const;
    void Select();

private:
    TWordDocument *m_document;
    TStory *m_story;
    TCell *m_cell;
};

class TWordRows
{
public:
    TWordRows(TWordDocument *document, TStory *story, TTable *table) : m_document(document), m_story(story), m_table(table) {}
    int Count() const;
    void Add();

private:
    TWordDocument *m_document;
    TStory *m_story;
    TTable *m_table;
};

class TWordTable
{
public:
    TWordTable(TWordDocument *document, TStory *story, TTable *table) : m_document(document), m_story(story), m_table(table) {}
    std::shared_ptr<TWordCell> Cell(int row, int column) const; // 1-based
    TWordRows Rows() const { return TWordRows(m_document, m_story, m_table); }
    int ColumnCount() const;
    TWordRangePtr Range() const;
    void Delete();
    TTable *model() const { return m_table; }

private:
    TWordDocument *m_document;
    TStory *m_story;
    TTable *m_table;
};

class TWordTables
{
public:
    explicit TWordTables(TWordRangePtr range) : m_range(std::move(range)) {}
    int Count() const;
    std::shared_ptr<TWordTable> Item(int index) const; // 1-based, outermost tables in order
    std::shared_ptr<TWordTable> Add(TWordRangePtr range, int rows, int columns);

private:
    // The tables, worked out once for a state of the story.
    struct Cache
    {
        quint64 revision = 0;
        int a = -1, b = -1;
        std::vector<TTable *> tables;
    };
    const std::vector<TTable *> &list() const;
    TWordRangePtr m_range;
    mutable std::shared_ptr<Cache> m_cache;
};

// The cells a range covers.
class TWordCells
{
public:
    explicit TWordCells(TWordRangePtr range) : m_range(std::move(range)) {}
    int Count() const;
    // Merges the covered cells (a rectangle from the range's first to its last cell) into one.
    void Merge();

private:
    TWordRangePtr m_range;
};
