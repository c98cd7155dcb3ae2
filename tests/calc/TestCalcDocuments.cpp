// The two calculation documents as Word, WPS and LibreOffice readers see
// them: texts in order with the calculation's numbers, tables with their
// header rows, formulas drawn as fractions and roots.
#include "CalcTestRoot.h"
#include "DocxInspect.h"

#include "calc/YDDocument.h"
#include "calc/YSDocument.h"
#include "platform/word/DocxChecker.h"
#include "platform/word/WordApplication.h"

#include <QFile>

namespace {

// An unreadable file gives an empty array instead of failing the read.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A site of two objects and two kinds of machines, with every item computed
// from its own formula.
TYSScheme FullScheme()
{
    // Starts from the default scheme and sets only what the document must show. V reappears as "υ=
    // 2.00" in the pipe-diameter step. Setting the SGJX, SHSG and SHJM flags to 1 keeps items 2 to
    // 4 in the document.
    TYSScheme s = TdmYS::NewScheme();
    s.Head.insert(QStringLiteral("V"), 2.0);
    s.Head.insert(QStringLiteral("SGJX"), 1);
    s.Head.insert(QStringLiteral("SHSG"), 1);
    s.Head.insert(QStringLiteral("SHJM"), 1);
    // T1 1.00 and t 1 appear in the expected q1 line.
    s.Params.insert(QStringLiteral("SGXCT1"), 1.0);
    s.Params.insert(QStringLiteral("SGXCt"), 1);
    s.Site.append(Row({{u"YSName", QStringLiteral(u"浇筑混凝土全部用水")}, {u"Unit", QStringLiteral(u"m³")}, {u"DE", 2000.0},
                       {u"Quantity", 12.5}}));
    s.Site.append(Row({{u"YSName", QStringLiteral(u"砌砖工程全部用水")}, {u"Unit", QStringLiteral(u"m³")}, {u"DE", 200.0},
                       {u"Quantity", 40.0}}));
    s.Machines.append(Row({{u"YSName", QStringLiteral(u"汽车")}, {u"Unit", QStringLiteral(u"台·昼夜")}, {u"Quantity", 2},
                           {u"DE", 550.0}, {u"BZ", QString()}}));
    // These reappear as P1 120, N3 40.00, P2 300 and N4 110.00 in items 3 and 4.
    s.Params.insert(QStringLiteral("SHSGRS"), 120);
    s.Params.insert(QStringLiteral("SHSGDE"), 40.0);
    s.Params.insert(QStringLiteral("SHJMRS"), 300);
    s.Params.insert(QStringLiteral("SHJMDE"), 110.0);
    return s;
}

// Each test writes into its own temporary folder; the prompt collects any message the code under
// test shows.
class CalcDocumentTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TScriptedPrompt prompt;
};

