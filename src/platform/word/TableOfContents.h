#pragma once

#include <QStringList>

#include <QString>

#include <vector>

class TDocxDocument;
class TWrapperBlock;

// Tables of contents of the main story, in the word processor's own form: a
// content control of the "Table of Contents" gallery holding a TOC field
// (\o "1-N" \h \z \u) whose result is the finished entries, one paragraph
// each in the TOC n styles, every entry a link to a "_Toc" bookmark on its
// heading with the heading's list number, its text and a PAGEREF field
// holding an estimated page number. Programs that do not update fields show
// the entries as they are stored.
namespace TableOfContents {

struct TToc
{
    int begin = -1;  // position of the TOC field's begin character
    int end = -1;    // position of its end character
    QString code;
    int upper = 1;   // heading levels listed
    int lower = 9;
    TWrapperBlock *wrapper = nullptr; // the content control holding it, when it holds only it
};

// The tables of contents of the main story, in order.
std::vector<TToc> find(TDocxDocument &document);
// Inserts one at `pos` of the main story, listing the headings of levels
// upper..lower; returns the position of its field's begin character.
int insert(TDocxDocument &document, int pos, int upper, int lower);
// Removes it (with its content control); returns the positions removed.
int remove(TDocxDocument &document, const TToc &toc);
// Writes the estimated page number of each entry's heading into its PAGEREF field.
void updatePageNumbers(TDocxDocument &document, const TToc &toc);
// Writes `pages` (one text per entry, in order, as a layout program worked
// them out) into the entries' PAGEREF fields. False, changing nothing, when
// the table has another number of entries.
bool setPageNumbers(TDocxDocument &document, const TToc &toc, const QStringList &pages);

// The text shown when no heading is found.
QString noEntriesText();

} // namespace TableOfContents
