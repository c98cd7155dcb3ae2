/*
 * Copies a fragment of a source Word package into a target document and rewrites every copied node
 * so that it points at the target's styles, lists, notes, comments, bookmarks and header/footer
 * parts. The constructor builds the style, numbering, notes and id mergers and wires them to each
 * other and back to this class through callbacks. paste clones the fragment's blocks into the
 * target node store, runs fixTree over each copied node, adjusts lists, default styles and section
 * properties, inserts the blocks and then restores the header and footer references of the section
 * around them. Header/footer copies and the empty header and footer are cached across pastes on
 * the same merger.
 */
#include "DocumentMerger.h"

#include "DocxDocument.h"
#include "Fragment.h"
#include "MergeFields.h"
#include "Story.h"
#include "StoryEdit.h"
#include "XmlOrder.h"
#include "XmlPart.h"

#include <cstring>

namespace {

bool is(pugi::xml_node n, const char *name) { return std::strcmp(n.name(), name) == 0; }
QString s(const char *v) { return QString::fromUtf8(v); }
QByteArray u8(const QString &v) { return v.toUtf8(); }

// Index 0 is the header and index 1 the footer; the loops below rely on that when they pass h == 0
// as "header".
const char *const ReferenceNames[] = {"w:headerReference", "w:footerReference"};
const char *const ReferenceTypes[] = {"default", "first", "even"};

// Returns the first reference element called name whose w:type equals type; one with no w:type
// counts as "default". For example, a bare <w:headerReference r:id="rId4"/> is found for
// ("w:headerReference", "default") but not for "first". Returns a null node when none matches.
pugi::xml_node findReference(pugi::xml_node sectPr, const char *name, const char *type)
{
    for (pugi::xml_node r = sectPr.child(name); r; r = r.next_sibling(name)) {
        const char *t = r.attribute("w:type").value();
        if (!std::strcmp(t, type) || (!*t && !std::strcmp(type, "default")))
            return r;
    }
    return {};
}

void addReference(pugi::xml_node sectPr, const char *name, const char *type, const QString &id)
{
    // XmlOrder::insertChild places the element among the section's existing children, and the
    // reference is then given its type and relationship id.
    pugi::xml_node ref = XmlOrder::insertChild(sectPr, name);
    ref.append_attribute("w:type") = type;
    ref.append_attribute("r:id") = u8(id).constData();
}

// A null node is off. A present node with no w:val is on, as is any value except "0", "false" and
// "off". So <w:titlePg/> is on and <w:titlePg w:val="off"/> is off.
bool isOn(pugi::xml_node n)
{
    if (!n)
        return false;
    const char *v = n.attribute("w:val").value();
    return !*v || (std::strcmp(v, "0") && std::strcmp(v, "false") && std::strcmp(v, "off"));
}

// Paragraphs that may end a section: those of the story's own list (and of block wrappers in it).
void sectionParagraphs(TBlockList &blocks, std::vector<TParagraph *> &out)
{
    // Only paragraphs and wrappers are descended into, so paragraphs inside table cells are never
    // collected.
    for (auto &b : blocks) {
        if (TParagraph *p = b->asParagraph())
            out.push_back(p);
        else if (TWrapperBlock *w = b->asWrapper())
            sectionParagraphs(w->blocks, out);
    }
}

} // namespace

