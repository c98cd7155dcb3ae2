/*
 * Looks up and resolves styles in a styles part held as pugixml nodes. Lookups scan the w:style
 * children in document order: by id, by name or alias, or by built-in number through the Builtins
 * table. That table pairs each number with an English and a Chinese name. Property queries walk
 * basedOn chains through styleProperty, then fall back to the document defaults. Theme fonts are
 * read from the owning document's theme part on every call. importStyle and builtinStyleId append
 * copies of styles from another sheet and mark the part changed.
 */
#include "StyleSheet.h"

#include "DocxDocument.h"
#include "TemplateFactory.h"
#include "WordError.h"
#include "XmlOrder.h"

#include <QHash>

#include <functional>

#include <cstring>

namespace {

// One built-in style: its negative number, its English name and its Chinese display name.
struct Builtin
{
    int id;
    const char *name;
    const char16_t *chinese;
};

// Each number appears once, so builtinName and builtinChineseName return the single entry found by
// a linear scan.
const Builtin Builtins[] = {
    {-1, "Normal", u"正文"},
    {-2, "heading 1", u"标题 1"}, {-3, "heading 2", u"标题 2"}, {-4, "heading 3", u"标题 3"},
    {-5, "heading 4", u"标题 4"}, {-6, "heading 5", u"标题 5"}, {-7, "heading 6", u"标题 6"},
    {-8, "heading 7", u"标题 7"}, {-9, "heading 8", u"标题 8"}, {-10, "heading 9", u"标题 9"},
    {-20, "toc 1", u"目录 1"}, {-21, "toc 2", u"目录 2"}, {-22, "toc 3", u"目录 3"},
    {-23, "toc 4", u"目录 4"}, {-24, "toc 5", u"目录 5"}, {-25, "toc 6", u"目录 6"},
    {-26, "toc 7", u"目录 7"}, {-27, "toc 8", u"目录 8"}, {-28, "toc 9", u"目录 9"},
    {-32, "header", u"页眉"}, {-33, "footer", u"页脚"}, {-35, "caption", u"题注"},
    {-42, "page number", u"页码"}, {-63, "Title", u"标题"}, {-66, "Default Paragraph Font", u"默认段落字体"},
    {-86, "Hyperlink", u"超链接"}, {-106, "Normal Table", u"普通表格"}, {-155, "Table Grid", u"网格型"},
    {-180, "List Paragraph", u"列出段落"}, {-267, "TOC Heading", u"TOC 标题"},
};

QString s(const char *v) { return QString::fromUtf8(v); }

} // namespace

pugi::xml_node TStyleSheet::style(const QString &id) const
{
    const QByteArray key = id.toUtf8();
    // The first style with the id wins. The comparison is byte-exact, so ids are case-sensitive.
    for (pugi::xml_node st = m_part.root().child("w:style"); st; st = st.next_sibling("w:style"))
        if (key == st.attribute("w:styleId").value())
            return st;
    return {};
}

pugi::xml_node TStyleSheet::styleByName(const QString &name) const
{
    // Each style is tested three ways: its name ignoring case, then the same built-in number (so
    // "标题 1" finds a style named "heading 1"), then each comma-separated alias. The first style in
    // document order that matches in any way wins.
    const QString wanted = name.trimmed();
    const int builtin = builtinIdOfName(wanted);
    for (pugi::xml_node st = m_part.root().child("w:style"); st; st = st.next_sibling("w:style")) {
        const QString n = s(st.child("w:name").attribute("w:val").value());
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return st;
        if (builtin != 0 && builtinIdOfName(n) == builtin)
            return st;
        const QStringList aliases = s(st.child("w:aliases").attribute("w:val").value()).split(u',', Qt::SkipEmptyParts);
        for (const QString &a : aliases)
            if (a.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                return st;
    }
    return {};
}

QString TStyleSheet::defaultStyleId(const char *type) const
{
    for (pugi::xml_node st = m_part.root().child("w:style"); st; st = st.next_sibling("w:style")) {
        const char *d = st.attribute("w:default").value();
        // The type must match exactly, so a style with no w:type is never returned. w:default
        // counts only as "1", "true" or "on".
        if (!std::strcmp(st.attribute("w:type").value(), type) && (!std::strcmp(d, "1") || !std::strcmp(d, "true") || !std::strcmp(d, "on")))
            return s(st.attribute("w:styleId").value());
    }
    return {};
}

QString TStyleSheet::builtinName(int wdId)
{
    for (const Builtin &b : Builtins)
        if (b.id == wdId)
            return s(b.name);
    return {};
}

QString TStyleSheet::builtinChineseName(int wdId)
{
    for (const Builtin &b : Builtins)
        if (b.id == wdId)
            return QString::fromUtf16(b.chinese);
    return {};
}

int TStyleSheet::builtinIdOfName(const QString &name)
{
    // Every spelling, lower case: "heading 1", "Heading1", "标题 1", "标题1".
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> h;
        for (const Builtin &b : Builtins) {
            for (const QString &n : {s(b.name), QString::fromUtf16(b.chinese)}) {
                h.insert(n.toLower(), b.id);
                h.insert(QString(n).remove(u' ').toLower(), b.id);
            }
        }
        return h;
    }();
    // Input is trimmed and lowercased; for example, "  Heading1 " becomes "heading1" and gives -2.
    // Unknown names give 0, which no entry uses.
    return byName.value(name.trimmed().toLower(), 0);
}

