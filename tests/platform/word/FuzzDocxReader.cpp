// Fuzz entry: any bytes given to the document reader end in a model or a
// TBidError, never a crash; a model read is written again and read back, and
// merged part by part into another document (as InsertFile does), whose
// package must stay sound.
#include "platform/word/DocxChecker.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/Fragment.h"
#include "platform/word/TemplateFactory.h"
#include "platform/core/BidError.h"

#include <cstdint>
#include <cstddef>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        TDocxDocument doc;
        doc.loadBytes(bytes);
        const QByteArray again = doc.saveBytes(false);
        TDocxDocument reread;
        reread.loadBytes(again);
    } catch (const TBidError &) {
        return 0;
    }
    try {
        auto source = std::make_shared<TDocxDocument>();
        source->loadBytes(bytes);
        TDocxDocument target;
        target.loadBytes(TemplateFactory::normalPackage(false));
        TMergeOptions options;
        options.keepLastSection = size % 2 == 0;
        options.styles = size % 3 == 0 ? TMergeOptions::KeepSourceStyles : TMergeOptions::UseTargetStyles;
        auto fragment = Fragment::take(source);
        Fragment::paste(target.main(), 0, *fragment, options);
        if (!DocxChecker::check(target.saveBytes(false)).isEmpty())
            std::abort(); // a merge that leaves a damaged package
    } catch (const TBidError &) {
    }
    return 0;
}