TEST_F(CalcDocumentTest, WaterDocumentTextsTablesAndFormulas)
{
    const TYSScheme s = FullScheme();
    const TYSResult r = YSCalc::Calculate(s);
    // The rule depends on the site area and on the sum of q1 to q4 against the fire water q5. Here
    // the sum is below q5 at 5 ha, so Q = q5 + sum/2, as the expected lines spell out.
    ASSERT_EQ(r.Rule, TYSResult::QIsFireHalf); // 5 ha, far below the fire water
    const QString path = dir.filePath(QStringLiteral(u"施工用水计算.docx"));
    {
        // Scoped so that the application and document are destroyed before the saved file is
        // inspected.
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Add();
        YSDocument::Write(word, s, r);
        doc->SaveAs(path);
    }
    // An empty list means the checker found nothing to report.
    EXPECT_EQ(DocxChecker::check(ReadAll(path)), QStringList());
    const QJsonArray body = DocxBody(path);
    ASSERT_FALSE(body.isEmpty());
    EXPECT_EQ(body.first().toObject().value(QStringLiteral("p")).toString(), QStringLiteral(u"施工用水量及主干管径的计算"));
    EXPECT_TRUE(body.first().toObject().value(QStringLiteral("bold")).toBool());

    const auto tables = DocxTables(body);
    ASSERT_EQ(tables.size(), 2);
    // Cells start at their edge, without the body text's first-line indent.
    for (const QStringList &indents : DocxTableIndents(body))
        EXPECT_EQ(indents, QStringList{QStringLiteral("0")});
    EXPECT_EQ(tables[0], (QList<QStringList>{{u"施工用水对象"_qs, u"耗水量(N1)"_qs, u"单位"_qs, u"日工程量(Q1)"_qs},
                                             {u"浇筑混凝土全部用水"_qs, u"2000"_qs, u"m³"_qs, u"12.5"_qs},
                                             {u"砌砖工程全部用水"_qs, u"200"_qs, u"m³"_qs, u"40"_qs}}));
    EXPECT_EQ(tables[1], (QList<QStringList>{{u"用水机械名称"_qs, u"耗水量(N2)"_qs, u"单位"_qs, u"同一种机械台数(Q2)"_qs},
                                             {u"汽车"_qs, u"550"_qs, u"台·昼夜"_qs, u"2"_qs}}));

    // The texts in order, with the numbers of the calculation (the formulas
    // are Office Math, which the paragraph texts leave out).
    const QString q = QString::asprintf("%.2f", double(r.Q));
    // These lines only need to appear in this order, not next to each other. Numbers use the same
    // printf formats as the document, for example two decimals for q1 to q4 and Q.
    const QStringList expected = {
        u"1．现场施工用水量q1："_qs,
        u"计算公式： q1 = "_qs,
        u"式中 K1取（1.10），K2取（1.50），T1取（1.00），t取（1）"_qs,
        u"则 q1 = "_qs,
        u"     = "_qs + QString::asprintf("%.2f", double(r.q1)),
        u"2．施工机械用水量q2："_qs,
        u"式中 K1取（1.10），K2取（2.00）"_qs,
        u"     = "_qs + QString::asprintf("%.2f", double(r.q2)),
        u"3．施工现场生活用水q3："_qs,
        u"式中 P1取（120 人），N3取（40.00 L/s），K4取（1.10），t取（1）"_qs,
        u"     = "_qs + QString::asprintf("%.2f", double(r.q3)),
        u"4．生活区生活用水q4："_qs,
        u"式中 P2取（300 人），N4取（110.00），K3取（1.20）"_qs,
        u"     = "_qs + QString::asprintf("%.2f", double(r.q4)),
        u"5．消防用水量q5查施工手册，消防用水取 20.00"_qs,
        u"6．总用水量Q："_qs,
        u"已知 (q1+q2+q3+q4）= "_qs + QString::asprintf("%.2f ", double(r.S)),
        u"因为 (q1+q2+q3+q4) < q5，而且工地面积= 5.00 ha = 5 ha，"_qs,
        u"所以 Q = q5+(q1+q2+q3+q4)/2，"_qs,
        u" Q = 20.00+("_qs + QString::asprintf("%.2f+%.2f+%.2f+%.2f)/2 = ", double(r.q1), double(r.q2), double(r.q3), double(r.q4)) + q + u' ',
        u"7．管径d的计算："_qs,
        u"式中υ= 2.00 "_qs,
        u"       = "_qs + QString::asprintf("%.5f (m) = %.1f (mm)", double(r.d), double(r.d) * 1000),
    };
    const QStringList paragraphs = DocxParagraphs(body);
    qsizetype at = 0;
    for (const QString &line : expected) {
        // Each search starts after the previous match. A missing line leaves the start where it
        // was, so the lines after it are still checked.
        const qsizetype found = paragraphs.indexOf(line, at);
        EXPECT_GE(found, at) << "missing or out of order: " << line.toStdString() << "\n" << paragraphs.join(u'\n').toStdString();
        if (found >= 0)
            at = found + 1;
    }

    // Without LibreOffice the rest of the test is skipped; the docx checks above have already run
    // by then.
    QString why;
    const QString pdf = PdfText(path, &why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QStringList lines = pdf.split(u'\n');
    // pdftotext -layout pads columns with spaces, so all blanks are removed and lines are matched
    // without them.
    for (QString &l : lines)
        l.remove(u' ');
    auto lineOf = [&](const QString &t) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(t))
                return i;
        return -1;
    };
    // A fraction stands its numerator over its denominator; the root draws its sign.
    const int numerator = lineOf(u"4×"_qs + q);
    ASSERT_GE(numerator, 0) << pdf.toStdString();
    EXPECT_EQ(lineOf(u"3.14×2.00×1000"_qs), numerator + 1) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(u'√')) << pdf.toStdString();
    // Only checks that K2's value 1.50 shows somewhere in the PDF.
    const int k2 = lineOf(u"1.50"_qs);
    EXPECT_GE(k2, 0);
    EXPECT_FALSE(pdf.contains(QStringLiteral("EQ"))) << pdf.toStdString();
    EXPECT_GE(lineOf(u"耗水量(N1)"_qs), 0) << pdf.toStdString(); // the table's header row
}

