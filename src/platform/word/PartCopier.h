#pragma once

#include "OpcPackage.h"

#include <QHash>
#include <QString>

#include <functional>

class TDocxDocument;

// Brings parts of another package into a document: the relationships of a
// copied part of content become relationships of the part that now holds it.
// Pictures are stored once (by content hash); other parts (charts, embedded
// objects, diagrams) are copied under free names with the parts they refer
// to, and their content types are added.
class TPartCopier
{
public:
    TPartCopier(TDocxDocument &target, const TOpcPackage &source);

    // Makes the copy of a header or footer for a relationship of the
    // source's main part; returns the new relationship id of the target's
    // main part (empty: left out). Set by the merger.
    std::function<QString(const TOpcRelationship &relationship)> headerFooterCopier;

    // The id, among the relationships of `targetPart`, of what relationship
    // `id` of `sourcePart` refers to; empty when it cannot be brought along.
    QString mapRelationship(const QString &sourcePart, const QString &id, const QString &targetPart);
    // Copies a part of the source (with what it refers to); returns its name here.
    QString copyPart(const QString &sourceName);

    const TOpcPackage &source() const { return m_source; }
    const TOpcRelationships &sourceRelationships(const QString &part);

private:
    TDocxDocument &m_target;
    const TOpcPackage &m_source;
    QHash<QString, QString> m_copied;   // source part (lower case) → target part
    QHash<QString, QString> m_mapped;   // source part, id, target part → id
    QHash<QString, QString> m_toPart;   // target part, type, part referred to → id
    QHash<QString, TOpcRelationships> m_sourceRels;
};
