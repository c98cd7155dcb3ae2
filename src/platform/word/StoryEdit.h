#pragma once

#include "Story.h"

#include <QString>

#include <functional>
#include <vector>

// Editing primitives on a story's model. Positions are story positions.
// These change the model only; the caller moves live anchors (Story::shift…).
namespace StoryEdit {

// Item boundary at `offset` within the paragraph (splitting a text item);
// returns the index of the first item at or after it. Wrapper ends at the
// offset stay before the boundary.
size_t splitItems(TParagraph *para, int offset);

// Inserts text with run properties `rPr` (may be null). "\r", "\n" and
// "\r\n" end paragraphs, "\v" is a line break, "\t" a tab, "\f" a page
// break; other control characters are dropped. Returns the positions added.
int insertText(TStory &story, int pos, const QString &text, pugi::xml_node rPr);
// Inserts inline items into the paragraph at `pos`; returns their width.
int insertItems(TStory &story, int pos, const std::vector<TInline> &items);
// Ends the paragraph at `pos` with a new mark (one position).
void splitParagraph(TStory &story, int pos);
// Removes [a, b) as far as it can be removed (table cell and row marks and
// the story's last mark stay); returns how many positions went.
int deleteRange(TStory &story, int a, int b);

// A section break at `pos`: the section that follows starts on a new page or
// continues on the same one; it links to the previous section's headers.
void insertSectionBreak(TStory &story, int pos, bool continuous);
// The section properties that govern a paragraph of the main story.
pugi::xml_node governingSectPr(TStory &story, TParagraph *para);
// Text width of a section in twips.
int textWidth(pugi::xml_node sectPr);

// Tables.
TTable *insertTable(TStory &story, int pos, int rows, int columns);
TRow *appendRow(TStory &story, TTable *table);
TTable *convertToTable(TStory &story, int a, int b, const QString &separator, int rows, int columns);
// Merges the rectangle of cells from (row1, col1) to (row2, col2), 0-based cell indices.
void mergeCells(TStory &story, TTable *table, int row1, int col1, int row2, int col2);
// First and last positions of a table (its first cell to its last row mark).
std::pair<int, int> tableRange(TStory &story, TTable *table);
std::pair<int, int> cellRange(TStory &story, TCell *cell); // content, without the end-of-cell mark

// Formatting.
void formatRuns(TStory &story, int a, int b, const std::function<void(pugi::xml_node)> &change);
std::vector<TParagraph *> paragraphs(TStory &story, int a, int b);
pugi::xml_node ensurePPr(TStory &story, TParagraph *para);
// Run properties for text inserted at `pos` (the character before it, else the paragraph mark's).
pugi::xml_node formatAt(TStory &story, int pos);
// Run properties usable inside a run, copied from a paragraph mark's.
pugi::xml_node runPropsFromMark(TStory &story, pugi::xml_node markRPr);

} // namespace StoryEdit
