// The engine driven the way the calculation and plan tools drive it, each
// result checked from outside.
#include "WordTestSupport.h"

#include "platform/word/DocxChecker.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordFields.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <gtest/gtest.h>

using namespace WordTest;

namespace {

// Reads a saved package and returns its main part as raw bytes, so tests can match the XML text
// itself.
QByteArray documentXml(const QString &path)
{
    TOpcPackage p;
    p.readBytes(readFile(path));
    return p.part(QStringLiteral("word/document.xml"));
}

// Subscript is turned on only for the given text and off again afterwards, because the selection's
// font state carries over to whatever is typed next.
void sub(TWordSelection &sel, const QString &text)
{
    sel.Font().SetSubscript(true);
    sel.TypeText(text);
    sel.Font().SetSubscript(false);
}

} // namespace

// The water tool: a table grown with MoveRight(12), subscripts, typed EQ fields.
TEST(WordTools, WaterCalculationTablesFieldsAndSubscripts)
{
    const QString path = tempDir() + QStringLiteral("/施工用水计算.docx");
    writeFile(path, QByteArray()); // the tool loads an empty file as a new document
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Open(path);
    word.SetCaption(QStringLiteral(u"施工用水投标书结构"));
    TWordSelection &sel = word.Selection();
    sel.Font().SetBold(true);
    // Alignment 1 is what python-docx reports as CENTER for the first paragraph in the check at
    // the end.
    sel.ParagraphFormat().SetAlignment(1);
    sel.TypeText(QStringLiteral(u"施工用水量及主干管径的计算\r\n"));
    sel.Font().SetBold(false);
    sel.ParagraphFormat().SetAlignment(3);
    sel.TypeText(QStringLiteral(u"\r\n1．现场施工用水量q"));
    sub(sel, QStringLiteral("1"));
    sel.TypeText(QStringLiteral(u"：\r\n"));
    // The table starts with one row of four columns, with the selection in its first cell. Each
    // MoveRight(Wd::Cell) from the last cell adds a row, so the eight moves of the two data rows
    // grow the table to three rows.
    doc->Tables().Add(sel.Range(), 1, 4);
    sel.TypeText(QStringLiteral(u"施工用水对象"));
    sel.MoveRight(Wd::Cell);
    sel.TypeText(QStringLiteral(u"耗水量(N"));
    sub(sel, QStringLiteral("1"));
    sel.TypeText(QStringLiteral(")"));
    sel.MoveRight(Wd::Cell);
    sel.TypeText(QStringLiteral(u"单位"));
    sel.MoveRight(Wd::Cell);
    sel.TypeText(QStringLiteral(u"日工程量(Q"));
    sub(sel, QStringLiteral("1"));
    sel.TypeText(QStringLiteral(")"));
    const QStringList row[] = {{QStringLiteral(u"混凝土养护"), QStringLiteral("10"), QStringLiteral("m3"), QStringLiteral("2880")},
                               {QStringLiteral(u"砌砖"), QStringLiteral("200"), QStringLiteral(u"千块"), QStringLiteral("3.5")}};
    for (const QStringList &r : row)
        for (int c = 0; c < 4; ++c) {
            sel.MoveRight(Wd::Cell);
            sel.TypeText(r[c]);
        }
    // These two moves leave the table, so the formula text lands in a paragraph after it.
    sel.MoveRight(Wd::Character, 1);
    sel.MoveDown(Wd::Line, 1);
    sel.TypeText(QStringLiteral(u"\r\n计算公式： q"));
    sub(sel, QStringLiteral("1"));
    sel.TypeText(QStringLiteral(" = "));
    // A typed field: empty field, codes shown, code selected and typed with subscripts.
    auto field = doc->Fields().Add(sel.Range(), Wd::FieldEmpty, QStringLiteral("  "), false);
    field->SetShowCodes(true);
    field->Code()->Select();
    sel.TypeText(QStringLiteral("EQ k"));
    sub(sel, QStringLiteral("1"));
    sel.TypeText(QStringLiteral(u"∑\\F(Q"));
    sub(sel, QStringLiteral("1"));
    sel.TypeText(QStringLiteral(u",T"));
    sub(sel, QStringLiteral("1"));
    sel.TypeText(QStringLiteral(")"));
    field->SetShowCodes(false);
    // With codes hidden again, EndKey moves past the field to the end of the line, so the next
    // text comes after the field.
    sel.EndKey(Wd::Line);
    sel.TypeText(QStringLiteral(u"\r\n则 q"));
    sub(sel, QStringLiteral("1"));
    sel.TypeText(QStringLiteral(" = "));
    // This field is given its whole code in the call, with no typing.
    doc->Fields().Add(sel.Range(), Wd::FieldEmpty, QStringLiteral("EQ 1.10×\\F(28800.00,1.00×1)"), false);
    sel.TypeText(QStringLiteral(u"\r\n     = 1.00\r\n"));
    sel.HomeKey(Wd::Story);
    doc->SaveAs(path);

    ASSERT_EQ(doc->Fields().Count(), 2);
    EXPECT_EQ(doc->Fields().Item(1)->Code()->Text(), QStringLiteral(u"EQ k1∑\\F(Q1,T1)"));
    auto t = doc->Tables().Item(1);
    EXPECT_EQ(t->Rows().Count(), 3);
    // A cell's range text ends with the end-of-cell mark "\r\a" after its content.
    EXPECT_EQ(t->Cell(3, 4)->Range()->Text(), QStringLiteral("3.5\r\a"));

    // DocxChecker::check lists the problems it finds; an empty list means the package passed.
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());
    const QByteArray xml = documentXml(path);
    // Subscripts inside the field code are instruction runs of their own.
    EXPECT_TRUE(xml.contains("<w:vertAlign w:val=\"subscript\"/></w:rPr><w:instrText>1</w:instrText>"));
    EXPECT_TRUE(xml.contains("<w:instrText>EQ k</w:instrText>"));
    // An East Asian font must be present, either set explicitly or through the eastAsia hint.
    EXPECT_TRUE(xml.contains("w:eastAsia=\"宋体\"") || xml.contains("w:hint=\"eastAsia\""));
    // The python-docx check runs only when the module can be imported; otherwise it is left out
    // without failing.
    if (haveDocxModule()) {
        const QString out = runDocxScript(path, QStringLiteral(
            "d=docx.Document(sys.argv[1])\n"
            "print([[c.text for c in r.cells] for r in d.tables[0].rows])\n"
            "print(d.paragraphs[0].text, d.paragraphs[0].alignment, d.paragraphs[0].runs[0].bold)\n"
            "print([p.text for p in d.paragraphs][-3:])\n"));
        // python-docx joins the subscript runs into plain text. The field adds nothing to its
        // paragraph text, so the formula paragraph reads only "则 q1 = ".
        EXPECT_EQ(out.toStdString(),
                  "[['施工用水对象', '耗水量(N1)', '单位', '日工程量(Q1)'], ['混凝土养护', '10', 'm3', '2880'], ['砌砖', '200', '千块', '3.5']]\n"
                  "施工用水量及主干管径的计算 CENTER (1) True\n"
                  "['则 q1 = ', '     = 1.00', '']\n");
    }
}

