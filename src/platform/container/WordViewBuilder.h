#pragma once

#include "WordViewTypes.h"

#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>

#include <pugixml.hpp>

#include <vector>

class QTextDocument;
class QTextTable;
class TDocxDocument;
class TWordFormats;

// The page of a section, in pixels at 96 per inch.
struct TWordPageGeometry
{
    double width = 793.7;   // A4
    double height = 1122.5;
    double left = 120, right = 120, top = 96, bottom = 96;

    static TWordPageGeometry of(pugi::xml_node sectPr);
};

// Fills a QTextDocument with the main story of an engine document (see
// WordViewTypes.h for what the view's formats carry).
class TWordViewBuilder
{
public:
    TWordViewBuilder(TDocxDocument &document, TWordFormats &formats, TWordViewItems &items);

    void build(QTextDocument *view);
    // Images of the document's pictures, by relationship id of the main part.
    QImage pictureOf(pugi::xml_node object, QSizeF *size);

    // Numbered paragraphs: the labels are counted again after every change.
    static void relabel(QTextDocument *view, TWordFormats &formats);
    // A list paragraph's format as the view shows it: `bf` holds the
    // paragraph's own indents; its label goes into the hanging indent, or
    // before the text of the first line when there is none.
    static void placeListLabel(QTextBlockFormat &bf, TWordFormats &formats, const QFont &font);
    // The first-line indent of the paragraph behind a view's block format
    // (the other way round from placeListLabel).
    static double firstLineIndent(const QTextBlockFormat &bf);

private:
    void blocks(TBlockList &list);
    void paragraph(TParagraph &p);
    void table(TTable &t);
    // A block the view shows as a grey label and the model keeps as it is.
    void placeholder(TBlock *block, const QString &text);
    void startBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat);
    void flushHidden();
    void insertObject(const TInline &item, const QTextCharFormat &base);
    void insertText(const QString &text, const QTextCharFormat &format);
    int textEntry(const TInline &item);
    QString objectLabel(const TInline &item) const;

    TDocxDocument &m_document;
    TWordFormats &m_formats;
    TWordViewItems &m_items;
    QTextDocument *m_view = nullptr;
    QTextCursor m_cursor;
    bool m_freshBlock = true;    // the cursor is in an empty block waiting for its paragraph
    TParagraph *m_para = nullptr;
    std::vector<TInline> m_hidden; // items collected for the next hidden object
    QTextCharFormat m_hiddenFormat;
    std::vector<bool> m_fields;  // open fields: true while in their code
    int m_deleted = 0;           // depth of deletion wrappers
    int m_tableDepth = 0;        // tables the cursor is in
    bool m_breakNext = false;    // the next block starts a new page
    QHash<const void *, int> m_textEntries;
    QHash<QString, QImage> m_pictures;
    int m_pictureCount = 0;
    int m_noteCount = 0;
    // The paragraph before, for spacing between paragraphs of the same style.
    QTextBlock m_prevBlock;
    QString m_prevStyle;
    bool m_prevContextual = false;
};
