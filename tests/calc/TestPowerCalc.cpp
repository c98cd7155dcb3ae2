// The electricity calculation: the scheme check, the three lighting modes and
// the scheme database.
#include "CalcTestRoot.h"

#include "calc/YDCalc.h"
#include "platform/core/BidError.h"
#include "platform/db/Database.h"

namespace {

// One motor of 10 kW twice and one welder of 20 kW, with the starting coefficients.
TYDScheme SmallSite(int mode)
{
    // Built on the NewScheme defaults, which carry the coefficients the totals below rely on: K
    // 1.07, cosφ 0.70, and K1 and K2 0.50, as the power document prints them.
    TYDScheme s = TYDDataModule::NewScheme();
    s.Head.insert(QStringLiteral("FAName"), QStringLiteral(u"小工地"));
    s.Head.insert(QStringLiteral("JSFS"), mode);
    s.Motors.append(Row({{u"DeviceName", QStringLiteral(u"钢筋切断机")}, {u"Quantity", 2}, {u"Power", 10.0}}));
    s.Welders.append(Row({{u"DeviceName", QStringLiteral(u"交流电焊机")}, {u"Quantity", 1}, {u"Power", 20.0}}));
    return s;
}

TEST(PowerCalc, CheckSchemeCollectsItsMessages)
{
    // The name's message comes first with no separator, and every other message is prefixed with
    // CRLF, even when it is the only one. A name of spaces counts as missing, mode 0 means no
    // lighting mode was chosen, and in mode 2 the values 10.5, empty and 120 are refused.
    struct Case
    {
        const char16_t *name;
        int mode;
        const char16_t *percent;
        const char16_t *message;
    } cases[] = {
        {u"", 1, u"10", u"请输入方案名称！"},
        {u"  ", 1, u"10", u"请输入方案名称！"},
        {u"甲", 2, u"10.5", u"\r\n请输入合法的数据！"},
        {u"甲", 2, u"120", u"\r\n输入的百分比不能大于100！"},
        {u"甲", 2, u"100", u""},
        {u"甲", 2, u"", u"\r\n请输入合法的数据！"},
        {u"", 0, u"", u"请输入方案名称！\r\n请选择照明用电的计算方式！"},
        {u"甲", 3, u"abc", u""}, // the percentage counts only in mode 2
    };
    for (const Case &c : cases)
        EXPECT_EQ(YDCalc::CheckScheme(QString::fromUtf16(c.name), c.mode, QString::fromUtf16(c.percent)),
                  QString::fromUtf16(c.message))
            << c.mode << " " << QString::fromUtf16(c.percent).toStdString();
}

TEST(PowerCalc, TheThreeLightingModes)
{
    // Motors: 2 × 10 kW × 0.50 / 0.70 = 14.29. Welders: 20 × 0.50 = 10.00. Total: 1.07 × 24.29 =
    // 25.99.
    TYDResult r = YDCalc::Calculate(SmallSite(1));
    EXPECT_EQ(r.Summary, QStringLiteral(u"电动机用电：14.29\r\n电焊机用电：10.00\r\n总需要容量：25.99\r\n"));

    TYDScheme two = SmallSite(2);
    two.Indoor.append(Row({{u"YDName", QStringLiteral(u"宿舍")}, {u"Unit", 1}, {u"Power", 3.0}, {u"Quantity", 500.0}}));
    // Lighting is 10% of 24.29 = 2.43, and the total is 1.07 × 26.71 = 28.58. The indoor row is
    // not counted.
    r = YDCalc::Calculate(two);
    EXPECT_EQ(r.Summary, QStringLiteral(u"电动机用电：14.29\r\n电焊机用电：10.00\r\n照明用电：2.43\r\n总需要容量：28.58\r\n"));
    EXPECT_EQ(r.SumP3, 0.0); // the lighting lists count only in mode 3

    // 8 W/㎡ over 1000 ㎡ and 8 W/Km over 1000 Km both add 8 kW before their factor.
    TYDScheme three = SmallSite(3);
    three.Indoor.append(Row({{u"YDName", QStringLiteral(u"钢筋室内加工")}, {u"Unit", 1}, {u"Power", 8.0}, {u"Quantity", 1000.0}}));
    three.Outdoor.append(Row({{u"YDName", QStringLiteral(u"警卫照明")}, {u"Unit", 2}, {u"Power", 8.0}, {u"Quantity", 1000.0}}));
    // Indoor: 8 kW × K3 0.80 = 6.40. Outdoor: 8 kW × K4 1.00 = 8.00. Total: 1.07 × (14.29 + 10.00
    // + 6.40 + 8.00) = 41.39.
    r = YDCalc::Calculate(three);
    EXPECT_DOUBLE_EQ(r.SumP3, 8.0);
    EXPECT_DOUBLE_EQ(r.SumP4, 8.0);
    EXPECT_EQ(r.Summary, QStringLiteral(u"电动机用电：14.29\r\n电焊机用电：10.00\r\n室内照明用电：6.40\r\n室外照明用电：8.00\r\n"
                                        u"总需要容量：41.39\r\n"));

    TYDScheme none = SmallSite(4);
    // Mode 4 gives an empty summary instead of an error.
    EXPECT_TRUE(YDCalc::Calculate(none).Summary.isEmpty());

    TYDScheme zero = SmallSite(1);
    zero.Head.insert(QStringLiteral("Cos"), 0.0);
    // A cosφ of 0 is refused with TBidError instead of being divided by.
    EXPECT_THROW(YDCalc::Calculate(zero), TBidError);
}

TEST(PowerCalc, LightingUnitsAsShownAndTyped)
{
    EXPECT_EQ(CalcRows::LightUnitText(1), QStringLiteral(u"W/㎡"));
    EXPECT_EQ(CalcRows::LightUnitText(2), QStringLiteral("W/Km"));
    EXPECT_EQ(CalcRows::LightUnitText(7), QString());
    EXPECT_EQ(CalcRows::LightUnitFromText(QStringLiteral("W/Km")), 2);
    // Matching is case-sensitive: "w/km" gives unit 1, as the ㎡ form does. An unknown code such as
    // 7 gives empty text.
    EXPECT_EQ(CalcRows::LightUnitFromText(QStringLiteral("w/km")), 1);
    EXPECT_EQ(CalcRows::LightUnitFromText(QStringLiteral(u"W/㎡")), 1);
}

TEST(PowerCalc, SchemesAreStoredAndDeletedWithTheirLists)
{
    TCalcTestRoot root;
    TYDDataModule dm(root.DataPath());
    // The library tables come already filled by the shipped schema.
    EXPECT_EQ(dm.Library(TYDDataModule::Motors).size(), 27);
    EXPECT_FALSE(dm.Library(TYDDataModule::Outdoor).isEmpty());

    TYDScheme s = SmallSite(3);
    s.Indoor.append(Row({{u"YDName", QStringLiteral(u"宿舍")}, {u"Unit", 1}, {u"Power", 3.0}, {u"Quantity", 500.0}}));
    s.Outdoor.append(Row({{u"YDName", QStringLiteral(u"警卫照明")}, {u"Unit", 2}, {u"Power", 1000.0}, {u"Quantity", 0.5}}));
    dm.SaveScheme(s);
    // Saving writes the new positive FAID back into the scheme that was passed in.
    ASSERT_GT(s.FAID(), 0);
    const TYDScheme back = dm.LoadScheme(s.FAID());
    EXPECT_EQ(back.Name(), QStringLiteral(u"小工地"));
    EXPECT_EQ(back.Outdoor.size(), 1);
    EXPECT_EQ(CalcRows::Integer(back.Outdoor[0], QStringLiteral("Unit")), 2);
    // The round trip keeps the outdoor unit code and yields the same summary as the scheme that
    // was saved.
    EXPECT_EQ(YDCalc::Calculate(back).Summary, YDCalc::Calculate(s).Summary);
    EXPECT_EQ(dm.FindScheme(QStringLiteral(u"小工地")), s.FAID());

    dm.DeleteScheme(s.FAID());
    // This root holds only the one scheme, so deleting it must empty all four list tables; loading
    // the deleted ID then throws.
    for (int list = 0; list < 4; ++list)
        EXPECT_EQ(Db::Scalar(dm.Db(), QStringLiteral("SELECT count(*) FROM ") + TYDDataModule::ListTable(TYDDataModule::TList(list)))
                      .toInt(),
                  0);
    EXPECT_TRUE(dm.Schemes().isEmpty());
    EXPECT_THROW(dm.LoadScheme(s.FAID()), TBidError);
}

} // namespace
