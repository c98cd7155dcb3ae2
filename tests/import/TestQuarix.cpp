// The cost-data reports, read through ODBC from a cost database made by the
// test data script, written from their forms and added to the current bid box.
#include "ImportDataRoot.h"

#include "import/QuarixFormat.h"
#include "import/QuarixForms.h"
#include "import/TQuarix.h"

#include "library/BidNodeKinds.h"
#include "library/BoxTestRoot.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// Writes the bytes to a file in the given folder and returns the file's name; a failed open only
// records a failure.
QString ImportDirFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir + u'/' + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

// Each test copies every form's template into the Template folder of the temporary root. It then
// prepares a TQuarix tool on user box 1 with "报价文件" selected, and points the tool at the cost
// database of the test data.
class QuarixTest : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(TImportData::Get().Ok());
        const QString templates = root.path() + QStringLiteral("/Template");
        QDir().mkpath(templates);
        // A form whose template cannot be copied stops the setup.
        for (const TQuarixForm &form : QuarixForms::All())
            ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/") + form.file,
                                    templates + u'/' + form.file))
                << form.file.toStdString();
        box = qobject_cast<TBidProjectBox *>(UserBox(1));
        Fill(box, "<Tree><Node name=\"G210投标\" NodeType=\"2\"><Node name=\"报价文件\"/></Node></Tree>");
        box->Tree()->SetSelected(At(box, QStringLiteral("0/0")));
        tool = std::make_unique<TQuarix>();
        TToolContext context;
        context.SelectedBox = box;
        context.CurrentBidBox = box;
        ASSERT_TRUE(PrepareTool(*tool, context));
        // DBFile is set after PrepareTool, so the tool works on the test database.
        tool->DBFile = TImportData::Get().Path(QStringLiteral("cost.db"));
    }
    void TearDown() override
    {
        tool.reset();
        BoxTest::TearDown();
    }

    // Connects and chooses the first project and one of its sections.
    void Choose(int fid, const QString &section)
    {
        // Connect fills Projects; on failure, its prompt text is printed with the assertion.
        ASSERT_TRUE(tool->Connect()) << prompt.lastText().toStdString();
        tool->Project = tool->Projects.first();
        // The section is given by its id and its name, as GenerateReports writes it into the
        // headings.
        tool->Section = {fid, section};
    }
    // The document of a node of the box, as python-docx reads it.
    QJsonObject Read(TBidNode *node)
    {
        // The node's document is extracted to a file and read back as JSON with the keys "tables",
        // "paragraphs" and "landscape".
        const QString path = box->ExtractNodeFile(node, QString());
        return TImportData::ReadDocx(path);
    }
    // Indexes tables, then rows, then cells. An index past the end of a QJsonArray gives an
    // undefined value whose string is empty, so a missing row or cell reads as an empty string
    // instead of failing.
    static QString Cell(const QJsonObject &doc, int table, int row, int column)
    {
        return doc[QStringLiteral("tables")].toArray()[table].toArray()[row].toArray()[column].toString();
    }
    static QStringList Paragraphs(const QJsonObject &doc)
    {
        QStringList list;
        for (const QJsonValue &v : doc[QStringLiteral("paragraphs")].toArray())
            list.append(v.toString());
        return list;
    }
    // The nodes added under "报价文件", in their order.
    QList<TBidNode *> Added() const
    {
        QList<TBidNode *> nodes;
        TBidNode *parent = At(box, QStringLiteral("0/0"));
        for (int i = 0; i < parent->ChildCount(); ++i)
            nodes.append(parent->Child(i));
        return nodes;
    }

    TBidProjectBox *box = nullptr;
    std::unique_ptr<TQuarix> tool;
};

TEST_F(QuarixTest, ProjectsAndSectionsComeThroughOdbc)
{
    ASSERT_TRUE(tool->Connect()) << prompt.lastText().toStdString();
    ASSERT_EQ(tool->Projects.size(), 2); // the one of pType 1 is not listed
    // The project's name and the other fields come from the cost database through ODBC.
    EXPECT_EQ(tool->Projects[0].Name, QStringLiteral(u"G210国道改建工程"));
    EXPECT_EQ(tool->Projects[0].BZName, QStringLiteral(u"王建平"));
    EXPECT_EQ(tool->Projects[1].FileNo, QStringLiteral("GL-2006-023"));
    // Sections for the given arguments: two for 12 and 1, one each for 13 and 1 and for 12 and 2,
    // and none for 13 and 2.
    const QList<TProj_File> roads = tool->LoadContractSections(12, 1);
    ASSERT_EQ(roads.size(), 2);
    EXPECT_EQ(roads[0].FID, 1);
    EXPECT_EQ(roads[1].Name, QStringLiteral(u"第二合同段 K8+500～K15+200"));
    EXPECT_EQ(tool->LoadContractSections(13, 1).size(), 1);
    EXPECT_EQ(tool->LoadContractSections(13, 2).size(), 0);
    EXPECT_EQ(tool->LoadContractSections(12, 2).size(), 1);
}