// The personnel tool: a template page copied, pasted after next-page section
// breaks, cells appended to and the rest of the table merged.
TEST(WordTools, PersonnelTablePagesAndMerges)
{
    // The template is built in its own block with its own TWordApplication and saved. It then
    // serves as the base of a new document through Documents().Add(templatePath).
    const QString templatePath = tempDir() + QStringLiteral("/主要人员表.dotx");
    {
        TWordApplication word;
        TWordDocumentPtr t = word.Documents().Add();
        TWordSelection &sel = word.Selection();
        sel.TypeText(QStringLiteral(u"主要人员表\r"));
        // The table has four rows of five columns: the heading row and three data rows, so each
        // page holds three people.
        auto table = t->Tables().Add(sel.Range(), 4, 5);
        const QStringList head = {QStringLiteral(u"职务"), QStringLiteral(u"备注"), QStringLiteral(u"说明"),
                                  QStringLiteral(u"人数"), QStringLiteral(u"姓名")};
        for (int c = 1; c <= 5; ++c)
            table->Cell(1, c)->Range()->SetText(head[c - 1]);
        sel.EndKey(Wd::Story);
        sel.TypeText(QStringLiteral(u"第 "));
        // Each page ends with a PAGE field and a NUMPAGES field, so page n owns fields 2n-1 and 2n
        // in document order.
        t->Fields().Add(sel.Range(), Wd::FieldPage);
        sel.TypeText(QStringLiteral(u" 页 共 "));
        t->Fields().Add(sel.Range(), Wd::FieldNumPages);
        sel.TypeText(QStringLiteral(u" 页"));
        t->SaveAs(templatePath);
    }
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add(templatePath);
    TWordSelection &sel = word.Selection();
    // The whole template page is copied before anything is filled in, so every later Paste brings
    // an empty page.
    sel.WholeStory();
    sel.Copy();
    sel.HomeKey(Wd::Story);
    auto T = doc->Tables().Item(doc->Tables().Count());
    int row = 2, page = 1;
    // Field results are set as fixed text; field 1 is the page number of page 1.
    doc->Fields().Item(1)->Result()->SetText(QStringLiteral("1"));
    const QStringList categories = {QStringLiteral(u"项目经理"), QStringLiteral(u"技术负责人"), QStringLiteral(u"安全员"),
                                    QStringLiteral(u"质检员"), QStringLiteral(u"材料员")};
    for (const QString &category : categories) {
        // Once the current table's rows are used up, a next-page section break is inserted at the
        // document's last character and the copied page is pasted after it. T then points to the
        // new last table.
        if (row > T->Rows().Count()) {
            const int end = doc->Range()->End();
            doc->Range(end - 1, end)->Select();
            sel.InsertBreak(Wd::SectionBreakNextPage);
            sel.Paste();
            row = 2;
            T = doc->Tables().Item(doc->Tables().Count());
            ++page;
            // With n tables, the new page's PAGE field is number 2n-1; for example, the second
            // page's is Item(3), which is checked below.
            doc->Fields().Item(doc->Tables().Count() * 2 - 1)->Result()->SetText(QString::number(page));
        }
        T->Cell(row, 1)->Range()->InsertAfter(category);
        T->Cell(row, 4)->Range()->InsertAfter(QStringLiteral("1"));
        T->Cell(row, 5)->Range()->InsertAfter(QStringLiteral(u"张三;"));
        ++row;
    }
    // The unused rows are merged only when at least two remain. Traced: five people at three per
    // page means page 2 fills rows 2 and 3, so row ends at 4. Since 4 < 4 is false, nothing is
    // merged.
    if (row < T->Rows().Count()) {
        // The selection runs from the first cell of the first unused row to the last cell of the
        // table.
        doc->Range(T->Cell(row, 1)->Range()->Start(), T->Cell(T->Rows().Count(), 5)->Range()->End())->Select();
        sel.Cells().Merge();
    }
    // Only now is the page count known, so every NUMPAGES field (the even-numbered ones) gets it.
    for (int i = 1; i <= page; ++i)
        doc->Fields().Item(2 * i)->Result()->SetText(QString::number(page));
    const QString path = tempDir() + QStringLiteral("/主要人员表.docx");
    doc->SaveAs(path);

    // Five people at three per page make two pages, each with its own section, table and two
    // fields.
    EXPECT_EQ(page, 2);
    EXPECT_EQ(doc->Sections().Count(), 2);
    EXPECT_EQ(doc->Tables().Count(), 2);
    EXPECT_EQ(doc->Fields().Count(), 4);
    EXPECT_EQ(doc->Fields().Item(3)->Result()->Text(), QStringLiteral("2"));
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());
    const QByteArray xml = documentXml(path);
    // One row left on the last page: merging needs two, so nothing is merged.
    EXPECT_FALSE(xml.contains("w:vMerge"));
    if (haveDocxModule()) {
        const QString out = runDocxScript(path, QStringLiteral(
            "d=docx.Document(sys.argv[1])\n"
            "for t in d.tables: print([[c.text for c in r.cells][:1] + [r.cells[3].text, r.cells[4].text] for r in t.rows])\n"
            "print(len(d.sections), d.sections[1].start_type)\n"));
        EXPECT_EQ(out.toStdString(),
                  "[['职务', '人数', '姓名'], ['项目经理', '1', '张三;'], ['技术负责人', '1', '张三;'], ['安全员', '1', '张三;']]\n"
                  "[['职务', '人数', '姓名'], ['质检员', '1', '张三;'], ['材料员', '1', '张三;'], ['', '', '']]\n"
                  "2 NEW_PAGE (2)\n");
    }
    QString why;
    // The PDF check comes last, so a skip here keeps the results of every expectation above.
    const QString pdf = pdfText(path, &why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral(u"材料员"))) << pdf.toStdString();
    // The title appears once per page, so two pages show it twice.
    EXPECT_EQ(pdf.count(QStringLiteral(u"主要人员表")), 2);
}

