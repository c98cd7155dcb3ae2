#pragma once

#include "MergeIds.h"
#include "MergeOptions.h"
#include "NotesMerger.h"
#include "NumberingMerger.h"
#include "PartCopier.h"
#include "StyleMerger.h"
#include "StyleSheet.h"
#include "XmlPart.h"

#include <QHash>
#include <QSet>

#include <memory>

struct TFragment;
class TDocxDocument;
class TStory;

// Pastes content of another document (a copied range, or a whole document
// being inserted) into a document part by part: relationships and the
// parts they lead to, styles by name, lists with new ids, footnotes,
// endnotes and comments, bookmarks and content controls under free ids,
// the headers and footers of its sections, fields that cannot travel made
// text. One merger serves one paste.
class TDocumentMerger
{
public:
    TDocumentMerger(TDocxDocument &target, const TFragment &fragment, const TMergeOptions &options);
    ~TDocumentMerger();

    // Returns the number of positions added to the story.
    int paste(TStory &story, int pos);

private:
    // Adapts a copied XML tree to the part it now belongs to.
    void fixTree(pugi::xml_node root, const QString &sourcePart, const QString &targetPart);
    void fixElement(pugi::xml_node n, const QString &sourcePart, const QString &targetPart,
                    std::vector<pugi::xml_node> &doomed);
    // The item-level changes every copied story gets.
    void fixItems(TBlockList &blocks);
    void fixBlockNodes(TBlockList &blocks, const QString &sourcePart, const QString &targetPart);
    QString copyHeaderFooter(const TOpcRelationship &relationship);
    QString emptyHeaderFooter(bool header);
    // The list a paragraph style of the source gives (through the styles it is based on).
    QString sourceStyleNum(QString styleId) const;
    void marksIntoLastParagraph(TBlockList &blocks);

    // Sections brought in: header and footer references, how they start.
    void placeSections(TStory &story, TBlockList &blocks, pugi::xml_node governing, pugi::xml_node &finalSect);
    void afterPlacement(TStory &story, pugi::xml_node governing, const QHash<QString, QString> &shownBefore, bool pastedSections);
    QHash<QString, QString> effectiveReferences(TStory &story, pugi::xml_node sectPr);

    TDocxDocument &m_target;
    const TFragment &m_fragment;
    TMergeOptions m_options;
    QString m_sourceMain;
    TStyleSheet m_parsedStyles;              // the source's styles when only their bytes came
    const TStyleSheet *m_sourceStyles;
    TXmlPart m_parsedNumbering;
    TPartCopier m_parts;
    std::unique_ptr<TStyleMerger> m_styles;
    std::unique_ptr<TNumberingMerger> m_numbering;
    std::unique_ptr<TNotesMerger> m_notes;
    std::unique_ptr<TMergeIds> m_ids;
    QHash<QString, QString> m_headers;  // source header or footer part → relationship id here
    QString m_emptyHeader, m_emptyFooter;
    bool m_sourceEvenOdd = false;
};