TEST_F(QuarixTest, AFileThatIsNoCostDatabaseIsNotConnected)
{
    const QString dir = root.path();
    // Five inputs must each fail to connect: a file of 3000 equal bytes, a short text file, a
    // valid database copied into a folder whose name contains ";", a path that does not exist, and
    // an empty name.
    const QString noise = ImportDirFile(dir, QStringLiteral("noise.mdb"), QByteArray(3000, '\x5a'));
    const QString text = ImportDirFile(dir, QStringLiteral("notes.db"), QByteArray("just some notes"));
    QDir().mkpath(dir + QStringLiteral("/a;b"));
    const QString semicolon = dir + QStringLiteral("/a;b/cost.db");
    QFile::copy(TImportData::Get().Path(QStringLiteral("cost.db")), semicolon);
    for (const QString &file : QStringList{dir + QStringLiteral("/missing.db"), noise, text, semicolon, QString()}) {
        // The prompts are cleared so that exactly one can be counted per file.
        prompt.clear();
        tool->DBFile = file;
        EXPECT_FALSE(tool->Connect()) << file.toStdString();
        ASSERT_EQ(prompt.shown().size(), 1) << file.toStdString();
        EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"导入Quarix2000数据"));
        EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"连接数据库错误,请重新输入数据库路径")));
        // A failed connect leaves no projects and the tool unconnected.
        EXPECT_TRUE(tool->Projects.isEmpty());
        EXPECT_FALSE(tool->Connected());
    }
    // The choice is kept as the setting.
    tool->SetDBFile(TImportData::Get().Path(QStringLiteral("cost.db")));
    EXPECT_EQ(info->ReadRegString(QStringLiteral("QuarixDBFile"), QString()), TImportData::Get().Path(QStringLiteral("cost.db")));
    EXPECT_TRUE(TQuarix().DBFile == TImportData::Get().Path(QStringLiteral("cost.db")));
}

// 【07】 with R = 21: 40 rows a page, 20 left and 20 right; the 41st row
// starts page 2; every page shows the page count.
TEST_F(QuarixTest, PricesFillTwoHalvesAPage)
{
    Choose(1, QStringLiteral(u"第一合同段"));
    // Only the unit-price summary 【07】 is chosen.
    tool->Reports = {qrPrices07};
    // GenerateReports returns the number of reports it added.
    EXPECT_EQ(tool->GenerateReports(), 1);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
    const QList<TBidNode *> added = Added();
    ASSERT_EQ(added.size(), 1);
    // The node takes the report's title and holds a Word document.
    EXPECT_EQ(added[0]->Text(), QStringLiteral(u"工料机单价汇总表"));
    EXPECT_EQ(added[0]->FileKind(), int(fkWord));
    // The report node starts on a new page.
    EXPECT_TRUE(added[0]->PageBreak());

    const QJsonObject doc = Read(added[0]);
    EXPECT_TRUE(doc[QStringLiteral("landscape")].toBool());
    const QJsonArray tables = doc[QStringLiteral("tables")].toArray();
    // This section has 45 rows: 40 on page 1 and 5 on page 2, so there are two tables.
    ASSERT_EQ(tables.size(), 2);
    for (int page = 0; page < 2; ++page)
        ASSERT_EQ(tables[page].toArray().size(), 21);
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(Cell(doc, 0, r, 0), QString::number(r));
        // The right half starts at column 7: row r of page 1 holds number r on the left and 20 + r
        // on the right.
        EXPECT_EQ(Cell(doc, 0, r, 7), QString::number(20 + r));
    }
    EXPECT_EQ(Cell(doc, 1, 1, 0), QStringLiteral("41"));
    EXPECT_EQ(Cell(doc, 1, 5, 0), QStringLiteral("45"));
    // Page 2 holds rows 41 to 45 on its left half only, so its sixth row and its right half stay
    // empty.
    EXPECT_EQ(Cell(doc, 1, 6, 0), QString());
    EXPECT_EQ(Cell(doc, 1, 1, 7), QString());
    // The six values of a row: number, name, unit, code, price "0.00", note.
    EXPECT_EQ(Cell(doc, 0, 1, 1), QStringLiteral(u"人工"));
    EXPECT_EQ(Cell(doc, 0, 1, 2), QStringLiteral(u"工日"));
    EXPECT_EQ(Cell(doc, 0, 1, 3), QStringLiteral("1"));
    // Prices are written with the picture "0.00", so 49.2 becomes "49.20".
    EXPECT_EQ(Cell(doc, 0, 1, 4), QStringLiteral("49.20"));
    EXPECT_EQ(Cell(doc, 0, 1, 5), QStringLiteral(u"信息价"));
    EXPECT_EQ(Cell(doc, 0, 3, 4), QStringLiteral("1120.00"));
    EXPECT_EQ(Cell(doc, 1, 1, 4), QStringLiteral("3650.01")); // the 41st: 光圆钢筋, second round
    const QStringList paragraphs = Paragraphs(doc);
    // The page footer with the page count is written once per page.
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"第 1 页　共 2 页")).size(), 1) << paragraphs.join(u'|').toStdString();
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"第 2 页　共 2 页")).size(), 1);
    // The heading lines with the project, the section and the signers appear on each of the two
    // pages.
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"建设项目名称：G210国道改建工程　　合同段：第一合同段")).size(), 2);
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"编制：王建平　　　　复核：李明")).size(), 2);
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"工料机单价汇总表")).size(), 2);

    // A section of three rows: one page, "共 1 页".
    Choose(2, QStringLiteral(u"第二合同段"));
    EXPECT_EQ(tool->GenerateReports(), 1);
    const QJsonObject small = Read(Added().last());
    // Three rows fit on one page, so there is a single table.
    EXPECT_EQ(small[QStringLiteral("tables")].toArray().size(), 1);
    EXPECT_EQ(Paragraphs(small).filter(QStringLiteral(u"第 1 页　共 1 页")).size(), 1);
}

