/*
 * Copies list definitions, list instances and picture bullets from a source numbering part into
 * the target's, giving each a fresh id above those in use, and can make ordinary lists start
 * again. The constructor indexes the source part and records which source lists heading styles
 * refer to. mapNum is the entry point: it scans the target once, then maps the definition through
 * mapAbstract. mapAbstract in turn maps picture bullets and rewrites style references through the
 * styleMapper callback. mapNum then adds a start override where needed. restartOf applies the same
 * restart to lists already in the target. When noteUse has recorded source lists in order of use,
 * only the first list of each definition restarts.
 */
#include "NumberingMerger.h"

#include "DocxDocument.h"
#include "PartCopier.h"
#include "StyleSheet.h"
#include "XmlNamespaces.h"
#include "XmlPart.h"

#include <QRandomGenerator>

#include <cstring>

namespace {

QString s(const char *v) { return QString::fromUtf8(v); }
QByteArray u8(const QString &v) { return v.toUtf8(); }

} // namespace

TNumberingMerger::TNumberingMerger(TDocxDocument &target, pugi::xml_node sourceNumbering, const QString &sourceNumberingPart,
                                   const TStyleSheet &sourceStyles, TPartCopier &parts, bool restartLists)
    : m_target(target), m_parts(parts), m_sourceStyles(sourceStyles), m_sourcePart(sourceNumberingPart), m_restart(restartLists)
{
    // Source entries are indexed by their id attribute; a repeated id keeps the last element
    // found.
    const pugi::xml_node root = sourceNumbering;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (!std::strcmp(n.name(), "w:num"))
            m_sourceNums.insert(s(n.attribute("w:numId").value()), n);
        else if (!std::strcmp(n.name(), "w:abstractNum"))
            m_sourceAbstracts.insert(s(n.attribute("w:abstractNumId").value()), n);
        else if (!std::strcmp(n.name(), "w:numPicBullet"))
            m_sourcePictures.insert(s(n.attribute("w:numPicBulletId").value()), n);
    }
    // Lists that heading styles use.
    for (pugi::xml_node st = sourceStyles.part().root().child("w:style"); st; st = st.next_sibling("w:style"))
        if (pugi::xml_node num = st.child("w:pPr").child("w:numPr").child("w:numId"))
            if (sourceStyles.styleOutlineLevel(s(st.attribute("w:styleId").value())) <= 9)
                m_headingNums.insert(s(num.attribute("w:val").value()));
}

TNumberingMerger::~TNumberingMerger() = default;

// Draws a random 32-bit value as 8 upper-case hex digits (0x1a2b gives "00001A2B"), redrawing
// until it matches no target nsid and no nsid given earlier. scanTarget stores target nsids in
// upper case, so the comparison ignores case.
QString TNumberingMerger::freshNsid()
{
    QString nsid;
    do {
        nsid = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')).toUpper();
    } while (m_nsids.contains(nsid));
    m_nsids.insert(nsid);
    return nsid;
}

// With no mapper, or a mapper returning empty, the reference element is removed, so no reference
// to an unmapped style stays behind.
void TNumberingMerger::mapStyleReference(pugi::xml_node element)
{
    if (!element)
        return;
    const QString mapped = styleMapper ? styleMapper(s(element.attribute("w:val").value())) : QString();
    if (mapped.isEmpty())
        element.parent().remove_child(element);
    else
        element.attribute("w:val").set_value(u8(mapped).constData());
}

// A definition numbers headings when any of its levels is tied to a style of outline level at most
// 9, or when a source list used by a heading style points at it.
bool TNumberingMerger::numbersHeadings(pugi::xml_node abstractNum) const
{
    for (pugi::xml_node lvl = abstractNum.child("w:lvl"); lvl; lvl = lvl.next_sibling("w:lvl"))
        if (pugi::xml_node st = lvl.child("w:pStyle"))
            if (m_sourceStyles.styleOutlineLevel(s(st.attribute("w:val").value())) <= 9)
                return true;
    const QString id = s(abstractNum.attribute("w:abstractNumId").value());
    for (const QString &num : m_headingNums)
        if (pugi::xml_node n = m_sourceNums.value(num))
            if (s(n.child("w:abstractNumId").attribute("w:val").value()) == id)
                return true;
    return false;
}

