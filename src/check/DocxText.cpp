/*
 * Turns the bytes of a DOCX file into the facts the checks read. Read unpacks only five named
 * parts from the ZIP archive and loads word/document.xml with pugixml. It first builds two maps
 * from word/styles.xml, heading levels by style id and the ids of table of contents styles,
 * because TBodyReader reads both for every paragraph. The reader then walks the body in document
 * order and appends paragraphs, table of contents indexes and sections to the shared TDocFacts.
 * Tracked changes, comments and core/app properties are gathered afterwards. ParagraphsOf falls
 * back to the text index's extractor, one paragraph per line, for anything Read cannot treat as a
 * document.
 */
#include "DocxText.h"

#include "library/TNodeTextIndex.h"
#include "platform/core/BidError.h"
#include "platform/core/ZipEntries.h"
#include "platform/word/XmlNamespaces.h"

#include <QHash>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <cstring>
#include <functional>

namespace DocxText {

namespace {

bool Is(const pugi::xml_node &n, const char *local)
{
    // Compares the local name, so "w:p" and a "p" with another prefix both match; text and other
    // non-element nodes never match.
    return n.type() == pugi::node_element && !std::strcmp(TXmlNamespaces::localName(n), local);
}

// The first matching direct child, or an empty node whose children and attributes are empty, so
// calls such as Child(Child(s, "pPr"), "outlineLvl") chain without checks.
pugi::xml_node Child(const pugi::xml_node &n, const char *local)
{
    for (pugi::xml_node c : n.children())
        if (Is(c, local))
            return c;
    return {};
}

// Matches by local name and returns the first hit; a missing attribute gives an empty string,
// which toInt turns into 0.
QString Attr(const pugi::xml_node &n, const char *local)
{
    for (pugi::xml_attribute a : n.attributes()) {
        if (!std::strcmp(TXmlNamespaces::localName(a.name()), local))
            return QString::fromUtf8(a.value());
    }
    return {};
}

bool Load(pugi::xml_document &doc, const QByteArray &xml)
{
    // A part missing from the archive arrives as empty bytes and fails here without being parsed.
    return !xml.isEmpty() && doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default, pugi::encoding_utf8);
}

// Heading levels of the paragraph styles: by outline level or by the
// built-in name "heading N", following basedOn.
QHash<QString, int> StyleLevels(const QByteArray &xml)
{
    // Three passes. The first gives each paragraph style its own level: outlineLvl N becomes N+1,
    // and a name "heading N" is used only when there is no outlineLvl. The second follows basedOn
    // for styles without their own level, at most 20 steps so a cycle ends. The third copies the
    // own levels in.
    QHash<QString, int> levels;
    pugi::xml_document doc;
    if (!Load(doc, xml))
        return levels;
    QHash<QString, QString> basedOn;
    QHash<QString, int> own;
    for (pugi::xml_node s : doc.document_element().children()) {
        if (!Is(s, "style") || Attr(s, "type") != u"paragraph")
            continue;
        const QString id = Attr(s, "styleId");
        const QString name = Attr(Child(s, "name"), "val").toLower();
        int level = -1;
        if (pugi::xml_node o = Child(Child(s, "pPr"), "outlineLvl"))
            level = Attr(o, "val").toInt() + 1;
        static const QRegularExpression heading(QStringLiteral("^heading\\s*([1-9])$"));
        if (const auto m = heading.match(name); m.hasMatch() && level < 0)
            level = m.captured(1).toInt();
        // Levels above 9 become 0, body text; outlineLvl 9 gives 10 and so 0.
        if (level >= 0)
            own.insert(id, level > 9 ? 0 : level);
        if (pugi::xml_node b = Child(s, "basedOn"))
            basedOn.insert(id, Attr(b, "val"));
    }
    for (auto it = basedOn.cbegin(); it != basedOn.cend(); ++it) {
        QString id = it.key();
        // Example: "MyHead" basedOn "Heading2", whose name gives 2, so MyHead gets level 2. A
        // style that has its own level stops at once.
        for (int guard = 0; guard < 20 && !own.contains(id) && basedOn.contains(id); ++guard)
            id = basedOn.value(id);
        if (own.contains(id))
            levels.insert(it.key(), own.value(id));
    }
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        levels.insert(it.key(), it.value());
    return levels;
}

// Whether a style is one of the table of contents' ("toc 1", "TOC1", ...).
QSet<QString> TocStyles(const QByteArray &xml)
{
    QSet<QString> ids;
    pugi::xml_document doc;
    if (!Load(doc, xml))
        return ids;
    for (pugi::xml_node s : doc.document_element().children()) {
        if (!Is(s, "style"))
            continue;
        const QString name = Attr(Child(s, "name"), "val").toLower().remove(u' ');
        // After lowercasing and removing spaces the name must be "toc" plus one digit: "toc 1" and
        // "TOC1" match, while "toc 10" becomes "toc10" and does not. Styles of any type are
        // considered.
        if (name.size() == 4 && name.startsWith(u"toc") && name.at(3).isDigit())
            ids.insert(Attr(s, "styleId"));
    }
    return ids;
}

// Joins the text of every element named textElement in document order, with tab as '\t', recursing
// into all other elements. Unlike the body walk it does not skip deletions.
QString TextOf(const pugi::xml_node &n, const char *textElement)
{
    std::string text;
    std::function<void(const pugi::xml_node &)> walk = [&](const pugi::xml_node &e) {
        for (pugi::xml_node c : e.children()) {
            if (Is(c, textElement))
                text += c.child_value();
            else if (Is(c, "tab"))
                text += '\t';
            else if (c.type() == pugi::node_element)
                walk(c);
        }
    };
    walk(n);
    return QString::fromStdString(text);
}

struct TBodyReader
{
    // Style id to heading level, from StyleLevels.
    QHash<QString, int> levels;
    QSet<QString> tocStyles;
    TDocFacts *facts = nullptr;
    // Numbers the tables, nested ones included, in the order they are opened.
    int tables = 0;
    // Open fields: whether each is a table of contents.
    QList<bool> fields;
    QList<QString> instructions;