TEST_F(QuarixTest, EveryReportIsWrittenFromItsForm)
{
    Choose(1, QStringLiteral(u"第一合同段"));
    // Every report kind is chosen.
    for (int k = 0; k < qrReportCount; ++k)
        tool->Reports.insert(k);
    // Sixteen reports are written, one node each, in the order of the titles below.
    EXPECT_EQ(tool->GenerateReports(), 16);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
    QStringList titles;
    QMap<QString, QJsonObject> docs;
    for (TBidNode *node : Added()) {
        titles.append(node->Text());
        docs.insert(node->Text(), Read(node));
        // Every report has at least one table.
        EXPECT_GE(docs[node->Text()][QStringLiteral("tables")].toArray().size(), 1) << node->Text().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral(u"工程量清单汇总表"), QStringLiteral(u"工程量清单表"),
                                   QStringLiteral(u"计日工汇总表"), QStringLiteral(u"计日工劳务单价表"),
                                   QStringLiteral(u"计日工材料单价表"), QStringLiteral(u"计日工施工机械单价表"),
                                   QStringLiteral(u"专项暂定金额汇总表[标表01-1]"), QStringLiteral(u"单价分析表[标表04-1]"),
                                   QStringLiteral(u"单价分析表[标表04-2]"), QStringLiteral(u"单价分析表[标表04-3]"),
                                   QStringLiteral(u"单价分析表[标表04-4]"), QStringLiteral(u"工程项目单价构成表04-5"),
                                   QStringLiteral(u"单价分析表[标表04-6]"), QStringLiteral(u"工料机用量分析表05"),
                                   QStringLiteral(u"工料机数量汇总表"), QStringLiteral(u"工料机单价汇总表")}));

    // Bill: amounts "#,##", quantities "0.000", a subtotal per page and a closing line per chapter.
    const QJsonObject bill = docs[QStringLiteral(u"工程量清单表")];
    // The first bill row holds the item number, the quantity in "0.000", the price in "0.00" and
    // the amount in "#,##".
    EXPECT_EQ(Cell(bill, 0, 1, 0), QStringLiteral("102-1"));
    EXPECT_EQ(Cell(bill, 0, 1, 3), QStringLiteral("1250.500"));
    EXPECT_EQ(Cell(bill, 0, 1, 4), QStringLiteral("35.60"));
    // 1250.5 × 35.60 = 44517.8, which "#,##" rounds to "44,518".
    EXPECT_EQ(Cell(bill, 0, 1, 5), QStringLiteral("44,518"));
    // Row 21 of each bill page holds that page's subtotal.
    EXPECT_EQ(Cell(bill, 0, 21, 1), QStringLiteral(u"本页小计"));
    EXPECT_EQ(bill[QStringLiteral("tables")].toArray().size(), 6); // two pages for each of three chapters
    EXPECT_EQ(Paragraphs(bill).filter(QStringLiteral(u"第100章 总则  小计（结转至第   页工程量清单汇总表）人民币  1,536,200 元")).size(), 1)
        << Paragraphs(bill).join(u'|').toStdString();
    // The first page of chapter 100 holds its eight items: 44518 × (1 + … + 8).
    EXPECT_EQ(Cell(bill, 0, 21, 5), QStringLiteral(u"1,602,648 元"));

    const QJsonObject provisional = docs[QStringLiteral(u"专项暂定金额汇总表[标表01-1]")];
    // The provisional amounts use thousands separators, and the subtotal line is written as a
    // paragraph below the table.
    EXPECT_EQ(Cell(provisional, 0, 3, 2), QStringLiteral("1,234,567"));
    EXPECT_TRUE(Paragraphs(provisional).contains(QStringLiteral(u"小计（结转至第   页工程量清单汇总表） 人民币 1,984,567 元")));

    const QJsonObject labour = docs[QStringLiteral(u"计日工劳务单价表")];
    EXPECT_EQ(Paragraphs(labour).filter(QStringLiteral(u"计日工劳务单价表")).size(), 1);
    // The labour day rate is written with "0.00".
    EXPECT_EQ(Cell(labour, 0, 2, 3), QStringLiteral("56.50"));

    // 【02】: the page headings over the quantity columns; zero quantities stay empty.
    const QJsonObject quantities = docs[QStringLiteral(u"工料机数量汇总表")];
    // The quantities summary takes two pages.
    EXPECT_EQ(quantities[QStringLiteral("tables")].toArray().size(), 2);
    // The heading row names the quantity columns, and the names differ from page to page: column 5
    // on page 1, column 6 on page 2.
    EXPECT_EQ(Cell(quantities, 0, 0, 5), QStringLiteral(u"路基土石方"));
    EXPECT_EQ(Cell(quantities, 1, 0, 6), QStringLiteral(u"交通工程"));
    EXPECT_EQ(Cell(quantities, 0, 1, 1), QStringLiteral(u"人工"));
    EXPECT_EQ(Cell(quantities, 0, 1, 5), QString());          // x1 of position 1 is 0
    EXPECT_EQ(Cell(quantities, 0, 1, 6), QStringLiteral("30.00"));
    EXPECT_EQ(Cell(quantities, 0, 2, 13), QString());         // slvalue_FZ of position 2 is 0
    EXPECT_EQ(Cell(quantities, 0, 1, 15), QStringLiteral("1.50"));
    // Page 2 continues the numbering, starting at 7.
    EXPECT_EQ(Cell(quantities, 1, 1, 0), QStringLiteral("7"));

    const QJsonObject resources = docs[QStringLiteral(u"工料机用量分析表05")];
    EXPECT_EQ(Cell(resources, 0, 1, 0), QStringLiteral("1075")); // the key resources in the order of their codes
    EXPECT_EQ(Cell(resources, 0, 2, 4), QStringLiteral("12.50"));
    // The cell is compared after trimming, since its text may carry spaces around it.
    EXPECT_EQ(Cell(resources, 0, 5, 1).trimmed(), QStringLiteral(u"合计用量：75"));
    // The next resource starts right after the total line.
    EXPECT_EQ(Cell(resources, 0, 6, 0), QStringLiteral("111"));

    // 【标表4-5】: an item over two pages of parts shows its number once; parts without a name stay empty.
    const QJsonObject composition = docs[QStringLiteral(u"工程项目单价构成表04-5")];
    EXPECT_EQ(Cell(composition, 0, 1, 0), QStringLiteral("201-1"));
    EXPECT_EQ(Cell(composition, 0, 1, 4), QStringLiteral(u"挖土方"));
    EXPECT_EQ(Cell(composition, 0, 1, 5), QStringLiteral("1200.50"));
    EXPECT_EQ(Cell(composition, 0, 1, 9), QStringLiteral("0.00"));
    // Row 3 belongs to the same item as row 1, so its number cell stays empty.
    EXPECT_EQ(Cell(composition, 0, 3, 0), QString());
    EXPECT_EQ(Cell(composition, 0, 3, 4), QStringLiteral(u"压实"));
    EXPECT_EQ(Cell(composition, 0, 3, 6), QString());
    EXPECT_EQ(Cell(composition, 0, 2, 12), QStringLiteral("20.50"));

    const QJsonObject unit = docs[QStringLiteral(u"单价分析表[标表04-1]")];
    // The quantity uses "0.000".
    EXPECT_EQ(Cell(unit, 0, 1, 3), QStringLiteral("1000.000"));
    EXPECT_EQ(Cell(unit, 0, 2, 0), QStringLiteral("202-1")); // without "显示定额" only the items
}

