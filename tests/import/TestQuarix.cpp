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

QString ImportDirFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir + u'/' + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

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
        ASSERT_TRUE(tool->Connect()) << prompt.lastText().toStdString();
        tool->Project = tool->Projects.first();
        tool->Section = {fid, section};
    }
    // The document of a node of the box, as python-docx reads it.
    QJsonObject Read(TBidNode *node)
    {
        const QString path = box->ExtractNodeFile(node, QString());
        return TImportData::ReadDocx(path);
    }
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
    EXPECT_EQ(tool->Projects[0].Name, QStringLiteral(u"G210国道改建工程"));
    EXPECT_EQ(tool->Projects[0].BZName, QStringLiteral(u"王建平"));
    EXPECT_EQ(tool->Projects[1].FileNo, QStringLiteral("GL-2006-023"));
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
    const QString noise = ImportDirFile(dir, QStringLiteral("noise.mdb"), QByteArray(3000, '\x5a'));
    const QString text = ImportDirFile(dir, QStringLiteral("notes.db"), QByteArray("just some notes"));
    QDir().mkpath(dir + QStringLiteral("/a;b"));
    const QString semicolon = dir + QStringLiteral("/a;b/cost.db");
    QFile::copy(TImportData::Get().Path(QStringLiteral("cost.db")), semicolon);
    for (const QString &file : QStringList{dir + QStringLiteral("/missing.db"), noise, text, semicolon, QString()}) {
        prompt.clear();
        tool->DBFile = file;
        EXPECT_FALSE(tool->Connect()) << file.toStdString();
        ASSERT_EQ(prompt.shown().size(), 1) << file.toStdString();
        EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"导入Quarix2000数据"));
        EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"连接数据库错误,请重新输入数据库路径")));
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
    tool->Reports = {qrPrices07};
    EXPECT_EQ(tool->GenerateReports(), 1);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
    const QList<TBidNode *> added = Added();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0]->Text(), QStringLiteral(u"工料机单价汇总表"));
    EXPECT_EQ(added[0]->FileKind(), int(fkWord));
    EXPECT_TRUE(added[0]->PageBreak());

    const QJsonObject doc = Read(added[0]);
    EXPECT_TRUE(doc[QStringLiteral("landscape")].toBool());
    const QJsonArray tables = doc[QStringLiteral("tables")].toArray();
    ASSERT_EQ(tables.size(), 2);
    for (int page = 0; page < 2; ++page)
        ASSERT_EQ(tables[page].toArray().size(), 21);
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(Cell(doc, 0, r, 0), QString::number(r));
        EXPECT_EQ(Cell(doc, 0, r, 7), QString::number(20 + r));
    }
    EXPECT_EQ(Cell(doc, 1, 1, 0), QStringLiteral("41"));
    EXPECT_EQ(Cell(doc, 1, 5, 0), QStringLiteral("45"));
    EXPECT_EQ(Cell(doc, 1, 6, 0), QString());
    EXPECT_EQ(Cell(doc, 1, 1, 7), QString());
    // The six values of a row: number, name, unit, code, price "0.00", note.
    EXPECT_EQ(Cell(doc, 0, 1, 1), QStringLiteral(u"人工"));
    EXPECT_EQ(Cell(doc, 0, 1, 2), QStringLiteral(u"工日"));
    EXPECT_EQ(Cell(doc, 0, 1, 3), QStringLiteral("1"));
    EXPECT_EQ(Cell(doc, 0, 1, 4), QStringLiteral("49.20"));
    EXPECT_EQ(Cell(doc, 0, 1, 5), QStringLiteral(u"信息价"));
    EXPECT_EQ(Cell(doc, 0, 3, 4), QStringLiteral("1120.00"));
    EXPECT_EQ(Cell(doc, 1, 1, 4), QStringLiteral("3650.01")); // the 41st: 光圆钢筋, second round
    const QStringList paragraphs = Paragraphs(doc);
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"第 1 页　共 2 页")).size(), 1) << paragraphs.join(u'|').toStdString();
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"第 2 页　共 2 页")).size(), 1);
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"建设项目名称：G210国道改建工程　　合同段：第一合同段")).size(), 2);
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"编制：王建平　　　　复核：李明")).size(), 2);
    EXPECT_EQ(paragraphs.filter(QStringLiteral(u"工料机单价汇总表")).size(), 2);

    // A section of three rows: one page, "共 1 页".
    Choose(2, QStringLiteral(u"第二合同段"));
    EXPECT_EQ(tool->GenerateReports(), 1);
    const QJsonObject small = Read(Added().last());
    EXPECT_EQ(small[QStringLiteral("tables")].toArray().size(), 1);
    EXPECT_EQ(Paragraphs(small).filter(QStringLiteral(u"第 1 页　共 1 页")).size(), 1);
}

