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

#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace ContainerTest;

namespace {

// An openpyxl script that writes to sys.argv[1]. It makes a header row and two rows whose D cells
// are products, a bold A1 with a solid yellow fill, column A 30 wide, A5:D5 merged with text, and
// a second sheet with one cell.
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

// Prints each sheet's title and the width of column A, then the coordinate, repr of the value and
// bold flag of each non-empty cell. The same output, taken before and after editing, is compared
// line by line.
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
    // The test is skipped, not failed, when openpyxl is missing, since both scripts need it.
    if (!havePythonModule("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    TScriptedPrompt prompt;
    const QString source = tempDir() + QStringLiteral("/清单.xlsx");
    // The first call writes the workbook. The second keeps the reader's output as the state before
    // any edit.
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
    // Openpyxl stores the formula without a value, so the editor works it out: 1200 × 18.5 =
    // 22200.
    EXPECT_EQ(model->data(model->index(1, 3), Qt::DisplayRole).toString(), u"22200"); // stored without a value: calculated
    EXPECT_TRUE(model->data(model->index(0, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->data(model->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));
    // The width of 30 given in the file is turned into pixels by columnPixels.
    EXPECT_EQ(editor->grid()->columnWidth(0), TSheetGridView::columnPixels(30));
    // The merged A5:D5 appears as row 4, column 0, spanning 4 columns.
    EXPECT_EQ(editor->grid()->columnSpan(4, 0), 4);
    QTabBar *tabs = editor->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), u"说明");
    grab(&c, QStringLiteral("sheet-editor.png"));

    // Saved without changes: the outside reader sees the same workbook.
    const QString same = tempDir() + QStringLiteral("/same.xlsx");
    c.SaveAsDocument(same);
    // Saving without changes must write the very same bytes.
    EXPECT_EQ(readFile(same), readFile(source));

    // Edits in the grid.
    EXPECT_TRUE(model->setData(model->index(2, 1), QStringLiteral("400"), Qt::EditRole));
    EXPECT_TRUE(model->setData(model->index(3, 0), QStringLiteral(u"钢筋"), Qt::EditRole));
    EXPECT_TRUE(model->setData(model->index(3, 3), QStringLiteral("=SUM(D2:D3)"), Qt::EditRole));
    EXPECT_EQ(model->data(model->index(3, 3), Qt::DisplayRole).toString(), u"190200");
    EXPECT_TRUE(c.IsDocumentModified());
    // Choosing the second tab switches the model to that sheet, so row 0, column 0 now reads from
    // it.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), u"第二张");
    const QString edited = tempDir() + QStringLiteral("/edited.xlsx");
    c.SaveAsDocument(edited);
    EXPECT_FALSE(c.IsDocumentModified());
    // The expected reader output is the earlier one with B3's value changed, and new A4 and D4
    // lines placed before A5, in the reader's row order.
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
    // While the document is inactive, InsertPicture does nothing.
    c.InsertPicture(dataPath(QStringLiteral("plan.bmp"))); // not active: nothing happens
    EXPECT_TRUE(c.Workbook()->sheet(0).pictures().isEmpty());
    c.ActivateDocument();
    // Row 2, column 2 is selected, and the picture must be anchored there.
    c.SheetEditor()->setCurrentCell(2, 2);
    c.InsertPicture(dataPath(QStringLiteral("plan.bmp")));
    ASSERT_EQ(c.Workbook()->sheet(0).pictures().size(), 1);
    const TSheetPicture &p = c.Workbook()->sheet(0).pictures().first();
    EXPECT_EQ(p.row, 2);
    EXPECT_EQ(p.column, 2);
    // cx is in EMU: the 200-pixel-wide bitmap at 9525 EMU per pixel gives 1905000.
    EXPECT_EQ(p.cx, 200 * 9525);
    EXPECT_TRUE(c.IsDocumentModified());
    const QString out = tempDir() + QStringLiteral("/pictures-out.xlsx");
    c.SaveAsDocument(out);
    TSheetWorkbook again;
    again.loadFile(out);
    ASSERT_EQ(again.sheet(0).pictures().size(), 1);
    // After a save and reload, the picture's bytes must be unchanged.
    EXPECT_EQ(again.sheet(0).pictures().first().bytes, readFile(dataPath(QStringLiteral("plan.bmp"))));
}

namespace {

// Key presses as the user makes them: to whatever has the focus in the grid's
// window (the grid, or the cell editor it opened), shortcuts first.
void press(TSheetGridView *grid, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // After the first typed key the cell editor may hold the focus, so the key goes to whatever
    // has it, and to the grid when nothing does.
    QWidget *target = grid->window()->focusWidget() ? grid->window()->focusWidget() : grid;
    QTest::keyClick(target, Qt::Key(key), mods);
    QApplication::processEvents(); // the cell editor hands its text over after the key
}

void type(TSheetGridView *grid, const QString &text)
{
    for (QChar ch : text) {
        QWidget *target = grid->window()->focusWidget() ? grid->window()->focusWidget() : grid;
        // The focus target is looked up again for each character, because the first key can open
        // the cell editor and move the focus to it.
        QTest::keyClick(target, ch.toLatin1());
    }
}

} // namespace

TEST(SheetEditor, GridKeysWorkAsInASpreadsheetProgramAndFormulasAreCalculated)
{
    TScriptedPrompt prompt;
    const QString source = tempDir() + QStringLiteral("/keys.xlsx");
    writeFile(source, SheetTemplate::blankWorkbook(false));
    // The main window uses Del and F2 for nodes; in the grid they are the grid's.
    QWidget window;
    int deleted = 0, renamed = 0;
    QAction del(QStringLiteral("del"), &window), rename(QStringLiteral("rename"), &window);
    del.setShortcut(QKeySequence(Qt::Key_Delete));
    rename.setShortcut(QKeySequence(Qt::Key_F2));
    window.addAction(&del);
    window.addAction(&rename);
    QObject::connect(&del, &QAction::triggered, &window, [&] { ++deleted; });
    QObject::connect(&rename, &QAction::triggered, &window, [&] { ++renamed; });
    auto *c = new TBidContainer(&window);
    c->resize(800, 500);
    window.resize(800, 500);
    c->LoadFile(source);
    c->ActivateDocument();
    window.show();
    // The window must really be active so that keys and shortcuts are handled as they are for a
    // user.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TSheetEditor *editor = c->SheetEditor();
    TSheetGridView *grid = editor->grid();
    TSheetTableModel *model = editor->model();
    auto shown = [&](int r, int col) { return model->data(model->index(r, col), Qt::DisplayRole).toString(); };
    grid->setFocus();
    // Row 1, column 2 is cell C2.
    editor->setCurrentCell(1, 2);

    // Typing starts editing; Enter commits and moves down.
    type(grid, QStringLiteral("12"));
    // Return commits 12 to C2 and moves down to row 2 (C3).
    press(grid, Qt::Key_Return);
    EXPECT_EQ(shown(1, 2), u"12");
    EXPECT_EQ(editor->currentRow(), 2);
    type(grid, QStringLiteral("30"));
    // The keypad Enter behaves like Return: 30 goes into C3, and the cursor moves on to C4.
    press(grid, Qt::Key_Enter);
    type(grid, QStringLiteral("=C2+C3"));
    press(grid, Qt::Key_Return);
    // C4 holds =C2+C3, which is 12 + 30 = 42, and the cursor stops one row further down, at row 4,
    // column 2.
    EXPECT_EQ(shown(3, 2), u"42");
    EXPECT_EQ(editor->currentRow(), 4);
    EXPECT_EQ(editor->currentColumn(), 2);

    // A changed cell recalculates the formulas that read it.
    editor->setCurrentCell(1, 2);
    type(grid, QStringLiteral("20"));
    press(grid, Qt::Key_Return);
    // C2 becomes 20, so C4 is recalculated as 20 + 30 = 50.
    EXPECT_EQ(shown(3, 2), u"50");

    // F2 edits the content from its end.
    press(grid, Qt::Key_F2);
    auto *line = qobject_cast<QLineEdit *>(grid->window()->focusWidget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), u"30");
    EXPECT_FALSE(line->hasSelectedText());
    type(grid, QStringLiteral("5"));
    press(grid, Qt::Key_Return);
    // Typing 5 at the end gives 305, and C4 becomes 20 + 305 = 325.
    EXPECT_EQ(shown(2, 2), u"305");
    EXPECT_EQ(shown(3, 2), u"325");
    // Escape gives the editing up.
    editor->setCurrentCell(2, 2);
    // Typing 7 starts replacing the content, and Escape throws that edit away, so C3 keeps 305.
    type(grid, QStringLiteral("7"));
    press(grid, Qt::Key_Escape);
    EXPECT_EQ(shown(2, 2), u"305");

    // Delete and Backspace empty the cells, and the formula follows.
    editor->setCurrentCell(1, 2);
    // Delete empties C2, so C4 becomes 0 + 305 = 305. Backspace on C3 then brings it to 0.
    press(grid, Qt::Key_Delete);
    EXPECT_EQ(shown(1, 2), QString());
    EXPECT_EQ(shown(3, 2), u"305");
    editor->setCurrentCell(2, 2);
    press(grid, Qt::Key_Backspace);
    EXPECT_EQ(shown(3, 2), u"0");
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(renamed, 0);
    EXPECT_TRUE(c->IsDocumentModified());

    // The saved file carries the calculated value for other programs.
    const QString out = tempDir() + QStringLiteral("/keys-out.xlsx");
    c->SaveAsDocument(out);
    // The saved sheet stores the formula together with its calculated value 0, for programs that
    // do not recalculate.
    EXPECT_TRUE(packagePart(out, QStringLiteral("xl/worksheets/sheet1.xml")).contains("<f>C2+C3</f><v>0</v>"));
}

TEST(SheetEditor, AFormulaWithAMistakeIsExplainedAndWhatWasTypedKept)
{
    TScriptedPrompt prompt;
    const QString source = tempDir() + QStringLiteral("/mistake.xlsx");
    writeFile(source, SheetTemplate::blankWorkbook(false));
    TBidContainer c;
    c.resize(800, 500);
    c.LoadFile(source);
    c.ActivateDocument();
    c.show();
    TSheetEditor *editor = c.SheetEditor();
    TSheetGridView *grid = editor->grid();
    grid->setFocus();
    editor->setCurrentCell(0, 0);
    // The formula's parenthesis is never closed, so Return must not commit it.
    type(grid, QStringLiteral("=SUM(A2"));
    press(grid, Qt::Key_Return);
    QApplication::processEvents();
    // The cell is never created, and the cursor stays on it instead of moving down.
    EXPECT_EQ(c.Workbook()->sheet(0).cell(0, 0), nullptr);
    EXPECT_EQ(editor->currentRow(), 0); // stays on the cell
    ASSERT_FALSE(prompt.texts().isEmpty());
    // The message starts with the formula quoted as typed.
    EXPECT_TRUE(prompt.texts().last().startsWith(QStringLiteral(u"公式“=SUM(A2”有误："))) << prompt.texts().last().toStdString();
    auto *formulaLine = editor->findChild<QLineEdit *>();
    ASSERT_NE(formulaLine, nullptr);
    // The formula line keeps what was typed, so it can be corrected.
    EXPECT_EQ(formulaLine->text(), u"=SUM(A2");
}

TEST(SheetEditor, ChineseAndLatinTextShareTheWorkbookFont)
{
    const QString source = tempDir() + QStringLiteral("/fonts.xlsx");
    writeFile(source, SheetTemplate::blankWorkbook(false));
    TBidContainer c;
    c.LoadFile(source);
    c.ActivateDocument();
    TSheetTableModel *model = c.SheetEditor()->model();
    // Chinese and Latin text in one cell.
    ASSERT_TRUE(model->setData(model->index(0, 0), QStringLiteral(u"C30混凝土 Concrete"), Qt::EditRole));
    // The edited cell and an untouched cell, (5, 5), both report the workbook's default font.
    for (const QModelIndex &i : {model->index(0, 0), model->index(5, 5)}) {
        const QFont font = model->data(i, Qt::FontRole).value<QFont>();
        ASSERT_FALSE(font.families().isEmpty());
        EXPECT_EQ(font.families().first(), u"宋体"); // the workbook's default font
        // One face draws both scripts: the Latin letters do not fall back to another face.
        const QFontInfo info(font);
        // The face that really gets used must contain a Chinese character and list Simplified
        // Chinese among its writing systems.
        EXPECT_TRUE(QFontMetrics(font).inFont(u'混')) << info.family().toStdString();
        EXPECT_TRUE(QFontDatabase::writingSystems(info.family()).contains(QFontDatabase::SimplifiedChinese))
            << info.family().toStdString();
    }
    // The grid's own font resolves to the same family as the cells' font.
    EXPECT_EQ(QFontInfo(c.SheetEditor()->grid()->font()).family(), QFontInfo(model->data(model->index(0, 0), Qt::FontRole).value<QFont>()).family());
}