TEST_F(CalcDocumentTest, WaterDocumentLeavesOutWhatIsNotCounted)
{
    // The machine item checked with an empty list: no item 2 at all.
    TYSScheme s = FullScheme();
    // With both lists empty, q3 switched off and q4 set to a rate of the construction water, each
    // item should take its short form.
    s.Machines.clear();
    s.Site.clear();
    s.Head.insert(QStringLiteral("SHSG"), 0);
    s.Head.insert(QStringLiteral("SHJM"), 1);
    s.Head.insert(QStringLiteral("SHJMBL"), 1);
    s.Head.insert(QStringLiteral("SHJMRate"), 5.0);
    const TYSResult r = YSCalc::Calculate(s);
    const QString path = dir.filePath(QStringLiteral("w2.docx"));
    {
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Add();
        YSDocument::Write(word, s, r);
        doc->SaveAs(path);
    }
    const QJsonArray body = DocxBody(path);
    const QStringList paragraphs = DocxParagraphs(body);
    const QString all = paragraphs.join(u'\n');
    // Item 2 is gone entirely, q3 gets the "ignored" heading, and q4 gets the percentage heading
    // with the rate 5.0.
    EXPECT_FALSE(all.contains(u"2．"_qs)) << all.toStdString();
    EXPECT_TRUE(paragraphs.contains(u"3．施工现场生活用水q3忽略不计："_qs)) << all.toStdString();
    EXPECT_TRUE(paragraphs.contains(u"4．生活区生活用水q4按施工用水的 5.0 %计算："_qs)) << all.toStdString();
    const auto tables = DocxTables(body);
    ASSERT_EQ(tables.size(), 1);
    // Only one table is written, and it holds just its header row because the lists are empty.
    EXPECT_EQ(tables[0].size(), 1); // the header row only
}

