/*
 * Finds and creates SpreadsheetML elements by local name, whatever prefix a writer chose, and
 * turns parts into pugixml trees and back. New elements copy their parent's prefix, so a part
 * keeps one naming style. parse and serialize bracket every edit of a part, and parse raises
 * TSheetFormatError on broken XML.
 */
#include "SheetXml.h"

#include "SheetError.h"

#include <cstring>

namespace SheetXml {

const char *localName(const char *name)
{
    // The last colon wins, so "x:c" gives "c", and a name without a prefix is returned whole.
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(pugi::xml_node node, const char *local)
{
    return node.type() == pugi::node_element && std::strcmp(localName(node.name()), local) == 0;
}

pugi::xml_node child(pugi::xml_node parent, const char *local)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (is(c, local))
            return c;
    return {};
}

static std::string prefixedName(pugi::xml_node parent, const char *local)
{
    const char *name = parent.name();
    const char *colon = std::strrchr(name, ':');
    if (!colon)
        return local;
    // Keeps the prefix with its colon: parent "x:row" and local "c" give "x:c".
    return std::string(name, size_t(colon - name + 1)) + local;
}

pugi::xml_node append(pugi::xml_node parent, const char *local)
{
    return parent.append_child(prefixedName(parent, local).c_str());
}

pugi::xml_node insertBefore(pugi::xml_node parent, const char *local, pugi::xml_node before)
{
    if (!before)
        return append(parent, local);
    return parent.insert_child_before(prefixedName(parent, local).c_str(), before);
}

QString prefixedAttribute(pugi::xml_node node, const char *local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char *colon = std::strchr(a.name(), ':');
        // Namespace declarations such as xmlns:r are skipped even when their local part matches;
        // the first other match is returned.
        if (colon && std::strcmp(colon + 1, local) == 0 && std::strncmp(a.name(), "xmlns", 5) != 0)
            return str(a.value());
    }
    return {};
}

QString text(pugi::xml_node node)
{
    QString out;
    // Iterative walk: a deep tree cannot exhaust the stack.
    pugi::xml_node cur = node.first_child();
    while (cur && cur != node) {
        // Phonetic runs and their settings are not entered, so their readings stay out of the
        // text; a t element's value is taken whole without descending into it.
        const bool skip = is(cur, "rPh") || is(cur, "phoneticPr");
        if (is(cur, "t"))
            out += str(cur.child_value());
        else if (!skip && cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        // Climbs until a node with a next sibling is found, stopping at `node` so the walk never
        // leaves its subtree.
        while (cur && cur != node && !cur.next_sibling())
            cur = cur.parent();
        if (!cur || cur == node)
            break;
        cur = cur.next_sibling();
    }
    return out;
}

std::unique_ptr<pugi::xml_document> parse(const QByteArray &bytes, const QString &part)
{
    auto doc = std::make_unique<pugi::xml_document>();
    // parse_ws_pcdata_single keeps text that is only white space when it is an element's sole
    // child, so a cell text of a single space survives.
    const pugi::xml_parse_result r = doc->load_buffer(bytes.constData(), size_t(bytes.size()),
                                                      pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!r || !doc->document_element())
        throw TSheetFormatError(QStringLiteral(u"表格文件已损坏或不是Excel文件（%1 无法读取：%2）。")
                                    .arg(part, QString::fromUtf8(r.description())));
    return doc;
}

QByteArray serialize(const pugi::xml_document &doc)
{
    struct W : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    } w;
    w.out = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    // The declaration is written by hand above; raw format adds no indentation, so text nodes are
    // saved unchanged.
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    return w.out;
}

QString str(const char *s) { return QString::fromUtf8(s); }
QByteArray utf8(const QString &s) { return s.toUtf8(); }

} // namespace SheetXml
