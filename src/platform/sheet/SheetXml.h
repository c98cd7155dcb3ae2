#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <memory>

// Small helpers for SpreadsheetML parts. pugixml knows no namespaces, and
// writers differ in the prefixes they use (Excel writes the main namespace
// as the default one, other programs as "x:"), so elements are found by
// their local name and new elements take the prefix of their parent.
namespace SheetXml {

const char *localName(const char *name);
bool is(pugi::xml_node node, const char *local);
pugi::xml_node child(pugi::xml_node parent, const char *local);
// A new element named `local` with the prefix of `parent`, appended or put before `before`.
pugi::xml_node append(pugi::xml_node parent, const char *local);
pugi::xml_node insertBefore(pugi::xml_node parent, const char *local, pugi::xml_node before);
// The value of the attribute whose local name is `local` and that has a prefix (r:id, r:embed …).
QString prefixedAttribute(pugi::xml_node node, const char *local);
// All text of the `t` elements below `node`, leaving out phonetic runs (rPh).
QString text(pugi::xml_node node);

// Parses `bytes`; raises TSheetFormatError naming `part` when it is not well-formed XML.
std::unique_ptr<pugi::xml_document> parse(const QByteArray &bytes, const QString &part);
QByteArray serialize(const pugi::xml_document &doc);

QString str(const char *s);
QByteArray utf8(const QString &s);

} // namespace SheetXml
