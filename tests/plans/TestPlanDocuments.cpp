// The plans' documents, built from their forms and read back from outside:
// python3-docx for rows, names, counts, merged blocks, page fields and
// photos; LibreOffice's PDF for the pages (one CV a page, tables on A4).
#include "PlansTestRoot.h"
#include "WordTestSupport.h"

#include "plans/FormTemplate.h"
#include "plans/PlanDocuments.h"
#include "platform/core/BidError.h"
#include "platform/word/DocxChecker.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace PlanDocuments;

namespace {

// Builds a QString from a u"" literal; each expected Chinese text below goes through it.
QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// What python3-docx sees: the sections with their page size, each table's
// rows (cell texts, and per cell its span and vertical merge), the results
// of the fields in order and the pictures.
const char *const DumpScript = R"PY(
import sys, json, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
body = d.element.body
out = {"sections": [], "tables": [], "fields": [], "pictures": len(body.findall('.//' + qn('a:blip')))}
for s in d.sections:
    out["sections"].append([round(s.page_width.mm), round(s.page_height.mm)])
for t in body.iter(qn('w:tbl')):
    rows = []
    for tr in t.findall(qn('w:tr')):
        cells = []
        for tc in tr.findall(qn('w:tc')):
            text = ''.join(x.text or '' for x in tc.iter(qn('w:t')))
            pr = tc.find(qn('w:tcPr'))
            span = 1; vm = ''
            if pr is not None:
                g = pr.find(qn('w:gridSpan'))
                if g is not None: span = int(g.get(qn('w:val')))
                v = pr.find(qn('w:vMerge'))
                if v is not None: vm = v.get(qn('w:val')) or 'continue'
            cells.append([text, span, vm])
        rows.append(cells)
    out["tables"].append(rows)
state = None; res = ''
for el in body.iter():
    if el.tag == qn('w:fldChar'):
        kind = el.get(qn('w:fldCharType'))
        if kind == 'begin': state = 'code'; res = ''
        elif kind == 'separate': state = 'result'
        elif kind == 'end':
            out["fields"].append(res); state = None
    elif el.tag == qn('w:t') and state == 'result':
        res += el.text or ''
print(json.dumps(out, ensure_ascii=False))
)PY";

// Holds python3-docx's view of one document as Qt values. In the accessors the table index counts
// from 0, while row and cell count from 1, as the form rows are numbered in the tests' comments.
struct TDump
{
    int sections = 0;
    // Each cell's vMerge is empty without a vertical merge. Otherwise it is the element's value,
    // or "continue" when the value is absent, so a merge reads "restart" on its first row and
    // "continue" below.
    QList<QList<QJsonArray>> tables; // table → row → cells [text, span, vMerge]
    QStringList fields;
    int pictures = 0;
    QJsonArray pageSizes;

    // For example, Text(0, 2, 1) is the first cell of the second row of the first table. Indexes
    // are not range-checked.
    QString Text(int table, int row, int cell) const { return tables[table][row - 1][cell - 1].toArray()[0].toString(); }
    // Counts the w:tc elements of a row, so a row turned into one spanning cell gives 1.
    int Cells(int table, int row) const { return int(tables[table][row - 1].size()); }
    int Span(int table, int row, int cell) const { return tables[table][row - 1][cell - 1].toArray()[1].toInt(); }
    QString VMerge(int table, int row, int cell) const { return tables[table][row - 1][cell - 1].toArray()[2].toString(); }
};

// Runs DumpScript on the file and parses its printed JSON. If the output is not valid JSON, the
// object is empty, every list stays empty and every count stays 0, so size assertions fail instead
// of indexing past the end.
TDump Dump(const QString &path)
{
    TDump d;
    const QByteArray json = WordTest::runDocxScript(path, QString::fromUtf8(DumpScript)).toUtf8();
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    d.pageSizes = o[QStringLiteral("sections")].toArray();
    // DumpScript writes one page-size pair per section, so their count is the section count.
    d.sections = int(d.pageSizes.size());
    for (const QJsonValue &t : o[QStringLiteral("tables")].toArray()) {
        QList<QJsonArray> rows;
        for (const QJsonValue &r : t.toArray())
            rows.append(r.toArray());
        d.tables.append(rows);
    }
    for (const QJsonValue &f : o[QStringLiteral("fields")].toArray())
        d.fields.append(f.toString());
    // Counts a:blip elements anywhere in the body, one per embedded picture.
    d.pictures = o[QStringLiteral("pictures")].toInt();
    return d;
}

