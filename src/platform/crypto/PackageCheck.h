#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A light check that bytes are an office package (a ZIP archive with
// [Content_Types].xml), read from the ZIP's central directory only.
namespace PackageCheck {

// The part names listed in the central directory; empty when `bytes` is not a
// readable ZIP archive.
QStringList PartNames(const QByteArray &bytes);
// True when `bytes` is a ZIP archive listing [Content_Types].xml and, when
// given, `requiredPart` (e.g. "word/document.xml").
bool IsPackage(const QByteArray &bytes, const QString &requiredPart = QString());

} // namespace PackageCheck
