#pragma once

#include <QByteArray>
#include <QStringList>

// Checks the invariants every document the engine writes must keep: content
// types for every part, relationships that resolve, unique drawing and
// bookmark ids, numbering references that resolve, table cells ending with a
// paragraph, well-formed XML. Returns the problems found (empty: sound).
namespace DocxChecker {

QStringList check(const QByteArray &package);

} // namespace DocxChecker
