// The spreadsheet editor: the grid shows the workbook's sheets, values,
// formulas and widths; edits reach the file; pictures go onto the sheet.
#include "ContainerTestSupport.h"
#include "support/ScriptedPrompt.h"

#include "platform/container/BidContainer.h"
#include "platform/container/SheetEditor.h"
#include "platform/container/SheetGridView.h"
#include "platform/container/SheetTableModel.h"
#include "platform/sheet/SheetTemplate.h"
#include "platform/sheet/SheetWorkbook.h"

#include <QHeaderView>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace ContainerTest;

namespace {

const char *Make = R"(
import openpyxl
from openpyxl.styles import Font, PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '工程量清单'
ws.append(['项目', '数量', '单价', '合价'])
ws.append(['土方开挖', 1200, 18.5, '=B2*C2'])
ws.append(['C30混凝土', 350.5, 420, '=B3*C3'])
ws['A1'].font = Font(bold=True)
ws['A1'].fill = PatternFill('solid', fgColor='FFFF00')
ws.column_dimensions['A'].width = 30
ws.merge_cells('A5:D5'); ws['A5'] = '合计见下页'
wb.create_sheet('说明')['A1'] = '第二张'
wb.save(sys.argv[1])
)";

const char *Read = R"(
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print('#', ws.title, ws.column_dimensions['A'].width)
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                print(c.coordinate, repr(c.value), c.font.b)
)";

} // namespace

TEST(SheetEditor, ShowsAndEditsAWorkbook)
{
    if (!havePythonModule("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    TScriptedPrompt prompt;
    const QString source = tempDir() + QStringLiteral("/清单.xlsx");
    runPython(source, QString::fromUtf8(Make));
    const QString before = runPython(source, QString::fromUtf8(Read));

    TBidContainer c;
    c.resize(900, 600);
    c.LoadFile(source);
    c.ActivateDocument();
    TSheetEditor *editor = c.SheetEditor();
    TSheetTableModel *model = editor->model();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), u"项目");
    EXPECT_EQ(model->data(model->index(1, 3), Qt::EditRole).toString(), u"=B2*C2");
    EXPECT_TRUE(model->data(model->index(0, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->data(model->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));
    EXPECT_EQ(editor->grid()->columnWidth(0), TSheetGridView::columnPixels(30));
    EXPECT_EQ(editor->grid()->columnSpan(4, 0), 4);
    QTabBar *tabs = editor->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), u"说明");
    grab(&c, QStringLiteral("sheet-editor.png"));

    // Saved without changes: the outside reader sees the same workbook.
    const QString same = tempDir() + QStringLiteral("/same.xlsx");
    c.SaveAsDocument(same);
    EXPECT_EQ(readFile(same), readFile(source));

    // Edits in the grid.
    EXPECT_TRUE(model->setData(model->index(2, 1), QStringLiteral("400"), Qt::EditRole));
    EXPECT_TRUE(model->setData(model->index(3, 0), QStringLiteral(u"钢筋"), Qt::EditRole));
    EXPECT_TRUE(model->setData(model->index(3, 3), QStringLiteral("=SUM(D2:D3)"), Qt::EditRole));
    EXPECT_EQ(model->data(model->index(3, 3), Qt::DisplayRole).toString(), u"=SUM(D2:D3)");
    EXPECT_TRUE(c.IsDocumentModified());
    tabs->setCurrentIndex(1);
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), u"第二张");
    const QString edited = tempDir() + QStringLiteral("/edited.xlsx");
    c.SaveAsDocument(edited);
    EXPECT_FALSE(c.IsDocumentModified());
    QString expected = before;
    expected.replace(QStringLiteral("B3 350.5 False"), QStringLiteral("B3 400 False"));
    expected.replace(QStringLiteral("A5 '合计见下页' False"), QStringLiteral("A4 '钢筋' False\nD4 '=SUM(D2:D3)' False\nA5 '合计见下页' False"));
    EXPECT_EQ(runPython(edited, QString::fromUtf8(Read)), expected);
}

TEST(SheetEditor, InsertPictureGoesOntoTheActiveSheetAtTheSelectedCell)
{
    TScriptedPrompt prompt;
    const QString source = tempDir() + QStringLiteral("/pictures.xlsx");
    writeFile(source, SheetTemplate::blankWorkbook(false));
    TBidContainer c;
    c.LoadFile(source);
    c.InsertPicture(dataPath(QStringLiteral("plan.bmp"))); // not active: nothing happens
    EXPECT_TRUE(c.Workbook()->sheet(0).pictures().isEmpty());
    c.ActivateDocument();
    c.SheetEditor()->setCurrentCell(2, 2);
    c.InsertPicture(dataPath(QStringLiteral("plan.bmp")));
    ASSERT_EQ(c.Workbook()->sheet(0).pictures().size(), 1);
    const TSheetPicture &p = c.Workbook()->sheet(0).pictures().first();
    EXPECT_EQ(p.row, 2);
    EXPECT_EQ(p.column, 2);
    EXPECT_EQ(p.cx, 200 * 9525);
    EXPECT_TRUE(c.IsDocumentModified());
    const QString out = tempDir() + QStringLiteral("/pictures-out.xlsx");
    c.SaveAsDocument(out);
    TSheetWorkbook again;
    again.loadFile(out);
    ASSERT_EQ(again.sheet(0).pictures().size(), 1);
    EXPECT_EQ(again.sheet(0).pictures().first().bytes, readFile(dataPath(QStringLiteral("plan.bmp"))));
}