// A row of a page's table as python-docx reads it (a cell spanning several
// columns is repeated for each).
QStringList TableRow(const QJsonObject &doc, int table, int row)
{
    QStringList cells;
    for (const QJsonValue &v : doc[QStringLiteral("tables")].toArray()[table].toArray()[row].toArray())
        cells.append(v.toString());
    return cells;
}

// The number of tables, which is the number of pages written.
int Tables(const QJsonObject &doc)
{
    return int(doc[QStringLiteral("tables")].toArray().size());
}

// 【标表4-3】: four sub-items side by side. Page numbers start again for each
// item, so a page's resources are those of its own item; item 2's ten key
// resources run over two pages of the form, the fees closing the second.
TEST_F(QuarixTest, Unit08PutsFourItemsSideBySide)
{
    Choose(1, QStringLiteral(u"第一合同段"));
    // Only 【标表4-3】 is chosen.
    tool->Reports = {qrUnit08};
    EXPECT_EQ(tool->GenerateReports(), 1);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
    ASSERT_EQ(Added().size(), 1);
    EXPECT_EQ(Added()[0]->Text(), QStringLiteral(u"单价分析表[标表04-3]"));
    const QJsonObject doc = Read(Added()[0]);
    EXPECT_TRUE(doc[QStringLiteral("landscape")].toBool());
    ASSERT_EQ(Tables(doc), 6); // item 1; item 2's pages 1 and 2, two sheets each; item 3
    for (int t = 0; t < 6; ++t)
        ASSERT_EQ(doc[QStringLiteral("tables")].toArray()[t].toArray().size(), 21) << t;

    // The heading rows: label, then each sub-item over its three columns.
    EXPECT_EQ(TableRow(doc, 0, 0).mid(3, 4), (QStringList{QStringLiteral(u"工程项目"), QStringLiteral(u"201-1 挖方细目1"),
                                                          QStringLiteral(u"201-1 挖方细目1"), QStringLiteral(u"201-1 挖方细目1")}));
    EXPECT_EQ(Cell(doc, 0, 1, 4), QStringLiteral(u"挖土方"));
    EXPECT_EQ(Cell(doc, 0, 1, 13), QStringLiteral(u"摊铺"));
    EXPECT_EQ(Cell(doc, 0, 2, 4), QStringLiteral("1000m3"));
    EXPECT_EQ(Cell(doc, 0, 3, 7), QStringLiteral("0.500"));
    EXPECT_EQ(Cell(doc, 0, 4, 10), QStringLiteral("1-1-1-3"));
    // Row 5 labels the resource columns.
    EXPECT_EQ(Cell(doc, 0, 5, 1), QStringLiteral(u"工、料、机名称"));

    // Key resources of item 1 only, in code order: code, name, unit, price,
    // then quota "0.000", quantity "0.000", amount "0.00" per sub-item;
    // a resource a sub-item does not use leaves its cells empty.
    EXPECT_EQ(TableRow(doc, 0, 6), (QStringList{QStringLiteral("1"), QStringLiteral(u"人工"), QStringLiteral(u"工日"),
                                                QStringLiteral("49.20"), QStringLiteral("4.500"), QStringLiteral("1.125"),
                                                QStringLiteral("55.35"), QStringLiteral("9.000"), QStringLiteral("4.500"),
                                                QStringLiteral("221.40"), QString(), QString(), QString(),
                                                QStringLiteral("18.000"), QStringLiteral("18.000"), QStringLiteral("885.60")}));
    QStringList codes;
    // Rows 6 to 10 hold the resource lines; item 1 has four, so the fifth is empty.
    for (int r = 6; r < 11; ++r)
        codes.append(Cell(doc, 0, r, 0));
    EXPECT_EQ(codes, (QStringList{QStringLiteral("1"), QStringLiteral("832"), QStringLiteral("952"), QStringLiteral("1075"),
                                  QString()}));
    EXPECT_EQ(Cell(doc, 0, 9, 6), QStringLiteral("17.55")); // 0.045 × 390.10

    // The fee rows: labels, "元", rates in the quota column, amounts.
    QStringList labels;
    // Rows 11 to 20 are the ten fee rows, each in "元".
    for (int r = 11; r < 21; ++r) {
        labels.append(Cell(doc, 0, r, 1));
        EXPECT_EQ(Cell(doc, 0, r, 2), QStringLiteral(u"元"));
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral(u"其他材料费"), QStringLiteral(u"其他机械使用费"), QStringLiteral(u"其他直接费"),
                                   QStringLiteral(u"现场经费"), QStringLiteral(u"间接费"), QStringLiteral(u"技术装备费"),
                                   QStringLiteral(u"计划利润"), QStringLiteral(u"税金"), QStringLiteral(u"合计"),
                                   QStringLiteral(u"单位单价")}));
    EXPECT_EQ(Cell(doc, 0, 11, 6), QStringLiteral("4.24"));  // 电焊条, 水, 其他材料费 of sub-item 1
    EXPECT_EQ(Cell(doc, 0, 12, 6), QStringLiteral("28.56")); // 自卸汽车, 小型机具使用费
    EXPECT_EQ(Cell(doc, 0, 11, 15), QStringLiteral("67.80"));
    // Rates are written with " %" in column 4, and a fee without a rate leaves that cell empty.
    EXPECT_EQ(Cell(doc, 0, 13, 4), QStringLiteral("2.35 %"));
    EXPECT_EQ(Cell(doc, 0, 15, 4), QStringLiteral("3.62 %"));
    EXPECT_EQ(Cell(doc, 0, 16, 4), QString());
    EXPECT_EQ(Cell(doc, 0, 13, 6), QStringLiteral("24.01"));
    EXPECT_EQ(Cell(doc, 0, 19, 6), QStringLiteral("1200.50"));
    // 4802.00 is 1200.50 divided by 0.25, the same ratio as the labour row's quantity 1.125 to its
    // quota 4.500.
    EXPECT_EQ(Cell(doc, 0, 20, 6), QStringLiteral("4802.00"));
    EXPECT_EQ(Cell(doc, 0, 19, 15), QStringLiteral("88.00"));

    // Item 2: five of its ten key resources on the first sheet without fees,
    // the rest and the fees on the second, both under the same headings.
    EXPECT_EQ(Cell(doc, 1, 0, 4), QStringLiteral(u"202-1 挖方细目2"));
    // Item 2's first sheet ends with resource 832 in row 10 and carries no fees.
    EXPECT_EQ(Cell(doc, 1, 10, 0), QStringLiteral("832"));
    EXPECT_EQ(Cell(doc, 1, 19, 6), QString());
    // The second sheet repeats the headings and carries resources 833 to 1075 together with the
    // fees.
    EXPECT_EQ(Cell(doc, 2, 0, 4), QStringLiteral(u"202-1 挖方细目2"));
    EXPECT_EQ(Cell(doc, 2, 6, 0), QStringLiteral("833"));
    EXPECT_EQ(Cell(doc, 2, 10, 0), QStringLiteral("1075"));
    EXPECT_EQ(Cell(doc, 2, 19, 6), QStringLiteral("2401.00"));
    // Its second page has one sub-item, which uses seven of the resources:
    // the other columns stay empty.
    EXPECT_EQ(Cell(doc, 3, 1, 4), QStringLiteral(u"压实"));
    EXPECT_EQ(Cell(doc, 3, 1, 7), QString());
    EXPECT_EQ(Cell(doc, 4, 6, 0), QStringLiteral("952"));
    EXPECT_EQ(Cell(doc, 4, 7, 0), QStringLiteral("1075"));
    // Five of the seven resources fill the first sheet of that page and two remain for this one,
    // so row 8 is empty.
    EXPECT_EQ(Cell(doc, 4, 8, 0), QString());
    EXPECT_EQ(Cell(doc, 4, 19, 6), QStringLiteral("640.00"));
    EXPECT_EQ(Cell(doc, 4, 19, 9), QString());
    EXPECT_EQ(Cell(doc, 5, 0, 4), QStringLiteral(u"203-1 挖方细目3"));
    // Every one of the six pages carries the total page count.
    EXPECT_EQ(Paragraphs(doc).filter(QStringLiteral(u"共 6 页")).size(), 6);
}

