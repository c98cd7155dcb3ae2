/*
 * Reads, edits and writes the relationship parts and the content-types list of an Office Open XML
 * package held in a TSheetZip. TSheetRels::read loads the .rels part of a source part into a list,
 * which byId, byType and add query or extend. write then stores the list and registers the "rels"
 * default content type. resolve and relative convert between relationship targets and package
 * paths without a leading slash. SheetContentTypes looks up, adds or changes entries of
 * [Content_Types].xml, parsing and re-saving the whole file whenever a call changes it.
 */
#include "SheetRels.h"

#include "SheetXml.h"
#include "SheetZip.h"

#include <QSet>
#include <QStringList>

TSheetRels TSheetRels::read(const TSheetZip &zip, const QString &sourcePart)
{
    TSheetRels rels;
    const QString name = relsName(sourcePart);
    // A source part without a .rels part has no relationships.
    if (!zip.has(name))
        return rels;
    const auto doc = SheetXml::parse(zip.entry(name), name);
    for (pugi::xml_node n = doc->document_element().first_child(); n; n = n.next_sibling()) {
        if (!SheetXml::is(n, "Relationship"))
            continue;
        TSheetRel r;
        r.id = SheetXml::str(n.attribute("Id").value());
        r.type = SheetXml::str(n.attribute("Type").value());
        r.target = SheetXml::str(n.attribute("Target").value());
        r.external = SheetXml::str(n.attribute("TargetMode").value()).compare(u"External", Qt::CaseInsensitive) == 0;
        // Entries without an Id are skipped; TargetMode is compared regardless of case.
        if (!r.id.isEmpty())
            rels.m_items.append(r);
    }
    return rels;
}

