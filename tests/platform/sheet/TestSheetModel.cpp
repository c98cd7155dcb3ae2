// The spreadsheet model: reading cells, formulas and formats, changing
// cells, writing back only what changed, and refusing damaged input.
#include "SheetTestSupport.h"

#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetTemplate.h"
#include "platform/sheet/SheetWorkbook.h"
#include "platform/sheet/SheetZip.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// One worksheet covering A1:D6. A1 (bold, style 1), B1 and A3 are shared strings, and A2 is an
// inline string. B2 is a number in style 2, B3 a formula in style 2, C2 a truth value, D2 a date
// serial in style 3 and C3 a stored error. B4:B6 is a shared formula group reading A4:A6. The
// sheet also has column widths, a taller first row, the merge C1:D1 and page setup that must be
// carried through.
const QByteArray SheetXml =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1:D6\"/><sheetFormatPr defaultRowHeight=\"13.5\"/>"
    "<cols><col min=\"1\" max=\"1\" width=\"20.5\" customWidth=\"1\"/><col min=\"2\" max=\"4\" width=\"12\" customWidth=\"1\"/></cols>"
    "<sheetData>"
    "<row r=\"1\" ht=\"24\" customHeight=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>钢筋</t></is></c><c r=\"B2\" s=\"2\"><v>1234.5</v></c>"
    "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" s=\"3\"><v>45306</v></c></row>"
    "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\" s=\"2\"><f>SUM(B2:B2)</f><v>1234.5</v></c>"
    "<c r=\"C3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
    "<row r=\"4\"><c r=\"A4\"><v>1</v></c><c r=\"B4\"><f t=\"shared\" ref=\"B4:B6\" si=\"0\">A4*2+$A$4</f><v>3</v></c></row>"
    "<row r=\"5\"><c r=\"A5\"><v>2</v></c><c r=\"B5\"><f t=\"shared\" si=\"0\"/><v>5</v></c></row>"
    "<row r=\"6\"><c r=\"A6\"><v>3</v></c><c r=\"B6\"><f t=\"shared\" si=\"0\"/><v>7</v></c></row>"
    "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"C1:D1\"/></mergeCells>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "<pageSetup paperSize=\"9\" orientation=\"landscape\"/></worksheet>";

// Three shared strings. Indexes 0 and 1 are plain. Index 2 is rich text in two runs, plus a
// phonetic run that is not part of the shown text.
const QByteArray SstXml =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\" uniqueCount=\"3\">"
    "<si><t>项目</t></si><si><t>金额</t></si>"
    "<si><r><rPr><b/></rPr><t>合</t></r><r><t>计</t></r><rPh sb=\"0\" eb=\"1\"><t>ごう</t></rPh></si></sst>";

// loadBytes throws TSheetFormatError on damaged input, as the damaged-input tests expect, so a
// failed load never returns here.
std::unique_ptr<TSheetWorkbook> load(const QByteArray &bytes)
{
    auto wb = std::make_unique<TSheetWorkbook>();
    wb->loadBytes(bytes);
    return wb;
}

TSheetZip unzip(const QByteArray &bytes)
{
    TSheetZip zip;
    zip.readBytes(bytes);
    return zip;
}

} // namespace