// 【标表4-4】: one block an item, kept on one page when it fits; the quota's
// base-price line (999) is no other cost.
TEST_F(QuarixTest, Unit08TotalListsEachItemWithItsFees)
{
    Choose(1, QStringLiteral(u"第一合同段"));
    tool->Reports = {qrUnit08Total};
    EXPECT_EQ(tool->GenerateReports(), 1);
    // A clean generation shows no prompt.
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
    ASSERT_EQ(Added().size(), 1);
    EXPECT_EQ(Added()[0]->Text(), QStringLiteral(u"单价分析表[标表04-4]"));
    const QJsonObject doc = Read(Added()[0]);
    // 【标表4-4】 is written in portrait.
    EXPECT_FALSE(doc[QStringLiteral("landscape")].toBool());
    ASSERT_EQ(Tables(doc), 3); // item 1; item 2 (does not fit after item 1); items 3 and 4
    EXPECT_EQ(TableRow(doc, 0, 1), (QStringList{QStringLiteral("201-1"), QStringLiteral(u"挖方细目1"), QStringLiteral("m3"),
                                                QStringLiteral("1000.000"), QString(), QString()}));
    // Resource rows hold code, name, unit, quantity, price and amount, for example 12.000 × 320.00
    // = 3840.00.
    EXPECT_EQ(TableRow(doc, 0, 3), (QStringList{QStringLiteral("832"), QStringLiteral(u"32.5级水泥"), QStringLiteral("t"),
                                                QStringLiteral("12.000"), QStringLiteral("320.00"), QStringLiteral("3840.00")}));
    // The fee rows run from 6 to 18, with the label in column 1, "元" in column 2 and the amount in
    // column 5. The last fee is 11854.60 + 12.34 = 11866.94.
    const struct
    {
        int row;
        const char16_t *label;
        const char *amount;
    } fees[] = {
        {6, u"其他材料费", "179.50"},   {7, u"其他机械使用费", "1231.80"}, {8, u"合计", "9844.98"},
        {9, u"定额直接费", "9451.18"},  {10, u"其他直接费", "222.10"},     {11, u"现场经费", "387.50"},
        {12, u"间接费", "378.46"},      {13, u"技术装备费", "52.27"},      {14, u"计划利润", "433.32"},
        {15, u"税金", "385.97"},        {16, u"建安工程费用", "11854.60"}, {17, u"调整费用", "12.34"},
        {18, u"调整后建安工程费用", "11866.94"},
    };
    for (const auto &fee : fees) {
        EXPECT_EQ(Cell(doc, 0, fee.row, 1), QString::fromUtf16(fee.label)) << fee.row;
        EXPECT_EQ(Cell(doc, 0, fee.row, 2), QStringLiteral(u"元"));
        EXPECT_EQ(Cell(doc, 0, fee.row, 5), QString::fromLatin1(fee.amount)) << fee.row;
    }
    EXPECT_EQ(Cell(doc, 0, 19, 1), QStringLiteral(u"单位单价（含分摊）"));
    // 11866.94 ÷ 1000.000 = 11.86694, written as "11.87".
    EXPECT_EQ(Cell(doc, 0, 19, 4), QStringLiteral("11.87"));
    // Row 20 is empty because item 1's block ends at row 19 and item 2 did not fit after it.
    EXPECT_EQ(Cell(doc, 0, 20, 0), QString());
    EXPECT_EQ(Cell(doc, 1, 1, 0), QStringLiteral("202-1"));
    // Item 2 alone fills table 1, and its ten resources end in row 11.
    EXPECT_EQ(Cell(doc, 1, 11, 0), QStringLiteral("1075")); // ten key resources
    EXPECT_EQ(Cell(doc, 2, 1, 0), QStringLiteral("203-1"));
    EXPECT_EQ(Cell(doc, 2, 18, 0), QStringLiteral("204-1")); // an item without resources: its fees only
    EXPECT_EQ(Cell(doc, 2, 19, 1), QStringLiteral(u"其他材料费"));
    EXPECT_EQ(Cell(doc, 2, 19, 5), QStringLiteral("0.00"));
    const QStringList paragraphs = Paragraphs(doc);
    // Every page carries the signature lines.
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"投标人（公章）：")).size(), 3);
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u" 投标人授权代表（签字）：")).size(), 3);
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"第 3 页　共 3 页")).size(), 1);
}

