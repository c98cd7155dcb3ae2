/*
 * Implements the selection, a range that is moved by keyboard-style commands and typed into. Edits
 * go through StoryEdit on the shared story, and each is followed by the story's shiftForInsert or
 * shiftForDelete so that anchors follow the change. The selection remembers a typing format in
 * m_typing, tied to the collapsed position in m_typingAt where it was set. That format lapses when
 * a command resets m_typingAt to -1, or when Start no longer equals that position.
 */
#include "WordSelection.h"

#include "DocxDocument.h"
#include "Fragment.h"
#include "StoryEdit.h"
#include "WordApplication.h"
#include "WordDocument.h"
#include "WordError.h"

#include <algorithm>

TWordSelection::TWordSelection(TWordDocument *document, TStory *story) : TWordRange(document, story, 0, 0) {}

TWordRangePtr TWordSelection::Range() const
{
    check();
    return std::make_shared<TWordRange>(m_document, m_story, Start(), End());
}

// Switching story creates a fresh anchor in the new story and drops the cached Find object. The
// typing format is cleared whether or not the story changes.
void TWordSelection::moveTo(TStory *story, int start, int end)
{
    if (story != m_story) {
        m_story = story;
        m_anchor = story->anchor(0, 0);
        m_find.reset();
    }
    setPositions(start, end);
    m_typingAt = -1;
}

// The remembered format applies only while the selection is still collapsed at the position where
// it was set. Otherwise the format at Start is read, capped at length - 1 so that a caret at the
// very end reads the last character's format.
pugi::xml_node TWordSelection::typingFormat()
{
    check();
    if (m_typingAt >= 0 && m_typingAt == Start() && Start() == End())
        return m_typing;
    return StoryEdit::formatAt(*m_story, std::min(Start(), m_story->length() - 1));
}

void TWordSelection::setTypingFormat(pugi::xml_node rPr)
{
    m_typing = rPr;
    m_typingAt = Start();
}

// The format is read before the selection is deleted, so typed text takes the format found at the
// start of the replaced text. Text is inserted no later than length - 1, before the story's last
// character. eastAsianFormat may adjust the run format for this text, but the unadjusted rPr is
// what is kept as the typing format.
void TWordSelection::TypeText(const QString &text)
{
    check();
    pugi::xml_node rPr = typingFormat();
    if (Start() != End()) {
        const int a = Start();
        m_story->shiftForDelete(a, StoryEdit::deleteRange(*m_story, a, End()));
        setPositions(a, a);
    }
    const int pos = std::min(Start(), m_story->length() - 1);
    setPositions(pos, pos);
    const pugi::xml_node used = m_document->eastAsianFormat(*m_story, pos, rPr, text);
    const int w = StoryEdit::insertText(*m_story, pos, text, used);
    m_story->shiftForInsert(pos, w);
    m_typing = rPr;
    m_typingAt = Start();
}

void TWordSelection::TypeParagraph() { TypeText(QStringLiteral("\r")); }

// A non-empty selection is deleted. A caret deletes the character before it, and at position 0
// nothing happens.
void TWordSelection::TypeBackspace()
{
    check();
    const int a = Start();
    const int b = End();
    if (a != b) {
        m_story->shiftForDelete(a, StoryEdit::deleteRange(*m_story, a, b));
        return;
    }
    if (a == 0)
        return;
    m_story->shiftForDelete(a - 1, StoryEdit::deleteRange(*m_story, a - 1, a));
}

// Line is handled as Paragraph. Returns the signed distance that Start moved; with Extend, End
// stays where it was.
int TWordSelection::HomeKey(int unit, int extend)
{
    check();
    const int old = Start();
    const int target = unit == Wd::Story ? 0 : unitAt(old, unit == Wd::Line ? Wd::Paragraph : unit).first;
    setPositions(target, extend == Wd::Extend ? End() : target);
    return target - old;
}

int TWordSelection::EndKey(int unit, int extend)
{
    check();
    const int old = End();
    const int last = m_story->length() - 1;
    int target;
    if (unit == Wd::Story)
        target = last;
    else {
        const auto r = unitAt(std::min(old, last), unit == Wd::Line ? Wd::Paragraph : unit);
        // Stops before the unit's last character. For example, a paragraph spanning [10,20) gives
        // 19, and an empty unit gives its start.
        target = std::max(r.first, r.second - 1);
    }
    setPositions(extend == Wd::Extend ? Start() : target, target);
    return target - old;
}

