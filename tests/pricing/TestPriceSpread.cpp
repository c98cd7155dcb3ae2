// The spread of the best price, checked against a computation of its own:
// the draws replayed from the same seed in a plain loop, the percentiles by
// Python's statistics module.
#include "PricingTestRoot.h"

#include "pricing/PriceSpread.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QTextStream>

#include <cmath>
#include <numeric>

using namespace Pricing;

namespace {

struct TBids
{
    std::vector<double> bids;
};

// Method 1 as written for users: w = ymin% + D1·(ymax% - ymin%)/100,
// K = b·(1 - w) + w·M, z = lo + D2·(hi - lo)/100, result (1 - z)·K.
double Rule1ByHand(double m, const TRuleNumbers &p, int d1, int d2)
{
    const double ymin = p.ymin / 100.0, ymax = p.ymax / 100.0;
    const double w = ymin + d1 * (ymax - ymin) / 100.0;
    const double k = p.b * (1 - w) + w * m;
    const double lo = std::min(p.zmin / 100.0, p.zmax / 100.0), hi = std::max(p.zmin / 100.0, p.zmax / 100.0);
    const double z = lo + d2 * (hi - lo) / 100.0;
    return (1 - z) * k;
}

// P5 and P95 of `samples` by Python ("inclusive": linear between ranks).
std::pair<double, double> PythonPercentiles(const std::vector<double> &samples)
{
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    {
        QTextStream out(&file);
        out.setRealNumberPrecision(17);
        for (double v : samples)
            out << v << '\n';
    }
    file.flush();
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, statistics\n"
                             "v = [float(l) for l in open(sys.argv[1])]\n"
                             "q = statistics.quantiles(v, n=20, method='inclusive')\n"
                             "print(repr(q[0]), repr(q[18]))\n"),
              file.fileName()});
    EXPECT_TRUE(py.waitForFinished(60000));
    const QStringList parts = QString::fromUtf8(py.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(parts.size(), 2) << py.readAllStandardError().toStdString();
    if (parts.size() != 2)
        return {NAN, NAN};
    return {parts[0].trimmed().toDouble(), parts[1].trimmed().toDouble()};
}

} // namespace

TEST(PriceSpread, MatchesAnIndependentComputation)
{
    TRuleNumbers p;
    p.b = 1000;
    p.xmin = -10;
    p.xmax = 10;
    p.ymin = 10;
    p.ymax = 90;
    p.zmin = 8; // taken as the larger end: the order of the pair does not matter
    p.zmax = 1;
    const std::vector<std::vector<double>> bids = {{900, 950, 1000}, {880, 1200, 940, 960}, {1010, 990, 1005}};
    std::vector<TPreparedCombination> prepared;
    for (const auto &b : bids)
        prepared.push_back(Prepare(1, b, 0, p));
    // A = 950, valid 855..1045: 1200 drops, 880 stays.
    ASSERT_DOUBLE_EQ(prepared[1].m, (880 + 940 + 960) / 3.0);
    constexpr int trials = 4000;
    TSeededDraws draws(20241213);
    const TPriceSpread spread = TPriceSpread::Compute(prepared, p, trials, draws);
    ASSERT_EQ(spread.Trials(), trials);

    // The same draws, replayed: two per combination, combinations in order.
    TSeededDraws replay(20241213);
    std::vector<double> samples, refs;
    for (int t = 0; t < trials; ++t) {
        double sum = 0;
        for (const auto &c : prepared) {
            const int d1 = replay.Next(), d2 = replay.Next();
            const double r = std::round(Rule1ByHand(c.m, p, d1, d2) * 1000) / 1000;
            refs.push_back(r);
            sum += r;
        }
        samples.push_back(sum / double(prepared.size()));
    }
    ASSERT_EQ(spread.Samples().size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(spread.Samples()[i], samples[i], 1e-9) << i;
    EXPECT_NEAR(spread.Mean(), std::accumulate(samples.begin(), samples.end(), 0.0) / trials, 1e-9);

    const auto [p5, p95] = PythonPercentiles(samples);
    EXPECT_NEAR(spread.Percentile(0.05), p5, 1e-9);
    EXPECT_NEAR(spread.Percentile(0.95), p95, 1e-9);
    EXPECT_LT(spread.Percentile(0.05), spread.Mean());
    EXPECT_GT(spread.Percentile(0.95), spread.Mean());

    const std::vector<int> bins = spread.Histogram(30);
    EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0), trials);
    EXPECT_GT(bins.front(), 0);
    EXPECT_GT(bins.back(), 0);

    // The share of a price: valid in its combination and strictly nearest to the result.
    for (double price : {930.0, 955.0, 990.0, 1001.0, 2000.0}) {
        int wins = 0;
        for (int t = 0; t < trials; ++t) {
            for (std::size_t c = 0; c < prepared.size(); ++c) {
                const double ref = refs[std::size_t(t) * prepared.size() + c];
                const std::vector<double> &b = bids[c];
                std::vector<double> sorted = b;
                std::sort(sorted.begin(), sorted.end());
                const double a = std::accumulate(sorted.begin() + 1, sorted.end() - 1, 0.0) / double(sorted.size() - 2);
                if (!(0.9 * a < price && price < 1.1 * a))
                    continue;
                double nearest = INFINITY;
                for (double v : prepared[c].validBids)
                    nearest = std::min(nearest, std::abs(v - ref));
                wins += std::abs(price - ref) < nearest;
            }
        }
        EXPECT_NEAR(spread.WinShare(price), double(wins) / (trials * prepared.size()), 1e-12) << price;
    }
    EXPECT_EQ(spread.WinShare(2000), 0.0);
}

TEST(PriceSpread, FixedResultsAndEmptySpreads)
{
    TRuleNumbers p;
    p.xmin = -10;
    p.xmax = 10;
    p.zmin = 3;
    TSeededDraws draws(1);
    // Method 3 has no draws: every trial gives the same price.
    const TPriceSpread fixed = TPriceSpread::Compute({Prepare(3, {95, 100, 105}, 0, p)}, p, 100, draws);
    EXPECT_DOUBLE_EQ(fixed.Percentile(0.05), 97.0);
    EXPECT_DOUBLE_EQ(fixed.Percentile(0.95), 97.0);
    EXPECT_EQ(fixed.Histogram(10).front(), 100);
    // 97 is inside 90..110 and nearer to 97 than 95 is.
    EXPECT_DOUBLE_EQ(fixed.WinShare(97), 1.0);
    EXPECT_DOUBLE_EQ(fixed.WinShare(95), 0.0); // a tie with a competitor is not a win

    const TPriceSpread none = TPriceSpread::Compute({Prepare(3, {90, 100, 110, 200}, 0, p)}, p, 100, draws);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.WinShare(100), 0.0);
}