QString TStyleSheet::builtinStyleId(int wdId, bool create)
{
    const QString name = builtinName(wdId);
    // An unknown number throws, while a known built-in style missing from the document only gives
    // empty.
    if (name.isEmpty())
        throw TWordError(QStringLiteral(u"没有编号为 %1 的内置样式。").arg(wdId));
    if (pugi::xml_node st = styleByName(name))
        return s(st.attribute("w:styleId").value());
    if (!create)
        return {};
    // The style is taken from a freshly loaded normal template. If the template lacks it too, the
    // result is empty.
    TDocxDocument scratch;
    scratch.loadBytes(TemplateFactory::normalPackage(true));
    const pugi::xml_node source = scratch.styles().styleByName(name);
    if (!source)
        return {};
    return importStyle(scratch.styles(), s(source.attribute("w:styleId").value()));
}

QString TStyleSheet::resolve(const QString &nameOrId, bool create)
{
    bool isNumber = false;
    const int number = nameOrId.toInt(&isNumber);
    // Only negative integers are treated as built-in numbers, so "-2" means heading 1. Other
    // numbers are tried as ids and names.
    if (isNumber && number < 0)
        return builtinStyleId(number, create);
    if (style(nameOrId))
        return nameOrId;
    if (pugi::xml_node st = styleByName(nameOrId))
        return s(st.attribute("w:styleId").value());
    // Reached only when no style here matched, so a built-in spelling can still create the style
    // from the template when `create` is set.
    const int builtin = builtinIdOfName(nameOrId);
    if (builtin != 0)
        return builtinStyleId(builtin, create);
    return {};
}

QString TStyleSheet::styleType(const QString &id) const
{
    return s(style(id).attribute("w:type").value());
}

QString TStyleSheet::paragraphStyleId(pugi::xml_node pPr) const
{
    const QString id = s(pPr.child("w:pStyle").attribute("w:val").value());
    // A w:pStyle naming a style that does not exist falls back to the default paragraph style,
    // which may itself be empty.
    if (!id.isEmpty() && style(id))
        return id;
    return defaultStyleId("paragraph");
}

int TStyleSheet::styleOutlineLevel(const QString &id) const
{
    pugi::xml_node n = styleProperty(id, "w:pPr", "w:outlineLvl");
    if (!n)
        return 10;
    const int v = std::atoi(n.attribute("w:val").value());
    // Values 0 to 8 give levels 1 to 9, and others give 10; for example, w:val 2 gives level 3.
    return v >= 0 && v <= 8 ? v + 1 : 10;
}

int TStyleSheet::outlineLevel(pugi::xml_node pPr) const
{
    // A direct w:outlineLvl overrides whatever the paragraph style says.
    if (pugi::xml_node n = pPr.child("w:outlineLvl")) {
        const int v = std::atoi(n.attribute("w:val").value());
        return v >= 0 && v <= 8 ? v + 1 : 10;
    }
    return styleOutlineLevel(paragraphStyleId(pPr));
}

QString TStyleSheet::nextStyleId(const QString &id) const
{
    const QString next = s(style(id).child("w:next").attribute("w:val").value());
    // Falls back to the same id when w:next is missing or names an unknown style.
    return next.isEmpty() || !style(next) ? id : next;
}

pugi::xml_node TStyleSheet::styleProperty(const QString &styleId, const char *container, const char *name, int depth) const
{
    // The depth cap ends long basedOn cycles, and the check below ends a style based on itself.
    if (depth > 20 || styleId.isEmpty())
        return {};
    const pugi::xml_node st = style(styleId);
    if (!st)
        return {};
    if (pugi::xml_node n = st.child(container).child(name))
        return n;
    const QString base = s(st.child("w:basedOn").attribute("w:val").value());
    return base == styleId ? pugi::xml_node() : styleProperty(base, container, name, depth + 1);
}