TEST(SheetModel, ReadsValuesFormulasAndFormats)
{
    auto wb = load(SheetTest::makeWorkbook(SheetXml, SstXml));
    ASSERT_EQ(wb->sheetCount(), 1);
    const TSheetWorksheet &s = wb->sheet(0);
    EXPECT_EQ(s.name(), u"数据");
    // The counts follow the furthest cell used, D6, giving six rows and four columns.
    EXPECT_EQ(s.rowCount(), 6);
    EXPECT_EQ(s.columnCount(), 4);

    EXPECT_EQ(s.displayText(0, 0), u"项目");
    EXPECT_EQ(s.displayText(1, 0), u"钢筋");                // inline string
    EXPECT_EQ(s.displayText(2, 0), u"合计");                // rich text without its phonetic run
    EXPECT_EQ(s.displayText(1, 1), u"1,234.50元");          // custom number format
    EXPECT_EQ(s.displayText(1, 2), u"TRUE");
    EXPECT_EQ(s.displayText(1, 3), u"2024/1/15");           // built-in date format 14
    EXPECT_EQ(s.editText(2, 1), u"=SUM(B2:B2)");            // formula as text ...
    EXPECT_EQ(s.displayText(2, 1), u"1,234.50元");          // ... showing its cached value
    EXPECT_EQ(s.displayText(2, 2), u"#DIV/0!");
    EXPECT_EQ(s.editText(3, 1), u"=A4*2+$A$4");             // shared formula: the master
    EXPECT_EQ(s.editText(4, 1), u"=A5*2+$A$4");             // and its members, moved
    EXPECT_EQ(s.editText(5, 1), u"=A6*2+$A$4");
    EXPECT_EQ(s.displayText(5, 1), u"7");

    // Widths come from <cols>. Column A is 20.5, columns B to D share one range at 12, and E falls
    // back to the default.
    EXPECT_DOUBLE_EQ(s.columnWidth(0), 20.5);
    EXPECT_DOUBLE_EQ(s.columnWidth(3), 12);
    EXPECT_DOUBLE_EQ(s.columnWidth(4), s.defaultColumnWidth());
    // Row 1 has its own height of 24. Row 2 has none and takes defaultRowHeight, 13.5.
    EXPECT_DOUBLE_EQ(s.rowHeight(0), 24);
    EXPECT_DOUBLE_EQ(s.rowHeight(1), 13.5);
    // The merge C1:D1 becomes zero-based columns 2 and 3.
    ASSERT_EQ(s.mergedCells().size(), 1);
    EXPECT_EQ(s.mergedCells()[0].column1, 2);
    EXPECT_EQ(s.mergedCells()[0].column2, 3);

    // Style 1 is the bold format from makeWorkbook's styles part. Colours are compared as ARGB
    // values with full alpha.
    const TSheetFormat &bold = wb->styles().format(1);
    EXPECT_TRUE(bold.bold);
    EXPECT_EQ(bold.fontName, u"黑体");
    EXPECT_EQ(bold.fontColor, 0xFFFF0000u);
    EXPECT_EQ(bold.fill, 0xFFFFFF00u);
    EXPECT_EQ(bold.horizontal, 2);
    EXPECT_FALSE(wb->modified());
}

TEST(SheetModel, UnchangedWorkbookWritesEveryPartAsRead)
{
    const QByteArray original = SheetTest::makeWorkbook(SheetXml, SstXml);
    auto wb = load(original);
    const TSheetZip before = unzip(original);
    const TSheetZip after = unzip(wb->saveBytes(false));
    // The same entry names in the same order, then each entry byte for byte: nothing is rewritten
    // when nothing changed.
    ASSERT_EQ(before.names(), after.names());
    for (const QString &name : before.names())
        EXPECT_EQ(before.entry(name), after.entry(name)) << name.toStdString();
}