    // Any open field counts, so a field nested inside a table of contents field still marks its
    // paragraph.
    bool InToc() const { return fields.contains(true); }

    void Paragraph(const pugi::xml_node &p, int table, int row, int cell, bool mergedOn)
    {
        TCheckParagraph para;
        para.table = table;
        para.row = row;
        para.cell = cell;
        para.mergedOn = mergedOn;
        const pugi::xml_node pPr = Child(p, "pPr");
        const QString style = Attr(Child(pPr, "pStyle"), "val");
        // The style's level, default 0, unless the paragraph sets outlineLvl directly: 0–8 become
        // 1–9 and anything else becomes 0.
        para.outline = levels.value(style, 0);
        if (pugi::xml_node o = Child(pPr, "outlineLvl")) {
            const int v = Attr(o, "val").toInt();
            para.outline = v >= 0 && v < 9 ? v + 1 : 0;
        }
        // Can also turn true during the walk, when this paragraph's instructions show a TOC field.
        bool toc = InToc() || tocStyles.contains(style);
        std::string text;
        std::function<void(const pugi::xml_node &)> walk = [&](const pugi::xml_node &e) {
            for (pugi::xml_node c : e.children()) {
                if (c.type() != pugi::node_element)
                    continue;
                const char *name = TXmlNamespaces::localName(c);
                if (!std::strcmp(name, "t")) {
                    text += c.child_value();
                } else if (!std::strcmp(name, "tab")) {
                    text += '\t';
                } else if (!std::strcmp(name, "br") || !std::strcmp(name, "cr")) {
                    text += '\n';
                } else if (!std::strcmp(name, "fldChar")) {
                    const QString type = Attr(c, "fldCharType");
                    // Only begin and end change the stacks; separate and other types are ignored.
                    if (type == u"begin") {
                        fields.append(false);
                        instructions.append(QString());
                    } else if (type == u"end" && !fields.isEmpty()) {
                        fields.removeLast();
                        instructions.removeLast();
                    }
                } else if (!std::strcmp(name, "instrText")) {
                    if (!fields.isEmpty()) {
                        // Instruction text can be split over several runs. It is tested after each
                        // piece, so "TO" followed by "C \o" is caught once the second piece
                        // arrives.
                        instructions.last() += QString::fromUtf8(c.child_value());
                        if (instructions.last().trimmed().startsWith(QStringLiteral("TOC"), Qt::CaseInsensitive)) {
                            fields.last() = true;
                            toc = true;
                        }
                    }
                } else if (!std::strcmp(name, "fldSimple")) {
                    // A simple field holds its whole instruction in one attribute, and its result
                    // text is still walked into the paragraph.
                    if (Attr(c, "instr").trimmed().startsWith(QStringLiteral("TOC"), Qt::CaseInsensitive))
                        toc = true;
                    walk(c);
                } else if (!std::strcmp(name, "del") || !std::strcmp(name, "moveFrom") || !std::strcmp(name, "pPr")
                           || !std::strcmp(name, "rPr")) {
                    // Deleted text and properties are not the paragraph's text.
                } else {
                    walk(c);
                }
            }
        };
        walk(p);
        para.text = QString::fromStdString(text);
        // The index is taken before the append, so it is this paragraph's position in
        // facts->paragraphs.
        if (toc)
            facts->tocParagraphs.append(int(facts->paragraphs.size()));
        facts->paragraphs.append(para);
    }

