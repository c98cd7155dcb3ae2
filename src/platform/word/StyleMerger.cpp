/*
 * Copies styles from a source style sheet into a target sheet and maps each source style id to a
 * target id. The constructor indexes the target's ids, its lowercase names and its name keys.
 * map() then picks one of three results for each source id: a target style with the same name key,
 * a copy already recorded in the target's mergedStyles for the same look, or a new copy from
 * copyStyle. copyStyle appends the style and maps its basedOn, next and link references back
 * through map(). Results are memoized in m_done, and the source theme is read at most once.
 */
#include "StyleMerger.h"

#include "OpcPackage.h"
#include "StyleSheet.h"
#include "ThemeFonts.h"
#include "XmlNamespaces.h"
#include "XmlOrder.h"

#include <cstring>
#include <map>

namespace {

QString s(const char *v) { return QString::fromUtf8(v); }
QByteArray u8(const QString &v) { return v.toUtf8(); }

// Collects pugixml output into a QByteArray, so that xmlOf can return a node's serialization for
// lookOf to compare byte for byte.
struct ByteWriter : pugi::xml_writer
{
    QByteArray out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};

QByteArray xmlOf(pugi::xml_node n)
{
    ByteWriter w;
    // format_raw with an empty indent adds no indentation or newlines, so equal elements give
    // equal bytes however the two sheets were laid out.
    n.print(w, "", pugi::format_raw);
    return w.out;
}

// These arrays run in parallel: the typeface resolved from ThemeSlots[i] is written into
// FontSlots[i].
const char *const ThemeSlots[] = {"w:asciiTheme", "w:hAnsiTheme", "w:eastAsiaTheme", "w:cstheme"};
const char *const FontSlots[] = {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"};

} // namespace

TStyleMerger::TStyleMerger(TStyleSheet &target, const TStyleSheet &source, TMergeOptions::StyleConflict mode,
                           const TOpcPackage &sourcePackage, const QString &sourceMainPart)
    : m_target(target), m_source(source), m_mode(mode), m_sourcePackage(sourcePackage), m_sourceMainPart(sourceMainPart)
{
    // Each target style adds its id and its lowercase name to the sets. Only the first style with
    // a given name key goes into m_targetByName, so a later duplicate never replaces it.
    for (pugi::xml_node st = m_target.part().root().child("w:style"); st; st = st.next_sibling("w:style")) {
        const QString id = s(st.attribute("w:styleId").value());
        const QString name = s(st.child("w:name").attribute("w:val").value());
        m_targetIds.insert(id);
        m_targetNames.insert(name.toLower());
        const QString key = nameKey(name, st.attribute("w:type").value());
        if (!m_targetByName.contains(key))
            m_targetByName.insert(key, id);
    }
}

QString TStyleMerger::nameKey(const QString &name, const char *type) const
{
    // Built-in styles match whichever language their names are written in.
    const int builtin = TStyleSheet::builtinIdOfName(name);
    // For example, "Heading 1" and "标题 1" both give "#-2/paragraph", because builtinIdOfName
    // returns -2 for each. A custom "My Style" of type character gives "my style/character". A
    // missing type counts as paragraph.
    const QString base = builtin ? QStringLiteral("#%1").arg(builtin) : name.trimmed().toLower();
    return base + u'/' + s(*type ? type : "paragraph");
}

QString TStyleMerger::uniqueId(const QString &wanted) const
{
    QString id = wanted;
    // Suffixes 1, 2 and so on are tried until one is free. For example, wanted "Quote" with Quote
    // and Quote1 taken gives Quote2, and an empty wanted gives "1" or the next free number.
    for (int n = 1; id.isEmpty() || m_targetIds.contains(id); ++n)
        id = wanted + QString::number(n);
    return id;
}

QString TStyleMerger::themeFont(const QString &which)
{
    // The flag is set before reading, so a source without a theme relationship is not searched
    // again; every lookup then returns empty.
    if (!m_themeRead) {
        m_themeRead = true;
        const TOpcRelationships rels = m_sourcePackage.relationships(m_sourceMainPart);
        if (const TOpcRelationship *r = rels.byType(QStringLiteral("theme")))
            m_theme = ReadThemeFonts(m_sourcePackage.part(TOpcPackage::resolveTarget(m_sourceMainPart, r->target)));
    }
    return m_theme.value(which);
}

void TStyleMerger::resolveThemeFonts(pugi::xml_node rPr)
{
    pugi::xml_node fonts = rPr.child("w:rFonts");
    if (!fonts)
        return;
    // A theme attribute is always removed, so a copy no longer depends on any theme. When the
    // theme names a typeface, it is written into the matching plain slot; otherwise that slot
    // keeps whatever it had.
    for (int i = 0; i < 4; ++i) {
        pugi::xml_attribute theme = fonts.attribute(ThemeSlots[i]);
        if (!theme)
            continue;
        const QString face = themeFont(s(theme.value()));
        if (!face.isEmpty())
            XmlOrder::setAttr(fonts, FontSlots[i], u8(face).constData());
        fonts.remove_attribute(theme);
    }
}

void TStyleMerger::foldDocDefaults(pugi::xml_node style)
{
    // A copied style at the root of its chain carries the source's defaults
    // that it does not set itself (the target's defaults may differ).
    const pugi::xml_node defaults = m_source.part().root().child("w:docDefaults");
    const char *type = style.attribute("w:type").value();
    // Paragraph defaults apply only to paragraph and table styles, or to styles with no type;
    // character styles get only the run defaults.
    const bool paragraph = !*type || !std::strcmp(type, "paragraph") || !std::strcmp(type, "table");
    for (const char *which : {"w:rPr", "w:pPr"}) {
        if (!std::strcmp(which, "w:pPr") && !paragraph)
            continue;
        const pugi::xml_node from = defaults.child(!std::strcmp(which, "w:rPr") ? "w:rPrDefault" : "w:pPrDefault").child(which);
        // A source with no defaults, or empty ones, has no children here and contributes nothing.
        if (!from.first_child())
            continue;
        pugi::xml_node into = XmlOrder::ensureChild(style, which);
        for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            // A property the style already sets wins over the default, and only rFonts is merged
            // attribute by attribute.
            if (pugi::xml_node own = into.child(c.name())) {
                // Fonts: the slots the style leaves open come from the defaults.
                if (!std::strcmp(c.name(), "w:rFonts"))
                    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
                        if (!own.attribute(a.name()))
                            own.append_attribute(a.name()) = a.value();
                continue;
            }
            // ensureChild makes an empty placeholder, the default is copied in after it, and the
            // placeholder is removed. The copy therefore lands where ensureChild would put an
            // element of that name.
            pugi::xml_node placed = XmlOrder::ensureChild(into, c.name());
            into.insert_copy_after(c, placed);
            into.remove_child(placed);
        }
    }
}