// A form with `dataRows` rows under its headings, as the shipped ones are written.
QString SmallForm(const QString &kind, int dataRows)
{
    // Every kind shares this head. Each {PAGE}/{NUMPAGES} pair puts two field results per page
    // into the dump in order, so two pages read 1, 2, 2, 2.
    const QString head = QStringLiteral("@title T\n@pages {PAGE}/{NUMPAGES}\n");
    // Five grid columns, one heading row and `dataRows` rows for categories below it.
    if (kind == u"personnel")
        return head + QStringLiteral("@grid 30 30 30 15 60\n@row 10 |A|B|C|D|E\n@rows %1 10 |||||<\n").arg(dataRows);
    // Seven columns and five header rows of personal details. The tests read the name at row 1
    // cell 2, the positions at row 2 cell 6 and the graduation line at row 3 cell 2. History rows
    // start at row 6.
    if (kind == u"cv")
        return head + QStringLiteral("@grid 22 26 16 24 18 26 33\n@row 12 |a||b||c||p\n@row 12 |d||e||f||^\n"
                                     "@row 12 |g|<|>|>|>|>|^\n@row 10 |h|>|>|>|>|>|>\n@row 10 |i|j|>|>|k|>|l\n"
                                     "@rows %1 11 ||<|>|>||>|<\n")
                          .arg(dataRows);
    // Ten columns and three heading rows; machine rows start at row 4, so with 7 data rows they
    // run from 4 to 10.
    return head + QStringLiteral("@grid 9 24 22 22 24 11 11 11 11 20\n@row 8 |1|2|3|4|5|6|>|>|>|10\n"
                                 "@row 7 |^|^|^|^|^|6|7|>|>|^\n@row 7 |^|^|^|^|^|^|7|8|9|^\n@rows %1 9 ||<||||||||\n")
                      .arg(dataRows);
}

// Every check reads documents through python3-docx, so each test is skipped when the module is
// missing.
class PlanDocumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!WordTest::haveDocxModule())
            GTEST_SKIP() << "python3-docx is not installed";
    }

    // Writes a small form under the real form's name into the root's template folder.
    void UseSmallForm(const QString &form, const QString &kind, int dataRows)
    {
        // FormPackage turns the form text into a package. It is stored under the shipped form's
        // file name, so WriteDocument uses it as if it were the real form.
        WordTest::writeFile(root.TemplatePath() + u'/' + form, PlanForms::FormPackage(SmallForm(kind, dataRows)));
    }
    // Writes the plan from the root's data and template folders, then checks the package. Problems
    // are reported as a non-fatal failure and the path is still returned, so the dump can go on.
    QString Write(TPlanDocument which, const QString &name)
    {
        const QString out = root.Path() + u'/' + name;
        WriteDocument(which, root.DataPath(), root.TemplatePath(), out);
        const QStringList problems = DocxChecker::check(WordTest::readFile(out));
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        return out;
    }
    // Fills every field the CV header shows, so CV tests can compare fixed texts such as age 40
    // and the graduation line. Categories are assigned in the given order, which is the order of
    // the positions text.
    int AddPerson(TRYDataModule &ry, const QString &name, const QList<int> &categories)
    {
        const int pid = ry.AddPerson();
        auto p = *ry.Person(pid);
        p.Name = name;
        p.Age = 40;
        p.ZY = S(u"土木工程");
        p.ZC = S(u"高级工程师");
        p.ZW = S(u"项目经理");
        p.BYYear = 2005;
        p.BYMonth = 7;
        p.BYSchool = S(u"同济大学");
        p.BYDepartment = S(u"土木工程");
        p.XZ = 4;
        ry.UpdatePerson(p);
        for (int c : categories)
            ry.Assign(pid, c);
        return pid;
    }
    // Deletes every category past the first `categories` in list order, straight from the table,
    // so the personnel table gets a known row count. For example, KeepOnly(ry, 5) leaves five.
    void KeepOnly(TRYDataModule &ry, int categories)
    {
        const auto all = ry.Categories();
        for (int i = categories; i < all.size(); ++i)
            Db::Exec(ry.Db(), QStringLiteral("DELETE FROM tab_ZWLB WHERE ZWLBID = ?"), {all[i].ZWLBID});
    }

    // Built with the fixture, so each test starts from fresh databases and an empty template
    // folder.
    TPlansTestRoot root;
};

} // namespace

