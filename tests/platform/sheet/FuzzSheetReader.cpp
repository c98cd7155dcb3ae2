// Fuzz entry: any bytes given to the workbook reader end in a model or a
// TBidError, never a crash; a model read is shown, changed, written and read
// again. Input that starts with "<" is taken as a worksheet's XML and put into
// a workbook, so that the worksheet reader is reached without a valid zip.
#include "platform/core/BidError.h"
#include "platform/sheet/SheetTemplate.h"
#include "platform/sheet/SheetWorkbook.h"
#include "platform/sheet/SheetZip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
        if (bytes.startsWith('<')) {
            TSheetZip zip;
            zip.readBytes(SheetTemplate::blankWorkbook(false));
            zip.set(QStringLiteral("xl/worksheets/sheet1.xml"), bytes);
            bytes = zip.toBytes();
        }
        TSheetWorkbook wb;
        wb.loadBytes(bytes);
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
