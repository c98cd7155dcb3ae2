#pragma once

#include "DocModel.h"

#include <QString>

#include <functional>
#include <vector>

// Changes made to content brought from another document, on its items:
// fields that cannot travel become text, its own table of contents goes,
// bookmarks the word processor keeps for itself go, and fields that name a
// renamed bookmark follow it.
namespace MergeFields {

// A field that begins and ends in one paragraph: its items and its code.
struct TField
{
    size_t begin = 0;
    size_t separate = size_t(-1); // none
    size_t end = 0;
    QString code;
    QString keyword() const; // upper-case first word of the code
};
std::vector<TField> fieldsIn(const TParagraph &paragraph);

// Every paragraph of the blocks, in document order (into tables and wrappers).
void paragraphs(TBlockList &blocks, std::vector<TParagraph *> &out);

// Removes the "_GoBack" bookmark (the word processor's last-edit mark).
void dropGoBack(TBlockList &blocks);
// Removes tables of contents: the content controls that hold them and TOC
// fields with their entries. Returns whether one was found.
bool dropTablesOfContents(TBlockList &blocks);
// DOCPROPERTY fields become text: the property's value where the field
// shows text as it is stored, otherwise what the field showed (a date, a
// number or a yes/no written in the field's format, or text the field's
// switches change).
void propertiesToText(TBlockList &blocks, const std::function<QString(const QString &name, bool *found, bool *text)> &property);
// REF, PAGEREF, NOTEREF and HYPERLINK \l fields name bookmarks by their new names.
void renameFieldTargets(TBlockList &blocks, const std::function<QString(const QString &)> &rename);
QString renameInCode(const QString &code, const std::function<QString(const QString &)> &rename);
// Removes paragraphs (from whatever list holds them) and then wrappers left empty.
void removeParagraphs(TBlockList &blocks, const std::vector<TParagraph *> &doomed);

} // namespace MergeFields