QString TNumberingMerger::mapPictureBullet(const QString &sourceId)
{
    if (auto it = m_pictures.constFind(sourceId); it != m_pictures.constEnd())
        return *it;
    const pugi::xml_node source = m_sourcePictures.value(sourceId);
    if (!source) {
        m_pictures.insert(sourceId, QString());
        return {};
    }
    TXmlPart &part = m_target.numbering(true);
    const QString id = QString::number(m_nextPicture++);
    m_pictures.insert(sourceId, id);
    pugi::xml_node root = part.root();
    // The copy goes before the first definition or, lacking one, before the first list; otherwise
    // it is appended.
    pugi::xml_node before = root.child("w:abstractNum") ? root.child("w:abstractNum") : root.child("w:num");
    pugi::xml_node copy = before ? root.insert_copy_before(source, before) : root.append_copy(source);
    copy.attribute("w:numPicBulletId").set_value(u8(id).constData());
    // The picture of the bullet: a relationship of the numbering part.
    for (pugi::xml_node cur = copy; cur;) {
        // Each "r:"-prefixed attribute on the copy or its descendants names a relationship of the
        // source numbering part; it is replaced by the id mapped into the target part.
        for (pugi::xml_attribute a = cur.first_attribute(); a; a = a.next_attribute())
            if (!std::strncmp(a.name(), "r:", 2))
                a.set_value(u8(m_parts.mapRelationship(m_sourcePart, s(a.value()), part.name())).constData());
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        while (cur && cur != copy && !cur.next_sibling())
            cur = cur.parent();
        cur = cur && cur != copy ? cur.next_sibling() : pugi::xml_node();
    }
    return id;
}

// Relies on scanTarget having run, as mapNum ensures, for m_nextAbstract, m_firstNum and the nsid
// set. Each source definition maps once; one the source lacks maps to empty.
QString TNumberingMerger::mapAbstract(const QString &sourceId)
{
    if (auto it = m_abstracts.constFind(sourceId); it != m_abstracts.constEnd())
        return *it;
    const pugi::xml_node source = m_sourceAbstracts.value(sourceId);
    if (!source) {
        m_abstracts.insert(sourceId, QString());
        return {};
    }
    TXmlPart &part = m_target.numbering(true);
    pugi::xml_node root = part.root();
    const QString id = QString::number(m_nextAbstract++);
    m_abstracts.insert(sourceId, id);
    // Every list definition comes before the first list.
    pugi::xml_node before = m_firstNum ? m_firstNum : root.child("w:numIdMacAtCleanup");
    // With no list and no w:numIdMacAtCleanup in the target, the definition is appended.
    pugi::xml_node copy = before ? root.insert_copy_before(source, before) : root.append_copy(source);
    if (!m_firstAbstract)
        m_firstAbstract = copy;
    copy.attribute("w:abstractNumId").set_value(u8(id).constData());
    // The copy gets an nsid unlike every target nsid and every one given before.
    if (pugi::xml_node nsid = copy.child("w:nsid"))
        nsid.attribute("w:val").set_value(u8(freshNsid()).constData());
    mapStyleReference(copy.child("w:numStyleLink"));
    mapStyleReference(copy.child("w:styleLink"));
    for (pugi::xml_node lvl = copy.child("w:lvl"); lvl; lvl = lvl.next_sibling("w:lvl")) {
        mapStyleReference(lvl.child("w:pStyle"));
        if (pugi::xml_node pic = lvl.child("w:lvlPicBulletId")) {
            const QString mapped = mapPictureBullet(s(pic.attribute("w:val").value()));
            // A level whose picture bullet is missing in the source loses its w:lvlPicBulletId.
            if (mapped.isEmpty())
                lvl.remove_child(pic);
            else
                pic.attribute("w:val").set_value(u8(mapped).constData());
        }
    }
    part.dirty = true;
    return id;
}