TEST(SheetModel, ChangedCellsAreWrittenAndTheRestKept)
{
    auto wb = load(SheetTest::makeWorkbook(SheetXml, SstXml));
    TSheetWorksheet &s = wb->sheet(0);
    // Edits of several kinds: a replaced inline string, a number typed with a thousands separator,
    // one member of the shared group, a new formula beyond the sheet's old range, and a width
    // inside a shared <cols> range.
    s.setInput(1, 0, QStringLiteral(u"混凝土"));
    s.setInput(1, 1, QStringLiteral("2,000.5"));       // keeps its number format (style 2)
    s.setInput(4, 1, QStringLiteral("99"));            // a member of the shared formula
    s.setInput(7, 4, QStringLiteral("=SUM(B2:B3)"));   // a new cell far out
    s.setColumnWidth(2, 30);
    EXPECT_TRUE(wb->modified());

    const QByteArray saved = wb->saveBytes(false);
    const TSheetZip zip = unzip(saved);
    // A part the model does not interpret is copied unchanged.
    EXPECT_EQ(zip.entry(QStringLiteral("xl/custom/unknown.xml")), unzip(SheetTest::makeWorkbook(SheetXml, SstXml)).entry(QStringLiteral("xl/custom/unknown.xml")));
    // Every formula was calculated here: other programs need not recalculate on opening.
    EXPECT_FALSE(zip.entry(QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad"));
    // Defined names, page setup and phonetic runs in shared strings are kept, though no edit
    // touched them.
    EXPECT_TRUE(zip.entry(QStringLiteral("xl/workbook.xml")).contains("definedName"));
    EXPECT_TRUE(zip.entry(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<pageSetup paperSize=\"9\" orientation=\"landscape\""));
    EXPECT_TRUE(zip.entry(QStringLiteral("xl/sharedStrings.xml")).contains("<rPh"));

    auto again = load(saved);
    const TSheetWorksheet &t = again->sheet(0);
    EXPECT_EQ(t.displayText(1, 0), u"混凝土");
    // 2,000.5 was read as the number 2000.5 and kept style 2, so it shows in that format.
    EXPECT_EQ(t.displayText(1, 1), u"2,000.50元");
    EXPECT_EQ(t.displayText(4, 1), u"99");
    EXPECT_EQ(t.editText(5, 1), u"=A6*2+$A$4");        // the group's other members stay shared
    EXPECT_EQ(t.editText(7, 4), u"=SUM(B2:B3)");
    // E8 = B2+B3, where B3 = SUM(B2:B2) = 2000.5, so the result is 2000.5+2000.5 = 4001.
    EXPECT_EQ(t.displayText(7, 4), u"4001");
    EXPECT_EQ(t.displayText(2, 0), u"合计");
    // Setting column C alone splits the range that covered B to D, so B and D keep width 12.
    EXPECT_DOUBLE_EQ(t.columnWidth(2), 30);
    EXPECT_DOUBLE_EQ(t.columnWidth(1), 12);            // the rest of the column range
    EXPECT_DOUBLE_EQ(t.columnWidth(3), 12);
    EXPECT_DOUBLE_EQ(t.rowHeight(0), 24);
    EXPECT_EQ(t.mergedCells().size(), 1);
}

TEST(SheetModel, ChangingASharedFormulaMasterWritesOutItsGroup)
{
    auto wb = load(SheetTest::makeWorkbook(SheetXml, SstXml));
    // B4 is the master of B4:B6; replacing it with a number removes the formula text the members
    // depend on.
    wb->sheet(0).setInput(3, 1, QStringLiteral("10"));
    const QByteArray saved = wb->saveBytes(false);
    // No shared formula remains in the written sheet, yet the reloaded B5 and B6 keep their moved
    // formulas, so the members were written as ordinary formulas.
    EXPECT_FALSE(unzip(saved).entry(QStringLiteral("xl/worksheets/sheet1.xml")).contains("t=\"shared\""));
    auto again = load(saved);
    EXPECT_EQ(again->sheet(0).editText(4, 1), u"=A5*2+$A$4");
    EXPECT_EQ(again->sheet(0).editText(5, 1), u"=A6*2+$A$4");
    EXPECT_EQ(again->sheet(0).displayText(3, 1), u"10");
}

TEST(SheetModel, InputIsReadAsTheSpreadsheetProgramReadsIt)
{
    struct Case { const char16_t *input; TSheetCell::Type type; const char16_t *shown; };
    // A percent divides by 100, so 12% is 0.12. The comma is a thousands separator and true is
    // read without case. A leading apostrophe forces text, and hexadecimal or inf spellings stay
    // text.
    const Case cases[] = {
        {u"42", TSheetCell::Number, u"42"},
        {u"-3.25", TSheetCell::Number, u"-3.25"},
        {u"12%", TSheetCell::Number, u"0.12"},
        {u"1,234", TSheetCell::Number, u"1234"},
        {u"true", TSheetCell::Boolean, u"TRUE"},
        {u"'007", TSheetCell::Text, u"007"},
        {u"110101199001011234", TSheetCell::Text, u"110101199001011234"}, // would lose digits as a number
        {u"0x1F", TSheetCell::Text, u"0x1F"},
        {u"inf", TSheetCell::Text, u"inf"},
        {u"C30混凝土", TSheetCell::Text, u"C30混凝土"},
    };
    TSheetWorkbook wb;
    wb.loadBytes(SheetTemplate::blankWorkbook(false));
    TSheetWorksheet &s = wb.sheet(0);
    // Each input replaces A1 in turn. The stored type and the shown text are checked for every
    // case.
    for (const Case &c : cases) {
        s.setInput(0, 0, QString::fromUtf16(c.input));
        ASSERT_NE(s.cell(0, 0), nullptr);
        EXPECT_EQ(s.cell(0, 0)->type, c.type) << QString::fromUtf16(c.input).toStdString();
        EXPECT_EQ(s.displayText(0, 0), QString::fromUtf16(c.shown)) << QString::fromUtf16(c.input).toStdString();
    }
    s.setInput(0, 0, QStringLiteral("=A2+1"));
    // A leading = makes a formula, which is stored without the =.
    EXPECT_EQ(s.cell(0, 0)->formula, u"A2+1");
    // Empty input removes the cell, so cell() returns null instead of an empty cell.
    s.setInput(0, 0, QString());
    EXPECT_EQ(s.cell(0, 0), nullptr);
}

TEST(SheetModel, NumberFormats)
{
    struct Case { double value; const char16_t *code; const char16_t *shown; };
    // 123456789012 is too long for General and shows in scientific form. 45306.75 is 2024-01-15
    // plus 0.75 of a day, so 18:00 or 6:00 PM. A zero takes the third section, here the text -. A
    // negative with a second section is shown by that section without its own sign. In the last
    // case, _) leaves a space as wide as ) and [Red] adds no text, so 3.5 shows as 3.50 with a
    // trailing space.
    const Case cases[] = {
        {1234.567, u"General", u"1234.567"},
        {0.1 + 0.2, u"General", u"0.3"},
        {123456789012.0, u"General", u"1.23457E+11"},
        {1234.567, u"0.00", u"1234.57"},
        {1234.567, u"#,##0", u"1,235"},
        {-1234.5, u"#,##0.00", u"-1,234.50"},
        {-1234.5, u"#,##0.00;(#,##0.00)", u"(1,234.50)"},
        {0, u"#,##0.00;-#,##0.00;\"-\"", u"-"},
        {0.125, u"0.0%", u"12.5%"},
        {1500, u"\"¥\"#,##0.00", u"¥1,500.00"},
        {1500, u"[$¥-804]#,##0.00", u"¥1,500.00"},
        {12345, u"0.00E+00", u"1.23E+04"},
        {45306, u"yyyy-mm-dd", u"2024-01-15"},
        {45306.75, u"yyyy\"年\"m\"月\"d\"日\" hh:mm", u"2024年1月15日 18:00"},
        {45306.75, u"h:mm AM/PM", u"6:00 PM"},
        {45306, u"[$-804]aaaa", u"星期一"},
        {3.5, u"0.00_);[Red](0.00)", u"3.50 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SheetNumberFormat::format(c.value, QString::fromUtf16(c.code)), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.code).toStdString();
}

TEST(SheetModel, SharedFormulasMoveRelativeReferencesOnly)
{
    // dr and dc are the row and column offsets of a group member from its master.
    struct Case { const char *formula; int dr, dc; const char *moved; };
    // $ fixes a row or a column, and text in quotes is left alone. LOG10 is read as a function,
    // though it looks like a cell. Sheet names are kept while their references move, and moving A1
    // up by one leaves the sheet, which gives #REF!.
    const Case cases[] = {
        {"A1+B2", 1, 0, "A2+B3"},
        {"$A$1+A$1+$A1", 2, 2, "$A$1+C$1+$A3"},
        {"SUM(B2:B9)*LOG10(C3)", 0, 1, "SUM(C2:C9)*LOG10(D3)"},
        {"Sheet2!A1&\"A1\"", 1, 0, "Sheet2!A2&\"A1\""},
        {"'My Sheet'!B2", 1, 1, "'My Sheet'!C3"},
        {"A1", -1, 0, "#REF!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SheetFormula::translate(QString::fromUtf8(c.formula), c.dr, c.dc), QString::fromUtf8(c.moved)) << c.formula;
}

TEST(SheetModel, BlankTemplateIsATemplateAndSavesAsAWorkbook)
{
    TSheetWorkbook wb;
    // blankWorkbook(true) gives the template form of the blank workbook; its format 0 uses the
    // font 宋体.
    wb.loadBytes(SheetTemplate::blankWorkbook(true));
    EXPECT_TRUE(wb.isTemplate());
    EXPECT_EQ(wb.sheet(0).name(), u"Sheet1");
    EXPECT_EQ(wb.styles().format(0).fontName, u"宋体");
    wb.sheet(0).setInput(0, 0, QStringLiteral(u"标题"));
    TSheetWorkbook saved;
    // Saved with false, the reloaded copy is not a template.
    saved.loadBytes(wb.saveBytes(false));
    EXPECT_FALSE(saved.isTemplate());
    EXPECT_EQ(saved.sheet(0).displayText(0, 0), u"标题");
}

TEST(SheetModel, PicturesGoIntoTheSheetsDrawing)
{
    TSheetWorkbook wb;
    wb.loadBytes(SheetTemplate::blankWorkbook(false));
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==");
    // Arguments are the bytes, the extension, the anchor row and column, and the size in pixels.
    // Both pictures go into the sheet's one drawing.
    wb.sheet(0).insertPicture(png, QStringLiteral("png"), 2, 1, 120, 80);
    wb.sheet(0).insertPicture(png, QStringLiteral("png"), 8, 3, 40, 40);
    const QByteArray saved = wb.saveBytes(false);
    const TSheetZip zip = unzip(saved);
    // Saving links the sheet to a drawing part and registers content types for the drawing and for
    // png files.
    EXPECT_TRUE(zip.entry(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<drawing r:id="));
    EXPECT_TRUE(zip.entry(QStringLiteral("[Content_Types].xml")).contains("drawing+xml"));
    EXPECT_TRUE(zip.entry(QStringLiteral("[Content_Types].xml")).contains("Extension=\"png\""));
    TSheetWorkbook again;
    again.loadBytes(saved);
    const QList<TSheetPicture> &pics = again.sheet(0).pictures();
    ASSERT_EQ(pics.size(), 2);
    EXPECT_EQ(pics[0].row, 2);
    EXPECT_EQ(pics[0].column, 1);
    // Width is kept in EMU at 9525 per pixel, so 120 pixels are 1143000.
    EXPECT_EQ(pics[0].cx, 120 * 9525);
    EXPECT_EQ(pics[0].bytes, png);
    EXPECT_EQ(pics[1].row, 8);
    if (SheetTest::haveOpenpyxl()) {
        const QString path = SheetTest::tempDir() + QStringLiteral("/pictures.xlsx");
        SheetTest::writeFile(path, saved);
        // openpyxl only has to open the file with its pictures; reading the first sheet name shows
        // that it did.
        EXPECT_EQ(SheetTest::runOpenpyxl(path, QStringLiteral("wb = openpyxl.load_workbook(sys.argv[1]); print(wb.sheetnames[0])")).trimmed(), u"Sheet1");
    }
}

TEST(SheetModel, DamagedInputGivesAClearError)
{
    // A zip bomb: one entry of zeros that inflates more than a thousandfold.
    TSheetZip bomb;
    // 64 << 20 bytes, 64 MiB, of zeros compress to a tiny entry, so the compression ratio is
    // extreme.
    bomb.set(QStringLiteral("[Content_Types].xml"), QByteArray(64 << 20, '\0'));
    const QByteArray good = SheetTest::makeWorkbook(SheetXml, SstXml);
    TSheetZip badXml = unzip(good);
    // Unclosed elements make the sheet's XML unreadable.
    badXml.set(QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData><row>");
    TSheetZip badRef = unzip(good);
    badRef.set(QStringLiteral("xl/worksheets/sheet1.xml"),
               "<worksheet><sheetData><row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row></sheetData></worksheet>");
    TSheetZip noSheet = unzip(good);
    // The workbook still lists the sheet whose part has been removed.
    noSheet.remove(QStringLiteral("xl/worksheets/sheet1.xml"));
    TSheetZip word = unzip(good);
    // The content types declare the workbook part as a word-processing document, so the package is
    // no spreadsheet.
    word.set(QStringLiteral("[Content_Types].xml"),
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");

    struct Case { const char *name; QByteArray bytes; const char16_t *message; };
    // Each case names the input, its bytes and a piece of the message it must raise. Half of a
    // package loses the ZIP central directory kept at its end, hence the directory error.
    const Case cases[] = {
        {"empty", QByteArray(), u"不是ZIP压缩包"},
        {"text", QByteArrayLiteral("just some text"), u"不是ZIP压缩包"},
        {"legacy", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0'), u"旧版Excel格式"},
        {"truncated", good.left(good.size() / 2), u"ZIP目录无法读取"},
        {"bomb", bomb.toBytes(), u"压缩比异常"},
        {"malformed xml", badXml.toBytes(), u"sheet1.xml 无法读取"},
        {"bad reference", badRef.toBytes(), u"单元格位置“ZZZZ1”无效"},
        {"missing sheet", noSheet.toBytes(), u"缺少工作表"},
        {"not a workbook", word.toBytes(), u"这不是Excel表格文件"},
    };
    // A fresh workbook serves each case. Only TSheetFormatError is caught, so any other exception
    // fails the test.
    for (const Case &c : cases) {
        TSheetWorkbook wb;
        try {
            wb.loadBytes(c.bytes);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TSheetFormatError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.message))) << c.name << ": " << e.message().toStdString();
        }
    }
}

// Entry names that could leave the package or name one entry twice, and
// contents that would cost more memory than a workbook may take once read,
// are refused before anything is built from them.
TEST(SheetModel, UnsafeNamesAndOversizedContentsAreRefused)
{
    const QByteArray good = SheetTest::makeWorkbook(SheetXml, SstXml);
    TSheetZip outside = unzip(good);
    // A relative path that climbs out of the package root.
    outside.set(QStringLiteral("../../evil.xml"), "<x/>");
    // The second entry is written under a name of the same length and renamed in the bytes.
    TSheetZip twice = unzip(good);
    twice.set(QStringLiteral("xl/worksheets/sheetX.xml"), "<worksheet/>");
    QByteArray twiceBytes = twice.toBytes();
    // Both entries now carry the name sheet1.xml.
    twiceBytes.replace("xl/worksheets/sheetX.xml", "xl/worksheets/sheet1.xml");
    // Forty megabytes of empty cells, compressing about as well as real sheets.
    QByteArray cells = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">";
    // The reserve goes past 40 MiB because the loop can overshoot by one chunk before it stops.
    cells.reserve(41 << 20);
    // The spaces vary the text in about one chunk in four. The fixed seed 7 makes every run
    // produce the same bytes.
    QRandomGenerator random(7);
    while (cells.size() < (40 << 20)) {
        cells += "<c/><c/><c/><c/><c/><c/><c/><c/><c/><c/><c/><c/>";
        if (random.bounded(4) == 0)
            cells += ' ';
    }
    cells += "</row></sheetData></worksheet>";
    TSheetZip huge = unzip(good);
    huge.set(QStringLiteral("xl/worksheets/sheet1.xml"), cells);
    // The 40 MiB source and the unpacked package are released before loading, so only the
    // compressed bytes stay in memory.
    cells.clear();
    cells.squeeze();
    const QByteArray hugeBytes = huge.toBytes();
    huge = TSheetZip();
    // The whole package compresses to under 1 MiB, so its file size alone does not give it away.
    ASSERT_LT(hugeBytes.size(), 1 << 20);

    struct Case { const char *name; QByteArray bytes; QString says; };
    const Case cases[] = {
        {"outside the package", outside.toBytes(), QStringLiteral(u"条目名称“../../evil.xml”不合法")},
        {"a sheet twice", twiceBytes, QStringLiteral(u"两个同名的条目“xl/worksheets/sheet1.xml”")},
        {"millions of cells", hugeBytes, TSheetZip::TooLargeMessage()},
    };
    for (const Case &c : cases) {
        TSheetWorkbook wb;
        try {
            wb.loadBytes(c.bytes);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TSheetFormatError &e) {
            EXPECT_TRUE(e.message().contains(c.says)) << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(SheetModel, WriteFailureIsReported)
{
    TSheetWorkbook wb;
    wb.loadBytes(SheetTemplate::blankWorkbook(false));
    QBuffer readOnly;
    // A buffer opened only for reading refuses every write, so save must report the failure as
    // TSheetError.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(wb.save(&readOnly, false), TSheetError);
    // saveFile must also throw when the target file cannot be created.
    EXPECT_THROW(wb.saveFile(QStringLiteral("/nonexistent-folder/x.xlsx")), TSheetError);
}