// 【标表4-6】: the quota base, labour, material and machine costs with the
// resources behind them (not the base-price line), then the fees (1)-(13)
// with the section's rates.
TEST_F(QuarixTest, Unit46ShowsCostsResourcesAndNumberedFees)
{
    Choose(1, QStringLiteral(u"第一合同段"));
    tool->Reports = {qrUnit46};
    EXPECT_EQ(tool->GenerateReports(), 1);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
    ASSERT_EQ(Added().size(), 1);
    EXPECT_EQ(Added()[0]->Text(), QStringLiteral(u"单价分析表[标表04-6]"));
    const QJsonObject doc = Read(Added()[0]);
    // Four tables, one per item: 201-1, 202-1, 203-1 and 204-1.
    ASSERT_EQ(Tables(doc), 4);
    const auto yuan = QStringLiteral(u"元");
    // Rows hold number, name, unit, quantity, price, rate and amount. For example, 45.000 × 49.20
    // = 2214.00 and 3.000 × 6.50 = 19.50, and 9844.98 = 2214.00 + 5697.00 + 1933.98 (labour,
    // material and machine).
    const QList<QStringList> expected = {
        {QStringLiteral("201-1"), QStringLiteral(u"挖方细目1"), QStringLiteral("m3"), QStringLiteral("1000.000"), QStringLiteral("11.87"), QString(), QString()},
        {QStringLiteral(u"一"), QStringLiteral(u"定额基价"), yuan, QString(), QString(), QString(), QStringLiteral("9451.18")},
        {QStringLiteral(u"二"), QStringLiteral(u"工料机费"), yuan, QString(), QString(), QString(), QStringLiteral("9844.98")},
        {QString(), QStringLiteral(u"１．　人工费"), yuan, QString(), QString(), QString(), QStringLiteral("2214.00")},
        {QStringLiteral("1"), QStringLiteral(u"人工"), QStringLiteral(u"工日"), QStringLiteral("45.000"), QStringLiteral("49.20"), QString(), QStringLiteral("2214.00")},
        {QString(), QStringLiteral(u"２．　材料费"), yuan, QString(), QString(), QString(), QStringLiteral("5697.00")},
        {QStringLiteral("231"), QStringLiteral(u"电焊条"), QStringLiteral("kg"), QStringLiteral("3.000"), QStringLiteral("6.50"), QString(), QStringLiteral("19.50")},
    };
    for (int r = 0; r < expected.size(); ++r)
        EXPECT_EQ(TableRow(doc, 0, r + 1), expected[r]) << r;
    QStringList codes;
    // Rows 8 to 11 list further materials in code order.
    for (int r = 8; r <= 11; ++r)
        codes.append(Cell(doc, 0, r, 0));
    EXPECT_EQ(codes, (QStringList{QStringLiteral("832"), QStringLiteral("866"), QStringLiteral("952"), QStringLiteral("996")}));
    EXPECT_EQ(Cell(doc, 0, 12, 1), QStringLiteral(u"３．　机械费"));
    EXPECT_EQ(Cell(doc, 0, 12, 6), QStringLiteral("1933.98"));
    // Row 15 is the last machine line, just before the fee heading.
    EXPECT_EQ(Cell(doc, 0, 15, 0), QStringLiteral("1998"));
    EXPECT_EQ(TableRow(doc, 0, 16).mid(0, 2), (QStringList{QStringLiteral(u"三"), QStringLiteral(u"费用")}));
    // (3) and (4) are 2.35 % and 4.10 % of 9451.18, and (5) = 9844.98 + 222.10 + 387.50 =
    // 10454.58. (6) and (7) are 3.62 % and 0.50 % of (5). (8) is 4.00 % of (5)+(6), and (9) is
    // 3.41 % of (5)+(6)+(7)+(8). (11) is the sum of (5) through (10), 11854.60.
    const struct
    {
        const char *number;
        const char16_t *label;
        const char *rate, *amount;
    } fees[] = {
        {"(1)", u"定额直接费（基价）", "", "9451.18"},
        {"(2)", u"直接费", "", "9844.98"},
        {"(3)", u"其他直接费", "2.35 %", "222.10"},
        {"(4)", u"现场经费", "4.10 %", "387.50"},
        {"(5)", u"直接工程费（2+3+4）", "", "10454.58"},
        {"(6)", u"间接费", "3.62 %", "378.46"},
        {"(7)", u"技术装备费", "0.50 %", "52.27"},
        {"(8)", u"计划利润", "4.00 %", "433.32"},
        {"(9)", u"税金", "3.41 %", "385.97"},
        {"(10)", u"其他费用（含分摊）", "", "150.00"},
        {"(11)", u"建安工程费用", "", "11854.60"},
        {"(12)", u"调整费用", "", "12.34"},
        {"(13)", u"调整后建安工程费用（11+12）", "", "11866.94"},
    };
    // The fees start at row 17, one per row, and end at row 29.
    int row = 17;
    for (const auto &fee : fees) {
        EXPECT_EQ(TableRow(doc, 0, row), (QStringList{QString::fromLatin1(fee.number), QString::fromUtf16(fee.label), yuan, QString(),
                                                      QString(), QString::fromLatin1(fee.rate), QString::fromLatin1(fee.amount)}))
            << row;
        ++row;
    }
    // Row 30, after the last fee, is empty.
    EXPECT_EQ(Cell(doc, 0, row, 0), QString());
    // The base-price code 999 must not appear in the first column of any page.
    for (int t = 0; t < 4; ++t)
        for (int r = 1; r < 36; ++r)
            EXPECT_NE(Cell(doc, t, r, 0), QStringLiteral("999")) << t << " " << r;
    EXPECT_EQ(Cell(doc, 1, 1, 0), QStringLiteral("202-1"));
    EXPECT_EQ(Cell(doc, 3, 1, 0), QStringLiteral("204-1"));
    EXPECT_EQ(Paragraphs(doc).filter(QStringLiteral(u"投标人（公章）：")).size(), 4);
    EXPECT_EQ(Paragraphs(doc).filter(QStringLiteral(u"第 4 页　共 4 页")).size(), 1);
}