// Runs once and creates the target numbering part if absent. It sets each next id to one past the
// largest in use (numIds 1 and 3 give 4), notes the first list and definition, and records
// existing nsids.
void TNumberingMerger::scanTarget()
{
    if (m_scanned)
        return;
    m_scanned = true;
    const pugi::xml_node root = m_target.numbering(true).root();
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (!std::strcmp(n.name(), "w:num")) {
            m_nextNum = std::max(m_nextNum, n.attribute("w:numId").as_int() + 1);
            if (!m_firstNum)
                m_firstNum = n;
        } else if (!std::strcmp(n.name(), "w:abstractNum")) {
            m_nextAbstract = std::max(m_nextAbstract, n.attribute("w:abstractNumId").as_int() + 1);
            m_nsids.insert(s(n.child("w:nsid").attribute("w:val").value()).toUpper());
            if (!m_firstAbstract)
                m_firstAbstract = n;
        } else if (!std::strcmp(n.name(), "w:numPicBullet")) {
            m_nextPicture = std::max(m_nextPicture, n.attribute("w:numPicBulletId").as_int() + 1);
        }
    }
}

// Gives a list already in the target a new instance on the same definition so it starts again. The
// numId is returned unchanged when this merger made it, the target has no numbering part, the list
// or its definition is missing, or a level is styled as a heading per isHeadingStyle. Each numId
// is decided once and cached.
QString TNumberingMerger::restartOf(const QString &numId, const std::function<bool(const QString &)> &isHeadingStyle)
{
    // A list brought in by this paste already starts as it should.
    if (m_made.contains(numId))
        return numId;
    if (auto it = m_restarted.constFind(numId); it != m_restarted.constEnd())
        return *it;
    // Passing false leaves a missing numbering part uncreated.
    TXmlPart &part = m_target.numbering(false);
    QString result = numId;
    if (!part.isNull()) {
        scanTarget();
        pugi::xml_node root = part.root();
        const pugi::xml_node num = root.find_child_by_attribute("w:num", "w:numId", u8(numId).constData());
        const pugi::xml_node def = root.find_child_by_attribute("w:abstractNum", "w:abstractNumId",
                                                                num.child("w:abstractNumId").attribute("w:val").value());
        bool headings = false;
        int start = 1;
        // The start value comes from level 0's w:start, 1 without it: a w:start of 5 gives a
        // startOverride of 5.
        for (pugi::xml_node lvl = def.child("w:lvl"); lvl; lvl = lvl.next_sibling("w:lvl")) {
            if (pugi::xml_node st = lvl.child("w:pStyle"); st && isHeadingStyle(s(st.attribute("w:val").value())))
                headings = true;
            if (lvl.attribute("w:ilvl").as_int() == 0 && lvl.child("w:start"))
                start = lvl.child("w:start").attribute("w:val").as_int();
        }
        if (num && def && !headings) {
            result = QString::number(m_nextNum++);
            pugi::xml_node cleanup = root.child("w:numIdMacAtCleanup");
            // The new list goes before w:numIdMacAtCleanup when present, so that element stays
            // last.
            pugi::xml_node fresh = cleanup ? root.insert_child_before("w:num", cleanup) : root.append_child("w:num");
            fresh.append_attribute("w:numId") = u8(result).constData();
            fresh.append_child("w:abstractNumId").append_attribute("w:val") = num.child("w:abstractNumId").attribute("w:val").value();
            // Lists on one definition count on from each other: the first
            // of them starts again, the others go on from it.
            const QString abstractId = s(def.attribute("w:abstractNumId").value());
            if (!m_restartedTargetAbstracts.contains(abstractId)) {
                m_restartedTargetAbstracts.insert(abstractId);
                pugi::xml_node o = fresh.append_child("w:lvlOverride");
                o.append_attribute("w:ilvl") = "0";
                o.append_child("w:startOverride").append_attribute("w:val") = start;
            }
            part.dirty = true;
        }
    }
    m_restarted.insert(numId, result);
    return result;
}

// Records, per source definition, the first source list seen using it; unknown list ids are
// ignored.
void TNumberingMerger::noteUse(const QString &sourceNumId)
{
    const pugi::xml_node source = m_sourceNums.value(sourceNumId);
    const QString abstractId = s(source.child("w:abstractNumId").attribute("w:val").value());
    if (source && !m_firstUse.contains(abstractId))
        m_firstUse.insert(abstractId, sourceNumId);
}