void TSheetRels::write(TSheetZip &zip, const QString &sourcePart) const
{
    // The .rels part is replaced as a whole by the current list, in list order.
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Relationships");
    root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
    for (const TSheetRel &r : m_items) {
        pugi::xml_node n = root.append_child("Relationship");
        n.append_attribute("Id") = r.id.toUtf8().constData();
        n.append_attribute("Type") = r.type.toUtf8().constData();
        n.append_attribute("Target") = r.target.toUtf8().constData();
        if (r.external)
            n.append_attribute("TargetMode") = "External";
    }
    zip.set(relsName(sourcePart), SheetXml::serialize(doc));
    SheetContentTypes::ensureDefault(zip, QStringLiteral("rels"),
                                     QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
}

const TSheetRel *TSheetRels::byId(const QString &id) const
{
    for (const TSheetRel &r : m_items)
        if (r.id == id)
            return &r;
    return nullptr;
}

const TSheetRel *TSheetRels::byType(const QString &typeSuffix) const
{
    // The type must end with "/" and the suffix, so "worksheet" matches a type URI ending in
    // "/worksheet"; the first match in list order is returned.
    const QString suffix = u'/' + typeSuffix;
    for (const TSheetRel &r : m_items)
        if (r.type.endsWith(suffix))
            return &r;
    return nullptr;
}

QString TSheetRels::add(const QString &type, const QString &target)
{
    QSet<QString> used;
    for (const TSheetRel &r : m_items)
        used.insert(r.id);
    // The search starts at the item count plus one and skips taken ids: with rId1 and rId3 present
    // it tries rId3, then takes rId4.
    int n = int(m_items.size()) + 1;
    QString id;
    do {
        id = QStringLiteral("rId%1").arg(n++);
    } while (used.contains(id));
    m_items.append({id, type, target, false});
    return id;
}

QString TSheetRels::relsName(const QString &sourcePart)
{
    // The empty source stands for the package itself; "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels".
    if (sourcePart.isEmpty())
        return QStringLiteral("_rels/.rels");
    const int slash = int(sourcePart.lastIndexOf(u'/'));
    return sourcePart.left(slash + 1) + u"_rels/" + sourcePart.mid(slash + 1) + u".rels";
}

QString TSheetRels::resolve(const QString &sourcePart, const QString &target)
{
    QStringList parts;
    // A target without a leading "/" is taken relative to the source's folder; a source with no
    // "/" past position 0 gives the root as base.
    if (!target.startsWith(u'/')) {
        const int slash = int(sourcePart.lastIndexOf(u'/'));
        if (slash > 0)
            parts = sourcePart.left(slash).split(u'/', Qt::SkipEmptyParts);
    }
    for (const QString &seg : target.split(u'/', Qt::SkipEmptyParts)) {
        if (seg == u".")
            continue;
        // A ".." above the root is ignored. "xl/worksheets/sheet1.xml" with
        // "../drawings/drawing1.xml" resolves to "xl/drawings/drawing1.xml", and the result never
        // starts with "/".
        if (seg == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(seg);
    }
    return parts.join(u'/');
}

QString TSheetRels::relative(const QString &sourcePart, const QString &targetPart)
{
    const int slash = int(sourcePart.lastIndexOf(u'/'));
    const QString folder = slash >= 0 ? sourcePart.left(slash + 1) : QString();
    // A target in the source's own folder becomes a bare path below it.
    if (!folder.isEmpty() && targetPart.startsWith(folder))
        return targetPart.mid(folder.size());
    // One level up covers xl/worksheets → xl/drawings and xl/drawings → xl/media.
    const int up = int(folder.left(folder.size() - 1).lastIndexOf(u'/'));
    if (up >= 0 && targetPart.startsWith(folder.left(up + 1)))
        return u"../" + targetPart.mid(up + 1);
    // Anything else is written as an absolute path from the package root.
    return u'/' + targetPart;
}

QString TSheetRels::type(const char *suffix)
{
    return QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + QString::fromLatin1(suffix);
}

namespace SheetContentTypes {

static const QString Name = QStringLiteral("[Content_Types].xml");

// An Override for the exact part (case ignored, leading "/" removed) wins at once. Otherwise the
// last Default with a matching extension is used. The result is empty when neither exists or the
// file is missing.
QString typeOf(const TSheetZip &zip, const QString &part)
{
    if (!zip.has(Name))
        return {};
    const auto doc = SheetXml::parse(zip.entry(Name), Name);
    const QString ext = part.mid(part.lastIndexOf(u'.') + 1).toLower();
    QString byDefault;
    for (pugi::xml_node n = doc->document_element().first_child(); n; n = n.next_sibling()) {
        if (SheetXml::is(n, "Override")) {
            QString p = SheetXml::str(n.attribute("PartName").value());
            if (p.startsWith(u'/'))
                p.remove(0, 1);
            if (p.compare(part, Qt::CaseInsensitive) == 0)
                return SheetXml::str(n.attribute("ContentType").value());
        } else if (SheetXml::is(n, "Default")
                   && SheetXml::str(n.attribute("Extension").value()).compare(ext, Qt::CaseInsensitive) == 0) {
            byDefault = SheetXml::str(n.attribute("ContentType").value());
        }
    }
    return byDefault;
}

static std::unique_ptr<pugi::xml_document> load(const TSheetZip &zip)
{
    if (zip.has(Name))
        return SheetXml::parse(zip.entry(Name), Name);
    // Without a content-types file an empty Types root is started; it is saved only when a caller
    // adds an entry.
    auto doc = std::make_unique<pugi::xml_document>();
    doc->append_child("Types").append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/content-types";
    return doc;
}

void ensureDefault(TSheetZip &zip, const QString &extension, const QString &type)
{
    auto doc = load(zip);
    pugi::xml_node root = doc->document_element();
    // An existing Default for the extension, case ignored, is kept and nothing is written.
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling())
        if (SheetXml::is(n, "Default")
            && SheetXml::str(n.attribute("Extension").value()).compare(extension, Qt::CaseInsensitive) == 0)
            return;
    // A new Default goes before the first existing child, so it lands ahead of any Override.
    pugi::xml_node first = root.first_child();
    pugi::xml_node d = first ? root.insert_child_before("Default", first) : root.append_child("Default");
    d.append_attribute("Extension") = extension.toUtf8().constData();
    d.append_attribute("ContentType") = type.toUtf8().constData();
    zip.set(Name, SheetXml::serialize(*doc));
}

void setOverride(TSheetZip &zip, const QString &part, const QString &type)
{
    auto doc = load(zip);
    pugi::xml_node root = doc->document_element();
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (!SheetXml::is(n, "Override"))
            continue;
        QString p = SheetXml::str(n.attribute("PartName").value());
        if (p.startsWith(u'/'))
            p.remove(0, 1);
        if (p.compare(part, Qt::CaseInsensitive) == 0) {
            // An Override that already carries this type leaves the file unwritten; a differing
            // type is replaced in place.
            if (SheetXml::str(n.attribute("ContentType").value()) == type)
                return;
            n.attribute("ContentType").set_value(type.toUtf8().constData());
            zip.set(Name, SheetXml::serialize(*doc));
            return;
        }
    }
    pugi::xml_node o = root.append_child("Override");
    // The stored PartName gets the leading "/" that lookups strip.
    o.append_attribute("PartName") = (u'/' + part).toUtf8().constData();
    o.append_attribute("ContentType") = type.toUtf8().constData();
    zip.set(Name, SheetXml::serialize(*doc));
}

} // namespace SheetContentTypes