TEST_F(QuarixTest, EveryReportIsWrittenFromItsForm)
{
    Choose(1, QStringLiteral(u"第一合同段"));
    for (int k = 0; k < qrReportCount; ++k)
        tool->Reports.insert(k);
    EXPECT_EQ(tool->GenerateReports(), 13);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
    QStringList titles;
    QMap<QString, QJsonObject> docs;
    for (TBidNode *node : Added()) {
        titles.append(node->Text());
        docs.insert(node->Text(), Read(node));
        EXPECT_GE(docs[node->Text()][QStringLiteral("tables")].toArray().size(), 1) << node->Text().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral(u"工程量清单汇总表"), QStringLiteral(u"工程量清单表"),
                                   QStringLiteral(u"计日工汇总表"), QStringLiteral(u"计日工劳务单价表"),
                                   QStringLiteral(u"计日工材料单价表"), QStringLiteral(u"计日工施工机械单价表"),
                                   QStringLiteral(u"专项暂定金额汇总表[标表01-1]"), QStringLiteral(u"单价分析表[标表04-1]"),
                                   QStringLiteral(u"单价分析表[标表04-2]"), QStringLiteral(u"工程项目单价构成表04-5"),
                                   QStringLiteral(u"工料机用量分析表05"),
                                   QStringLiteral(u"工料机数量汇总表"), QStringLiteral(u"工料机单价汇总表")}));

    // Bill: amounts "#,##", quantities "0.000", a subtotal per page and a closing line per chapter.
    const QJsonObject bill = docs[QStringLiteral(u"工程量清单表")];
    EXPECT_EQ(Cell(bill, 0, 1, 0), QStringLiteral("102-1"));
    EXPECT_EQ(Cell(bill, 0, 1, 3), QStringLiteral("1250.500"));
    EXPECT_EQ(Cell(bill, 0, 1, 4), QStringLiteral("35.60"));
    EXPECT_EQ(Cell(bill, 0, 1, 5), QStringLiteral("44,518"));
    EXPECT_EQ(Cell(bill, 0, 21, 1), QStringLiteral(u"本页小计"));
    EXPECT_EQ(bill[QStringLiteral("tables")].toArray().size(), 6); // two pages for each of three chapters
    EXPECT_EQ(Paragraphs(bill).filter(QStringLiteral(u"第100章 总则  小计（结转至第   页工程量清单汇总表）人民币  1,536,200 元")).size(), 1)
        << Paragraphs(bill).join(u'|').toStdString();
    // The first page of chapter 100 holds its eight items: 44518 × (1 + … + 8).
    EXPECT_EQ(Cell(bill, 0, 21, 5), QStringLiteral(u"1,602,648 元"));

    const QJsonObject provisional = docs[QStringLiteral(u"专项暂定金额汇总表[标表01-1]")];
    EXPECT_EQ(Cell(provisional, 0, 3, 2), QStringLiteral("1,234,567"));
    EXPECT_TRUE(Paragraphs(provisional).contains(QStringLiteral(u"小计（结转至第   页工程量清单汇总表） 人民币 1,984,567 元")));

    const QJsonObject labour = docs[QStringLiteral(u"计日工劳务单价表")];
    EXPECT_EQ(Paragraphs(labour).filter(QStringLiteral(u"计日工劳务单价表")).size(), 1);
    EXPECT_EQ(Cell(labour, 0, 2, 3), QStringLiteral("56.50"));

    // 【02】: the page headings over the quantity columns; zero quantities stay empty.
    const QJsonObject quantities = docs[QStringLiteral(u"工料机数量汇总表")];
    EXPECT_EQ(quantities[QStringLiteral("tables")].toArray().size(), 2);
    EXPECT_EQ(Cell(quantities, 0, 0, 5), QStringLiteral(u"路基土石方"));
    EXPECT_EQ(Cell(quantities, 1, 0, 6), QStringLiteral(u"交通工程"));
    EXPECT_EQ(Cell(quantities, 0, 1, 1), QStringLiteral(u"人工"));
    EXPECT_EQ(Cell(quantities, 0, 1, 5), QString());          // x1 of position 1 is 0
    EXPECT_EQ(Cell(quantities, 0, 1, 6), QStringLiteral("30.00"));
    EXPECT_EQ(Cell(quantities, 0, 2, 13), QString());         // slvalue_FZ of position 2 is 0
    EXPECT_EQ(Cell(quantities, 0, 1, 15), QStringLiteral("1.50"));
    EXPECT_EQ(Cell(quantities, 1, 1, 0), QStringLiteral("7"));

    const QJsonObject resources = docs[QStringLiteral(u"工料机用量分析表05")];
    EXPECT_EQ(Cell(resources, 0, 1, 0), QStringLiteral("1075")); // the key resources in the order of their codes
    EXPECT_EQ(Cell(resources, 0, 2, 4), QStringLiteral("12.50"));
    EXPECT_EQ(Cell(resources, 0, 5, 1).trimmed(), QStringLiteral(u"合计用量：75"));
    EXPECT_EQ(Cell(resources, 0, 6, 0), QStringLiteral("111"));

    // 【标表4-5】: an item over two pages of parts shows its number once; parts without a name stay empty.
    const QJsonObject composition = docs[QStringLiteral(u"工程项目单价构成表04-5")];
    EXPECT_EQ(Cell(composition, 0, 1, 0), QStringLiteral("201-1"));
    EXPECT_EQ(Cell(composition, 0, 1, 4), QStringLiteral(u"挖土方"));
    EXPECT_EQ(Cell(composition, 0, 1, 5), QStringLiteral("1200.50"));
    EXPECT_EQ(Cell(composition, 0, 1, 9), QStringLiteral("0.00"));
    EXPECT_EQ(Cell(composition, 0, 3, 0), QString());
    EXPECT_EQ(Cell(composition, 0, 3, 4), QStringLiteral(u"压实"));
    EXPECT_EQ(Cell(composition, 0, 3, 6), QString());
    EXPECT_EQ(Cell(composition, 0, 2, 12), QStringLiteral("20.50"));

    const QJsonObject unit = docs[QStringLiteral(u"单价分析表[标表04-1]")];
    EXPECT_EQ(Cell(unit, 0, 1, 3), QStringLiteral("1000.000"));
    EXPECT_EQ(Cell(unit, 0, 2, 0), QStringLiteral("202-1")); // without "显示定额" only the items
}

