/*
 * Copies parts from a source package into the target document and keeps their relationships
 * working. mapRelationship turns an id on a source part into an id on a target part, calling
 * copyPart for internal targets; copyPart copies a part and, recursively, each internal part it
 * refers to. Caches of copied parts, mapped ids, ids per referred part and source relationship
 * lists make repeated calls return the same answers. Headers and footers go through
 * headerFooterCopier instead.
 */
#include "PartCopier.h"

#include "DocxDocument.h"

TPartCopier::TPartCopier(TDocxDocument &target, const TOpcPackage &source) : m_target(target), m_source(source) {}

// Each source part's relationships are read once and kept for later calls.
const TOpcRelationships &TPartCopier::sourceRelationships(const QString &part)
{
    auto it = m_sourceRels.find(part);
    if (it == m_sourceRels.end())
        it = m_sourceRels.insert(part, m_source.relationships(part));
    return *it;
}

QString TPartCopier::mapRelationship(const QString &sourcePart, const QString &id, const QString &targetPart)
{
    // Results, empty ones included, are cached per source part, id and target part, so a failed
    // mapping is not retried.
    const QString key = sourcePart + u'\n' + id + u'\n' + targetPart;
    if (auto it = m_mapped.constFind(key); it != m_mapped.constEnd())
        return *it;
    QString mapped;
    if (const TOpcRelationship *r = sourceRelationships(sourcePart).byId(id)) {
        if (r->external) {
            mapped = m_target.addRelationship(targetPart, r->type, r->target, true);
        } else if (r->type.endsWith(u"/header") || r->type.endsWith(u"/footer")) {
            // Header and footer relationships map only on the target's main part and only when
            // headerFooterCopier is set; otherwise they map to empty.
            if (headerFooterCopier && targetPart == m_target.mainPart())
                mapped = headerFooterCopier(*r);
        } else {
            const QString part = TOpcPackage::resolveTarget(sourcePart, r->target);
            // A target the source package lacks maps to empty.
            if (m_source.hasPart(part)) {
                const QString copy = copyPart(part);
                // One relationship per part referred to (a picture used twice is one part).
                const QString sameKey = targetPart + u'\n' + r->type + u'\n' + copy;
                mapped = m_toPart.value(sameKey);
                if (mapped.isEmpty()) {
                    mapped = m_target.addRelationship(targetPart, r->type, TOpcPackage::relativeTarget(targetPart, copy));
                    m_toPart.insert(sameKey, mapped);
                }
            }
        }
    }
    m_mapped.insert(key, mapped);
    return mapped;
}

QString TPartCopier::copyPart(const QString &sourceName)
{
    // Names are compared in lower case, so two spellings of the same part are copied once.
    const QString key = sourceName.toLower();
    if (auto it = m_copied.constFind(key); it != m_copied.constEnd())
        return *it;
    const QByteArray bytes = m_source.part(sourceName);
    const QString type = m_source.contentType(sourceName);
    const QString ext = sourceName.mid(sourceName.lastIndexOf(u'.') + 1);
    // Pictures, recognised by path or content type, go through mediaPart and their own
    // relationships are not followed.
    if (sourceName.startsWith(u"word/media/", Qt::CaseInsensitive) || type.startsWith(u"image/")) {
        const QString part = m_target.mediaPart(bytes, ext);
        if (!type.isEmpty() && m_target.package().contentType(part).isEmpty())
            m_target.package().setOverride(part, type);
        m_copied.insert(key, part);
        return part;
    }
    TOpcPackage &package = m_target.package();
    const QString name = package.uniquePartName(sourceName);
    m_copied.insert(key, name); // before the parts it refers to: a cycle ends here
    package.setPart(name, bytes);
    if (!type.isEmpty() && package.contentType(name) != type)
        package.setOverride(name, type);
    // The copy refers to copies of what the original refers to, by the same ids.
    const TOpcRelationships own = sourceRelationships(sourceName);
    if (!own.isEmpty()) {
        TOpcRelationships rels;
        // Each relationship keeps its id; only an internal target that exists in the source is
        // rewritten, and all others are copied as they stand.
        for (TOpcRelationship r : own.items()) {
            if (!r.external) {
                const QString target = TOpcPackage::resolveTarget(sourceName, r.target);
                if (m_source.hasPart(target))
                    r.target = TOpcPackage::relativeTarget(name, copyPart(target));
            }
            rels.append(r);
        }
        package.setRelationships(name, rels);
    }
    return name;
}
