/*
 * A table-of-contents handle keeps only an anchor range collapsed where the field begins. Each
 * call finds the table again by that position among TableOfContents::find results, so calls throw
 * once it is gone. Changing levels or updating removes the table and inserts a new one, then moves
 * the anchor to the new begin. The collection class counts and indexes the tables in the order
 * find returns them, and adds new ones only to the main story.
 */
#include "WordTablesOfContents.h"

#include "DocxDocument.h"
#include "StoryEdit.h"
#include "TableOfContents.h"
#include "WordDocument.h"
#include "WordError.h"

TWordTableOfContents::TWordTableOfContents(TWordDocument *document, int begin)
    : m_document(document), m_anchor(document->Range(begin, begin))
{
}

TableOfContents::TToc TWordTableOfContents::locate() const
{
    const int begin = m_anchor->Start();
    for (const TableOfContents::TToc &toc : TableOfContents::find(m_document->model()))
        if (toc.begin == begin)
            return toc;
    throw TWordError(QStringLiteral(u"目录已不存在。"));
}

int TWordTableOfContents::UpperHeadingLevel() const { return locate().upper; }
int TWordTableOfContents::LowerHeadingLevel() const { return locate().lower; }

void TWordTableOfContents::rebuild(int upper, int lower)
{
    // Levels must satisfy 1 <= upper <= lower <= 9; upper 3 with lower 2 throws.
    if (upper < 1 || lower > 9 || upper > lower)
        throw TWordError(QStringLiteral(u"目录的标题级别无效（%1 到 %2）。").arg(upper).arg(lower));
    const TableOfContents::TToc toc = locate();
    TDocxDocument &model = m_document->model();
    // Where the table of contents starts: its content control's first position.
    int at = toc.begin;
    // When a content control wraps the table, the new one is inserted at the first position of the
    // control's paragraphs rather than at the field's begin.
    if (toc.wrapper)
        for (const TSpan &s : model.main().spans())
            if (s.para && s.para->ownerWrapper == toc.wrapper) {
                at = s.start;
                break;
            }
    TableOfContents::remove(model, toc);
    const int begin = TableOfContents::insert(model, at, upper, lower);
    // The anchor must follow the new begin, or later locate() calls would not find the table.
    m_anchor->SetRange(begin, begin);
}

// Raising the upper level drags the lower one along: levels 1..3 with upper set to 5 become 5..5.
// SetLowerHeadingLevel does the reverse, so 3..4 with lower set to 2 becomes 2..2.
void TWordTableOfContents::SetUpperHeadingLevel(int level) { rebuild(level, std::max(level, LowerHeadingLevel())); }
void TWordTableOfContents::SetLowerHeadingLevel(int level) { rebuild(std::min(level, UpperHeadingLevel()), level); }
void TWordTableOfContents::Update() { rebuild(UpperHeadingLevel(), LowerHeadingLevel()); }
void TWordTableOfContents::UpdatePageNumbers() { TableOfContents::updatePageNumbers(m_document->model(), locate()); }
bool TWordTableOfContents::SetPageNumbers(const QStringList &pages)
{
    return TableOfContents::setPageNumbers(m_document->model(), locate(), pages);
}
void TWordTableOfContents::Delete() { TableOfContents::remove(m_document->model(), locate()); }

TWordRangePtr TWordTableOfContents::Range() const
{
    const TableOfContents::TToc toc = locate();
    // end + 1 includes the field's closing character.
    return m_document->Range(toc.begin, toc.end + 1);
}

int TWordTablesOfContents::Count() const { return int(TableOfContents::find(m_document->model()).size()); }

std::shared_ptr<TWordTableOfContents> TWordTablesOfContents::Item(int index) const
{
    const auto tocs = TableOfContents::find(m_document->model());
    if (index < 1 || index > int(tocs.size()))
        throw TWordError(QStringLiteral(u"目录编号 %1 超出范围（共 %2 个目录）。").arg(index).arg(tocs.size()));
    // The handle keeps only the begin position, so it keeps working while the index shifts.
    return std::make_shared<TWordTableOfContents>(m_document, tocs[size_t(index - 1)].begin);
}

std::shared_ptr<TWordTableOfContents> TWordTablesOfContents::Add(TWordRangePtr range, bool, int upperHeadingLevel,
                                                                 int lowerHeadingLevel, bool)
{
    TStory &story = range->story();
    // Only the main story is accepted; any other story throws.
    if (&story != &m_document->model().main())
        throw TWordError(QStringLiteral(u"目录只能插入在正文中。"));
    int pos = range->Start();
    if (range->End() > pos)
        story.shiftForDelete(pos, StoryEdit::deleteRange(story, pos, range->End()));
    const int begin = TableOfContents::insert(m_document->model(), pos, upperHeadingLevel, lowerHeadingLevel);
    return std::make_shared<TWordTableOfContents>(m_document, begin);
}

int TWordTablesOfContents::Format() const { return m_document->tableOfContentsFormat(); }
void TWordTablesOfContents::SetFormat(int format) { m_document->setTableOfContentsFormat(format); }