// The members set up here depend on each other, so their order matters. The source styles and
// numbering must exist before the mergers that read them are built, and the cross-mapping
// callbacks are set only once both m_styles and m_numbering exist. All the callbacks capture this,
// so the mergers must not be used after this object is gone.
TDocumentMerger::TDocumentMerger(TDocxDocument &target, const TFragment &fragment, const TMergeOptions &options)
    : m_target(target), m_fragment(fragment), m_options(options), m_sourceMain(fragment.sourcePackage.mainDocumentPart()),
      m_parsedStyles(nullptr), m_sourceStyles(fragment.sourceStyleSheet), m_parts(target, fragment.sourcePackage)
{
    // With no usable style sheet, the fragment's raw styles.xml is parsed. When that is also
    // empty, an empty w:styles root stands in, so later style lookups find nothing instead of
    // failing.
    if (!m_sourceStyles || m_sourceStyles->part().isNull()) {
        m_parsedStyles.part().parse(QStringLiteral("styles.xml"),
                                    fragment.sourceStyles.isEmpty()
                                        ? QByteArrayLiteral("<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>")
                                        : fragment.sourceStyles);
        m_sourceStyles = &m_parsedStyles;
    }
    pugi::xml_node numberingRoot = fragment.sourceNumberingRoot;
    // A parsed numbering root is preferred; the raw numbering XML is parsed only when no root was
    // handed over. If both are missing, numberingRoot stays null.
    if (!numberingRoot && !fragment.sourceNumbering.isEmpty()) {
        m_parsedNumbering.parse(QStringLiteral("numbering.xml"), fragment.sourceNumbering);
        numberingRoot = m_parsedNumbering.root();
    }
    // When a copied relationship points at a header or footer part, the part mapper calls back
    // into copyHeaderFooter so that the part's own content is rewritten too.
    m_parts.headerFooterCopier = [this](const TOpcRelationship &r) { return copyHeaderFooter(r); };
    m_styles = std::make_unique<TStyleMerger>(target.styles(), *m_sourceStyles, options.styles, fragment.sourcePackage, m_sourceMain);
    const TOpcRelationships rels = m_parts.sourceRelationships(m_sourceMain);
    const TOpcRelationship *numbering = rels.byType(QStringLiteral("numbering"));
    const QString numberingPart = numbering ? TOpcPackage::resolveTarget(m_sourceMain, numbering->target) : QString();
    m_numbering = std::make_unique<TNumberingMerger>(target, numberingRoot, numberingPart, *m_sourceStyles, m_parts,
                                                     options.restartLists);
    // A numbering definition can name a style and a style can name a numbering, so each merger
    // maps the other's ids through the other merger.
    m_styles->numberingMapper = [this](const QString &id) { return m_numbering->mapNum(id); };
    m_numbering->styleMapper = [this](const QString &id) { return m_styles->map(id); };
    // Copied footnotes, endnotes and comments get the same id and relationship rewriting as body
    // content, by running fixTree over them.
    m_notes = std::make_unique<TNotesMerger>(target, fragment.sourcePackage, m_sourceMain,
                                             [this](pugi::xml_node n, const QString &from, const QString &to) { fixTree(n, from, to); });
    m_ids = std::make_unique<TMergeIds>(target);
    // Whether the source tells odd and even pages apart is read from its settings part. Lookups
    // use the w: prefix, so the namespaces are normalized first. If the settings are missing or
    // fail to parse, m_sourceEvenOdd keeps its initial value.
    if (const TOpcRelationship *settings = rels.byType(QStringLiteral("settings"))) {
        const QByteArray xml = fragment.sourcePackage.part(TOpcPackage::resolveTarget(m_sourceMain, settings->target));
        pugi::xml_document doc;
        if (doc.load_buffer(xml.constData(), size_t(xml.size()))) {
            TXmlNamespaces ns;
            ns.normalize(doc);
            m_sourceEvenOdd = isOn(doc.document_element().child("w:evenAndOddHeaders"));
        }
    }
}

TDocumentMerger::~TDocumentMerger() = default;

// ---------------------------------------------------------------------------
// XML of copied content

