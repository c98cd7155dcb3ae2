#pragma once

#include "CheckTypes.h"

#include <QByteArray>

// Reads a node file or a generated bid for the checks: the paragraphs of a
// document in reading order (table cells included, with their table, row and
// cell), the headings' levels from the styles, and what the document carries
// besides its text: properties, comments, tracked changes, the paragraphs of
// its table of contents and the page numbering of its sections.
namespace DocxText {

// A DOCX file's facts; `valid` false when the bytes are not a readable document.
TDocFacts Read(const QByteArray &bytes);

// The paragraphs of any node file (its bytes, inflated): a document's
// paragraphs, a workbook's strings or a text file's lines; none for pictures,
// drawings and unreadable files.
QList<TCheckParagraph> ParagraphsOf(const QByteArray &bytes);

} // namespace DocxText
