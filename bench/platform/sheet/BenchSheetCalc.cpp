// Formula calculation on a bill of quantities of N rows: quantity × unit price
// per row, a running total down the rows (a chain as long as the table) and
// the sum at the bottom.
//   BM_ReadCalculatingEverything  a workbook stored without values, read and calculated
//   BM_ChangeAtTheTop             a changed quantity in the first row: every total follows
//   BM_ChangeAtTheBottom          a changed quantity in the last row: a few cells follow
#include "platform/sheet/SheetTemplate.h"
#include "platform/sheet/SheetWorkbook.h"
#include "platform/sheet/SheetZip.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray billOfQuantities(int rows)
{
    QByteArray data;
    data.reserve(rows * 160);
    for (int r = 2; r < rows + 2; ++r) {
        const QByteArray n = QByteArray::number(r);
        data += "<row r=\"" + n + "\"><c r=\"B" + n + "\"><v>" + QByteArray::number(r % 97 + 1) + "</v></c>"
              + "<c r=\"C" + n + "\"><v>" + QByteArray::number(r % 13 + 0.5) + "</v></c>"
              + "<c r=\"D" + n + "\"><f>ROUND(B" + n + "*C" + n + ",2)</f></c>"
              + "<c r=\"E" + n + "\"><f>" + (r == 2 ? QByteArray("D2") : QByteArray("E" + QByteArray::number(r - 1) + "+D" + n))
              + "</f></c></row>";
    }
    const QByteArray last = QByteArray::number(rows + 1);
    data += "<row r=\"" + QByteArray::number(rows + 2) + "\"><c r=\"D" + QByteArray::number(rows + 2) + "\"><f>SUM(D2:D" + last
          + ")</f></c></row>";
    TSheetZip zip;
    zip.readBytes(SheetTemplate::blankWorkbook(false));
    QByteArray sheet = zip.entry(QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray filled = "<sheetData>" + data + "</sheetData>";
    sheet.replace("<sheetData/>", filled);
    zip.set(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    return zip.toBytes();
}

void BM_ReadCalculatingEverything(benchmark::State &state)
{
    const QByteArray bytes = billOfQuantities(int(state.range(0)));
    for (auto _ : state) {
        TSheetWorkbook wb;
        wb.loadBytes(bytes);
        benchmark::DoNotOptimize(wb.sheet(0).cell(int(state.range(0)) + 1, 3));
    }
}

void change(benchmark::State &state, int row)
{
    TSheetWorkbook wb;
    wb.loadBytes(billOfQuantities(int(state.range(0))));
    double q = 1;
    for (auto _ : state) {
        wb.sheet(0).setNumber(row, 1, q += 1);
        benchmark::DoNotOptimize(wb.recalculate());
    }
}

void BM_ChangeAtTheTop(benchmark::State &state) { change(state, 1); }
void BM_ChangeAtTheBottom(benchmark::State &state) { change(state, int(state.range(0))); }

} // namespace

BENCHMARK(BM_ReadCalculatingEverything)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeAtTheTop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeAtTheBottom)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
