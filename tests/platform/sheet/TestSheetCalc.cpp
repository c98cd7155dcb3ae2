// Formulas: what they calculate, which cells follow a change, the values
// written for other programs, circular references, and formulas the
// calculator leaves to the spreadsheet program.
#include "SheetTestSupport.h"

#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetRels.h"
#include "platform/sheet/SheetTemplate.h"
#include "platform/sheet/SheetWorkbook.h"
#include "platform/sheet/SheetZip.h"

#include <gtest/gtest.h>

namespace {

// The blank workbook with a second worksheet "数据 表".
QByteArray twoSheets()
{
    // Starts from the blank workbook and registers a second worksheet in the three places the
    // package needs it: the sheet list in workbook.xml, a relationship rId9 that points at
    // worksheets/sheet2.xml, and a content-type override for the new part. The part itself is a
    // copy of sheet1.xml.
    TSheetZip zip;
    zip.readBytes(SheetTemplate::blankWorkbook(false));
    QByteArray workbook = zip.entry(QStringLiteral("xl/workbook.xml"));
    // The name holds a space, so formulas must quote it, as '数据 表'!A1 does in the cases below.
    workbook.replace("</sheets>", "<sheet name=\"数据 表\" sheetId=\"2\" r:id=\"rId9\"/></sheets>");
    zip.set(QStringLiteral("xl/workbook.xml"), workbook);
    QByteArray rels = zip.entry(QStringLiteral("xl/_rels/workbook.xml.rels"));
    rels.replace("</Relationships>", "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                     "relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/></Relationships>");
    zip.set(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    zip.set(QStringLiteral("xl/worksheets/sheet2.xml"), zip.entry(QStringLiteral("xl/worksheets/sheet1.xml")));
    SheetContentTypes::setOverride(zip, QStringLiteral("xl/worksheets/sheet2.xml"),
                                   QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"));
    return zip.toBytes();
}

// Returns the raw XML of worksheet part n. Here n counts from 1, as in the part's file name, so
// tests can check exactly what was written.
QByteArray sheetPart(const QByteArray &package, int n)
{
    TSheetZip zip;
    zip.readBytes(package);
    return zip.entry(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n));
}

class SheetCalc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wb.loadBytes(twoSheets());
        ASSERT_EQ(wb.sheetCount(), 2);
    }
    // Index 0 is the first worksheet, which the blank template names Sheet1; formulas on the
    // second sheet refer to it by that name.
    TSheetWorksheet &s() { return wb.sheet(0); }
    // What the cell shows once the workbook is calculated.
    QString shown(int row, int column)
    {
        // Recalculates the whole workbook first, so each check sees values that follow from every
        // input set so far.
        wb.recalculate();
        return s().displayText(row, column);
    }

    TSheetWorkbook wb;
};

} // namespace

