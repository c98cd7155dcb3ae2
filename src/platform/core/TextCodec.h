#pragma once

#include <QByteArray>
#include <QString>

// Byte forms of text. Every byte-level form the system stores as "GBK"
// (node markup, interface settings, list files of the earlier version) is
// written and read as GB18030, which has the same bytes for every GBK
// character and loses nothing outside GBK.
namespace TextCodec {

QByteArray toGb18030(const QString &text);
QString fromGb18030(const QByteArray &bytes);

} // namespace TextCodec