TEST_F(QuarixTest, AFailingReportLetsTheNextFollow)
{
    const QString copy = root.path() + QStringLiteral("/damaged.db");
    ASSERT_TRUE(QFile::copy(TImportData::Get().Path(QStringLiteral("cost.db")), copy));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(copy);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE GYBB02H"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    tool->DBFile = copy;
    Choose(1, QStringLiteral(u"第一合同段"));
    tool->Reports = {qrQuantities02, qrPrices07};
    EXPECT_EQ(tool->GenerateReports(), 1);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"导入数据"));
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"导入工料机数量汇总表发生错误或被中断！")));
    EXPECT_EQ(Added().size(), 1);
}

TEST(QuarixChoice, WhatConfirmAsksFor)
{
    EXPECT_EQ(TQuarix::ChoiceError(0, true), QStringLiteral(u"请选择合同段！"));
    EXPECT_EQ(TQuarix::ChoiceError(1, true), QStringLiteral(u"请选择具体合同段！"));
    EXPECT_EQ(TQuarix::ChoiceError(2, false), QStringLiteral(u"请选择要导入的报表！"));
    EXPECT_EQ(TQuarix::ChoiceError(2, true), QString());
}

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
    EXPECT_EQ(FormatPositive(QStringLiteral("###.00"), 0), QString());
    EXPECT_EQ(FormatPositive(QStringLiteral("###.00"), -2), QString());
    EXPECT_EQ(FormatPositive(QStringLiteral("###.00"), 12.5), QStringLiteral("12.50"));
    EXPECT_EQ(FormatThousands(1984567, 0), QStringLiteral("1,984,567"));
}

} // namespace
