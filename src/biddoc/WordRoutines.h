#pragma once

#include "platform/word/WordRange.h"

#include <memory>

class TWordParagraph;

// Document routines that bid generation and splitting share.
namespace WordRoutines {

// 1 when the range belongs to an open document, 0 for none, -1 when it is dead.
int ObjectAlive(const TWordRangePtr &range);
// 1..9 for a heading, 0 for body text, -1 otherwise or on error.
int OutlineLevelOf(const TWordParagraph &paragraph);
// Makes the paragraph body text; with `keepLook` its font (name, size,
// bold, colour) and alignment stay as they were.
void DemoteToBody(TWordParagraph &paragraph, bool keepLook);
// Every heading paragraph within the range becomes body text keeping its look.
void DemoteHeadings(const TWordRangePtr &range);
// The first section break from the range's end on; when there is none and
// `insert`, a continuous section break is put at the range's end and the
// range just before it is returned; otherwise null.
TWordRangePtr FindSectionBreak(const TWordRangePtr &range, bool insert);
// Removes direct character and paragraph formatting from the range.
void ResetFormatting(const TWordRangePtr &range);

} // namespace WordRoutines