QString TNumberingMerger::mapNum(const QString &sourceNumId)
{
    // numId 0 means no numbering in WordprocessingML and passes through unchanged.
    if (sourceNumId == u"0")
        return sourceNumId;
    // Each source list maps once; lists whose instance or definition the source lacks map to
    // empty, and that is cached.
    if (auto it = m_nums.constFind(sourceNumId); it != m_nums.constEnd())
        return *it;
    const pugi::xml_node source = m_sourceNums.value(sourceNumId);
    if (!source) {
        m_nums.insert(sourceNumId, QString());
        return {};
    }
    scanTarget();
    const QString sourceAbstract = s(source.child("w:abstractNumId").attribute("w:val").value());
    const QString abstractId = mapAbstract(sourceAbstract);
    if (abstractId.isEmpty()) {
        m_nums.insert(sourceNumId, QString());
        return {};
    }
    TXmlPart &part = m_target.numbering(true);
    pugi::xml_node root = part.root();
    const QString id = QString::number(m_nextNum++);
    m_nums.insert(sourceNumId, id);
    // Listed in m_made so restartOf leaves this list as it is.
    m_made.insert(id);
    pugi::xml_node cleanup = root.child("w:numIdMacAtCleanup");
    // The copy keeps the source's level overrides, whose styles and picture bullets are adapted
    // below.
    pugi::xml_node copy = cleanup ? root.insert_copy_before(source, cleanup) : root.append_copy(source);
    if (!m_firstNum)
        m_firstNum = copy;
    copy.attribute("w:numId").set_value(u8(id).constData());
    copy.child("w:abstractNumId").attribute("w:val").set_value(u8(abstractId).constData());
    for (pugi::xml_node o = copy.child("w:lvlOverride"); o; o = o.next_sibling("w:lvlOverride"))
        if (pugi::xml_node lvl = o.child("w:lvl")) {
            mapStyleReference(lvl.child("w:pStyle"));
            if (pugi::xml_node pic = lvl.child("w:lvlPicBulletId"))
                pic.attribute("w:val").set_value(u8(mapPictureBullet(s(pic.attribute("w:val").value()))).constData());
        }
    // An ordinary list starts again at its first number: its own override.
    // Lists on one definition count on from each other: only the first of
    // them starts again, the others go on counting as they did.
    const pugi::xml_node abstractSource = m_sourceAbstracts.value(sourceAbstract);
    // With noteUse records, first means the list noted first for its definition; otherwise, the
    // first list mapped for it. Lists 3 and 5 on definition 2, noted in that order, restart only
    // list 3, even if 5 is mapped first.
    const bool first = m_firstUse.contains(sourceAbstract) ? m_firstUse.value(sourceAbstract) == sourceNumId
                                                            : !m_restartedAbstracts.contains(sourceAbstract);
    // No restart when restarting is off, when the list is not first, when its definition numbers
    // headings, or when a heading style uses the list itself.
    if (m_restart && first && !numbersHeadings(abstractSource) && !m_headingNums.contains(sourceNumId)) {
        m_restartedAbstracts.insert(sourceAbstract);
        pugi::xml_node level0;
        for (pugi::xml_node o = copy.child("w:lvlOverride"); o; o = o.next_sibling("w:lvlOverride"))
            if (o.attribute("w:ilvl").as_int() == 0)
                level0 = o;
        // Reuses the last level-0 override found, or adds one.
        if (!level0) {
            level0 = copy.append_child("w:lvlOverride");
            level0.append_attribute("w:ilvl") = "0";
        }
        // A start override already present is kept as is; otherwise the value comes from level 0's
        // w:start, 1 without it.
        if (!level0.child("w:startOverride")) {
            int start = 1;
            for (pugi::xml_node lvl = abstractSource.child("w:lvl"); lvl; lvl = lvl.next_sibling("w:lvl"))
                if (lvl.attribute("w:ilvl").as_int() == 0 && lvl.child("w:start"))
                    start = lvl.child("w:start").attribute("w:val").as_int();
            // Prepended because startOverride precedes any w:lvl inside an override.
            level0.prepend_child("w:startOverride").append_attribute("w:val") = start;
        }
    }
    part.dirty = true;
    return id;
}