void TDocumentMerger::fixElement(pugi::xml_node n, const QString &sourcePart, const QString &targetPart,
                                 std::vector<pugi::xml_node> &doomed)
{
    // The next attribute is read before the current one may be removed, so the loop never steps
    // from a removed attribute. Every r: attribute is mapped to the target's relationship id, and
    // it is dropped when nothing maps to it.
    for (pugi::xml_attribute a = n.first_attribute(); a;) {
        pugi::xml_attribute next = a.next_attribute();
        const char *name = a.name();
        if (!std::strncmp(name, "r:", 2)) {
            const QString mapped = m_parts.mapRelationship(sourcePart, s(a.value()), targetPart);
            if (mapped.isEmpty())
                n.remove_attribute(a);
            else
                a.set_value(u8(mapped).constData());
        } else if (!std::strcmp(name, "w14:paraId") || !std::strcmp(name, "w14:textId")) {
            n.remove_attribute(a); // paragraph ids are unique per document; they are optional
        }
        a = next;
    }
    const char *name = n.name();
    // Everything below concerns only WordprocessingML elements; other prefixes keep only the
    // attribute rewriting above.
    if (std::strncmp(name, "w:", 2) != 0)
        return;
    // Nodes whose reference has no target are only collected in doomed, because fixTree is still
    // walking the tree and removing them now would break its walk.
    auto mapValue = [&](const char *attribute, const QString &mapped, pugi::xml_node drop) {
        if (mapped.isEmpty())
            doomed.push_back(drop);
        else
            n.attribute(attribute).set_value(u8(mapped).constData());
    };
    const QString value = s(n.attribute("w:val").value());
    if (is(n, "w:pStyle") || is(n, "w:rStyle") || is(n, "w:tblStyle")) {
        mapValue("w:val", m_styles->map(value), n);
    } else if (is(n, "w:numId") && is(n.parent(), "w:numPr")) {
        // An unmapped list id removes the whole w:numPr, so no w:ilvl is left behind without its
        // numId.
        mapValue("w:val", m_numbering->mapNum(value), n.parent());
    } else if (is(n, "w:footnoteReference")) {
        mapValue("w:id", m_notes->map(TDocxDocument::Footnotes, s(n.attribute("w:id").value())), n);
    } else if (is(n, "w:endnoteReference")) {
        mapValue("w:id", m_notes->map(TDocxDocument::Endnotes, s(n.attribute("w:id").value())), n);
    } else if (is(n, "w:commentReference") || is(n, "w:commentRangeStart") || is(n, "w:commentRangeEnd")) {
        mapValue("w:id", m_notes->map(TDocxDocument::Comments, s(n.attribute("w:id").value())), n);
    } else if (is(n, "w:bookmarkStart")) {
        // Bookmark ids and names are replaced through m_ids so that they do not collide with the
        // target's. Hyperlink anchors and field codes below use the same renamed names.
        n.attribute("w:id").set_value(u8(m_ids->bookmarkId(s(n.attribute("w:id").value()))).constData());
        n.attribute("w:name").set_value(u8(m_ids->bookmarkName(s(n.attribute("w:name").value()))).constData());
    } else if (is(n, "w:bookmarkEnd")) {
        n.attribute("w:id").set_value(u8(m_ids->bookmarkId(s(n.attribute("w:id").value()))).constData());
    } else if (is(n, "w:hyperlink") && n.attribute("w:anchor")) {
        n.attribute("w:anchor").set_value(u8(m_ids->renamedName(s(n.attribute("w:anchor").value()))).constData());
    } else if (is(n, "w:sdtPr")) {
        // Each content control gets a fresh id from m_ids. Binding children are matched by local
        // name, so a dataBinding under any prefix is removed.
        if (pugi::xml_node id = n.child("w:id"))
            XmlOrder::setAttr(id, "w:val", u8(m_ids->contentControlId()).constData());
        // A control bound to the inserted document's data (its author, title,
        // cover page fields) would show this document's values when opened:
        // it keeps the text it showed instead.
        for (pugi::xml_node c = n.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            const char *colon = std::strchr(c.name(), ':');
            if (!std::strcmp(colon ? colon + 1 : c.name(), "dataBinding"))
                n.remove_child(c);
            c = next;
        }
    } else if (m_ids->renamedAny() && (is(n, "w:instrText") || is(n, "w:fldSimple"))) {
        auto rename = [this](const QString &b) { return m_ids->renamedName(b); };
        if (is(n, "w:fldSimple"))
            n.attribute("w:instr").set_value(u8(MergeFields::renameInCode(s(n.attribute("w:instr").value()), rename)).constData());
        else
            n.text().set(u8(MergeFields::renameInCode(s(n.child_value()), rename)).constData());
    }
}

// Walks root's subtree in document order without recursion and calls fixElement on each element.
// Doomed nodes are removed only after the walk has finished.
void TDocumentMerger::fixTree(pugi::xml_node root, const QString &sourcePart, const QString &targetPart)
{
    if (!root)
        return;
    std::vector<pugi::xml_node> doomed;
    for (pugi::xml_node cur = root; cur;) {
        if (cur.type() == pugi::node_element)
            fixElement(cur, sourcePart, targetPart, doomed);
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        // The walk climbs until it reaches an ancestor that has a next sibling, but never past
        // root, so root's own siblings are never visited.
        while (cur && cur != root && !cur.next_sibling())
            cur = cur.parent();
        cur = cur && cur != root ? cur.next_sibling() : pugi::xml_node();
    }
    // A doomed node is removed only when it still has a parent.
    for (pugi::xml_node n : doomed)
        if (n.parent())
            n.parent().remove_child(n);
}