int TWordSelection::MoveRight(int unit, int count, int extend)
{
    check();
    // Each step selects the whole next cell, and stepping past the table's last cell appends a
    // row, so this loop can grow the table. The loop leaves early once the selection is outside a
    // table row, and the method returns the number of cells moved.
    if (unit == Wd::Cell) {
        int moved = 0;
        for (int i = 0; i < count; ++i) {
            const TSpan &span = m_story->spanAt(End() > Start() ? End() - 1 : Start());
            if (!span.row)
                break;
            TRow *row = span.row;
            TTable *table = row->table;
            // A span in the row whose cell is not in that row is treated as the row's last cell.
            TCell *cell = span.cell && span.cell->row == row ? span.cell : row->cells.back().get();
            size_t r = 0;
            while (table->rows[r].get() != row)
                ++r;
            size_t c = 0;
            while (row->cells[c].get() != cell)
                ++c;
            TCell *next = nullptr;
            if (c + 1 < row->cells.size())
                next = row->cells[c + 1].get();
            else if (r + 1 < table->rows.size())
                next = table->rows[r + 1]->cells.front().get();
            else {
                // From the last cell a new row is added.
                const int before = m_story->length();
                const int rowEnd = StoryEdit::tableRange(*m_story, table).second;
                next = StoryEdit::appendRow(*m_story, table)->cells.front().get();
                // Anchors after the old end of the table move by the amount the story grew.
                m_story->shiftForInsert(rowEnd, m_story->length() - before);
            }
            const auto range = StoryEdit::cellRange(*m_story, next);
            setPositions(range.first, range.second);
            ++moved;
        }
        m_typingAt = -1;
        return moved;
    }
    if (unit != Wd::Character) {
        const int old = End();
        if (extend == Wd::Extend) {
            for (int i = 0; i < count; ++i)
                SetEnd(unitAt(End(), unit).second);
        } else {
            Move(unit, count);
        }
        return End() - old;
    }
    // When extending, End may reach length and take in the final character; a caret may reach only
    // length - 1.
    const int last = m_story->length() - (extend == Wd::Extend ? 0 : 1);
    if (extend == Wd::Extend) {
        const int end = std::min(End() + count, last);
        setPositions(Start(), end);
        return count;
    }
    int pos = End();
    // Collapsing a non-empty selection to its end counts as one step. Selection [3,7) with count 1
    // ends at 7, while a caret at 3 with count 2 ends at 5. The reduced count is returned, not the
    // clamped distance.
    if (Start() != End())
        --count;
    pos = std::clamp(pos + count, 0, last);
    setPositions(pos, pos);
    return count;
}

int TWordSelection::MoveLeft(int unit, int count, int extend)
{
    check();
    // Moves one cell back regardless of count, selecting the previous cell or the last cell of the
    // previous row. Returns 0 at the table's first cell or outside a cell.
    if (unit == Wd::Cell) {
        const TSpan &span = m_story->spanAt(Start());
        if (!span.row || !span.cell)
            return 0;
        TRow *row = span.cell->row;
        TTable *table = row->table;
        size_t r = 0;
        while (table->rows[r].get() != row)
            ++r;
        size_t c = 0;
        while (row->cells[c].get() != span.cell)
            ++c;
        TCell *prev = c > 0 ? row->cells[c - 1].get() : r > 0 ? table->rows[r - 1]->cells.back().get() : nullptr;
        if (!prev)
            return 0;
        const auto range = StoryEdit::cellRange(*m_story, prev);
        setPositions(range.first, range.second);
        return 1;
    }
    // The requested count is returned even when Start is held at 0.
    if (extend == Wd::Extend) {
        setPositions(std::max(0, Start() - count), End());
        return count;
    }
    int pos = Start();
    if (Start() != End())
        --count;
    pos = std::max(0, pos - count);
    setPositions(pos, pos);
    return count;
}

int TWordSelection::MoveDown(int unit, int count, int extend)
{
    check();
    // Starts from the last character inside the selection. In a table, each step goes to the start
    // of the same column in the next row, or to that row's last cell if it has fewer cells; from
    // the last row it goes just past the table. Outside tables, each step goes to the end of the
    // current span. Returns 1 whatever the count.
    int pos = End() > Start() ? End() - 1 : Start();
    const int last = m_story->length() - 1;
    for (int i = 0; i < count; ++i) {
        if (unit == Wd::Story || unit == Wd::Screen || unit == Wd::Window) {
            pos = last;
            break;
        }
        const TSpan &span = m_story->spanAt(pos);
        if (span.row) {
            TRow *row = span.row;
            TTable *table = row->table;
            size_t r = 0;
            while (table->rows[r].get() != row)
                ++r;
            size_t c = row->cells.size() - 1;
            if (span.cell && span.cell->row == row)
                for (c = 0; row->cells[c].get() != span.cell; ++c) {
                }
            if (r + 1 < table->rows.size()) {
                const auto &cells = table->rows[r + 1]->cells;
                pos = StoryEdit::cellRange(*m_story, cells[std::min(c, cells.size() - 1)].get()).first;
            } else {
                pos = StoryEdit::tableRange(*m_story, table).second;
            }
        } else {
            pos = span.end();
        }
        pos = std::min(pos, last);
    }
    setPositions(extend == Wd::Extend ? Start() : pos, pos);
    m_typingAt = -1;
    return 1;
}

int TWordSelection::MoveUp(int unit, int count, int extend)
{
    check();
    int pos = Start();
    for (int i = 0; i < count; ++i) {
        if (unit == Wd::Story) {
            pos = 0;
            break;
        }
        const TSpan &span = m_story->spanAt(pos);
        // Each step goes to the start of the span before the current one, and the first span leads
        // to 0.
        pos = span.start > 0 ? m_story->spanAt(span.start - 1).start : 0;
    }
    setPositions(pos, extend == Wd::Extend ? End() : pos);
    return 1;
}

void TWordSelection::WholeStory()
{
    check();
    // Covers the full length, including the last character that typing and caret moves stop
    // before.
    setPositions(0, m_story->length());
}

// Moves the selection onto the target found by the range's GoTo and returns that target.
TWordRangePtr TWordSelection::GoTo(int what, int which, int count)
{
    TWordRangePtr target = TWordRange::GoTo(what, which, count);
    setPositions(target->Start(), target->End());
    return target;
}

// Inserts the application clipboard's fragment using the application's merge options, without
// selecting the result. An empty clipboard raises TWordError.
void TWordSelection::Paste()
{
    auto fragment = TWordApplication::clipboard();
    if (!fragment)
        throw TWordError(QStringLiteral(u"剪贴板中没有可以粘贴的内容。"));
    insertFragment(*fragment, false, Application()->MergeOptions());
}
