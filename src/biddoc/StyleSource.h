#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Bid styles described in readable form (JSON: page setup, styles, heading
// numbering, header, footer, page numbers, table of contents) and made into
// style templates through the same dialogs and settings the style dialog
// uses. The shipped styles are built this way from data/styles.
namespace StyleSource {

// Makes the style template described by `source` and writes it to `path`.
// Raises TBidError with the reason when the description is wrong.
void BuildTemplate(const QJsonObject &source, const QString &path);
// Reads a description file; raises TBidError when it is not a JSON object.
QJsonObject ReadSource(const QString &path);

} // namespace StyleSource
