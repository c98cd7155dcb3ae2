/*
 * Checks a saved package and returns readable problems instead of throwing; a package that cannot
 * be read yields only the reader's message. It first checks every part's content type and every
 * relationships part's ids and targets. It then parses the numbering, footnotes, endnotes and
 * comments parts named by the main part's relationships, to collect the ids that references may
 * use. Last, it walks the main part and its header, footer, styles and note parts: once for
 * relationship attributes, drawing and bookmark ids, numbering and note references and cell
 * endings, and once more for field balance. The id sets must be filled before that walk, which
 * looks them up.
 */
#include "DocxChecker.h"

#include "OpcPackage.h"
#include "WordError.h"
#include "XmlNamespaces.h"

#include <QSet>

#include <pugixml.hpp>

#include <cstring>

namespace DocxChecker {

namespace {

// Calls f on every element of the subtree under n, n included, in document order, without
// recursion so deep trees need no call stack. After a leaf it climbs until some node has a next
// sibling, and stops on reaching n, so siblings of n are never visited.
template <typename F> void walk(pugi::xml_node n, F &&f)
{
    for (pugi::xml_node cur = n; cur;) {
        if (cur.type() == pugi::node_element)
            f(cur);
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        while (cur && cur != n && !cur.next_sibling())
            cur = cur.parent();
        if (!cur || cur == n)
            break;
        cur = cur.next_sibling();
    }
}

} // namespace

QStringList check(const QByteArray &bytes)
{
    QStringList problems;
    TOpcPackage pkg;
    try {
        pkg.readBytes(bytes);
    } catch (const TBidError &e) {
        // A package that cannot be read gives one problem, the reader's message, and no other
        // check runs.
        return {e.message()};
    }
    const QString main = pkg.mainDocumentPart();
    if (main.isEmpty() || !pkg.hasPart(main))
        problems << QStringLiteral("no main document part");
    QSet<QString> numIds;
    QSet<QString> docPrIds;
    for (const QString &name : pkg.partNames()) {
        if (pkg.contentType(name).isEmpty())
            problems << QStringLiteral("no content type for %1").arg(name);
        if (name.endsWith(u".rels")) {
            // The source part of a relationships part.
            const int slash = int(name.lastIndexOf(u"_rels/"));
            const QString source = name.left(slash) + name.mid(slash + 6).chopped(5);
            const TOpcRelationships rels = TOpcRelationships::parse(pkg.part(name));
            QSet<QString> ids;
            for (const TOpcRelationship &r : rels.items()) {
                // Ids need only be unique within one relationships part, so the set starts empty
                // for each part.
                if (ids.contains(r.id))
                    problems << QStringLiteral("duplicate relationship id %1 in %2").arg(r.id, name);
                ids.insert(r.id);
                // External targets are not checked; internal ones are resolved against the source
                // part, or against the root when the source is empty.
                if (!r.external && !pkg.hasPart(TOpcPackage::resolveTarget(source == u"" ? QString() : source, r.target)))
                    problems << QStringLiteral("relationship %1 of %2 points to missing %3").arg(r.id, source, r.target);
            }
        }
    }
    if (!pkg.hasPart(QStringLiteral("_rels/.rels")))
        problems << QStringLiteral("no package relationships");
    // Numbering definitions.
    const TOpcRelationships mainRels = pkg.relationships(main);
    if (const TOpcRelationship *r = mainRels.byType(QStringLiteral("numbering"))) {
        pugi::xml_document doc;
        const QByteArray x = pkg.part(TOpcPackage::resolveTarget(main, r->target));
        if (doc.load_buffer(x.constData(), size_t(x.size()))) {
            TXmlNamespaces ns;
            // The comparisons below use fixed prefixes such as "w:", so the tree is normalized
            // before any name is compared.
            ns.normalize(doc);
            QSet<QString> abstracts;
            QSet<QString> nsids;
            // Once any w:num has been seen, every later w:abstractNum is reported, so all list
            // definitions must come before all lists.
            bool seenNum = false;
            for (pugi::xml_node c = doc.document_element().first_child(); c; c = c.next_sibling()) {
                if (!std::strcmp(c.name(), "w:num"))
                    seenNum = true;
                if (std::strcmp(c.name(), "w:abstractNum") != 0)
                    continue;
                const QString id = QString::fromUtf8(c.attribute("w:abstractNumId").value());
                if (seenNum)
                    problems << QStringLiteral("list definition %1 comes after a list").arg(id);
                if (abstracts.contains(id))
                    problems << QStringLiteral("duplicate list definition id %1").arg(id);
                abstracts.insert(id);
                // Nsids are compared in upper case, so values that differ only in hex case count
                // as duplicates; an empty nsid is never reported.
                const QString nsid = QString::fromUtf8(c.child("w:nsid").attribute("w:val").value()).toUpper();
                if (!nsid.isEmpty() && nsids.contains(nsid))
                    problems << QStringLiteral("duplicate list nsid %1").arg(nsid);
                nsids.insert(nsid);
            }
            // The numIds gathered here are what the story walk resolves w:numId against; with no
            // numbering part the set stays empty and every non-zero numId is reported.
            for (pugi::xml_node n = doc.document_element().child("w:num"); n; n = n.next_sibling("w:num")) {
                if (numIds.contains(QString::fromUtf8(n.attribute("w:numId").value())))
                    problems << QStringLiteral("duplicate list id %1").arg(QString::fromUtf8(n.attribute("w:numId").value()));
                numIds.insert(QString::fromUtf8(n.attribute("w:numId").value()));
                if (!abstracts.contains(QString::fromUtf8(n.child("w:abstractNumId").attribute("w:val").value())))
                    problems << QStringLiteral("numbering %1 refers to a missing list").arg(QString::fromUtf8(n.attribute("w:numId").value()));
            }
        }
    }
    // Notes and comments: the ids that references may name.
    QSet<QString> noteIds[3];
    // These two arrays run in parallel with noteIds: index 0 is footnotes, 1 endnotes, 2 comments.
    static const char *const NoteRel[] = {"footnotes", "endnotes", "comments"};
    static const char *const NoteElement[] = {"w:footnote", "w:endnote", "w:comment"};
    for (int k = 0; k < 3; ++k)
        if (const TOpcRelationship *r = mainRels.byType(QString::fromLatin1(NoteRel[k]))) {
            pugi::xml_document doc;
            const QByteArray x = pkg.part(TOpcPackage::resolveTarget(main, r->target));
            // A note part that is not well-formed is skipped here; it is a story part too, so the
            // story loop reports it.
            if (!doc.load_buffer(x.constData(), size_t(x.size())))
                continue;
            TXmlNamespaces ns;
            ns.normalize(doc);
            for (pugi::xml_node n = doc.document_element().child(NoteElement[k]); n; n = n.next_sibling(NoteElement[k])) {
                const QString id = QString::fromUtf8(n.attribute("w:id").value());
                if (noteIds[k].contains(id))
                    problems << QStringLiteral("duplicate %1 id %2").arg(QString::fromLatin1(NoteElement[k] + 2), id);
                noteIds[k].insert(id);
            }
        }
    // Story parts: XML, ids, numbering, cells.
    QStringList storyParts{main};
    for (const TOpcRelationship &r : mainRels.items())
        if (!r.external && (r.type.endsWith(u"/header") || r.type.endsWith(u"/footer") || r.type.endsWith(u"/styles")
                            || r.type.endsWith(u"/footnotes") || r.type.endsWith(u"/endnotes") || r.type.endsWith(u"/comments")))
            storyParts << TOpcPackage::resolveTarget(main, r.target);
    // Bookmarks are the document's: their ids and names are unique in all its parts.
    QSet<QString> bookmarks;
    QSet<QString> bookmarkNames;
    // bookmarks and bookmarkNames persist across parts, so duplicates anywhere in the document are
    // found; starts and ends are per part, so each bookmark must start and end in the same part.
    for (const QString &part : storyParts) {
        pugi::xml_document doc;
        const QByteArray x = pkg.part(part);
        if (!doc.load_buffer(x.constData(), size_t(x.size()))) {
            problems << QStringLiteral("%1 is not well-formed XML").arg(part);
            continue;
        }
        TXmlNamespaces ns;
        ns.normalize(doc);
        const TOpcRelationships rels = pkg.relationships(part);
        QSet<QString> starts, ends;
        walk(doc.document_element(), [&](pugi::xml_node n) {
            const char *name = n.name();
            if (!std::strcmp(name, "w:bookmarkEnd"))
                ends.insert(QString::fromUtf8(n.attribute("w:id").value()));
            // Every attribute in the r: namespace with a non-empty value must name a relationship
            // of this part; empty values are ignored.
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
                if (!std::strncmp(a.name(), "r:", 2) && *a.value() && !rels.byId(QString::fromUtf8(a.value())))
                    problems << QStringLiteral("%1: %2 refers to missing relationship %3").arg(part, QString::fromUtf8(name), QString::fromUtf8(a.value()));
            if (!std::strcmp(name, "wp:docPr")) {
                const QString id = QString::fromUtf8(n.attribute("id").value());
                if (docPrIds.contains(id))
                    problems << QStringLiteral("duplicate drawing id %1").arg(id);
                docPrIds.insert(id);
            } else if (!std::strcmp(name, "w:bookmarkStart")) {
                const QString id = QString::fromUtf8(n.attribute("w:id").value());
                if (bookmarks.contains(id))
                    problems << QStringLiteral("%1: duplicate bookmark id %2").arg(part, id);
                bookmarks.insert(id);
                starts.insert(id);
                // Names are lower-cased, so two bookmarks whose names differ only in case count as
                // duplicates.
                const QString name = QString::fromUtf8(n.attribute("w:name").value()).toLower();
                if (bookmarkNames.contains(name))
                    problems << QStringLiteral("%1: duplicate bookmark name %2").arg(part, name);
                bookmarkNames.insert(name);
            } else if (!std::strcmp(name, "w:numId")) {
                const QString id = QString::fromUtf8(n.attribute("w:val").value());
                // A numId of 0 is accepted without any definition; every other value must be one
                // the numbering part defines.
                if (id != u"0" && !numIds.contains(id))
                    problems << QStringLiteral("%1: numbering %2 is not defined").arg(part, id);
            } else if (!std::strcmp(name, "w:footnoteReference") || !std::strcmp(name, "w:endnoteReference")
                       || !std::strcmp(name, "w:commentReference") || !std::strcmp(name, "w:commentRangeStart")) {
                // The character after "w:" picks the id set: 'f' for footnote references, 'e' for
                // endnote references, and anything else, which is a comment reference or comment
                // range start, for comments.
                const int k = name[2] == 'f' ? 0 : name[2] == 'e' ? 1 : 2;
                const QString id = QString::fromUtf8(n.attribute("w:id").value());
                if (!noteIds[k].contains(id))
                    problems << QStringLiteral("%1: %2 %3 refers to nothing").arg(part, QString::fromUtf8(name), id);
            } else if (!std::strcmp(name, "w:tc")) {
                // Trailing w:bookmarkEnd elements are skipped; the last other element child must
                // be w:p, and a cell with no such child is reported too.
                pugi::xml_node last;
                for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
                    if (c.type() == pugi::node_element && std::strcmp(c.name(), "w:bookmarkEnd") != 0) {
                        last = c;
                        break;
                    }
                if (!last || std::strcmp(last.name(), "w:p") != 0)
                    problems << QStringLiteral("%1: a table cell does not end with a paragraph").arg(part);
            }
        });
        for (const QString &id : starts)
            if (!ends.contains(id))
                problems << QStringLiteral("%1: bookmark %2 never ends").arg(part, id);
        for (const QString &id : ends)
            if (!starts.contains(id))
                problems << QStringLiteral("%1: bookmark end %2 without a start").arg(part, id);
        // Field characters must be balanced.
        int depth = 0;
        // Depth is begins minus ends in document order across the part; "separate" leaves it
        // unchanged. Every fldChar met while depth is negative adds a problem. For example, end
        // then begin reports once (depth -1, then 0) and ends balanced.
        walk(doc.document_element(), [&](pugi::xml_node n) {
            if (std::strcmp(n.name(), "w:fldChar") != 0)
                return;
            const char *t = n.attribute("w:fldCharType").value();
            if (!std::strcmp(t, "begin"))
                ++depth;
            else if (!std::strcmp(t, "end"))
                --depth;
            if (depth < 0)
                problems << QStringLiteral("%1: a field ends that did not begin").arg(part);
        });
        // For example, begin, begin, end leaves depth 1, reported as "1 field(s) never end".
        if (depth > 0)
            problems << QStringLiteral("%1: %2 field(s) never end").arg(part).arg(depth);
    }
    return problems;
}

} // namespace DocxChecker