// Rewrites the XML held by a block list, as produced by the cloner. Nodes are recorded by their
// internal pointer, so a node reached twice is rewritten only once; rewriting it again would map
// already-mapped ids a second time.
void TDocumentMerger::fixBlockNodes(TBlockList &blocks, const QString &sourcePart, const QString &targetPart)
{
    // Every node once; of a wrapper only what a wrapper item uses (its
    // content is the items', fixed on their own).
    QSet<const void *> seen;
    auto full = [&](pugi::xml_node n) {
        if (n && !seen.contains(n.internal_object())) {
            seen.insert(n.internal_object());
            fixTree(n, sourcePart, targetPart);
        }
    };
    // A wrapper's own element gets its attributes and its wrapper-property children rewritten, but
    // not the rest of its subtree, which holds the blocks or runs that are rewritten on their own.
    auto shallow = [&](pugi::xml_node n) {
        if (!n || seen.contains(n.internal_object()))
            return;
        seen.insert(n.internal_object());
        std::vector<pugi::xml_node> doomed;
        fixElement(n, sourcePart, targetPart, doomed);
        for (pugi::xml_node p = n.first_child(); p; p = p.next_sibling())
            if (TNodeStore::isWrapperProperty(p))
                fixTree(p, sourcePart, targetPart);
    };
    std::function<void(TBlockList &)> walk = [&](TBlockList &list) {
        for (auto &b : list) {
            if (TParagraph *p = b->asParagraph()) {
                full(p->pPr);
                for (TInline &it : p->items) {
                    full(it.rPr);
                    // The start and end of an inline wrapper stand for the wrapping element, so
                    // only their own part is rewritten; the runs between them are separate items.
                    if (it.kind == TInlineKind::WrapStart || it.kind == TInlineKind::WrapEnd)
                        shallow(it.xml);
                    else
                        full(it.xml);
                }
            } else if (TTable *t = b->asTable()) {
                full(t->tblPr);
                full(t->tblGrid);
                for (pugi::xml_node n : t->tail)
                    full(n);
                for (auto &r : t->rows) {
                    full(r->trPr);
                    full(r->tblPrEx);
                    for (pugi::xml_node n : r->before)
                        full(n);
                    for (pugi::xml_node n : r->tail)
                        full(n);
                    for (auto &c : r->cells) {
                        full(c->tcPr);
                        for (pugi::xml_node n : c->before)
                            full(n);
                        // Cell content is a block list of its own and goes through the same walk,
                        // so nested tables are covered as well.
                        walk(c->blocks);
                    }
                }
            } else if (TWrapperBlock *w = b->asWrapper()) {
                shallow(w->xml);
                walk(w->blocks);
            } else if (b->kind() == TBlock::Opaque) {
                full(static_cast<TOpaqueBlock *>(b.get())->xml);
            }
        }
    };
    walk(blocks);
}

void TDocumentMerger::fixItems(TBlockList &blocks)
{
    // Field-level cleanup on the cloned blocks: the GoBack bookmark is dropped, document
    // properties are optionally frozen to the source's values, and field targets follow renamed
    // bookmarks.
    MergeFields::dropGoBack(blocks);
    if (m_options.documentPropertiesToText)
        MergeFields::propertiesToText(blocks, [this](const QString &name, bool *found, bool *text) {
            return TDocxDocument::documentProperty(m_fragment.sourcePackage, name, found, text);
        });
    if (m_ids->renamedAny())
        MergeFields::renameFieldTargets(blocks, [this](const QString &b) { return m_ids->renamedName(b); });
}

// Copies one source header or footer part into the target and returns its new relationship id. The
// result is cached by resolved part name, so a part referenced by several sections is copied once.
// A missing or empty part yields an empty id, and that empty id is cached too.
QString TDocumentMerger::copyHeaderFooter(const TOpcRelationship &relationship)
{
    const QString part = TOpcPackage::resolveTarget(m_sourceMain, relationship.target);
    if (auto it = m_headers.constFind(part); it != m_headers.constEnd())
        return *it;
    QString id;
    const QByteArray xml = m_fragment.sourcePackage.part(part);
    if (!xml.isEmpty()) {
        // The relationship type tells a header from a footer: any type ending in "/header" is a
        // header. The copied story is then rewritten from the source part name to its new target
        // part name.
        id = m_target.addHeaderFooter(relationship.type.endsWith(u"/header"), xml);
        TStory *story = m_target.headerFooter(id);
        fixBlockNodes(story->blocks, part, story->partName());
        fixItems(story->blocks);
        story->structureChanged();
    }
    m_headers.insert(part, id);
    return id;
}

// A single empty header and a single empty footer are created lazily and reused for every
// reference that must show nothing.
QString TDocumentMerger::emptyHeaderFooter(bool header)
{
    QString &id = header ? m_emptyHeader : m_emptyFooter;
    if (id.isEmpty())
        id = m_target.addHeaderFooter(header);
    return id;
}

// ---------------------------------------------------------------------------
// Sections

