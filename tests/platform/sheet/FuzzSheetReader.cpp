// Fuzz entry: any bytes given to the workbook reader end in a model or a
// TBidError, never a crash; a model read is shown, changed, written and read again.
#include "platform/core/BidError.h"
#include "platform/sheet/SheetWorkbook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        TSheetWorkbook wb;
        wb.loadBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        for (int i = 0; i < wb.sheetCount(); ++i) {
            TSheetWorksheet &s = wb.sheet(i);
            for (int r = 0; r < std::min(s.rowCount(), 50); ++r)
                for (int c = 0; c < std::min(s.columnCount(), 20); ++c) {
                    (void)s.displayText(r, c);
                    (void)s.editText(r, c);
                }
            s.setInput(0, 0, QStringLiteral("=A2"));
        }
        TSheetWorkbook again;
        again.loadBytes(wb.saveBytes(false));
    } catch (const TBidError &) {
    }
    return 0;
}
