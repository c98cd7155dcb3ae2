// Fuzz entry: the compound file reader and the encrypted-package reader on
// arbitrary bytes must either succeed or raise TBidError.
#include "platform/core/BidError.h"
#include "platform/crypto/AgileEncryption.h"
#include "platform/crypto/CompoundFileReader.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const TCompoundFileReader reader(bytes);
        for (const QString &path : reader.streamPaths())
            reader.stream(path);
    } catch (const TBidError &) {
    }
    try {
        // Only the parsing matters here; a wrong password ends it before the rounds are spent.
        AgileEncryption::Decrypt(bytes, QStringLiteral("x"));
    } catch (const TBidError &) {
    }
    return 0;
}