QHash<QString, QString> TDocumentMerger::effectiveReferences(TStory &story, pugi::xml_node sectPr)
{
    // The sections up to `sectPr`, in order; a reference missing in one is taken from those before.
    std::vector<pugi::xml_node> chain;
    // Only section-ending paragraphs at the top level of the main story count. When sectPr is not
    // among them, as with the story's final section, it is appended at the end.
    for (const TSpan &sp : story.spans())
        if (sp.para && !sp.cell && sp.para->endsSection()) {
            chain.push_back(sp.para->sectPr());
            if (chain.back() == sectPr)
                break;
        }
    if (chain.empty() || chain.back() != sectPr)
        chain.push_back(sectPr);
    QHash<QString, QString> out;
    // Keys look like "w:headerReference/first". For each key, the nearest section at or before
    // sectPr that defines it wins. For example, with sections A (default header rId1) and B (first
    // header rId2), asking for B gives default → rId1 and first → rId2.
    for (const char *name : ReferenceNames)
        for (const char *type : ReferenceTypes)
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                if (pugi::xml_node r = findReference(*it, name, type)) {
                    out.insert(s(name) + u'/' + s(type), s(r.attribute("r:id").value()));
                    break;
                }
    return out;
}

// Applies section rules to the blocks about to be pasted: the sectPrs they carry, plus finalSect
// when present, in document order.
void TDocumentMerger::placeSections(TStory &story, TBlockList &blocks, pugi::xml_node governing, pugi::xml_node &finalSect)
{
    std::vector<TParagraph *> paras;
    sectionParagraphs(blocks, paras);
    std::vector<pugi::xml_node> pasted;
    for (TParagraph *p : paras)
        if (p->endsSection())
            pasted.push_back(p->sectPr());
    if (finalSect)
        pasted.push_back(finalSect);
    if (pasted.empty())
        return;
    // The first section brought in starts the way the section it lands in does.
    pugi::xml_node first = pasted.front();
    // An empty w:type in the governing section removes the pasted section's own type, so both
    // start the same way.
    const QByteArray type = governing.child("w:type").attribute("w:val").value();
    if (type.isEmpty())
        XmlOrder::removeChildren(first, "w:type");
    else
        XmlOrder::setAttr(XmlOrder::ensureChild(first, "w:type"), "w:val", type.constData());

    // Even-page references matter only when the target has evenAndOddHeaders on; first-page
    // references matter only when the section has titlePg on. The loop below skips the other
    // cases.
    const bool targetEvenOdd = isOn(m_target.settings().root().child("w:evenAndOddHeaders"));
    if (m_options.keepLastSection) {
        // It showed no header where it had none: it must not take one from the sections before it.
        pugi::xml_node previous;
        // previous is the sectPr of the section just before the governing one, and it stays null
        // when governing is the first section.
        for (const TSpan &sp : story.spans())
            if (sp.para && !sp.cell && sp.para->endsSection()) {
                if (sp.para->sectPr() == governing)
                    break;
                previous = sp.para->sectPr();
            }
        const QHash<QString, QString> inherited = previous ? effectiveReferences(story, previous) : QHash<QString, QString>();
        for (int h = 0; h < 2; ++h)
            for (const char *kind : ReferenceTypes) {
                if ((!std::strcmp(kind, "first") && !isOn(first.child("w:titlePg"))) || (!std::strcmp(kind, "even") && !targetEvenOdd))
                    continue;
                // When the previous sections supply a header that the pasted first section does
                // not define, the section gets an explicit empty one so that it does not inherit
                // it.
                if (!findReference(first, ReferenceNames[h], kind)
                    && !inherited.value(s(ReferenceNames[h]) + u'/' + s(kind)).isEmpty())
                    addReference(first, ReferenceNames[h], kind, emptyHeaderFooter(h == 0));
            }
    }
    // Odd and even pages are told apart in the whole document or nowhere: a
    // document that does not tell them apart shows its one header on both.
    if (targetEvenOdd && !m_sourceEvenOdd)
        for (pugi::xml_node sect : pasted)
            for (const char *name : ReferenceNames)
                if (pugi::xml_node def = findReference(sect, name, "default"); def && !findReference(sect, name, "even"))
                    addReference(sect, name, "even",
                                 m_target.copyHeaderFooter(s(def.attribute("r:id").value()), !std::strcmp(name, "w:headerReference")));
}

