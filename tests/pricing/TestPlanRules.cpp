// The three evaluation methods on prepared bids, the weights' sum, the
// rounding of results and the seeded draws.
#include "PricingTestRoot.h"

#include "platform/core/BidError.h"

#include <set>

using namespace Pricing;

namespace {

// One row of the evaluation table: the rule number, bids and base price given to Prepare, the
// draws later given to Evaluate, and the expected validity, surviving bids and formatted result.
struct TRuleCase
{
    const char *name;
    int rule;
    std::vector<double> bids;
    double base;
    TRuleNumbers p;
    std::deque<int> draws;
    bool hasResult;
    std::vector<double> validBids;
    QString result; // "0.000" text, empty when there is none
};

// Fills TRuleNumbers in the fixed argument order b, xmin, xmax, ymin, ymax, zmin, zmax, which
// every row of the tables below relies on; only xmin and xmax are integers.
TRuleNumbers Numbers(double b, int xmin, int xmax, double ymin, double ymax, double zmin, double zmax)
{
    TRuleNumbers p;
    p.b = b;
    p.xmin = xmin;
    p.xmax = xmax;
    p.ymin = ymin;
    p.ymax = ymax;
    p.zmin = zmin;
    p.zmax = zmax;
    return p;
}

} // namespace

TEST(PlanRules, EvaluationsOfTheThreeMethods)
{
    // The rows show how A is taken. Method 1 drops the single lowest and highest bid and averages
    // the rest: 90, 100, 500, 110 gives (100 + 110)/2 = 105. Method 3 averages all bids: 90, 100,
    // 110, 200 gives 125. Method 2 centres on the base price B. The interval runs from xmin% to
    // xmax% around A.
    const std::vector<TRuleCase> cases = {
        // A = 200, valid interval 180..220 exclusive: 100 and 300 drop, M = 200;
        // w = 0.5 and z = 0 whatever the draws: K = 100·0.5 + 0.5·200.
        {"method 1 drops lowest and highest", 1, {300, 100, 200}, 0, Numbers(100, -10, 10, 50, 50, 0, 0), {7, 93},
         true, {200}, QStringLiteral("150.000")},
        // Sorted as numbers 9.5 < 10 < 100: A = 10, 9.5 stays (9..11), 100 drops.
        {"method 1 sorts numerically", 1, {100, 9.5, 10}, 0, Numbers(0, -10, 10, 100, 100, 0, 0), {0}, true,
         {9.5, 10}, QStringLiteral("9.750")},
        // A = 105, valid 52.5..157.5: the highest (500) drops, the lowest stays.
        {"method 1 keeps a valid lowest", 1, {90, 100, 500, 110}, 0, Numbers(0, -50, 50, 100, 100, 0, 0), {0}, true,
         {90, 100, 110}, QStringLiteral("100.000")},
        // A = 575, valid 517.5..632.5: 100 and 1010 drop, the middle bids stay
        // although neither is inside.
        {"method 1 keeps the middle bids", 1, {1010, 150, 100, 1000}, 0, Numbers(0, -10, 10, 100, 100, 0, 0), {0},
         true, {150, 1000}, QStringLiteral("575.000")},
        // A bound is not inside: 220 equals (1 + 10%)·200.
        {"method 1 bound excluded", 1, {200, 200, 220}, 0, Numbers(0, -10, 10, 100, 100, 0, 0), {0}, true,
         {200, 200}, QStringLiteral("200.000")},
        // B = 1000, valid 900..1100: 950 and 1050; K = 1000·0.4 + 0.6·1000; 5 % below.
        {"method 2", 2, {950, 1050, 1200, 1100}, 1000, Numbers(0, -10, 10, 40, 0, 5, 0), {}, true, {950, 1050},
         QStringLiteral("950.000")},
        {"method 2 without a valid bid", 2, {500, 1500}, 1000, Numbers(0, -10, 10, 40, 0, 5, 0), {}, false, {}, {}},
        // A = 100: all three valid; 3 % below the mean.
        {"method 3", 3, {95, 100, 105}, 0, Numbers(0, -10, 10, 0, 0, 3, 0), {}, true, {95, 100, 105},
         QStringLiteral("97.000")},
        // A = 125, valid 112.5..137.5: none.
        {"method 3 without a valid bid", 3, {90, 100, 110, 200}, 0, Numbers(0, -10, 10, 0, 0, 3, 0), {}, false, {}, {}},
        {"method 3 rounds to three decimals", 3, {100.0004, 100.0004}, 0, Numbers(0, -10, 10, 0, 0, 0, 0), {}, true,
         {100.0004, 100.0004}, QStringLiteral("100.000")},
    };
    for (const TRuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Prepare alone decides validity and the surviving bids, so those are checked before any
        // draw is consumed.
        const TPreparedCombination prepared = Prepare(c.rule, c.bids, c.base, c.p);
        EXPECT_EQ(prepared.hasResult, c.hasResult);
        // Both lists are sorted before comparing, so the order in which Prepare keeps the valid
        // bids does not matter.
        std::vector<double> valid = prepared.validBids, expected = c.validBids;
        std::sort(valid.begin(), valid.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(valid, expected);
        // A combination without a valid bid has no price, so only its validity and empty bid list
        // are checked.
        if (!c.hasResult)
            continue;
        // Only the rows for methods 2 and 3 list no draws; they get a single 0 so that a draw
        // source can still be passed.
        TListedDraws draws(c.draws.empty() ? std::deque<int>{0} : c.draws);
        // Comparing the formatted text checks the rounding to three decimals as well as the value.
        EXPECT_EQ(FormatPrice(Evaluate(prepared, c.p, draws)), c.result);
    }
}

TEST(PlanRules, MethodOneDrawsEnterWeightAndReduction)
{
    // Bids 90, 100, 110: A = 100, all stay, M = 100; b = 200.
    const TRuleNumbers p = Numbers(200, -20, 20, 20, 60, 10, 0);
    const TPreparedCombination c = Prepare(1, {90, 100, 110}, 0, p);
    // M is the mean of the valid bids: (90 + 100 + 110)/3 = 100.
    EXPECT_DOUBLE_EQ(c.m, 100);
    struct
    {
        // The two draws one method 1 evaluation consumes: the first sets the weight, the second
        // the reduction.
        int d1, d2;
        double expected;
    } draws[] = {
        // w = 0.2 + D1·0.4/100; z = 0 + D2·0.1/100 (zmin and zmax are taken smaller first)
        {0, 0, 200 * 0.8 + 0.2 * 100},
        {50, 50, (200 * 0.6 + 0.4 * 100) * 0.95},
        {99, 99, (200 * (1 - 0.596) + 0.596 * 100) * (1 - 0.099)},
    };
    // Each draw pair is traced by hand. For 50, 50: w = 0.2 + 50·0.4/100 = 0.4 and z = 50·0.1/100
    // = 0.05. For 99, 99 the expected value is 140.4·0.901 = 126.5004, and it must match to 1e-9,
    // so Evaluate itself does not round to three decimals.
    for (const auto &d : draws) {
        TListedDraws source({d.d1, d.d2});
        EXPECT_NEAR(Evaluate(c, p, source), d.expected, 1e-9) << d.d1 << "," << d.d2;
    }
}

TEST(PlanRules, EvaluationsThatCannotRunAreRefused)
{
    const TRuleNumbers p = Numbers(100, -10, 10, 50, 50, 0, 0);
    // Two bids for method 1, no bids for method 3, and the unknown rule number 4 are each refused
    // with TBidError already in Prepare.
    EXPECT_THROW(Prepare(1, {100, 200}, 0, p), TBidError);
    EXPECT_THROW(Prepare(3, {}, 0, p), TBidError);
    EXPECT_THROW(Prepare(4, {100, 200, 300}, 0, p), TBidError);
}

TEST(PlanRules, RuleNumbersByTrimmedText)
{
    // RuleNumber trims the text before matching, as the spaced name on the next line shows. Text
    // that differs inside, such as the first name without its inner space, and an empty string
    // both give 0.
    EXPECT_EQ(RuleNumber(QStringLiteral(u"无标底招标，有标底评标 评标法")), 1);
    EXPECT_EQ(RuleNumber(QStringLiteral(u" 有标底总价复合评标法 ")), 2);
    EXPECT_EQ(RuleNumber(QStringLiteral(u"无标底评标法")), 3);
    EXPECT_EQ(RuleNumber(QStringLiteral(u"无标底招标，有标底评标评标法")), 0);
    EXPECT_EQ(RuleNumber(QString()), 0);
}

TEST(PlanRules, WeightsAddUpAsDecimals)
{
    // DecimalsSumToOne must add the texts as exact decimals: 0.7 + 0.2 + 0.1 counts as one, and so
    // do ten 0.1s. Parts outside 0..1 such as 1.5 and −0.5 are allowed. A sum that is only nearly
    // one fails, and a non-number makes the whole list fail.
    const struct
    {
        QStringList weights;
        bool one;
    } cases[] = {
        {{QStringLiteral("0.5"), QStringLiteral("0.5")}, true},
        {{QStringLiteral("0.3"), QStringLiteral("0.3"), QStringLiteral("0.3")}, false},
        {{QStringLiteral("0.1"), QStringLiteral("0.2"), QStringLiteral("0.7")}, true},
        // These add up to 0.9999999999999999 in binary doubles.
        {{QStringLiteral("0.7"), QStringLiteral("0.2"), QStringLiteral("0.1")}, true},
        {QStringList(10, QStringLiteral("0.1")), true},
        {{QStringLiteral("1")}, true},
        {{QStringLiteral(".25"), QStringLiteral("0.750")}, true},
        {{QStringLiteral("1.5"), QStringLiteral("-0.5")}, true},
        {{QStringLiteral("0.3333333333"), QStringLiteral("0.6666666666")}, false},
        {{QStringLiteral("1"), QStringLiteral("x")}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecimalsSumToOne(c.weights), c.one) << c.weights.join(u'+').toStdString();
}

TEST(PlanRules, NumberTexts)
{
    // IsDecimalText accepts a sign, surrounding spaces, and a missing integer or fraction part. It
    // rejects exponents, commas, hex, a lone sign and empty text.
    for (const char *ok : {"12", "-3.5", ".25", "+7", " 8 ", "10."})
        EXPECT_TRUE(IsDecimalText(QString::fromLatin1(ok))) << ok;
    for (const char *bad : {"", "-", "1e5", "1,5", "abc", "1.2.3", "0x10"})
        EXPECT_FALSE(IsDecimalText(QString::fromLatin1(bad))) << bad;
    // IsIntegerText also rejects a lone minus and any fraction.
    EXPECT_TRUE(IsIntegerText(QStringLiteral("-10")));
    EXPECT_FALSE(IsIntegerText(QStringLiteral("-")));
    EXPECT_FALSE(IsIntegerText(QStringLiteral("1.5")));
}

TEST(PlanRules, ResultsShowThreeDecimals)
{
    // FormatPrice rounds to three places: 100.0006 goes up to 100.001. A tiny negative result
    // shows as 0.000 without a sign, and large values keep all their integer digits.
    EXPECT_EQ(FormatPrice(100.0004), QStringLiteral("100.000"));
    EXPECT_EQ(FormatPrice(100.0006), QStringLiteral("100.001"));
    EXPECT_EQ(FormatPrice(-0.0001), QStringLiteral("0.000"));
    EXPECT_EQ(FormatPrice(1234567.5), QStringLiteral("1234567.500"));
}

TEST(PlanRules, SeededDrawsRepeatAndCoverTheRange)
{
    // Equal seeds must give equal sequences, and a different seed must differ at least once. The
    // ASSERTs stop at the first draw outside 0..99, and all 100 values must appear in 10000 draws.
    TSeededDraws a(20240501), b(20240501), c(7);
    std::set<int> seen;
    bool differs = false;
    for (int i = 0; i < 10000; ++i) {
        const int d = a.Next();
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 99);
        EXPECT_EQ(d, b.Next());
        differs = differs || d != c.Next();
        seen.insert(d);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_TRUE(differs);
}