    void Table(const pugi::xml_node &tbl)
    {
        // Taken before any nested table is read, so an outer table always gets a lower number than
        // the tables inside it.
        const int table = tables++;
        int row = 0;
        for (pugi::xml_node tr : tbl.children()) {
            // Skips tblPr, tblGrid and any other non-row children.
            if (!Is(tr, "tr"))
                continue;
            int cell = 0;
            for (pugi::xml_node tc : tr.children()) {
                if (!Is(tc, "tc"))
                    continue;
                const pugi::xml_node vMerge = Child(Child(tc, "tcPr"), "vMerge");
                // A vMerge whose val is not "restart", or that has no val at all, continues a cell
                // merged from above.
                const bool mergedOn = vMerge && Attr(vMerge, "val") != u"restart";
                for (pugi::xml_node c : tc.children()) {
                    if (Is(c, "p"))
                        Paragraph(c, table, row, cell, mergedOn);
                    else if (Is(c, "tbl"))
                        Table(c);
                }
                // Counts tc elements, so a cell spanning several grid columns is still one cell.
                ++cell;
            }
            ++row;
        }
    }

    void Blocks(const pugi::xml_node &parent)
    {
        for (pugi::xml_node c : parent.children()) {
            if (Is(c, "p")) {
                // Body paragraphs use -1 for table, row and cell.
                Paragraph(c, -1, -1, -1, false);
                // A sectPr inside a paragraph's properties ends a section at that paragraph. The
                // body's own sectPr, handled below, is the last section.
                if (pugi::xml_node s = Child(Child(c, "pPr"), "sectPr"))
                    Section(s);
            } else if (Is(c, "tbl")) {
                Table(c);
            } else if (Is(c, "sdt")) {
                // Content controls are unwrapped and their blocks are read as if they sat in the
                // parent.
                Blocks(Child(c, "sdtContent"));
            } else if (Is(c, "sectPr")) {
                Section(c);
            }
        }
    }

    void Section(const pugi::xml_node &sectPr)
    {
        TDocSection s;
        if (pugi::xml_node n = Child(sectPr, "pgNumType")) {
            const QString start = Attr(n, "start");
            // Any start attribute means the numbering restarts, at that value; without pgNumType
            // the section keeps TDocSection's defaults.
            s.restarts = !start.isEmpty();
            s.start = start.toInt();
        }
        facts->sections.append(s);
    }
};

void Revisions(const pugi::xml_node &root, QStringList &out)
{
    // The tree walker visits every descendant of the body, so a change nested inside another
    // change gives an entry of its own.
    struct Walker : pugi::xml_tree_walker
    {
        QStringList *out;
        bool for_each(pugi::xml_node &n) override
        {
            if (n.type() != pugi::node_element)
                return true;
            const char *name = TXmlNamespaces::localName(n);
            if (!std::strcmp(name, "ins") || !std::strcmp(name, "moveTo"))
                out->append(QStringLiteral(u"插入：") + TextOf(n, "t"));
            else if (!std::strcmp(name, "del") || !std::strcmp(name, "moveFrom"))
                out->append(QStringLiteral(u"删除：") + TextOf(n, "delText") + TextOf(n, "t"));
            else if (!std::strcmp(name, "rPrChange") || !std::strcmp(name, "pPrChange"))
                out->append(QStringLiteral(u"格式修改"));
            // Returning true keeps the traversal going.
            return true;
        }
    } walker;
    walker.out = &out;
    // traverse is a non-const member of xml_node, hence the cast.
    const_cast<pugi::xml_node &>(root).traverse(walker);
}

} // namespace