TEST_F(CalcDocumentTest, PowerDocumentTablesAndTotal)
{
    TYDScheme s = TYDDataModule::NewScheme();
    // In mode 3 both lighting lists count, which gives four tables: motors, welders, indoor and
    // outdoor lighting.
    s.Head.insert(QStringLiteral("JSFS"), 3);
    s.Motors.append(Row({{u"DeviceName", QStringLiteral(u"塔式起重机 QTZ63")}, {u"Quantity", 1}, {u"Power", 35.0}}));
    s.Motors.append(Row({{u"DeviceName", QStringLiteral(u"插入式振动器 ZN50")}, {u"Quantity", 4}, {u"Power", 1.1}}));
    s.Welders.append(Row({{u"DeviceName", QStringLiteral(u"交流电焊机 BX1-330")}, {u"Quantity", 2}, {u"Power", 21.0}}));
    s.Indoor.append(Row({{u"YDName", QStringLiteral(u"宿舍")}, {u"Unit", 1}, {u"Power", 3.0}, {u"Quantity", 600.0}}));
    s.Outdoor.append(Row({{u"YDName", QStringLiteral(u"警卫照明")}, {u"Unit", 2}, {u"Power", 1000.0}, {u"Quantity", 0.8}}));
    const TYDResult r = YDCalc::Calculate(s);
    const QString path = dir.filePath(QStringLiteral(u"施工用电量计算.docx"));
    {
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Add();
        YDDocument::Write(*doc, s, r);
        doc->SaveAs(path);
    }
    EXPECT_EQ(DocxChecker::check(ReadAll(path)), QStringList());
    const QJsonArray body = DocxBody(path);
    const auto tables = DocxTables(body);
    ASSERT_EQ(tables.size(), 4);
    for (const QStringList &indents : DocxTableIndents(body))
        EXPECT_EQ(indents, QStringList{QStringLiteral("0")});
    const QStringList deviceHeader = {u"设备名称及规格"_qs, u"数   量"_qs, u"用电定额"_qs};
    const QStringList lightHeader = {u"用电对象"_qs, u"照明大小"_qs, u"用电定额"_qs};
    EXPECT_EQ(tables[0], (QList<QStringList>{deviceHeader,
                                             {u"塔式起重机 QTZ63"_qs, u"1 台"_qs, u"35 kW"_qs},
                                             {u"插入式振动器 ZN50"_qs, u"4 台"_qs, u"1.1 kW"_qs}}));
    EXPECT_EQ(tables[1], (QList<QStringList>{deviceHeader, {u"交流电焊机 BX1-330"_qs, u"2 台"_qs, u"21 kW"_qs}}));
    EXPECT_EQ(tables[2], (QList<QStringList>{lightHeader, {u"宿舍"_qs, u"600 ㎡"_qs, u"3 W/㎡"_qs}}));
    EXPECT_EQ(tables[3], (QList<QStringList>{lightHeader, {u"警卫照明"_qs, u"0.8 Km"_qs, u"1000 W/Km"_qs}}));

    const QStringList paragraphs = DocxParagraphs(body);
    const QString all = paragraphs.join(u'\n');
    EXPECT_EQ(paragraphs.first(), u"施工用电量计算"_qs);
    EXPECT_TRUE(body.first().toObject().value(QStringLiteral("bold")).toBool());
    const QString total = QString::asprintf("%.2f", r.P);
    // The sums in the P line come from the rows: ∑P1 39.40 = 35×1 + 1.1×4, ∑P2 42.00 = 21×2, ∑P3
    // 1.80 = 3 W/㎡ × 600 ㎡ in kW, and ∑P4 0.80 = 1000 W/Km × 0.8 Km in kW.
    for (const QString &line : QStringList{u"1．主要用电对象："_qs, u"电动机类"_qs, u"电焊机类"_qs, u"室内照明类"_qs, u"室外照明类"_qs,
                                u"2．变压器容量计算："_qs, u"P = K×(K1∑P1/cosφ＋K2∑P2＋K3∑P3＋K4∑P4)"_qs,
                                u"公式中K取（1.07），cosφ取（0.70），K1取（0.50），K2取（0.50），K3取（0.80），K4取（1.00）计算："_qs,
                                u"总用电需用容量为"_qs,
                                u" P = 1.07×( 0.50×39.40/0.70＋0.50×42.00＋0.80×1.80＋1.00×0.80) = "_qs + total + u" (kVA)"_qs,
                                u"3．因此，现场施工需用（"_qs + total + u" kVA）的变压器容量。"_qs})
        EXPECT_TRUE(paragraphs.contains(line)) << line.toStdString() << "\n" << all.toStdString();

    // Modes 1 and 2 write no lighting section, even with lighting rows.
    s.Head.insert(QStringLiteral("JSFS"), 2);
    const QString path2 = dir.filePath(QStringLiteral("p2.docx"));
    {
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Add();
        YDDocument::Write(*doc, s, YDCalc::Calculate(s));
        doc->SaveAs(path2);
    }
    const QJsonArray body2 = DocxBody(path2);
    // In mode 2 the lighting rows are ignored: only the motor and welder tables remain, and the
    // formula line names the 10% rule instead of K3 and K4.
    EXPECT_EQ(DocxTables(body2).size(), 2);
    const QStringList p2 = DocxParagraphs(body2);
    EXPECT_FALSE(p2.contains(u"室内照明类"_qs));
    EXPECT_TRUE(p2.contains(u"公式中K取（1.07），cosφ取（0.70），K1取（0.50），K2取（0.50），照明负荷按动力容量（10%）计算："_qs))
        << p2.join(u'\n').toStdString();
}

} // namespace
