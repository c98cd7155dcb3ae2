#pragma once

#include <pugixml.hpp>

// Word reads property elements (w:pPr, w:rPr, w:sectPr, w:tblPr, w:trPr,
// w:tcPr) only in the order of the schema: a child put in the wrong place
// makes Word call the file damaged. These helpers find or create a child at
// its schema position.
namespace XmlOrder {

// The child named `name` of `parent`, created at its schema place when missing.
pugi::xml_node ensureChild(pugi::xml_node parent, const char *name);
// A new child named `name` at its schema place (after others of that name).
pugi::xml_node insertChild(pugi::xml_node parent, const char *name);
// Removes every child named `name`.
void removeChildren(pugi::xml_node parent, const char *name);
// Puts the children of `parent` in schema order (known children sorted, others after them).
void sort(pugi::xml_node parent);

// Small conveniences on attribute values.
inline const char *val(pugi::xml_node n) { return n.attribute("w:val").value(); }
void setAttr(pugi::xml_node n, const char *name, const char *value);
void setAttr(pugi::xml_node n, const char *name, int value);

} // namespace XmlOrder