// Runs after the blocks are placed. The governing section is compared with what it showed before
// the paste, in shownBefore. Nothing is done when no sections were pasted, because then its
// inheritance chain is unchanged.
void TDocumentMerger::afterPlacement(TStory &story, pugi::xml_node governing, const QHash<QString, QString> &shownBefore,
                                     bool pastedSections)
{
    if (!pastedSections || !governing)
        return;
    // The section after the pasted content shows what it showed before,
    // not what the pasted sections would hand down to it.
    const QHash<QString, QString> now = effectiveReferences(story, governing);
    for (int h = 0; h < 2; ++h)
        for (const char *kind : ReferenceTypes) {
            const QString key = s(ReferenceNames[h]) + u'/' + s(kind);
            // A reference the section defines itself is unaffected by the chain, and an unchanged
            // inherited value needs nothing.
            if (findReference(governing, ReferenceNames[h], kind) || now.value(key) == shownBefore.value(key))
                continue;
            // Its own copy, as a section that stops linking to the one before gets:
            // a header part is never shared between sections.
            const QString id = shownBefore.value(key);
            // Where nothing was shown before, an empty part is used, so the section does not pick
            // up a pasted section's header.
            addReference(governing, ReferenceNames[h], kind,
                         id.isEmpty() ? emptyHeaderFooter(h == 0) : m_target.copyHeaderFooter(id, h == 0));
        }
}

// ---------------------------------------------------------------------------
// Pasting

QString TDocumentMerger::sourceStyleNum(QString styleId) const
{
    // Follows the source style's basedOn chain until a numId is found. The limit of 20 steps ends
    // a cyclic chain. The result is the first numId met, which may be "0", or empty when none is
    // found.
    QString numId;
    for (int depth = 0; depth < 20 && numId.isEmpty() && !styleId.isEmpty(); ++depth) {
        const pugi::xml_node st = m_sourceStyles->style(styleId);
        numId = s(st.child("w:pPr").child("w:numPr").child("w:numId").attribute("w:val").value());
        styleId = s(st.child("w:basedOn").attribute("w:val").value());
    }
    return numId;
}

void TDocumentMerger::marksIntoLastParagraph(TBlockList &blocks)
{
    // Bookmark and comment ends kept after the last paragraph: the pasted
    // last paragraph may take the place of the story's, so they go into it.
    size_t last = blocks.size();
    // last becomes the count of blocks up to and including the last block that is not opaque.
    while (last > 0 && blocks[last - 1]->kind() == TBlock::Opaque)
        --last;
    // Nothing is done when every block is opaque, when there is no trailing opaque block, or when
    // the block before them is not a paragraph.
    if (last == 0 || last == blocks.size() || !blocks[last - 1]->asParagraph())
        return;
    auto isMark = [](pugi::xml_node n) {
        const QByteArray name = n.name();
        return name == "w:bookmarkStart" || name == "w:bookmarkEnd" || name == "w:permStart" || name == "w:permEnd"
            || name.endsWith("RangeStart") || name.endsWith("RangeEnd");
    };
    // All trailing blocks must be range or permission marks; if any is not, none of them is moved.
    for (size_t i = last; i < blocks.size(); ++i)
        if (!isMark(static_cast<TOpaqueBlock *>(blocks[i].get())->xml))
            return;
    TParagraph *p = blocks[last - 1]->asParagraph();
    // For example, [P, bookmarkEnd, commentRangeEnd] becomes [P], with the two ends appended to P
    // as marker items in the same order.
    for (size_t i = last; i < blocks.size(); ++i) {
        TInline mark;
        mark.kind = TInlineKind::Marker;
        mark.xml = static_cast<TOpaqueBlock *>(blocks[i].get())->xml;
        p->items.push_back(mark);
    }
    p->changed();
    blocks.erase(blocks.begin() + long(last), blocks.end());
}

