#pragma once

#include <QHash>
#include <QString>

class TDocxDocument;
class TParagraph;

// The list numbers paragraphs of the main story show ("第一章", "1.2",
// "(3)"), counted the way the word processor counts them: by list
// definition, levels restarting below a level that counts on, starts and
// overrides of each list honoured. Used where numbers are written out
// (the entries of a table of contents).
class TListNumbers
{
public:
    explicit TListNumbers(TDocxDocument &document);

    // The number text of a paragraph and what follows it ("\t", " " or
    // nothing); empty when the paragraph is not numbered.
    QString numberOf(const TParagraph *paragraph) const { return m_numbers.value(paragraph); }
    QString suffixOf(const TParagraph *paragraph) const { return m_suffixes.value(paragraph); }

    // Writes every list number of the main story into its paragraph as text
    // and takes the paragraph out of its list, so that a program which counts
    // lists otherwise (legal numbering) shows what the word processor shows.
    static void WriteAsText(TDocxDocument &document);

    // A counter value written in a numbering format ("decimal", "chineseCounting", …).
    static QString format(int value, const QString &numFmt);

private:
    QHash<const TParagraph *, QString> m_numbers;
    QHash<const TParagraph *, QString> m_suffixes;
};
