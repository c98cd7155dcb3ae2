#pragma once

#include <QByteArray>
#include <QStringList>

// Checks the invariants every document the engine writes must keep: content
// types for every part, relationships that resolve, unique drawing ids,
// bookmark ids and names unique in the whole document, list definitions
// before lists with unique ids and nsids, numbering, note and comment
// references that resolve, table cells ending with a paragraph, balanced
// fields, well-formed XML. Returns the problems found (empty: sound).
namespace DocxChecker {

QStringList check(const QByteArray &package);

} // namespace DocxChecker