// Five categories on a form with three rows (2-4) give two pages: the second
// carries categories 4 and 5 in rows 2 and 3, and its last row stays empty
// and unmerged (merging needs two rows); the page fields read 1/2 and 2/2.
TEST_F(PlanDocumentsTest, PersonnelTableContinuesOnANewPage)
{
    // Three data rows a page, rows 2 to 4.
    UseSmallForm(PersonnelForm(), QStringLiteral("personnel"), 3);
    TRYDataModule ry(root.DataPath());
    KeepOnly(ry, 5);
    const auto categories = ry.Categories();
    // Category 3 gets both people and is the fourth of five. It therefore opens page 2, in row 2.
    AddPerson(ry, S(u"张三"), {categories[0].ZWLBID, categories[3].ZWLBID});
    AddPerson(ry, S(u"李四"), {categories[3].ZWLBID});
    const TDump d = Dump(Write(TPlanDocument::Personnel, QStringLiteral("p.docx")));

    ASSERT_EQ(d.tables.size(), 2);
    EXPECT_EQ(d.sections, 2);
    EXPECT_EQ(d.Text(0, 2, 1), categories[0].ZWLBName);
    // The number column counts the people assigned to the category; an unassigned one shows no
    // number at all.
    EXPECT_EQ(d.Text(0, 2, 4), QStringLiteral("1"));
    EXPECT_EQ(d.Text(0, 2, 5), S(u"张三;"));
    EXPECT_EQ(d.Text(0, 3, 4), QString()); // nobody: no number
    EXPECT_EQ(d.Text(1, 2, 1), categories[3].ZWLBName);
    EXPECT_EQ(d.Text(1, 2, 4), QStringLiteral("2"));
    // Names appear in the order they were assigned, each followed by ";".
    EXPECT_EQ(d.Text(1, 2, 5), S(u"张三;李四;"));
    EXPECT_EQ(d.Text(1, 3, 1), categories[4].ZWLBName);
    EXPECT_EQ(d.Cells(1, 4), 5); // the last row stays as it was
    EXPECT_EQ(d.Text(1, 4, 1), QString());
    // Fields go PAGE, NUMPAGES for each page in turn.
    EXPECT_EQ(d.fields, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2")}));
}

// Two categories fill rows 2 and 3 of six data rows; the four rows left over become one block.
TEST_F(PlanDocumentsTest, PersonnelTableMergesTheRowsLeftOver)
{
    UseSmallForm(PersonnelForm(), QStringLiteral("personnel"), 6);
    TRYDataModule ry(root.DataPath());
    KeepOnly(ry, 2);
    const TDump d = Dump(Write(TPlanDocument::Personnel, QStringLiteral("p.docx")));
    ASSERT_EQ(d.tables.size(), 1);
    EXPECT_EQ(d.sections, 1);
    EXPECT_EQ(d.Text(0, 3, 1), ry.Categories()[1].ZWLBName);
    // Rows 4 to 7 are one block.
    EXPECT_EQ(d.Cells(0, 4), 1);
    // The block's cell spans all five grid columns and starts a vertical merge that continues down
    // to row 7.
    EXPECT_EQ(d.Span(0, 4, 1), 5);
    EXPECT_EQ(d.VMerge(0, 4, 1), QStringLiteral("restart"));
    EXPECT_EQ(d.VMerge(0, 7, 1), QStringLiteral("continue"));
    EXPECT_EQ(d.fields, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
}

// One CV page a person with an assignment, photo included; a person whose
// history needs more rows goes on on a page that repeats their header.
TEST_F(PlanDocumentsTest, CVPagesForAssignedPeople)
{
    // Three history rows a page, rows 6 to 8.
    UseSmallForm(CVForm(), QStringLiteral("cv"), 3);
    TRYDataModule ry(root.DataPath());
    const auto categories = ry.Categories();
    const int zhang = AddPerson(ry, S(u"张三"), {categories[0].ZWLBID, categories[2].ZWLBID});
    // This person has no assignment and gets no CV page.
    AddPerson(ry, S(u"无职务"), {});
    const int li = AddPerson(ry, S(u"李四"), {categories[1].ZWLBID});
    // Four lines are more than three rows, so the first person goes on to a second page. Only the
    // first line has an award text.
    for (int i = 0; i < 4; ++i) {
        const qint64 row = ry.AddHistory(zhang);
        TRYDataModule::THistoryLine l{row, zhang, 2010 + i, 2011 + i, QStringLiteral(u"工程%1").arg(i + 1), S(u"项目经理"),
                                      i == 0 ? S(u"优良工程") : QString()};
        ry.UpdateHistory(l);
    }
    // A 1×1 PNG photo.
    ry.SetPicture(li, QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
    const TDump d = Dump(Write(TPlanDocument::CV, QStringLiteral("cv.docx")));

    // 张三: two pages (three lines, then one), 李四 one; 无职务 none.
    ASSERT_EQ(d.tables.size(), 3);
    EXPECT_EQ(d.sections, 3);
    for (int t : {0, 1}) {
        EXPECT_EQ(d.Text(t, 1, 2), S(u"张三"));
        EXPECT_EQ(d.Text(t, 1, 4), QStringLiteral("40"));
        // The header repeats on the continuation page, including the positions in assignment
        // order.
        EXPECT_EQ(d.Text(t, 2, 6), categories[0].ZWLBName + S(u"；") + categories[2].ZWLBName + S(u"；"));
        // The line is assembled from graduation year, month, school, department and length of
        // study.
        EXPECT_EQ(d.Text(t, 3, 2), S(u"2005年7月毕业于同济大学学校土木工程系（科），学制4年"));
    }
    // Years show as start ～ end.
    EXPECT_EQ(d.Text(0, 6, 1), S(u"2010 ～ 2011"));
    EXPECT_EQ(d.Text(0, 6, 2), S(u"工程1"));
    EXPECT_EQ(d.Text(0, 6, 4), S(u"优良工程"));
    EXPECT_EQ(d.Text(0, 8, 2), S(u"工程3"));
    EXPECT_EQ(d.Text(1, 6, 2), S(u"工程4"));
    // On the continuation page the single line fills row 6, and rows 7 and 8 become one cell.
    EXPECT_EQ(d.Cells(1, 7), 1); // rows 7-8 merged
    EXPECT_EQ(d.Text(2, 1, 2), S(u"李四"));
    // With no history lines, the first history row stays empty.
    EXPECT_EQ(d.Text(2, 6, 1), QString());
    EXPECT_EQ(d.pictures, 1);
    // Page fields count over the whole document, not per person: 1/3, 2/3, 3/3.
    EXPECT_EQ(d.fields, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("3"),
                                     QStringLiteral("3"), QStringLiteral("3")}));
}

// A form of 10 rows (4-10 for machines) and 9 machines: page 2 holds
// machines 8 and 9 in rows 4 and 5, rows 6-10 are one block.
TEST_F(PlanDocumentsTest, MachineryTableNumbersRunOnAcrossPages)
{
    // Seven machine rows a page, rows 4 to 10.
    UseSmallForm(MachineryForm(), QStringLiteral("machinery"), 7);
    TMachDataModule sb(root.DataPath());
    QList<TMachDataModule::TChosen> chosen;
    const auto machines = sb.Machines();
    for (int i = 0; i < 9; ++i)
        chosen.append({machines[i].JXID, machines[i].JXName, machines[i].Quantity.toString()});
    sb.AddToProject(chosen);
    const qint64 first = sb.ProjectRows().first().RowId;
    // Setting New to 1 makes the first row's 小计 its register quantity plus one.
    sb.SetProjectCount(first, TMachDataModule::TCount::New, QStringLiteral("1"));
    const TDump d = Dump(Write(TPlanDocument::Machinery, QStringLiteral("m.docx")));

    ASSERT_EQ(d.tables.size(), 2);
    EXPECT_EQ(d.sections, 2);
    // Row numbers run 1 to 7 on page 1 and go on with 8 and 9 on page 2 instead of restarting.
    EXPECT_EQ(d.Text(0, 4, 1), QStringLiteral("1"));
    EXPECT_EQ(d.Text(0, 4, 2), machines[0].JXName);
    EXPECT_EQ(d.Text(0, 4, 3), machines[0].Model);
    EXPECT_EQ(d.Text(0, 4, 6), QString::number(machines[0].Quantity.toInt() + 1)); // 小计
    EXPECT_EQ(d.Text(0, 4, 7), machines[0].Quantity.toString());
    EXPECT_EQ(d.Text(0, 4, 8), QStringLiteral("1"));
    // Rent was never set, so its cell stays empty.
    EXPECT_EQ(d.Text(0, 4, 9), QString());
    EXPECT_EQ(d.Text(0, 4, 10), machines[0].Degree.toString());
    EXPECT_EQ(d.Text(0, 10, 1), QStringLiteral("7"));
    EXPECT_EQ(d.Text(1, 4, 1), QStringLiteral("8"));
    EXPECT_EQ(d.Text(1, 5, 1), QStringLiteral("9"));
    EXPECT_EQ(d.Text(1, 5, 2), machines[8].JXName);
    EXPECT_EQ(d.Cells(1, 6), 1);
    // The leftover block spans all ten columns.
    EXPECT_EQ(d.Span(1, 6, 1), 10);
    EXPECT_EQ(d.VMerge(1, 10, 1), QStringLiteral("continue"));
    EXPECT_EQ(d.fields, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2")}));
}

// With no chosen machines there is still one page, and its machine rows from row 4 form one merged
// block.
TEST_F(PlanDocumentsTest, EmptyMachineryListStillGivesAPage)
{
    UseSmallForm(MachineryForm(), QStringLiteral("machinery"), 7);
    const TDump d = Dump(Write(TPlanDocument::Machinery, QStringLiteral("m.docx")));
    ASSERT_EQ(d.tables.size(), 1);
    EXPECT_EQ(d.Cells(0, 4), 1);
    EXPECT_EQ(d.VMerge(0, 4, 1), QStringLiteral("restart"));
    EXPECT_EQ(d.fields, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
}

// Without the form in the template folder, a TBidError carries the reinstall message and no output
// file is written.
TEST_F(PlanDocumentsTest, MissingFormIsReported)
{
    try {
        WriteDocument(TPlanDocument::Machinery, root.DataPath(), root.TemplatePath(), root.Path() + QStringLiteral("/m.docx"));
        ADD_FAILURE() << "no error without the form";
    } catch (const TBidError &e) {
        EXPECT_TRUE(e.message().startsWith(S(u"系统文件丢失，请重新安装系统（选择修复安装方式）！"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(root.Path() + QStringLiteral("/m.docx")));
}

// The shipped forms: the headings the plans fill, and in LibreOffice's PDF
// every page (one CV each) on A4 with its table whole.
TEST_F(PlanDocumentsTest, ShippedFormsLayOutOnePageEach)
{
    for (const QString &form : {PersonnelForm(), CVForm(), MachineryForm()})
        QFile::copy(TPlansTestRoot::SharedTemplates() + u'/' + form, root.TemplatePath() + u'/' + form);
    TRYDataModule ry(root.DataPath());
    const auto categories = ry.Categories();
    AddPerson(ry, S(u"张三"), {categories[0].ZWLBID});
    AddPerson(ry, S(u"李四"), {categories[1].ZWLBID, categories[2].ZWLBID});
    const QString cv = Write(TPlanDocument::CV, QStringLiteral("cv.docx"));
    const QString table = Write(TPlanDocument::Personnel, QStringLiteral("p.docx"));
    TMachDataModule sb(root.DataPath());
    QList<TMachDataModule::TChosen> chosen;
    for (const auto &m : sb.Machines())
        chosen.append({m.JXID, m.JXName, m.Quantity.toString()});
    sb.AddToProject(chosen);
    const QString machinery = Write(TPlanDocument::Machinery, QStringLiteral("m.docx"));

    // Each document is dumped once and checked against the headings at their fixed row and cell
    // positions in the shipped forms.
    const TDump p = Dump(table), c = Dump(cv), m = Dump(machinery);
    EXPECT_EQ(p.Text(0, 1, 1), S(u"职务类别"));
    EXPECT_EQ(p.Text(0, 1, 5), S(u"拟派人员姓名"));
    EXPECT_EQ(c.Text(0, 1, 1), S(u"姓名"));
    EXPECT_EQ(c.Text(0, 5, 2), S(u"工程项目名称"));
    EXPECT_EQ(m.Text(0, 1, 6), S(u"数量（台）"));
    EXPECT_EQ(m.Text(0, 3, 7), S(u"拥有"));
    // Two assigned people without history give two CV pages, one each.
    EXPECT_EQ(c.tables.size(), 2);
    const int machines = int(sb.ProjectRows().size());
    // The test expects 20 machine rows a page; 45 machines, for example, give (45 + 19) / 20 = 3
    // pages.
    const int machinePages = (machines + 19) / 20;
    EXPECT_EQ(m.tables.size(), machinePages);
    // Every section of every document must be A4, 210 × 297 mm after rounding.
    for (const TDump *d : {&p, &c, &m})
        for (const QJsonValue &size : d->pageSizes)
            EXPECT_EQ(size.toArray(), (QJsonArray{210, 297}));

    // Only the PDF checks need LibreOffice; the docx checks above have already run.
    if (!WordTest::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Each document comes with its expected page count and a heading that must appear on every
    // page.
    struct Case
    {
        QString path;
        int pages;
        QString perPage;
    } cases[] = {{table, int(p.tables.size()), S(u"拟派人员姓名")},
                 {cv, 2, S(u"主要工作经历")},
                 {machinery, machinePages, S(u"新旧程度")}};
    for (const Case &k : cases) {
        QString why;
        const QString text = WordTest::pdfText(k.path, &why);
        ASSERT_FALSE(text.isEmpty()) << why.toStdString();
        // Pages are separated by form feeds; empty pieces at the end are dropped before counting.
        QStringList pages = text.split(u'\f');
        while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        ASSERT_EQ(pages.size(), k.pages) << k.path.toStdString() << "\n" << text.toStdString();
        for (int i = 0; i < pages.size(); ++i) {
            // Each page has its whole form: its headings and its page fields.
            const QString page = pages[i].simplified().remove(u' ');
            EXPECT_TRUE(page.contains(k.perPage)) << i;
            EXPECT_TRUE(page.contains(QStringLiteral(u"第%1页共%2页").arg(i + 1).arg(k.pages))) << page.toStdString();
        }
    }
    const QString cvText = WordTest::pdfText(cv);
    // CV pages follow the order the people were added.
    EXPECT_TRUE(cvText.split(u'\f')[0].contains(S(u"张三")));
    EXPECT_TRUE(cvText.split(u'\f')[1].contains(S(u"李四")));
}