pugi::xml_node TStyleSheet::runProperty(pugi::xml_node rPr, pugi::xml_node pPr, const char *name) const
{
    // Search order: direct formatting, the character style's chain, the paragraph style's chain,
    // then the run defaults.
    if (pugi::xml_node n = rPr.child(name))
        return n;
    const QString charStyle = s(rPr.child("w:rStyle").attribute("w:val").value());
    if (pugi::xml_node n = styleProperty(charStyle, "w:rPr", name))
        return n;
    if (pugi::xml_node n = styleProperty(paragraphStyleId(pPr), "w:rPr", name))
        return n;
    // A null node results when the defaults do not set it, because child() on a null node is null.
    return m_part.root().child("w:docDefaults").child("w:rPrDefault").child("w:rPr").child(name);
}

pugi::xml_node TStyleSheet::paragraphProperty(pugi::xml_node pPr, const char *name) const
{
    if (pugi::xml_node n = pPr.child(name))
        return n;
    if (pugi::xml_node n = styleProperty(paragraphStyleId(pPr), "w:pPr", name))
        return n;
    return m_part.root().child("w:docDefaults").child("w:pPrDefault").child("w:pPr").child(name);
}

QString TStyleSheet::themeFont(const QString &which) const
{
    // The theme part is read and parsed anew on each call. A missing relationship or unparsable
    // XML gives empty.
    const TOpcRelationship *r = m_document->mainRels().byType(QStringLiteral("theme"));
    if (!r)
        return {};
    const QByteArray xml = m_document->package().part(TOpcPackage::resolveTarget(m_document->mainPart(), r->target));
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return {};
    TXmlNamespaces ns;
    ns.normalize(doc);
    pugi::xml_node scheme = doc.document_element().child("a:themeElements").child("a:fontScheme");
    // A name starting with "major" picks the major font and anything else the minor. Names ending
    // in EastAsia prefer the a:font with script Hans, then a:ea; other names use a:latin.
    pugi::xml_node font = scheme.child(which.startsWith(u"major") ? "a:majorFont" : "a:minorFont");
    if (which.endsWith(u"EastAsia")) {
        for (pugi::xml_node f = font.child("a:font"); f; f = f.next_sibling("a:font"))
            if (!std::strcmp(f.attribute("script").value(), "Hans"))
                return s(f.attribute("typeface").value());
        return s(font.child("a:ea").attribute("typeface").value());
    }
    return s(font.child("a:latin").attribute("typeface").value());
}

QString TStyleSheet::fontOf(pugi::xml_node rFonts, const char *slot) const
{
    // For example, slot "w:eastAsia" reads "w:eastAsiaTheme". A theme name that resolves wins;
    // otherwise the plain attribute is returned.
    const QString theme = s(rFonts.attribute(QByteArray(QByteArray(slot) + "Theme").constData()).value());
    if (!theme.isEmpty()) {
        const QString f = themeFont(theme);
        if (!f.isEmpty())
            return f;
    }
    return s(rFonts.attribute(slot).value());
}

QString TStyleSheet::importStyle(const TStyleSheet &from, const QString &id)
{
    // Maps source ids to ids here for this one call. An id is recorded before its references are
    // followed, so a style reached twice is copied once and cycles stop.
    QHash<QString, QString> done;
    std::function<QString(const QString &, int)> copyOne = [&](const QString &sourceId, int depth) -> QString {
        if (sourceId.isEmpty() || depth > 20)
            return {};
        if (done.contains(sourceId))
            return done.value(sourceId);
        const pugi::xml_node source = from.style(sourceId);
        if (!source)
            return {};
        const QString name = s(source.child("w:name").attribute("w:val").value());
        // A style here with the same name, built-in number or alias is reused as it is, and its
        // references are not followed.
        if (pugi::xml_node mine = name.isEmpty() ? pugi::xml_node() : styleByName(name)) {
            const QString myId = s(mine.attribute("w:styleId").value());
            done.insert(sourceId, myId);
            return myId;
        }
        QString newId = sourceId;
        // On an id clash, numbers are appended: Quote, Quote1, Quote2 and so on.
        for (int n = 1; style(newId); ++n)
            newId = sourceId + QString::number(n);
        done.insert(sourceId, newId);
        pugi::xml_node copy = m_part.root().append_copy(source);
        copy.attribute("w:styleId").set_value(newId.toUtf8().constData());
        // The copy must not take over as this sheet's default.
        copy.remove_attribute("w:default");
        for (const char *ref : {"w:basedOn", "w:next", "w:link"}) {
            pugi::xml_node r = copy.child(ref);
            if (!r)
                continue;
            const QString target = copyOne(s(r.attribute("w:val").value()), depth + 1);
            if (target.isEmpty())
                copy.remove_child(r);
            else
                r.attribute("w:val").set_value(target.toUtf8().constData());
        }
        // Numbering of another package does not travel with the style here.
        if (pugi::xml_node ppr = copy.child("w:pPr"))
            XmlOrder::removeChildren(ppr, "w:numPr");
        changed();
        return newId;
    };
    return copyOne(id, 0);
}