TEST_F(SheetCalc, CalculatesWhatTenderTablesUse)
{
    // A1:A3 hold 10, 20 and 30. B1 is text. B2 is the text 5, because the apostrophe forces text.
    // C1 is the truth value TRUE, and the second sheet's A1 holds 7.
    s().setInput(0, 0, QStringLiteral("10"));
    s().setInput(1, 0, QStringLiteral("20"));
    s().setInput(2, 0, QStringLiteral("30"));
    s().setInput(0, 1, QStringLiteral("abc"));
    s().setInput(1, 1, QStringLiteral("'5"));
    s().setInput(0, 2, QStringLiteral("TRUE"));
    wb.sheet(1).setInput(0, 0, QStringLiteral("7"));

    // Each case pairs a formula, written without its leading =, with the text the cell must show
    // after calculation; errors show as their codes, such as #DIV/0!.
    struct Case { const char16_t *formula, *shown; };
    // SUM(A3:A1,5,TRUE) is 60+5+1, so a reversed range still counts and a TRUE given directly
    // counts as 1, unlike TRUE inside a range. SUM(A1:C2) adds only A1 and A2, COUNT(A1:C3) finds
    // only the three numbers in column A, and SUMPRODUCT of A1:A3 with itself is 100+400+900.
    const Case cases[] = {
        {u"1+2*3", u"7"},
        {u"(1+2)*3", u"9"},
        {u"-2^2", u"4"},                       // negation before powers
        {u"2^3^2", u"64"},                     // powers from the left
        {u"10/4", u"2.5"},
        {u"50%", u"0.5"},
        {u"A1+A2*2", u"50"},
        {u"$A$1+A$2", u"30"},
        {u"SUM(A1:A3)", u"60"},
        {u"SUM(A3:A1,5,TRUE)", u"66"},
        {u"SUM(A:A)", u"60"},
        {u"SUM(A1:C2)", u"30"},                // text and truth values in ranges do not count
        {u"AVERAGE(A1:A3)", u"20"},
        {u"MIN(A1:A3)", u"10"},
        {u"MAX(A1:A3,45)", u"45"},
        {u"COUNT(A1:C3)", u"3"},
        {u"SUMPRODUCT(A1:A3,A1:A3)", u"1400"},
        {u"SUMPRODUCT(A1:A3,A1:A2)", u"#VALUE!"},
        {u"ROUND(2.675,2)", u"2.68"},          // the decimal value, not its binary neighbour
        {u"ROUND(-2.5,0)", u"-3"},
        {u"ROUND(1234.5,-2)", u"1200"},
        {u"ABS(-3.5)", u"3.5"},
        {u"IF(A1>5,\"大\",\"小\")", u"大"},
        {u"IF(A1<5,1)", u"FALSE"},
        {u"IF(D9,1,2)", u"2"},
        {u"\"合计\"&A1", u"合计10"},
        {u"A1&B1&C1", u"10abcTRUE"},
        {u"A1=10", u"TRUE"},
        {u"B1=\"ABC\"", u"TRUE"},              // text compares without case
        {u"A1<>10", u"FALSE"},
        {u"\"a\"<\"b\"", u"TRUE"},
        {u"0.1+0.2=0.3", u"TRUE"},
        {u"B2*2", u"10"},                      // text that reads as a number
        {u"D9", u"0"},                         // an empty cell
        {u"'数据 表'!A1*2", u"14"},
        {u"B1+1", u"#VALUE!"},
        {u"A1:A3", u"#VALUE!"},
        {u"1/0", u"#DIV/0!"},
        {u"A1/D9", u"#DIV/0!"},
        {u"AVERAGE(D1:D3)", u"#DIV/0!"},
        {u"1+#REF!", u"#REF!"},
        {u"缺少!A1", u"#REF!"},
        {u"FOO(1)", u"#NAME?"},
        {u"IFERROR(1/0,\"无\")", u"无"},
        {u"SUM(A1,1/0)", u"#DIV/0!"},
        {u"SQRT(-1)", u"#NUM!"},
    };
    // Every formula goes into F6 (row 5, column 5) and replaces the previous one. F6 lies outside
    // every range the cases read, so no case refers to its own cell.
    for (const Case &c : cases) {
        const QString f = QStringLiteral("=") + QString::fromUtf16(c.formula);
        s().setInput(5, 5, f);
        EXPECT_EQ(shown(5, 5), QString::fromUtf16(c.shown)) << f.toStdString();
    }
}

TEST_F(SheetCalc, MistakesInAFormulaAreRefusedAndTheCellKept)
{
    // A valid formula is set first, so the loop can check that each refused input leaves it
    // untouched.
    s().setInput(0, 0, QStringLiteral("=1+1"));
    for (const char16_t *bad : {u"=1+", u"=SUM(A1", u"=ROUND(1)", u"=\"abc", u"=1 2", u"=((((1))"}) {
        try {
            // setInput must throw TSheetError for each malformed formula. The message begins with
            // 公式“, then the input as typed including its =, then ”有误：.
            s().setInput(0, 0, QString::fromUtf16(bad));
            ADD_FAILURE() << "accepted " << QString::fromUtf16(bad).toStdString();
        } catch (const TSheetError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(u"公式“") + QString::fromUtf16(bad) + QStringLiteral(u"”有误："))) << e.message().toStdString();
        }
    }
    // Both the stored formula and its result survive all six refused inputs.
    EXPECT_EQ(s().editText(0, 0), u"=1+1");
    EXPECT_EQ(shown(0, 0), u"2");
}

