/*
 * Wraps the story's table model in 1-based handles for one cell, a table's rows, one table, the
 * tables a range touches and the cells a range covers. Positions come from StoryEdit::cellRange
 * and StoryEdit::tableRange. Every edit goes through StoryEdit and then tells the story how much
 * its length changed, through shiftForInsert or shiftForDelete. TWordTables keeps the outermost
 * tables it found, keyed by the story's revision and the range's bounds, so that repeated Count
 * and Item calls do not scan the spans again.
 */
#include "WordTables.h"

#include "DocxDocument.h"
#include "StoryEdit.h"
#include "WordDocument.h"
#include "WordError.h"

#include <algorithm>

namespace {

// Climbs from a nested table through the row of the cell that holds it, until it reaches a table
// that no cell owns.
TTable *outermost(TTable *t)
{
    while (t->ownerCell)
        t = t->ownerCell->row->table;
    return t;
}

std::vector<TTable *> tablesIn(TStory &story, int a, int b)
{
    std::vector<TTable *> out;
    for (const TSpan &s : story.spans()) {
        if (!s.row)
            continue;
        // A collapsed range picks the span that holds position a. Any other range picks spans that
        // overlap the half-open [a, b). For example, a = b = 5 matches a span covering 5..7, but
        // the range 3..5 does not match a span starting at 5.
        const bool inside = a == b ? (a >= s.start && a < s.end()) : (s.start < b && s.end() > a);
        if (!inside)
            continue;
        // The positions of a table (with the tables inside it) are one stretch.
        TTable *t = outermost(s.row->table);
        // Only the last entry is compared, because the spans of one outermost table come one after
        // another.
        if (out.empty() || out.back() != t)
            out.push_back(t);
    }
    return out;
}

} // namespace

TWordRangePtr TWordCell::Range() const
{
    const auto r = StoryEdit::cellRange(*m_story, m_cell);
    // The end is one past r.second, so the range takes in the final position; Select below stops
    // at r.second.
    return std::make_shared<TWordRange>(m_document, m_story, r.first, r.second + 1);
}

int TWordCell::RowIndex() const
{
    TTable *t = m_cell->row->table;
    for (size_t i = 0; i < t->rows.size(); ++i)
        if (t->rows[i].get() == m_cell->row)
            return int(i) + 1;
    // Reached only when the row is not among its table's rows.
    return 0;
}

int TWordCell::ColumnIndex() const
{
    const auto &cells = m_cell->row->cells;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].get() == m_cell)
            return int(i) + 1;
    return 0;
}

void TWordCell::Select()
{
    const auto r = StoryEdit::cellRange(*m_story, m_cell);
    TWordRange(m_document, m_story, r.first, r.second).Select();
}

int TWordRows::Count() const { return int(m_table->rows.size()); }

void TWordRows::Add()
{
    // The length and the table's old end are both read before appendRow. The growth is then
    // reported at that end, so positions after the table move by the size of the new row.
    const int before = m_story->length();
    const int end = StoryEdit::tableRange(*m_story, m_table).second;
    StoryEdit::appendRow(*m_story, m_table);
    m_story->shiftForInsert(end, m_story->length() - before);
}

std::shared_ptr<TWordCell> TWordTable::Cell(int row, int column) const
{
    // Row and column are 1-based; anything outside the table throws rather than returning null.
    if (row < 1 || row > int(m_table->rows.size()))
        throw TWordError(QStringLiteral(u"表格没有第 %1 行。").arg(row));
    const auto &cells = m_table->rows[size_t(row - 1)]->cells;
    if (column < 1 || column > int(cells.size()))
        throw TWordError(QStringLiteral(u"表格第 %1 行没有第 %2 列。").arg(row).arg(column));
    return std::make_shared<TWordCell>(m_document, m_story, cells[size_t(column - 1)].get());
}

int TWordTable::ColumnCount() const { return m_table->columnCount(); }

TWordRangePtr TWordTable::Range() const
{
    const auto r = StoryEdit::tableRange(*m_story, m_table);
    return std::make_shared<TWordRange>(m_document, m_story, r.first, r.second);
}

void TWordTable::Delete()
{
    const auto r = StoryEdit::tableRange(*m_story, m_table);
    // deleteRange returns how much it removed, and that amount is what shiftForDelete moves later
    // positions back by.
    m_story->shiftForDelete(r.first, StoryEdit::deleteRange(*m_story, r.first, r.second));
}

