// tendrix-cli calc water|power on a root with stored schemes.
#include "CalcTestRoot.h"
#include "DocxInspect.h"

#include "support/RunCli.h"

namespace {

class CliCalcTest : public ::testing::Test
{
protected:
    // Each test gets a fresh root holding both databases, as files or as schemas on the test
    // server.
    TCalcTestRoot root;
    TScriptedPrompt prompt;
};

TEST_F(CliCalcTest, WaterPrintsTheDemandsAndWritesTheDocument)
{
    {
        // The data module is scoped so that it is destroyed before the CLI opens the same
        // database.
        TdmYS dm(root.DataPath());
        TYSScheme s = TdmYS::NewScheme();
        s.Head.insert(QStringLiteral("FAName"), QStringLiteral(u"综合楼"));
        s.Head.insert(QStringLiteral("V"), 2.0);
        s.Head.insert(QStringLiteral("SGJX"), 1);
        s.Head.insert(QStringLiteral("SGJXBL"), 1);
        s.Head.insert(QStringLiteral("SGJXRate"), 5.0);
        // With every coefficient at 1, the site row gives 10 × 2880 = 28800 and the printed q1 of
        // 1.00.
        for (const char *f : {"SGXCK1", "SGXCK2", "SGXCT1"})
            s.Params.insert(QString::fromLatin1(f), 1.0);
        s.Params.insert(QStringLiteral("SGXCt"), 1);
        s.Params.insert(QStringLiteral("XFYSMJ"), 3.0);
        s.Site.append(Row({{u"YSName", QStringLiteral(u"砌砖工程全部用水")}, {u"Unit", QStringLiteral(u"m³")}, {u"DE", 10.0},
                           {u"Quantity", 2880.0}}));
        dm.SaveScheme(s);
        TYSScheme broken = TdmYS::NewScheme();
        broken.Head.insert(QStringLiteral("FAName"), QStringLiteral(u"未填流速"));
        dm.SaveScheme(broken);
    }
    const QString out = root.Path() + QStringLiteral(u"/用水.docx");
    TCliRun r = RunCli({QStringLiteral("calc"), QStringLiteral("water"), root.Path(), QStringLiteral("--scheme"),
                        QStringLiteral(u"综合楼"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // q2 is 5% of q1 (1.00 → 0.05). The sum of 1.05 is below q5 and the area of 3 ha is below 5
    // ha, so the total is q5 alone: 20.00.
    for (const QString &line : QStringList{u"q1 现场施工用水量：1.00"_qs, u"q2 施工机械用水量：0.05"_qs, u"q1+q2+q3+q4：1.05"_qs,
                                           u"总的用水量（L/S）：20.00"_qs, u"主干管径（m）：0.11284"_qs})
        EXPECT_TRUE(r.out.split(u'\n').contains(line)) << line.toStdString() << "\n" << r.out.toStdString();
    const QStringList paragraphs = DocxParagraphs(DocxBody(out));
    EXPECT_TRUE(paragraphs.contains(u"       = 0.11284 (m) = 112.8 (mm)"_qs)) << paragraphs.join(u'\n').toStdString();
    EXPECT_TRUE(paragraphs.contains(u"因为 (q1+q2+q3+q4) < q5，而且工地面积= 3.00 ha < 5 ha，"_qs));

    // The scheme with V left at its default stops with exit code 1 and the incomplete-settings
    // message.
    r = RunCli({QStringLiteral("calc"), QStringLiteral("water"), root.Path(), QStringLiteral("--scheme"), QStringLiteral(u"未填流速")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), u"计算方案属性|管网中水流速度υ（m/s）为0\n设置不完整，无法进行计算！"_qs);
    r = RunCli({QStringLiteral("calc"), QStringLiteral("water"), root.Path(), QStringLiteral("--scheme"), QStringLiteral(u"没有")});
    EXPECT_EQ(r.code, 1);
    // An unknown name also exits with 1 and lists the stored scheme names; leaving out --scheme
    // exits with 2.
    EXPECT_EQ(r.err.trimmed(), u"没有名为“没有”的计算方案。现有的方案：综合楼、未填流速"_qs);
    r = RunCli({QStringLiteral("calc"), QStringLiteral("water"), root.Path()});
    EXPECT_EQ(r.code, 2);
}

TEST_F(CliCalcTest, PowerPrintsTheLoadsAndWritesTheDocument)
{
    {
        TYDDataModule dm(root.DataPath());
        TYDScheme s = TYDDataModule::NewScheme();
        s.Head.insert(QStringLiteral("FAName"), QStringLiteral(u"小工地"));
        s.Head.insert(QStringLiteral("JSFS"), 2);
        s.Motors.append(Row({{u"DeviceName", QStringLiteral(u"钢筋切断机")}, {u"Quantity", 2}, {u"Power", 10.0}}));
        s.Welders.append(Row({{u"DeviceName", QStringLiteral(u"交流电焊机")}, {u"Quantity", 1}, {u"Power", 20.0}}));
        dm.SaveScheme(s);
    }
    const QString out = root.Path() + QStringLiteral(u"/用电.docx");
    TCliRun r = RunCli({QStringLiteral("calc"), QStringLiteral("power"), root.Path(), QStringLiteral("--scheme"),
                        QStringLiteral(u"小工地"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.split(u'\n').mid(1, 4),
              (QStringList{u"电动机用电：14.29"_qs, u"电焊机用电：10.00"_qs, u"照明用电：2.43"_qs, u"总需要容量：28.58"_qs}))
        << r.out.toStdString();
    EXPECT_TRUE(DocxParagraphs(DocxBody(out)).contains(u"3．因此，现场施工需用（28.58 kVA）的变压器容量。"_qs));

    // A root without the tool's database says so.
    root.RemoveDatabase(QStringLiteral("Bid_YDJS"));
    r = RunCli({QStringLiteral("calc"), QStringLiteral("power"), root.Path(), QStringLiteral("--scheme"), QStringLiteral(u"小工地")});
    EXPECT_EQ(r.code, 1);
    if (root.OnServer()) {
        EXPECT_TRUE(r.err.contains(u"上没有本系统的Bid_YDJS"_qs)) << r.err.toStdString();
    } else {
        EXPECT_TRUE(r.err.startsWith(u"施工用电计算数据库"_qs)) << r.err.toStdString();
    }
}

} // namespace