// A section without unit-price data: each form once, empty, one page.
TEST_F(QuarixTest, UnitPriceFormsOfASectionWithoutDataStayEmpty)
{
    Choose(2, QStringLiteral(u"第二合同段"));
    // All three unit-price forms are chosen.
    tool->Reports = {qrUnit08, qrUnit08Total, qrUnit46};
    EXPECT_EQ(tool->GenerateReports(), 3);
    // Generating forms without data shows no prompt.
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
    ASSERT_EQ(Added().size(), 3);
    for (TBidNode *node : Added()) {
        const QJsonObject doc = Read(node);
        ASSERT_EQ(Tables(doc), 1) << node->Text().toStdString();
        EXPECT_EQ(Paragraphs(doc).filter(QStringLiteral(u"第 1 页　共 1 页")).size(), 1);
        // Only 【标表4-3】 writes its label "工程细目" in row 1 even without data; the other two leave
        // that cell empty.
        EXPECT_EQ(Cell(doc, 0, 1, 0), node->Text().endsWith(QStringLiteral(u"04-3]")) ? QStringLiteral(u"工程细目") : QString());
        EXPECT_EQ(Cell(doc, 0, 1, 4), QString());
    }
}

// Without the resources table each unit-price analysis fails with its own
// message; the reports after it are still written.
TEST_F(QuarixTest, AFailingUnitPriceAnalysisNamesItself)
{
    const QString copy = root.path() + QStringLiteral("/no-resources.db");
    ASSERT_TRUE(QFile::copy(TImportData::Get().Path(QStringLiteral("cost.db")), copy));
    {
        // A separate named connection opens the copy. The inner block destroys the QSqlDatabase
        // object before removeDatabase runs, so no handle to the connection is still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(copy);
        ASSERT_TRUE(db.open());
        // Dropping BD04_4 makes each of the three unit-price analyses fail.
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE BD04_4"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    tool->DBFile = copy;
    Choose(1, QStringLiteral(u"第一合同段"));
    // The prices report, which does not read the dropped table, comes last and is still written.
    tool->Reports = {qrUnit08, qrUnit08Total, qrUnit46, qrPrices07};
    EXPECT_EQ(tool->GenerateReports(), 1);
    // One prompt per failed analysis, in the order of the messages below.
    ASSERT_EQ(prompt.shown().size(), 3);
    const QStringList messages{QStringLiteral(u"导入单价分析表(08表格式)发生错误或被中断！"),
                               QStringLiteral(u"导入单价分析表(08合计格式)发生错误或被中断！"),
                               QStringLiteral(u"导入单价分析表4-6发生错误或被中断！")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prompt.shown()[i].caption, QStringLiteral(u"导入数据"));
        EXPECT_TRUE(prompt.shown()[i].text.startsWith(messages[i])) << prompt.shown()[i].text.toStdString();
    }
    ASSERT_EQ(Added().size(), 1);
    EXPECT_EQ(Added()[0]->Text(), QStringLiteral(u"工料机单价汇总表"));
}

