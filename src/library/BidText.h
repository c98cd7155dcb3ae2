#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// GB18030 forms of captions, for the node markup. Reuses one converter per
// thread and skips it for plain ASCII, so that trees of many thousand nodes
// load and save quickly.
namespace BidText {

QByteArray Encode(const QString &text);
QString Decode(QByteArrayView bytes);

} // namespace BidText
