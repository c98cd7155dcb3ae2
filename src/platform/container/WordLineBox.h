#pragma once

#include <QTextBlock>
#include <QTextBlockFormat>

// Line boxes of paragraphs in table cells.
//
// A line's height and baseline follow the fonts its characters use: a cell
// holding only figures (in the Western font) gets a lower line with a higher
// baseline than the cell beside it holding Chinese (in the East Asian font),
// and the two no longer stand on one baseline across the row. On paper every
// line of such a paragraph is as high as its East Asian font makes it,
// whatever characters it holds. The view gives each paragraph of a cell a
// fixed line box computed from all the fonts its characters name (Western and
// East Asian alike) and its line spacing; the spacing the document holds is
// kept beside it and is what is written back.
namespace TWordLineBox {

// The block format with the paragraph's own line spacing in place of the view's line box.
QTextBlockFormat withWordSpacing(QTextBlockFormat f);

// Gives `f`, the format of `block`, the line box its fonts call for when the
// block is in a table cell and its spacing is single, multiple or "at least".
// Exact spacing, pictures in the paragraph and paragraphs outside tables keep
// their own spacing.
void fit(QTextBlockFormat &f, const QTextBlock &block);

// Fits the blocks from `from` to `to` (positions) and sets the formats that
// changed, joined to the last edit so that one undo takes both back.
void refit(QTextDocument *doc, int from, int to);

// Fits every block of a document being built (no undo).
void fitAll(QTextDocument *doc);

} // namespace TWordLineBox