TEST_F(QuarixTest, AFailingReportLetsTheNextFollow)
{
    const QString copy = root.path() + QStringLiteral("/damaged.db");
    ASSERT_TRUE(QFile::copy(TImportData::Get().Path(QStringLiteral("cost.db")), copy));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(copy);
        ASSERT_TRUE(db.open());
        // Dropping GYBB02H makes only the quantities summary fail.
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE GYBB02H"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    tool->DBFile = copy;
    Choose(1, QStringLiteral(u"第一合同段"));
    tool->Reports = {qrQuantities02, qrPrices07};
    // Only the prices report is counted.
    EXPECT_EQ(tool->GenerateReports(), 1);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"导入数据"));
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"导入工料机数量汇总表发生错误或被中断！")));
    EXPECT_EQ(Added().size(), 1);
}

TEST(QuarixChoice, WhatConfirmAsksFor)
{
    // With 0 or 1 as the first argument a section is still asked for. With 2, false asks for the
    // reports and true gives no error.
    EXPECT_EQ(TQuarix::ChoiceError(0, true), QStringLiteral(u"请选择合同段！"));
    EXPECT_EQ(TQuarix::ChoiceError(1, true), QStringLiteral(u"请选择具体合同段！"));
    EXPECT_EQ(TQuarix::ChoiceError(2, false), QStringLiteral(u"请选择要导入的报表！"));
    EXPECT_EQ(TQuarix::ChoiceError(2, true), QString());
}

// "0.00" fixes two decimals. "#,##" groups thousands, rounds to a whole number and writes zero as
// empty. "###.00" drops the leading zero of 0.5, while "#,##0" keeps a zero. 0.125 rounds up to
// "0.13" and 999.5 to "1,000".
TEST(QuarixFormat, NumberPictures)
{
    struct Case
    {
        const char *picture;
        double x;
        const char *text;
    } cases[] = {
        {"0.00", 49.2, "49.20"},     {"0.00", 0, "0.00"},         {"0.00", -3.1, "-3.10"},
        {"0.000", 1250.5, "1250.500"}, {"#,##", 44518, "44,518"}, {"#,##", 1536200, "1,536,200"},
        {"#,##", 0, ""},             {"#,##", 999.5, "1,000"},    {"###.00", 15, "15.00"},
        {"###.00", 0.5, ".50"},      {"0.00", 0.125, "0.13"},     {"#,##0", 0, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.picture), c.x), QString::fromLatin1(c.text)) << c.picture << " " << c.x;
    // FormatPositive gives empty text for zero and for negative numbers, and otherwise the same
    // text as FormatFloat.
    EXPECT_EQ(FormatPositive(QStringLiteral("###.00"), 0), QString());
    EXPECT_EQ(FormatPositive(QStringLiteral("###.00"), -2), QString());
    EXPECT_EQ(FormatPositive(QStringLiteral("###.00"), 12.5), QStringLiteral("12.50"));
    // FormatThousands with 0 decimals groups the digits and writes no decimal part.
    EXPECT_EQ(FormatThousands(1984567, 0), QStringLiteral("1,984,567"));
}

} // namespace
