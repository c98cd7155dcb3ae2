/*
 * Collects the bookmark names, bookmark ids and content-control ids already used in a target
 * document's main story, headers, footers and notes parts, then hands out names and ids for
 * incoming content that do not clash with them. The constructor feeds the block model through
 * forEachItemNode and raw XML through forEachElement, and both end in noteElement, which fills the
 * name set, the next bookmark id and the control-id set. bookmarkName, bookmarkId and
 * contentControlId read and extend these sets. They also remember each source-to-target mapping,
 * so asking twice for the same source value gives the same answer.
 */
#include "MergeIds.h"

#include "DocxDocument.h"
#include "Story.h"
#include "XmlPart.h"

#include <cstring>

namespace {

// Compares the full qualified name, prefix included, so only "w:"-prefixed elements match.
bool is(pugi::xml_node n, const char *name) { return std::strcmp(n.name(), name) == 0; }

// Visits root and every descendant in document order without recursion; climbing never goes above
// root, so root's own siblings are never visited.
template <typename F> void forEachElement(pugi::xml_node root, F &&f)
{
    for (pugi::xml_node cur = root; cur;) {
        if (cur.type() == pugi::node_element)
            f(cur);
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        // After a node with no children, climbs to the nearest ancestor that has a next sibling;
        // reaching root ends the walk.
        while (cur && cur != root && !cur.next_sibling())
            cur = cur.parent();
        cur = cur && cur != root ? cur.next_sibling() : pugi::xml_node();
    }
}

// Calls f for each XML node the block model keeps: marker and wrap-start items of paragraphs,
// wrapper blocks and opaque blocks, descending into table cells and wrapper contents. The flag
// tells f whether the node is a wrapper rather than loose content.
template <typename F> void forEachItemNode(TBlockList &blocks, F &&f)
{
    for (auto &b : blocks) {
        if (TParagraph *p = b->asParagraph()) {
            for (const TInline &it : p->items)
                if (it.kind == TInlineKind::Marker || it.kind == TInlineKind::WrapStart)
                    f(it.xml, it.kind == TInlineKind::WrapStart);
        } else if (TTable *t = b->asTable()) {
            for (auto &r : t->rows)
                for (auto &c : r->cells)
                    forEachItemNode(c->blocks, f);
        } else if (TWrapperBlock *w = b->asWrapper()) {
            f(w->xml, true);
            forEachItemNode(w->blocks, f);
        } else if (b->kind() == TBlock::Opaque) {
            f(static_cast<TOpaqueBlock *>(b.get())->xml, false);
        }
    }
}

} // namespace

TMergeIds::TMergeIds(TDocxDocument &target)
{
    note(target.main().blocks);
    for (TStory *s : target.headerFooterStories())
        note(s->blocks);
    // Walks the notes kinds by enum value from Footnotes to Comments; passing false asks for the
    // part without creating it, so absent parts are skipped.
    for (int kind = TDocxDocument::Footnotes; kind <= TDocxDocument::Comments; ++kind) {
        TXmlPart &part = target.notes(TDocxDocument::NotesKind(kind), false);
        if (!part.isNull())
            note(part.root());
    }
}

void TMergeIds::noteElement(pugi::xml_node n)
{
    if (is(n, "w:bookmarkStart")) {
        // A missing id reads as 0, and the next id stays one past the largest seen: ids 0 and 7
        // give 8.
        m_names.insert(QString::fromUtf8(n.attribute("w:name").value()).toLower());
        m_nextBookmark = std::max(m_nextBookmark, n.attribute("w:id").as_int() + 1);
    } else if (is(n, "w:sdtPr")) {
        if (pugi::xml_node id = n.child("w:id"))
            m_controlIds.insert(QString::fromUtf8(id.attribute("w:val").value()));
    }
}

void TMergeIds::note(pugi::xml_node tree) { forEachElement(tree, [&](pugi::xml_node n) { noteElement(n); }); }

void TMergeIds::note(TBlockList &blocks)
{
    // A wrapper contributes only the control id in its w:sdtPr; a bookmark start is noted
    // directly; any other node is walked whole to find bookmarks and controls nested inside.
    forEachItemNode(blocks, [&](pugi::xml_node n, bool wrapper) {
        if (wrapper)
            noteElement(n.child("w:sdtPr"));
        else if (is(n, "w:bookmarkStart"))
            noteElement(n);
        else
            note(n);
    });
}

void TMergeIds::bookmarkNames(TBlockList &blocks, QStringList &out)
{
    forEachItemNode(blocks, [&](pugi::xml_node n, bool wrapper) {
        // Wrapper nodes themselves are skipped, though their contents are still reached through
        // the recursion; names are collected as written, not lowered.
        if (!wrapper)
            forEachElement(n, [&](pugi::xml_node e) {
                if (is(e, "w:bookmarkStart"))
                    out << QString::fromUtf8(e.attribute("w:name").value());
            });
    });
}

void TMergeIds::reserveNames(const QStringList &sourceNames)
{
    for (const QString &name : sourceNames)
        bookmarkName(name);
}

// Each source name maps once. The clash test ignores case, and suffixes are tried from _2 upward,
// cutting the source name so the result fits: a clashing 40-character name becomes its first 38
// characters plus "_2". The chosen name is then reserved against later names.
QString TMergeIds::bookmarkName(const QString &sourceName)
{
    if (auto it = m_renamed.constFind(sourceName); it != m_renamed.constEnd())
        return *it;
    QString name = sourceName;
    if (m_names.contains(name.toLower())) {
        // Bookmark names are at most 40 characters.
        for (int n = 2; m_names.contains(name.toLower()); ++n) {
            const QString suffix = u'_' + QString::number(n);
            name = sourceName.left(40 - int(suffix.size())) + suffix;
        }
        m_renamedAny = true;
    }
    m_names.insert(name.toLower());
    m_renamed.insert(sourceName, name);
    return name;
}

QString TMergeIds::bookmarkId(const QString &sourceId)
{
    if (auto it = m_ids.constFind(sourceId); it != m_ids.constEnd())
        return *it;
    // Target ids are handed out one after another, starting just past the largest target id.
    const QString id = QString::number(m_nextBookmark++);
    m_ids.insert(sourceId, id);
    return id;
}

QString TMergeIds::contentControlId()
{
    QString id;
    do {
        // Counts up from m_nextControl and skips ids already noted; the qint32 cast writes the
        // value as signed decimal.
        id = QString::number(qint32(m_nextControl++));
    } while (m_controlIds.contains(id));
    m_controlIds.insert(id);
    return id;
}
