#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>

class TDocxDocument;
class TPartCopier;
class TStyleSheet;
class TXmlPart;

// Brings the lists another document's content uses into a document: each
// list definition (abstractNum) and list (num) gets a new id and a new nsid,
// the definitions stay before the lists, and every list gets its own level
// overrides. Ordinary lists start again at their first number; lists that
// number headings keep counting.
class TNumberingMerger
{
public:
    // `sourceNumbering`: the root of the source's numbering part (null: none).
    TNumberingMerger(TDocxDocument &target, pugi::xml_node sourceNumbering, const QString &sourceNumberingPart,
                     const TStyleSheet &sourceStyles, TPartCopier &parts, bool restartLists);
    ~TNumberingMerger();

    // Maps a style of the source to one here; set by the merger.
    std::function<QString(const QString &sourceStyleId)> styleMapper;

    // The source's paragraphs use the list `sourceNumId`, in their order:
    // of the lists on one definition, the first used is the one that starts again.
    void noteUse(const QString &sourceNumId);
    // The list here for the source's list `sourceNumId` ("0" stays "0"); empty when it has none.
    QString mapNum(const QString &sourceNumId);
    // A list of this document that starts again for the pasted content: a new
    // list on the same definition with its first level's start as override
    // (`numId` itself when it numbers headings, which keep counting).
    QString restartOf(const QString &numId, const std::function<bool(const QString &styleId)> &isHeadingStyle);

private:
    QString mapAbstract(const QString &sourceAbstractId);
    QString mapPictureBullet(const QString &sourceId);
    bool numbersHeadings(pugi::xml_node abstractNum) const;
    QString freshNsid();
    void mapStyleReference(pugi::xml_node element);

    TDocxDocument &m_target;
    TPartCopier &m_parts;
    const TStyleSheet &m_sourceStyles;
    QString m_sourcePart;
    bool m_restart;
    QHash<QString, pugi::xml_node> m_sourceNums, m_sourceAbstracts, m_sourcePictures;
    QSet<QString> m_headingNums; // source lists named by heading styles
    QHash<QString, QString> m_nums, m_abstracts, m_pictures;
    QSet<QString> m_nsids;
    int m_nextNum = 1, m_nextAbstract = 0, m_nextPicture = 0;
    QHash<QString, QString> m_restarted;
    QSet<QString> m_restartedAbstracts;       // source definitions whose counting starts again
    QSet<QString> m_restartedTargetAbstracts; // the same for definitions of the document
    QSet<QString> m_made;                     // lists made for the source's
    QHash<QString, QString> m_firstUse;       // source definition → the list its first paragraph uses
    void scanTarget();
    bool m_scanned = false;
    pugi::xml_node m_firstNum, m_firstAbstract;
};