// Inserts the fragment into story at pos and returns the width reported by the insertion, or 0
// when nothing was pasted. Only the part before cloning works on the fragment's own blocks;
// everything after works on the clones.
int TDocumentMerger::paste(TStory &story, int pos)
{
    const TFragment &frag = m_fragment;
    if (frag.blocks.empty())
        return 0;
    // The fragment's namespace declarations are merged into the story first, so the prefixes of
    // the copied nodes stay declared.
    Namespaces::merge(story.ns, story.rootSource, frag.namespaces, frag.ignorable.constData());
    {
        QStringList names;
        // The fragment's bookmark names go to m_ids before any node is rewritten, because
        // fixElement asks m_ids for their target names.
        TMergeIds::bookmarkNames(const_cast<TBlockList &>(frag.blocks), names);
        m_ids->reserveNames(names);
    }
    // Of the lists on one definition, the one the first paragraph uses starts again.
    {
        std::vector<TParagraph *> paras;
        MergeFields::paragraphs(const_cast<TBlockList &>(frag.blocks), paras);
        for (TParagraph *p : paras) {
            // A paragraph without a direct list takes the one from its style, or from the source's
            // default paragraph style. A numId of "0" means no list, so it is not noted.
            QString numId = s(p->pPr.child("w:numPr").child("w:numId").attribute("w:val").value());
            if (numId.isEmpty()) {
                const QString styleId = s(p->pPr.child("w:pStyle").attribute("w:val").value());
                numId = sourceStyleNum(styleId.isEmpty() ? m_sourceStyles->defaultStyleId("paragraph") : styleId);
            }
            if (!numId.isEmpty() && numId != u"0")
                m_numbering->noteUse(numId);
        }
    }
    TNodeStore &store = m_target.store();
    const QString sourcePart = frag.sourcePart;
    const QString targetPart = story.partName();
    // Run properties are fixed on a scratch copy first, so that equal ones
    // share one node of the target: a long document's runs mostly look alike.
    pugi::xml_document scratch;
    // Deep copies of w:rPr are first rewritten in the scratch document, which is reset for each
    // one, and only then handed to the store. Mapping before sharing means equal source properties
    // meet as equal target properties.
    TBlockCloner cloner{[&](pugi::xml_node n, bool shallow) {
                            if (!shallow && !std::strcmp(n.name(), "w:rPr")) {
                                scratch.reset();
                                pugi::xml_node fixed = scratch.append_copy(n);
                                fixTree(fixed, sourcePart, targetPart);
                                return store.copyRunProperties(fixed);
                            }
                            // Every other node is copied into the target store and then rewritten
                            // in place there.
                            pugi::xml_node c = shallow ? store.copyShallow(n) : store.copy(n);
                            fixTree(c, sourcePart, targetPart);
                            return c;
                        },
                        {}};
    TBlockList blocks;
    cloner.list(frag.blocks, blocks, nullptr, nullptr);
    if (frag.wholeStory && m_options.dropTableOfContents)
        MergeFields::dropTablesOfContents(blocks);
    fixItems(blocks);
    marksIntoLastParagraph(blocks);
    if (blocks.empty())
        return 0;

    // Paragraphs that name no style take the source's default style when it differs.
    const QString defaultStyle = m_styles->defaultParagraphStyle();
    // Target paragraphs without a style would take the target's default, so they are given the
    // style the style merger reports, and a pPr is created when they have none.
    if (!defaultStyle.isEmpty()) {
        std::vector<TParagraph *> paras;
        MergeFields::paragraphs(blocks, paras);
        for (TParagraph *p : paras)
            if (!p->pPr || !p->pPr.child("w:pStyle")) {
                if (!p->pPr)
                    p->pPr = store.create("w:pPr");
                XmlOrder::setAttr(XmlOrder::ensureChild(p->pPr, "w:pStyle"), "w:val", u8(defaultStyle).constData());
            }
    }

    // Lists that paragraphs take from their style start again too (a list
    // style shared by several inserted documents would count on through them).
    if (m_options.restartLists) {
        TStyleSheet &styles = m_target.styles();
        // A style whose outline level is 9 or below counts as a heading; such paragraphs keep
        // their list numbering as it is.
        auto isHeading = [&](const QString &styleId) { return styles.styleOutlineLevel(styleId) <= 9; };
        std::vector<TParagraph *> paras;
        MergeFields::paragraphs(blocks, paras);
        for (TParagraph *p : paras) {
            if (p->pPr && p->pPr.child("w:numPr"))
                continue;
            QString styleId = styles.paragraphStyleId(p->pPr);
            if (isHeading(styleId))
                continue;
            pugi::xml_node numPr;
            // The target style chain is followed for at most 20 steps, until one of the styles
            // carries a w:numPr.
            for (int depth = 0; depth < 20 && !styleId.isEmpty() && !numPr; ++depth) {
                const pugi::xml_node st = styles.style(styleId);
                numPr = st.child("w:pPr").child("w:numPr");
                styleId = QString::fromUtf8(st.child("w:basedOn").attribute("w:val").value());
            }
            const QString numId = QString::fromUtf8(numPr.child("w:numId").attribute("w:val").value());
            if (numId.isEmpty() || numId == u"0")
                continue;
            // Keeping the source's look, the paragraph keeps the source's list
            // (the style may be one made for an earlier document, whose list
            // counts that document's paragraphs): the lists of its paragraphs
            // count on from each other as they did there.
            QString restarted;
            if (m_options.styles == TMergeOptions::KeepSourceStyles) {
                // The paragraph's target style is traced back to its source style, and that
                // style's own source list is mapped into the target.
                const QString sourceNum = sourceStyleNum(m_styles->sourceOf(styles.paragraphStyleId(p->pPr)));
                if (!sourceNum.isEmpty() && sourceNum != u"0")
                    restarted = m_numbering->mapNum(sourceNum);
            }
            if (restarted.isEmpty())
                restarted = m_numbering->restartOf(numId, isHeading);
            // When the restarted list is the style's own list, no direct numbering is needed.
            if (restarted == numId)
                continue;
            if (!p->pPr)
                p->pPr = store.create("w:pPr");
            // The paragraph has no direct w:numPr at this point, so the new one holds only the
            // style's level, when it has one, and the restarted id.
            pugi::xml_node own = XmlOrder::ensureChild(p->pPr, "w:numPr");
            if (pugi::xml_node ilvl = numPr.child("w:ilvl"))
                own.append_child("w:ilvl").append_attribute("w:val") = ilvl.attribute("w:val").value();
            own.append_child("w:numId").append_attribute("w:val") = u8(restarted).constData();
        }
    }

    // Sections: only in the main story's own paragraphs.
    const TSpan &at = story.spanAt(pos);
    // Sections may only be pasted at a top-level paragraph of the main story, so not into a table
    // cell, a wrapper, a header, a footer or a note.
    const bool sectionsAllowed = story.kind() == TStory::Main && at.para && !at.cell && !at.para->ownerWrapper;
    pugi::xml_node finalSect;
    if (sectionsAllowed && m_options.keepLastSection && frag.finalSectPr) {
        finalSect = store.copy(frag.finalSectPr);
        fixTree(finalSect, sourcePart, targetPart);
    }
    bool innerSections = false;
    {
        std::vector<TParagraph *> paras;
        MergeFields::paragraphs(blocks, paras);
        // A section break inside a table cell, or any break where sections are not allowed, is
        // removed; only the others count as pasted sections.
        for (TParagraph *p : paras)
            if (p->endsSection()) {
                if (sectionsAllowed && !p->ownerCell)
                    innerSections = true;
                else
                    XmlOrder::removeChildren(p->pPr, "w:sectPr");
            }
    }
    pugi::xml_node governing;
    QHash<QString, QString> shownBefore;
    if (sectionsAllowed) {
        // The governing section and the references it shows are captured before insertion, because
        // the pasted breaks change its inheritance chain.
        governing = StoryEdit::governingSectPr(story, at.para);
        shownBefore = effectiveReferences(story, governing);
        placeSections(story, blocks, governing, finalSect);
    }

    // The section the pasted content ends in now starts after the last
    // pasted break: the way the source's last section started there.
    if (governing && innerSections && !finalSect && frag.throughStoryEnd && frag.finalSectPr) {
        const char *type = frag.finalSectPr.child("w:type").attribute("w:val").value();
        if (*type)
            XmlOrder::setAttr(XmlOrder::ensureChild(governing, "w:type"), "w:val", type);
        else
            XmlOrder::removeChildren(governing, "w:type");
    }
    const Fragment::TPlacement placed = Fragment::insertBlocks(story, pos, std::move(blocks), frag.lastHasMark, frag.throughStoryEnd);
    bool replacedGoverning = false;
    if (finalSect) {
        // When the paste replaced the story's last paragraph and the governing section is the
        // story's final one, finalSect takes its place as the final section.
        if (placed.replacedLast && governing == story.finalSectPr) {
            story.finalSectPr = finalSect;
            replacedGoverning = true;
        } else if (placed.lastPasted) {
            pugi::xml_node pPr = StoryEdit::ensurePPr(story, placed.lastPasted);
            XmlOrder::removeChildren(pPr, "w:sectPr");
            // ensureChild makes a placeholder w:sectPr in its proper place inside pPr. A copy of
            // finalSect is put right after it and the placeholder is removed, so the copy ends up
            // at that spot.
            pugi::xml_node slot = XmlOrder::ensureChild(pPr, "w:sectPr");
            pPr.insert_copy_after(finalSect, slot);
            pPr.remove_child(slot);
            placed.lastPasted->changed();
        }
    }
    story.structureChanged();
    // When the governing section was replaced there is nothing left to restore. Otherwise it keeps
    // showing the headers and footers it showed before.
    if (!replacedGoverning)
        afterPlacement(story, governing, shownBefore, innerSections || finalSect);
    // The target styles are flagged as changed only when the style merger added or altered styles,
    // and the document is always marked as modified.
    if (m_styles->changedTarget())
        m_target.styles().changed();
    m_target.setModified();
    return placed.width;
}