QString TStyleMerger::lookOf(const TStyleSheet &sheet, pugi::xml_node style) const
{
    // Property elements by name, later (more specific) ones winning.
    std::map<std::string, QByteArray> props;
    const pugi::xml_node defaults = sheet.part().root().child("w:docDefaults");
    auto take = [&](pugi::xml_node container, const char *prefix) {
        for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && std::strcmp(c.name(), "w:rPrChange") && std::strcmp(c.name(), "w:pPrChange"))
                props[std::string(prefix) + c.name()] = xmlOf(c);
    };
    take(defaults.child("w:pPrDefault").child("w:pPr"), "p/");
    take(defaults.child("w:rPrDefault").child("w:rPr"), "r/");
    std::vector<pugi::xml_node> chain;
    // The walk stops after 20 styles, which also ends a basedOn cycle.
    for (pugi::xml_node st = style; st && chain.size() < 20;) {
        chain.push_back(st);
        const QString base = s(st.child("w:basedOn").attribute("w:val").value());
        st = base.isEmpty() ? pugi::xml_node() : sheet.style(base);
    }
    // Going from the root of the chain to the style itself lets each more specific level overwrite
    // the same key.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        take(it->child("w:pPr"), "p/");
        take(it->child("w:rPr"), "r/");
        take(it->child("w:tblPr"), "t/");
        // The erase runs after every level, so numbering taken from defaults or from any ancestor
        // never counts toward the look.
        props.erase("p/w:numPr"); // lists differ between documents by their ids
        for (pugi::xml_node c = it->child("w:tblStylePr"); c; c = c.next_sibling("w:tblStylePr"))
            props[std::string("x/") + c.attribute("w:type").value()] = xmlOf(c);
    }
    QString look;
    for (const auto &[k, v] : props)
        look += s(k.c_str()) + u'=' + QString::fromUtf8(v) + u'\n';
    return look;
}

