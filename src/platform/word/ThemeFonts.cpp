/*
 * Reads a theme part and maps each font-scheme slot ("major…" and "minor…", each with Ascii,
 * HAnsi, EastAsia and Bidi) to its typeface. The parsed document goes through
 * TXmlNamespaces::normalize before the lookups, which address elements by their "a:" names. A part
 * that fails to parse gives an empty hash.
 */
#include "ThemeFonts.h"

#include "XmlNamespaces.h"

#include <pugixml.hpp>

#include <cstring>

QHash<QString, QString> ReadThemeFonts(const QByteArray &themeXml)
{
    QHash<QString, QString> fonts;
    pugi::xml_document doc;
    if (!doc.load_buffer(themeXml.constData(), size_t(themeXml.size())))
        return fonts;
    TXmlNamespaces ns;
    ns.normalize(doc);
    const auto str = [](const char *v) { return QString::fromUtf8(v); };
    const pugi::xml_node scheme = doc.document_element().child("a:themeElements").child("a:fontScheme");
    for (const char *kind : {"major", "minor"}) {
        const pugi::xml_node font = scheme.child(std::strcmp(kind, "major") == 0 ? "a:majorFont" : "a:minorFont");
        const QString k = QString::fromLatin1(kind);
        // HAnsi and Ascii both take the a:latin typeface; a missing element or attribute yields an
        // empty string, because pugixml returns "" for absent nodes.
        fonts.insert(k + u"HAnsi", str(font.child("a:latin").attribute("typeface").value()));
        fonts.insert(k + u"Ascii", str(font.child("a:latin").attribute("typeface").value()));
        fonts.insert(k + u"Bidi", str(font.child("a:cs").attribute("typeface").value()));
        QString ea = str(font.child("a:ea").attribute("typeface").value());
        // A script="Hans" entry replaces the a:ea typeface. If there are several, the last one
        // wins.
        for (pugi::xml_node f = font.child("a:font"); f; f = f.next_sibling("a:font"))
            if (!std::strcmp(f.attribute("script").value(), "Hans"))
                ea = str(f.attribute("typeface").value());
        fonts.insert(k + u"EastAsia", ea);
    }
    return fonts;
}
