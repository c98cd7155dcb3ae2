#pragma once

#include "DocModel.h"

#include <QHash>
#include <QSet>
#include <QString>

class TDocxDocument;

// Ids that must stay unique in a document when content of another document
// comes in: bookmarks (ids and names), content controls. The document's own
// ids are read once; the source's are mapped to free ones.
class TMergeIds
{
public:
    explicit TMergeIds(TDocxDocument &target);

    // Bookmark names of the source, read before anything is mapped, so that
    // fields naming a bookmark and the bookmark itself agree.
    void reserveNames(const QStringList &sourceNames);
    QString bookmarkName(const QString &sourceName);
    QString bookmarkId(const QString &sourceId);
    // The new name of a source bookmark already seen (the name itself otherwise).
    QString renamedName(const QString &sourceName) const { return m_renamed.value(sourceName, sourceName); }
    bool renamedAny() const { return m_renamedAny; }
    // A content control id not in use.
    QString contentControlId();

    // Notes every bookmark and content control of blocks or of an XML tree.
    void note(TBlockList &blocks);
    void note(pugi::xml_node tree);
    // The bookmark names of blocks.
    static void bookmarkNames(TBlockList &blocks, QStringList &out);

private:
    void noteElement(pugi::xml_node n);

    QSet<QString> m_names;          // lower case: bookmark names are compared without case
    QHash<QString, QString> m_renamed;
    QHash<QString, QString> m_ids;
    QSet<QString> m_controlIds;
    int m_nextBookmark = 0;
    quint32 m_nextControl = 0x2A000000;
    bool m_renamedAny = false;
};
