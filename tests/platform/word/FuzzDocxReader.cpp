// Fuzz entry: any bytes given to the document reader end in a model or a
// TBidError, never a crash; a model read is written again and checked.
#include "platform/word/DocxDocument.h"
#include "platform/core/BidError.h"

#include <cstdint>
#include <cstddef>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        TDocxDocument doc;
        doc.loadBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        const QByteArray again = doc.saveBytes(false);
        TDocxDocument reread;
        reread.loadBytes(again);
    } catch (const TBidError &) {
    }
    return 0;
}