TDocFacts Read(const QByteArray &bytes)
{
    TDocFacts facts;
    // The bytes must begin with the ZIP local-header signature; anything else returns facts with
    // valid false and throws nothing.
    if (!bytes.startsWith("PK\x03\x04"))
        return facts;
    QHash<QString, QByteArray> parts;
    try {
        ZipEntries::TLimits limits;
        limits.only = QStringList{QStringLiteral("word/document.xml"), QStringLiteral("word/styles.xml"),
                                  QStringLiteral("word/comments.xml"), QStringLiteral("docProps/core.xml"),
                                  QStringLiteral("docProps/app.xml")};
        // 512 << 20 = 536,870,912 bytes at most inflated.
        limits.budgetBytes = qint64(512) << 20;
        for (ZipEntries::TEntry &e : ZipEntries::Read(bytes, limits))
            parts.insert(e.name.toLower(), std::move(e.data));
    } catch (const TBidError &) {
        // Any TBidError from reading the archive leaves the facts invalid.
        return facts;
    }
    pugi::xml_document doc;
    if (!Load(doc, parts.value(QStringLiteral("word/document.xml"))))
        return facts;
    // Set once the main part parses, even when styles, comments or properties are missing.
    facts.valid = true;
    TBodyReader reader;
    reader.facts = &facts;
    reader.levels = StyleLevels(parts.value(QStringLiteral("word/styles.xml")));
    reader.tocStyles = TocStyles(parts.value(QStringLiteral("word/styles.xml")));
    const pugi::xml_node body = Child(doc.document_element(), "body");
    reader.Blocks(body);
    Revisions(body, facts.revisions);

    pugi::xml_document comments;
    if (Load(comments, parts.value(QStringLiteral("word/comments.xml"))))
        for (pugi::xml_node c : comments.document_element().children())
            if (Is(c, "comment"))
                facts.comments.append(Attr(c, "author") + QStringLiteral(u"：") + TextOf(c, "t").trimmed());

    pugi::xml_document core;
    // Part names were lowercased on insert, so this lookup uses "docprops" in lowercase.
    if (Load(core, parts.value(QStringLiteral("docprops/core.xml")))) {
        for (pugi::xml_node c : core.document_element().children()) {
            if (Is(c, "creator"))
                facts.properties.append({QStringLiteral("author"), QString::fromUtf8(c.child_value()).trimmed()});
            else if (Is(c, "lastModifiedBy"))
                facts.properties.append({QStringLiteral("lastModifiedBy"), QString::fromUtf8(c.child_value()).trimmed()});
        }
    }
    pugi::xml_document app;
    if (Load(app, parts.value(QStringLiteral("docprops/app.xml")))) {
        for (pugi::xml_node c : app.document_element().children()) {
            if (Is(c, "Company"))
                facts.properties.append({QStringLiteral("company"), QString::fromUtf8(c.child_value()).trimmed()});
            else if (Is(c, "Template"))
                facts.properties.append({QStringLiteral("template"), QString::fromUtf8(c.child_value()).trimmed()});
        }
    }
    return facts;
}

QList<TCheckParagraph> ParagraphsOf(const QByteArray &bytes)
{
    // A ZIP that lacks a readable word/document.xml, such as a workbook, also falls through to the
    // extractor below.
    if (bytes.startsWith("PK\x03\x04")) {
        TDocFacts facts = Read(bytes);
        if (facts.valid)
            return facts.paragraphs;
    }
    QList<TCheckParagraph> list;
    // Splitting keeps empty parts, so even an empty extraction yields one paragraph with empty
    // text and default coordinates.
    for (const QString &line : TNodeTextIndex::ExtractFileText(bytes).split(u'\n')) {
        TCheckParagraph p;
        p.text = line;
        list.append(p);
    }
    return list;
}

} // namespace DocxText
