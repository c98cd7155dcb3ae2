/*
 * Outline-level helpers over the Word object wrappers: they test whether a range still belongs to
 * an open document, read a paragraph's outline level as 0..9, turn headings into body text while
 * putting back their font and alignment, find or add a section break, and strip direct formatting.
 * DemoteHeadings builds on ObjectAlive, OutlineLevelOf and DemoteToBody. No routine keeps state
 * between calls; each works only on the range or paragraph it is given.
 */
#include "WordRoutines.h"

#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordFormat.h"

#include <exception>
#include <functional>

namespace WordRoutines {

// Null gives 0. A range whose document is gone, or whose query throws, gives -1, so callers can
// tell "no range" from "stale range".
int ObjectAlive(const TWordRangePtr &range)
{
    if (!range)
        return 0;
    try {
        return range->IsAlive() && range->Document() ? 1 : -1;
    } catch (const std::exception &) {
        return -1;
    }
}

int OutlineLevelOf(const TWordParagraph &paragraph)
{
    try {
        const int level = paragraph.OutlineLevel();
        if (level >= 1 && level <= 9)
            return level;
        // Word reports body text as outline level 10, which maps to 0 here; any other value
        // outside 1..9 gives -1.
        return level == 10 ? 0 : -1;
    } catch (const std::exception &) {
        return -1;
    }
}

void DemoteToBody(TWordParagraph &paragraph, bool keepLook)
{
    TWordRangePtr range = paragraph.Range();
    if (!keepLook) {
        paragraph.OutlineDemoteToBody();
        if (paragraph.OutlineLevel() != 10)
            paragraph.SetOutlineLevel(10);
        return;
    }
    // The characters without the paragraph mark carry the look of the text.
    TWordRangePtr text = range->Duplicate();
    // The paragraph mark is dropped only when there is more than it. A range 100..121 reads its
    // font from 100..120, while an empty paragraph keeps its one-character range.
    if (text->End() > text->Start() + 1)
        text->SetEnd(text->End() - 1);
    TWordFont font = text->Font();
    const QString name = font.Name();
    const double size = font.Size();
    const int bold = font.Bold();
    const int colour = font.ColorIndex();
    const int alignment = range->ParagraphFormat().Alignment();

    paragraph.OutlineDemoteToBody();
    if (paragraph.OutlineLevel() != 10)
        paragraph.SetOutlineLevel(10); // a level set on the paragraph itself

    // Each value goes back on its own: one the engine cannot set (a theme
    // colour without an index) leaves the others.
    TWordFont after = text->Font();
    const auto keep = [](const std::function<void()> &set) {
        try {
            set();
        } catch (const std::exception &) {
        }
    };
    if (!name.isEmpty())
        keep([&] { after.SetName(name); });
    // A value that is mixed across the text reads as Wd::Undefined and is not written back.
    if (size != Wd::Undefined && size > 0)
        keep([&] { after.SetSize(size); });
    if (bold != Wd::Undefined)
        keep([&] { after.SetBold(bold != 0); });
    if (colour >= 1 && colour <= 16)
        keep([&] { after.SetColorIndex(colour); });
    if (alignment >= Wd::AlignLeft && alignment <= Wd::AlignDistribute)
        keep([&] { range->ParagraphFormat().SetAlignment(alignment); });
}

void DemoteHeadings(const TWordRangePtr &range)
{
    if (ObjectAlive(range) != 1 || range->End() <= range->Start())
        return;
    TWordParagraphs paragraphs = range->Paragraphs();
    const int count = paragraphs.Count();
    // Positions stay where they are: demoting changes no text.
    std::vector<TWordRangePtr> headings;
    // Headings are gathered in one pass and demoted in a second, so the paragraph collection is
    // walked in full before any paragraph changes.
    for (int i = 1; i <= count; ++i) {
        std::shared_ptr<TWordParagraph> p = paragraphs.Item(i);
        const int level = OutlineLevelOf(*p);
        if (level >= 1 && level <= 9)
            headings.push_back(p->Range());
    }
    for (const TWordRangePtr &r : headings) {
        TWordParagraph p(r);
        DemoteToBody(p, true);
    }
}

TWordRangePtr FindSectionBreak(const TWordRangePtr &range, bool insert)
{
    TWordRangePtr probe = range->Duplicate();
    // The search starts at the range's end and runs forward without wrapping, so only a break at
    // or after that point is found. "^b" is Word's search code for a section break; on a hit,
    // probe becomes the found break.
    probe->Collapse(Wd::CollapseEnd);
    TWordFind &find = probe->Find();
    find.Text = QStringLiteral("^b");
    find.Forward = true;
    find.Wrap = Wd::FindStop;
    if (find.Execute())
        return probe;
    if (!insert)
        return nullptr;
    TWordRangePtr at = range->Duplicate();
    at->Collapse(Wd::CollapseEnd);
    const int start = at->Start();
    at->InsertBreak(Wd::SectionBreakContinuous);
    // The returned range is the one character before the new break: a range ending at 500 gives
    // 499..500, and one ending at 0 gives the empty range 0..0.
    return range->Document()->Range(std::max(0, start - 1), start);
}

void ResetFormatting(const TWordRangePtr &range)
{
    range->Font().Reset();
    range->ParagraphFormat().Reset();
}

} // namespace WordRoutines