// The electricity tool: text appended with InsertAfter and converted to a table.
TEST(WordTools, ElectricityListConvertedToTable)
{
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    // InsertAfter on the whole document's range appends at its end. Each "\r\n" pair counts as one
    // paragraph break, as the paragraph list checked below shows.
    doc->Range()->InsertAfter(QStringLiteral(u"施工用电量计算\r\n"));
    doc->Paragraphs().Item(1)->Range()->Font().SetBold(true);
    doc->Range()->InsertAfter(QStringLiteral(u"\r\n1．主要用电对象：\r\n"));
    doc->Paragraphs().Last()->Range()->Font().SetBold(true);
    doc->Range()->InsertAfter(QStringLiteral(u"\r\n电动机类\r\n"));
    const int end = doc->Range()->End();
    // This is a collapsed range just before the final paragraph mark. Each InsertAfter extends it
    // over the new text, so it covers exactly the three lines. ConvertToTable then splits those
    // lines at tabs into 3 rows of 3 cells.
    auto r = doc->Range(end - 1, end - 1);
    r->InsertAfter(QStringLiteral(u"设备名称及规格\t数   量\t用电定额\r\n"));
    // The checks below expect the heading row to stay bold and the data rows inserted after this
    // call not to be.
    doc->Paragraphs().Last()->Range()->Font().SetBold(false);
    r->InsertAfter(QStringLiteral(u"搅拌机\t2 台\t10 kW\r\n"));
    r->InsertAfter(QStringLiteral(u"塔吊\t1 台\t45 kW\r\n"));
    auto table = r->ConvertToTable(QStringLiteral("\t"), 3, 3);
    doc->Range()->InsertAfter(QStringLiteral(u"\r\n2．变压器容量计算：\r\n"));
    EXPECT_EQ(table->Rows().Count(), 3);
    EXPECT_EQ(table->Cell(3, 3)->Range()->Text(), QStringLiteral("45 kW\r\a"));
    EXPECT_EQ(doc->Paragraphs().Item(1)->Range()->Font().Bold(), 1);
    EXPECT_EQ(table->Cell(2, 1)->Range()->Font().Bold(), 0);
    EXPECT_EQ(table->Cell(1, 1)->Range()->Font().Bold(), 1);
    const QString path = tempDir() + QStringLiteral("/yd.docx");
    doc->SaveAs(path);
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());
    if (haveDocxModule()) {
        const QString out = runDocxScript(path, QStringLiteral(
            "d=docx.Document(sys.argv[1])\nprint([[c.text for c in r.cells] for r in d.tables[0].rows])\nprint([p.text for p in d.paragraphs])\n"));
        // The table's text is not among python-docx's paragraphs, so the list goes straight from
        // "电动机类" to the text added after the table.
        EXPECT_EQ(out.toStdString(),
                  "[['设备名称及规格', '数   量', '用电定额'], ['搅拌机', '2 台', '10 kW'], ['塔吊', '1 台', '45 kW']]\n"
                  "['施工用电量计算', '', '1．主要用电对象：', '', '电动机类', '', '2．变压器容量计算：', '']\n");
    }
}