QString TStyleMerger::map(const QString &sourceId)
{
    if (sourceId.isEmpty())
        return {};
    // The memo also answers source ids that had no style, returning empty without searching again.
    if (auto it = m_done.constFind(sourceId); it != m_done.constEnd())
        return *it;
    const pugi::xml_node source = m_source.style(sourceId);
    if (!source) {
        m_done.insert(sourceId, QString());
        return {};
    }
    const QString name = s(source.child("w:name").attribute("w:val").value());
    const char *type = source.attribute("w:type").value();
    // mine is the target style with the same name key; an unnamed source style never matches one.
    const QString mine = name.isEmpty() ? QString() : m_targetByName.value(nameKey(name, type));
    if (m_mode == TMergeOptions::UseTargetStyles && !mine.isEmpty()) {
        m_done.insert(sourceId, mine);
        return mine;
    }
    // Keeping the look: a copy made for an earlier document with the same style serves again.
    const QString look = nameKey(name, type) + u'\n' + lookOf(m_source, source);
    const QString earlier = m_target.mergedStyles().value(look);
    if (!earlier.isEmpty() && m_targetIds.contains(earlier)) {
        m_done.insert(sourceId, earlier);
        return earlier;
    }
    QString id;
    // Same name and same look: the target's own style serves, and nothing is copied.
    if (!mine.isEmpty() && lookOf(m_target, m_target.style(mine)) == lookOf(m_source, source)) {
        id = mine;
        m_done.insert(sourceId, id);
    } else if (!mine.isEmpty()) {
        // The source's look under a new name.
        QString renamed;
        // For example, "Heading 1" clashing gives "Heading 1_1"; copyStyle then strips the spaces
        // to form the id Heading1_1, or the next free one.
        for (int n = 1; renamed.isEmpty() || m_targetNames.contains(renamed.toLower()); ++n)
            renamed = name + u'_' + QString::number(n);
        id = copyStyle(source, renamed);
    } else {
        id = copyStyle(source, QString());
    }
    // Only KeepSourceStyles records the look, so only that mode reuses copies across documents.
    if (m_mode == TMergeOptions::KeepSourceStyles)
        m_target.mergedStyles().insert(look, id);
    return id;
}

QString TStyleMerger::copyStyle(pugi::xml_node source, const QString &newName)
{
    const QString sourceId = s(source.attribute("w:styleId").value());
    const QString id = uniqueId(newName.isEmpty() ? sourceId : QString(newName).remove(u' '));
    m_done.insert(sourceId, id); // before the styles it refers to: cycles end here
    m_targetIds.insert(id);
    pugi::xml_node copy = m_target.part().root().append_copy(source);
    copy.attribute("w:styleId").set_value(u8(id).constData());
    // The copy must not become the target's default for its type.
    copy.remove_attribute("w:default");
    const QString name = newName.isEmpty() ? s(source.child("w:name").attribute("w:val").value()) : newName;
    if (!newName.isEmpty()) {
        XmlOrder::setAttr(XmlOrder::ensureChild(copy, "w:name"), "w:val", u8(newName).constData());
        // The old aliases named the source's style, and styleByName matches aliases.
        XmlOrder::removeChildren(copy, "w:aliases");
    }
    m_targetNames.insert(name.toLower());
    const QString key = nameKey(name, source.attribute("w:type").value());
    if (!m_targetByName.contains(key))
        m_targetByName.insert(key, id);
    for (const char *ref : {"w:basedOn", "w:next", "w:link"}) {
        pugi::xml_node r = copy.child(ref);
        if (!r)
            continue;
        // References are mapped through map(), which may copy further styles. A reference that
        // maps to nothing is removed rather than left pointing at a missing id.
        const QString target = map(s(r.attribute("w:val").value()));
        if (target.isEmpty())
            copy.remove_child(r);
        else
            r.attribute("w:val").set_value(u8(target).constData());
    }
    if (pugi::xml_node numPr = copy.child("w:pPr").child("w:numPr")) {
        // With no mapper set, or an empty answer from it, the list reference is dropped.
        const QString num = numberingMapper ? numberingMapper(s(numPr.child("w:numId").attribute("w:val").value())) : QString();
        if (num.isEmpty())
            copy.child("w:pPr").remove_child(numPr);
        else
            numPr.child("w:numId").attribute("w:val").set_value(u8(num).constData());
    }
    // Only copies at the root of their chain fold in the defaults; copies based on another style
    // inherit through it.
    if (m_mode == TMergeOptions::KeepSourceStyles && !copy.child("w:basedOn"))
        foldDocDefaults(copy);
    resolveThemeFonts(copy.child("w:rPr"));
    // Conditional table formats carry their own run properties, which need the same theme
    // resolution.
    for (pugi::xml_node t = copy.child("w:tblStylePr"); t; t = t.next_sibling("w:tblStylePr"))
        resolveThemeFonts(t.child("w:rPr"));
    m_target.changed();
    m_changed = true;
    return id;
}

QString TStyleMerger::defaultParagraphStyle()
{
    const QString sourceDefault = m_source.defaultStyleId("paragraph");
    if (sourceDefault.isEmpty())
        return {};
    const QString mapped = map(sourceDefault);
    // Empty when the mapped style is already the target's default, because paragraphs that name no
    // style get it anyway.
    return mapped == m_target.defaultStyleId("paragraph") ? QString() : mapped;
}