TEST_F(SheetCalc, AChangeRecalculatesItsDependentsAndTheValuesAreWritten)
{
    // A3 and A4 form a chain from A1 and A2, A5 reads A4, and D1 reads only A1. The second sheet's
    // A1 reads A4 across sheets.
    s().setInput(0, 0, QStringLiteral("1"));
    s().setInput(1, 0, QStringLiteral("2"));
    s().setInput(2, 0, QStringLiteral("=A1+A2"));
    s().setInput(3, 0, QStringLiteral("=A3*2"));
    s().setInput(4, 0, QStringLiteral("=IF(A4>10,\"超\",\"否\")"));
    s().setInput(0, 3, QStringLiteral("=A1*100")); // depends on A1 only
    wb.sheet(1).setInput(0, 0, QStringLiteral("=Sheet1!A4+1"));
    // With A1 = 1 and A2 = 2, A3 is 3 and A4 is 6.
    wb.recalculate();
    EXPECT_EQ(s().displayText(3, 0), u"6");

    s().setInput(0, 0, QStringLiteral("10"));
    // After A1 becomes 10: A3 = 10+2 = 12 and A4 = 24. A5 turns to 超 because 24 > 10, D1 = 1000,
    // and the second sheet shows 24+1 = 25.
    const TSheetRecalc done = wb.recalculate();
    EXPECT_EQ(s().displayText(2, 0), u"12");
    EXPECT_EQ(s().displayText(3, 0), u"24");
    EXPECT_EQ(s().displayText(4, 0), u"超");
    EXPECT_EQ(wb.sheet(1).displayText(0, 0), u"25");
    // changed holds the five recalculated formula cells: A3, A4, A5, D1 and the second sheet's A1.
    // The edited A1 itself is not among them.
    EXPECT_EQ(done.changed.size(), 5);
    EXPECT_TRUE(done.circular.isEmpty());

    // Unrelated changes calculate nothing.
    s().setInput(9, 9, QStringLiteral("1"));
    // J10 (row 9, column 9) feeds no formula, so nothing is recalculated.
    EXPECT_TRUE(wb.recalculate().changed.isEmpty());

    // Clearing a cell counts as a change.
    s().clear(1, 0);
    // With A2 cleared it reads as 0, so A3 = 10 and A4 = 20. A5 stays 超 since 20 > 10, and the
    // second sheet's A1 becomes 21.
    wb.recalculate();
    EXPECT_EQ(s().displayText(3, 0), u"20");

    const QByteArray saved = wb.saveBytes(false);
    const QByteArray xml = sheetPart(saved, 1);
    // Each formula is written with its calculated value in <v>. A text result takes t="str", and
    // the > inside the formula is escaped as &gt;.
    EXPECT_TRUE(xml.contains("<c r=\"A4\"><f>A3*2</f><v>20</v></c>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<c r=\"A5\" t=\"str\"><f>IF(A4&gt;10,\"超\",\"否\")</f><v>超</v></c>")) << xml.constData();
    EXPECT_TRUE(sheetPart(saved, 2).contains("<f>Sheet1!A4+1</f><v>21</v>"));
    TSheetZip zip;
    zip.readBytes(saved);
    // Every formula was calculated here, so the workbook does not ask its reader to recalculate on
    // load.
    EXPECT_FALSE(zip.entry(QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad"));

    if (!SheetTest::haveOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const QString path = SheetTest::tempDir() + QStringLiteral("/calculated.xlsx");
    SheetTest::writeFile(path, saved);
    // data_only=True makes openpyxl return the stored values instead of the formulas, so this
    // checks that another program reads the values written above.
    EXPECT_EQ(SheetTest::runOpenpyxl(path, QStringLiteral(
                  "wb = openpyxl.load_workbook(sys.argv[1], data_only=True)\n"
                  "print(wb['Sheet1']['A3'].value, wb['Sheet1']['A4'].value, wb['Sheet1']['A5'].value, wb['数据 表']['A1'].value)\n")),
              QStringLiteral(u"10 20 超 21\n"));
}

TEST_F(SheetCalc, CircularReferencesEndAndAreReported)
{
    // A1 and B1 refer to each other and C1 refers to itself, so three cells sit in circles. D2
    // depends only on the plain number in D1.
    s().setInput(0, 0, QStringLiteral("=B1+1"));
    s().setInput(0, 1, QStringLiteral("=A1+1"));
    s().setInput(0, 2, QStringLiteral("=C1"));
    s().setInput(0, 3, QStringLiteral("5"));
    s().setInput(1, 3, QStringLiteral("=D1*2")); // beside the circles: calculated
    const TSheetRecalc done = wb.recalculate();
    // Each of the three cells in a circle is reported and calculation ends instead of looping. The
    // circular cells show 0, while D2 = 5*2 is still calculated.
    ASSERT_EQ(done.circular.size(), 3);
    EXPECT_EQ(s().displayText(0, 0), u"0");
    EXPECT_EQ(s().displayText(0, 2), u"0");
    EXPECT_EQ(s().displayText(1, 3), u"10");

    // Mending the formula ends the circle.
    s().setInput(0, 1, QStringLiteral("3"));
    // With B1 now the number 3, A1 becomes 3+1 = 4 and no circle is left.
    EXPECT_TRUE(wb.recalculate().circular.isEmpty());
    EXPECT_EQ(s().displayText(0, 0), u"4");
}

TEST(SheetCalcRead, FormulasOfOtherProgramsKeepTheirFormAndWhatCannotBeCalculatedHereKeepsItsValue)
{
    // A shared formula group, a function calculated only by the spreadsheet program
    // (with its stored value), and a formula stored without a value.
    const QByteArray sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f><v>2</v></c>"
        "<c r=\"C1\"><f>VLOOKUP(A1,A1:B3,2,FALSE)</f><v>42</v></c><c r=\"D1\"><f>C1+A1</f><v>43</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>4</v></c><c r=\"C2\"><f>SUM(B1:B3)</f></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>6</v></c></row>"
        "</sheetData></worksheet>";
    TSheetWorkbook wb;
    wb.loadBytes(SheetTest::makeWorkbook(sheet));
    TSheetWorksheet &s = wb.sheet(0);
    // C2 was stored without a value, so it is calculated while reading: B1+B2+B3 = 2+4+6 = 12.
    EXPECT_EQ(s.displayText(1, 2), u"12"); // calculated on reading
    // Values filled in during loading do not count as an edit.
    EXPECT_FALSE(wb.modified());

    s.setInput(0, 0, QStringLiteral("10"));
    // With A1 = 10, the master B1 becomes 20 and C2 = 20+4+6 = 30. B2 and B3 read A2 and A3, which
    // are unchanged.
    wb.recalculate();
    EXPECT_EQ(s.displayText(0, 1), u"20");
    EXPECT_EQ(s.displayText(1, 2), u"30");
    EXPECT_EQ(s.displayText(0, 2), u"42"); // the program's value stays
    // D1 adds the kept VLOOKUP value to the new A1: 42+10 = 52.
    EXPECT_EQ(s.displayText(0, 3), u"52");

    const QByteArray saved = wb.saveBytes(false);
    const QByteArray xml = sheetPart(saved, 1);
    // The group master keeps its shared form and range and carries its new value. The unchanged
    // member B2 is written as it was, in either spelling of an empty element.
    EXPECT_TRUE(xml.contains("<c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f><v>20</v></c>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<c r=\"B2\"><f t=\"shared\" si=\"0\" /><v>4</v></c>")
                || xml.contains("<c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>4</v></c>")) << xml.constData();
    // VLOOKUP was not calculated here: the program recalculates when it opens the workbook.
    TSheetZip zip;
    zip.readBytes(saved);
    // VLOOKUP kept a stored value rather than a calculated one, so the workbook asks the
    // spreadsheet program for a full calculation on load.
    EXPECT_TRUE(zip.entry(QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad=\"1\""));
}

TEST(SheetCalcRead, AHostileFormulaDoesNotExhaustTheStack)
{
    // Deep nesting and very long chains are refused or left to the program, never followed.
    QByteArray deep = QByteArray(100000, '(') + '1' + QByteArray(100000, ')');
    QByteArray chain = "1";
    // chain is 1 followed by 5000 repetitions of +1, which makes 5001 terms in all.
    for (int i = 0; i < 5000; ++i)
        chain += "+1";
    // C1 takes the first 1999 characters of chain: 1 plus 999 repetitions of +1, which is 1000
    // ones.
    const QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
                             "<c r=\"A1\"><f>" + deep + "</f></c><c r=\"B1\"><f>" + chain + "</f></c><c r=\"C1\"><f>" + chain.left(1999) + "</f></c>"
                             "</row></sheetData></worksheet>";
    TSheetWorkbook wb;
    wb.loadBytes(SheetTest::makeWorkbook(sheet));
    // The deeply nested A1 and the long chain in B1 load without a value and show nothing. The
    // shorter chain in C1 is calculated to 1000.
    EXPECT_EQ(wb.sheet(0).displayText(0, 0), QString());
    EXPECT_EQ(wb.sheet(0).displayText(0, 1), QString());
    EXPECT_EQ(wb.sheet(0).displayText(0, 2), u"1000");
}
