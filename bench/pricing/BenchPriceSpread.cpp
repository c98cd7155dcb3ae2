// The spread shown after a calculation: 10,000 trials of 20 combinations
// (five competitors each) under each method, from prepared combinations as the
// wizard makes them, and the share of a typed price.
#include "pricing/PlanRules.h"
#include "pricing/PriceSpread.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace Pricing;

std::vector<TPreparedCombination> Combinations(int rule, const TRuleNumbers &p)
{
    // A fixed seed gives every run the same 20 combinations, each of five bids drawn uniformly
    // between 9.0e6 and 1.1e7. Each combination is prepared with 1.0e7, the same value as
    // Params().b.
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> bid(9.0e6, 1.1e7);
    std::vector<TPreparedCombination> list;
    for (int c = 0; c < 20; ++c) {
        std::vector<double> bids;
        for (int i = 0; i < 5; ++i)
            bids.push_back(bid(gen));
        list.push_back(Prepare(rule, bids, 1.0e7, p));
    }
    return list;
}

// Both cases use these same rule numbers.
TRuleNumbers Params()
{
    TRuleNumbers p;
    p.b = 1.0e7;
    p.xmin = -10;
    p.xmax = 10;
    p.ymin = 20;
    p.ymax = 80;
    p.zmin = 0;
    p.zmax = 6;
    return p;
}

void Spread(benchmark::State &state)
{
    // The argument is the rule, 1, 2 or 3, and it is passed to both Prepare and Compute.
    const int rule = int(state.range(0));
    const TRuleNumbers p = Params();
    const std::vector<TPreparedCombination> combinations = Combinations(rule, p);
    // The draws object is made once before the loop and passed to every Compute call.
    TSeededDraws draws(1);
    for (auto _ : state) {
        TPriceSpread s = TPriceSpread::Compute(combinations, p, 10000, draws);
        benchmark::DoNotOptimize(s.Percentile(0.95));
    }
    // Each iteration covers 10000 trials × 20 combinations, which is 200000 items.
    state.SetItemsProcessed(state.iterations() * 10000 * 20);
}
BENCHMARK(Spread)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void Share(benchmark::State &state)
{
    const TRuleNumbers p = Params();
    TSeededDraws draws(1);
    // The spread is computed once outside the loop; only WinShare is timed.
    const TPriceSpread s = TPriceSpread::Compute(Combinations(1, p), p, 10000, draws);
    double price = 9.8e6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.WinShare(price));
        // The price rises by 1000 each time, starting from 9.8e6, so successive calls ask about
        // different prices.
        price += 1000;
    }
}
BENCHMARK(Share)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