const std::vector<TTable *> &TWordTables::list() const
{
    TStory &story = m_range->story();
    const int a = m_range->Start(), b = m_range->End();
    if (!m_cache)
        m_cache = std::make_shared<Cache>();
    Cache &c = *m_cache;
    // The list is worked out again only when the story's revision or the range's bounds differ
    // from those stored. The cache sits behind a shared_ptr, so copies of this object share it.
    if (c.revision != story.revision() || c.a != a || c.b != b) {
        c.tables = tablesIn(story, a, b);
        c.revision = story.revision();
        c.a = a;
        c.b = b;
    }
    return c.tables;
}

int TWordTables::Count() const { return int(list().size()); }

std::shared_ptr<TWordTable> TWordTables::Item(int index) const
{
    const auto &tables = list();
    if (index < 1 || index > int(tables.size()))
        throw TWordError(QStringLiteral(u"表格编号 %1 超出范围（共 %2 个表格）。").arg(index).arg(tables.size()));
    return std::make_shared<TWordTable>(m_range->Document(), &m_range->story(), tables[size_t(index - 1)]);
}

std::shared_ptr<TWordTable> TWordTables::Add(TWordRangePtr range, int rows, int columns)
{
    TStory &story = range->story();
    int pos = range->Start();
    // A non-empty range is deleted first, so the table replaces the selected text.
    if (range->End() > pos)
        story.shiftForDelete(pos, StoryEdit::deleteRange(story, pos, range->End()));
    // Clamps to the story's last position, so a range ending at the story's end still finds a
    // span.
    pos = std::min(pos, story.length() - 1);
    const TSpan &span = story.spanAt(pos);
    // Inside a paragraph but past its start, the paragraph is split. The one added position is
    // reported, and the table goes in at the start of the second half.
    if (span.para && pos > span.start) {
        StoryEdit::splitParagraph(story, pos);
        story.shiftForInsert(pos, 1);
        ++pos;
    }
    const int before = story.length();
    TTable *t = StoryEdit::insertTable(story, pos, rows, columns);
    story.shiftForInsert(pos, story.length() - before, nullptr, true);
    return std::make_shared<TWordTable>(range->Document(), &story, t);
}

int TWordCells::Count() const
{
    TStory &story = m_range->story();
    std::vector<TCell *> cells;
    // b is at least a + 1, so a collapsed range still counts the cell it sits in.
    const int a = m_range->Start(), b = std::max(m_range->Start() + 1, m_range->End());
    for (const TSpan &s : story.spans())
        if (s.cell && s.start < b && s.end() > a && std::find(cells.begin(), cells.end(), s.cell) == cells.end())
            cells.push_back(s.cell);
    return int(cells.size());
}

void TWordCells::Merge()
{
    TStory &story = m_range->story();
    const TSpan &first = story.spanAt(m_range->Start());
    const TSpan &last = story.spanAt(std::max(m_range->Start(), m_range->End() - 1));
    TCell *c1 = first.cell;
    // When the last span has a row but no cell, the row's last cell is used as the far corner.
    TCell *c2 = last.cell ? last.cell : (last.row ? last.row->cells.back().get() : nullptr);
    if (!c1 || !c2 || c1->row->table != c2->row->table)
        throw TWordError(QStringLiteral(u"所选内容不在同一个表格中，无法合并单元格。"));
    TTable *t = c1->row->table;
    // Leaves row and col unchanged when the cell is not found, so they stay 0.
    auto index = [&](TCell *c, int &row, int &col) {
        for (size_t r = 0; r < t->rows.size(); ++r)
            for (size_t k = 0; k < t->rows[r]->cells.size(); ++k)
                if (t->rows[r]->cells[k].get() == c) {
                    row = int(r);
                    col = int(k);
                }
    };
    int r1 = 0, k1 = 0, r2 = 0, k2 = 0;
    index(c1, r1, k1);
    index(c2, r2, k2);
    // Range within one cell: nothing to merge.
    if (r1 == r2 && k1 == k2)
        return;
    const int a = m_range->Start();
    StoryEdit::mergeCells(story, t, r1, k1, r2, k2);
    // After the merge the range is collapsed at its old start.
    m_range->SetRange(a, a);
}
