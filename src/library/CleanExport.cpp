/*
 * Strips comments, tracked changes and identifying properties out of a DOCX package. Clean reads
 * the package, removes the comments parts and their relationships, then rewrites the main document
 * and each header, footer and note part through CleanStory. It then removes chosen fields of the
 * core and app property parts, drops the custom properties part and writes the package back. Each
 * option gates its own steps independently of the others.
 */
#include "CleanExport.h"

#include "platform/core/BidError.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/XmlNamespaces.h"

#include <pugixml.hpp>

#include <cstring>
#include <functional>
#include <sstream>

namespace CleanExport {

namespace {

// Compares only the local name, so any namespace prefix matches; non-element nodes such as text
// never match.
bool Named(const pugi::xml_node &n, std::initializer_list<const char *> names)
{
    if (n.type() != pugi::node_element)
        return false;
    const char *local = TXmlNamespaces::localName(n);
    for (const char *name : names)
        if (!std::strcmp(local, name))
            return true;
    return false;
}

// Raw format adds no indentation or line breaks to the serialised XML.
QByteArray Save(const pugi::xml_document &doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

// Rewrites an XML part of the story: comment marks and tracked changes out.
QByteArray CleanStory(const QByteArray &xml, const TOptions &o)
{
    pugi::xml_document doc;
    // parse_ws_pcdata keeps whitespace-only text, so spaces that stand alone inside runs survive
    // the rewrite.
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8))
        throw TBidError(QStringLiteral(u"标书文档的内容不能读取。"));
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node parent) {
        for (pugi::xml_node c = parent.first_child(); c;) {
            // The next sibling is taken before the current node is removed or moved, so the walk
            // still reaches the rest of the siblings.
            pugi::xml_node next = c.next_sibling();
            if (o.comments && Named(c, {"commentRangeStart", "commentRangeEnd", "commentReference"})) {
                // A run left holding only the reference goes with it.
                pugi::xml_node run = c.parent();
                parent.remove_child(c);
                // When the mark sat in a w:r, the run goes too if nothing but its w:rPr remains,
                // for example a run that held only a commentReference.
                if (Named(run, {"r"})) {
                    bool empty = true;
                    for (pugi::xml_node k : run.children())
                        if (!Named(k, {"rPr"}))
                            empty = false;
                    if (empty && run.parent())
                        run.parent().remove_child(run);
                }
            } else if (o.revisions && Named(c, {"del", "moveFrom", "rPrChange", "pPrChange", "sectPrChange", "tblPrChange",
                                                "trPrChange", "tcPrChange", "tblGridChange", "numberingChange",
                                                "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart", "moveToRangeEnd"})) {
                // A deleted paragraph mark (w:rPr/w:del) goes with the rest of the deletion.
                parent.remove_child(c);
            } else if (o.revisions && Named(c, {"ins", "moveTo"}) && !Named(parent, {"rPr", "trPr"})) {
                // Inserted content stays, without its mark.
                walk(c);
                // The children are walked first, so marks nested inside are already handled. They
                // then move out in order before c, so the inserted content lands where the w:ins
                // or w:moveTo element stood.
                for (pugi::xml_node k = c.first_child(); k;) {
                    pugi::xml_node following = k.next_sibling();
                    parent.insert_move_before(k, c);
                    k = following;
                }
                parent.remove_child(c);
            } else if (o.revisions && Named(c, {"ins"})) {
                parent.remove_child(c); // an inserted paragraph mark or row: kept as it is
            } else {
                walk(c);
            }
            c = next;
        }
    };
    walk(doc);
    return Save(doc);
}

// Unreadable XML is returned unchanged instead of raising; only elements directly under the root
// element are considered.
QByteArray BlankProperties(const QByteArray &xml, std::initializer_list<const char *> names)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default, pugi::encoding_utf8))
        return xml;
    // Each named property element is removed outright rather than emptied.
    for (pugi::xml_node c = doc.document_element().first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (Named(c, names))
            doc.document_element().remove_child(c);
        c = next;
    }
    return Save(doc);
}

} // namespace

QByteArray Clean(const QByteArray &docx, const TOptions &options)
{
    TOpcPackage package;
    // A read error is raised again with the message prefixed, keeping the original text.
    try {
        package.readBytes(docx);
    } catch (const TBidError &e) {
        throw TBidError(QStringLiteral(u"标书文档不能读取：") + e.message());
    }
    const QString main = package.mainDocumentPart();
    if (main.isEmpty() || !package.hasPart(main))
        throw TBidError(QStringLiteral(u"标书文档不能读取：缺少正文部分。"));

    // Each internal relationship whose type mentions "comments", in any letter case, loses its
    // target part, its content-type override and that part's own relationships part. The edited
    // relationship list is then stored back.
    if (options.comments) {
        TOpcRelationships rels = package.relationships(main);
        for (const TOpcRelationship &r : rels.items()) {
            if (r.external || !r.type.contains(QStringLiteral("comments"), Qt::CaseInsensitive))
                continue;
            const QString part = TOpcPackage::resolveTarget(main, r.target);
            package.removePart(part);
            package.removeOverride(part);
            package.removePart(TOpcPackage::relsPartName(part));
            rels.remove(r.id);
        }
        package.setRelationships(main, rels);
    }
    if (options.comments || options.revisions) {
        // The body and every header, footer and note part.
        for (const QString &part : package.partNames()) {
            // For example "word/header1.xml" and "word/footnotes.xml" pass, while
            // "word/styles.xml" does not; the main part passes by name whatever its path.
            const QString lower = part.toLower();
            if (part == main || (lower.startsWith(u"word/") && lower.endsWith(u".xml")
                                 && (lower.contains(u"header") || lower.contains(u"footer") || lower.contains(u"footnotes")
                                     || lower.contains(u"endnotes"))))
                package.setPart(part, CleanStory(package.part(part), options));
        }
    }
    if (options.properties) {
        for (const QString &part : package.partNames()) {
            // Part names are compared without regard to letter case.
            if (part.compare(QStringLiteral("docProps/core.xml"), Qt::CaseInsensitive) == 0)
                package.setPart(part, BlankProperties(package.part(part), {"creator", "lastModifiedBy", "description", "keywords",
                                                                          "subject", "category", "contentStatus", "lastPrinted"}));
            else if (part.compare(QStringLiteral("docProps/app.xml"), Qt::CaseInsensitive) == 0)
                package.setPart(part, BlankProperties(package.part(part), {"Company", "Manager", "Template", "HyperlinkBase"}));
        }
        // Custom properties go altogether.
        if (package.hasPart(QStringLiteral("docProps/custom.xml"))) {
            package.removePart(QStringLiteral("docProps/custom.xml"));
            package.removeOverride(QStringLiteral("docProps/custom.xml"));
            // The package-level relationships (empty source name) lose every entry of the
            // custom-properties type, so nothing refers to the removed part.
            TOpcRelationships root = package.relationships(QString());
            for (const TOpcRelationship &r : root.items())
                if (r.type.endsWith(QStringLiteral("/custom-properties")))
                    root.remove(r.id);
            package.setRelationships(QString(), root);
        }
    }
    return package.toBytes();
}

} // namespace CleanExport
