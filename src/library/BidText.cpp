/*
 * Converts captions between QString and GB18030 bytes, taking a Latin-1 shortcut when every
 * character is below 0x80, where both encodings give the same bytes.
 */
#include "BidText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace BidText {

namespace {

bool IsAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QByteArray Encode(const QString &text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toLatin1();
    // thread_local keeps one stateless encoder per thread, so calls from several threads share no
    // conversion state.
    thread_local QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString Decode(QByteArrayView bytes)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    thread_local QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace BidText
