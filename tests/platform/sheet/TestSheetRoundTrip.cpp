// Workbooks written by another program (python3-openpyxl) read by the model,
// changed, written, and read back by that program.
#include "SheetTestSupport.h"

#include "platform/sheet/SheetWorkbook.h"

#include <gtest/gtest.h>

namespace {

// openpyxl runs this with the target path as sys.argv[1]. It builds a sheet 工程量 with a bold 黑体
// header and three item rows, where column D multiplies quantity by price. D6 holds a SUM total
// and E2 a truth value. A6 gets a fill and centring, and the script also sets widths, the merge
// A8:D8 and a second sheet 说明.
const char *MakeScript = R"(
from openpyxl.styles import Font, PatternFill, Alignment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '工程量'
ws['A1'] = '项目名称'; ws['A1'].font = Font(bold=True, name='黑体', size=14)
ws['B1'] = '数量'; ws['C1'] = '单价'; ws['D1'] = '合价'
rows = [('土方开挖', 1200, 18.5), ('C30混凝土', 350.5, 420), ('钢筋制安', 42.8, 5200)]
for i, (n, q, p) in enumerate(rows, start=2):
    ws.cell(i, 1, n); ws.cell(i, 2, q); ws.cell(i, 3, p)
    ws.cell(i, 4, '=B%d*C%d' % (i, i)).number_format = '#,##0.00'
ws['A6'] = '合计'; ws['D6'] = '=SUM(D2:D4)'
ws['E2'] = True
ws['A6'].fill = PatternFill('solid', fgColor='FFFF00')
ws['A6'].alignment = Alignment(horizontal='center')
ws.column_dimensions['A'].width = 24
ws.row_dimensions[1].height = 30
ws.merge_cells('A8:D8'); ws['A8'] = '注：单价含税'
other = wb.create_sheet('说明')
other['A1'] = '第二张表'
wb.save(sys.argv[1])
)";

// For each sheet, prints every non-empty cell as coordinate, repr of value, bold flag and number
// format. Then it prints column A's width, row 1's height and the merged ranges. The printed text
// is what the test compares.
const char *ReadScript = R"(
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print('#', ws.title)
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                print(c.coordinate, repr(c.value), c.font.b, c.number_format)
    print('width', ws.column_dimensions['A'].width, 'height', ws.row_dimensions[1].height, 'merged', sorted(str(m) for m in ws.merged_cells.ranges))
)";

} // namespace

TEST(SheetRoundTrip, AWorkbookFromAnotherProgramSurvivesAnEdit)
{
    if (!SheetTest::haveOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const QString source = SheetTest::tempDir() + QStringLiteral("/openpyxl.xlsx");
    // The same runner creates the file; its output is not needed.
    SheetTest::runOpenpyxl(source, QString::fromUtf8(MakeScript));
    const QString before = SheetTest::runOpenpyxl(source, QString::fromUtf8(ReadScript));
    ASSERT_TRUE(before.contains(u"C30混凝土"));

    TSheetWorkbook wb;
    wb.loadFile(source);
    ASSERT_EQ(wb.sheetCount(), 2);
    TSheetWorksheet &s = wb.sheet(0);
    EXPECT_EQ(s.name(), u"工程量");
    EXPECT_EQ(s.displayText(2, 0), u"C30混凝土");
    EXPECT_EQ(s.displayText(2, 1), u"350.5");
    EXPECT_EQ(s.editText(5, 3), u"=SUM(D2:D4)");
    EXPECT_EQ(s.displayText(1, 4), u"TRUE");
    EXPECT_TRUE(wb.styles().format(s.cell(0, 0)->style).bold);
    EXPECT_DOUBLE_EQ(s.columnWidth(0), 24);
    EXPECT_DOUBLE_EQ(s.rowHeight(0), 30);
    EXPECT_EQ(wb.sheet(1).displayText(0, 0), u"第二张表");

    // Unchanged: the outside reader sees exactly what it wrote.
    const QString same = SheetTest::tempDir() + QStringLiteral("/same.xlsx");
    wb.saveFile(same);
    // Saved without edits, openpyxl's view matches its view of the file it wrote.
    EXPECT_EQ(SheetTest::runOpenpyxl(same, QString::fromUtf8(ReadScript)), before);

    // One cell changed: only that cell differs.
    s.setInput(2, 1, QStringLiteral("400"));
    s.setInput(9, 0, QStringLiteral(u"新增备注"));
    const QString edited = SheetTest::tempDir() + QStringLiteral("/edited.xlsx");
    wb.saveFile(edited);
    QString expected = before;
    // B3 takes the new quantity. The new A10 line comes right after A8, because iter_rows walks
    // the rows in order.
    expected.replace(QStringLiteral("B3 350.5 False General"), QStringLiteral("B3 400 False General"));
    expected.replace(QStringLiteral("A8 '注：单价含税' False General\n"),
                     QStringLiteral("A8 '注：单价含税' False General\nA10 '新增备注' False General\n"));
    EXPECT_EQ(SheetTest::runOpenpyxl(edited, QString::fromUtf8(ReadScript)), expected);
}
