/*
 * Copies the footnotes, endnotes or comments that pasted content refers to from a source package
 * into the target's notes parts. kind() loads each kind's source part once, through the source
 * main part's relationship. It normalizes that part's namespaces and indexes its notes by id.
 * map() then copies one note on demand: it renumbers the note after the target's highest id,
 * merges namespace declarations the first time, and passes the copy to the fixer. Results are
 * remembered per source id, failures included.
 */
#include "NotesMerger.h"

#include "OpcPackage.h"
#include "XmlPart.h"
#include "XmlNamespaces.h"

#include <cstring>

namespace {

// Both tables are indexed by NotesKind, so their order must follow Footnotes, Endnotes, Comments.
const char *const RelSuffix[] = {"footnotes", "endnotes", "comments"};
const char *const Element[] = {"w:footnote", "w:endnote", "w:comment"};

} // namespace

TNotesMerger::TNotesMerger(TDocxDocument &target, const TOpcPackage &source, const QString &sourceMainPart, TFixer fixCopy)
    : m_target(target), m_source(source), m_sourceMain(sourceMainPart), m_fix(std::move(fixCopy))
{
}

TNotesMerger::~TNotesMerger() = default;

TNotesMerger::Kind &TNotesMerger::kind(TDocxDocument::NotesKind k)
{
    Kind &kd = m_kinds[k];
    if (kd.loaded)
        return kd;
    // Marked loaded before any early return, so a missing, external or unparsable part is not
    // retried; its byId stays empty and map yields empty ids.
    kd.loaded = true;
    const TOpcRelationships rels = m_source.relationships(m_sourceMain);
    const TOpcRelationship *r = rels.byType(QString::fromLatin1(RelSuffix[k]));
    if (!r || r->external)
        return kd;
    kd.sourcePart = TOpcPackage::resolveTarget(m_sourceMain, r->target);
    const QByteArray xml = m_source.part(kd.sourcePart);
    kd.source = std::make_unique<pugi::xml_document>();
    // parse_ws_pcdata_single keeps a text node made only of whitespace, such as a lone space in a
    // run.
    if (!kd.source->load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_ws_pcdata_single))
        return kd;
    TXmlNamespaces ns;
    ns.normalize(*kd.source);
    kd.namespaces = ns.declarations();
    kd.ignorable = kd.source->document_element().attribute("mc:Ignorable").value();
    for (pugi::xml_node n = kd.source->document_element().child(Element[k]); n; n = n.next_sibling(Element[k]))
        kd.byId.insert(QString::fromUtf8(n.attribute("w:id").value()), n);
    return kd;
}

QString TNotesMerger::map(TDocxDocument::NotesKind k, const QString &sourceId)
{
    Kind &kd = kind(k);
    if (auto it = kd.mapped.constFind(sourceId); it != kd.mapped.constEnd())
        return *it;
    const pugi::xml_node source = kd.byId.value(sourceId);
    const char *type = source.attribute("w:type").value();
    // Notes typed anything but "normal" (separators and the like) and ids the source lacks both
    // map to an empty id, which is cached.
    if (!source || (*type && std::strcmp(type, "normal") != 0)) {
        kd.mapped.insert(sourceId, QString());
        return {};
    }
    TXmlPart &part = m_target.notes(k, true);
    pugi::xml_node root = part.root();
    if (kd.next < 0) {
        // With no existing entries, comment ids start at 0 and note ids at 1; otherwise the next
        // id is one past the largest target id.
        kd.next = k == TDocxDocument::Comments ? 0 : 1;
        for (pugi::xml_node n = root.child(Element[k]); n; n = n.next_sibling(Element[k]))
            kd.next = std::max(kd.next, n.attribute("w:id").as_int() + 1);
    }
    if (!kd.declared) {
        kd.declared = true;
        Namespaces::merge(part.ns, root, kd.namespaces, kd.ignorable.constData());
    }
    const QString id = QString::number(kd.next++);
    kd.mapped.insert(sourceId, id);
    pugi::xml_node copy = root.append_copy(source);
    copy.attribute("w:id").set_value(id.toUtf8().constData());
    // The fixer sees the copy only after it has its new id.
    if (m_fix)
        m_fix(copy, kd.sourcePart, part.name());
    part.dirty = true;
    return id;
}
