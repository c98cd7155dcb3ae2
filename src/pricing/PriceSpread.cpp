/*
 * Repeats the evaluation of the prepared combinations to estimate the spread of the best price,
 * then answers questions about that spread. Compute keeps each combination's per-trial result,
 * rounded to three decimals, in m_references so that WinShare can later test a price against every
 * evaluation. It also keeps the trial means in trial order, plus a sorted copy that Percentile,
 * Min, Max and Histogram read. Methods 2 and 3 take no draws, so with only those every trial gives
 * the same sample.
 */
#include "PriceSpread.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace Pricing {

TPriceSpread TPriceSpread::Compute(const std::vector<TPreparedCombination> &combinations, const TRuleNumbers &p,
                                   int trials, TDrawSource &draws)
{
    TPriceSpread s;
    for (const TPreparedCombination &c : combinations)
        if (c.hasResult)
            s.m_combinations.push_back(c);
    const std::size_t n = s.m_combinations.size();
    if (n == 0 || trials <= 0)
        return s;
    // Trial-major layout: the result of combination c in trial t sits at index t·n + c.
    s.m_references.resize(std::size_t(trials) * n);
    s.m_samples.resize(std::size_t(trials));
    double total = 0;
    for (int t = 0; t < trials; ++t) {
        double sum = 0;
        double *refs = s.m_references.data() + std::size_t(t) * n;
        for (std::size_t c = 0; c < n; ++c) {
            refs[c] = RoundToThousandths(Evaluate(s.m_combinations[c], p, draws));
            sum += refs[c];
        }
        s.m_samples[std::size_t(t)] = sum / double(n);
        total += s.m_samples[std::size_t(t)];
    }
    s.m_mean = total / trials;
    s.m_sorted = s.m_samples;
    std::sort(s.m_sorted.begin(), s.m_sorted.end());
    return s;
}

double TPriceSpread::Percentile(double q) const
{
    if (m_sorted.empty())
        return 0;
    // With five samples and q = 0.05, h is 0.2, so the result lies a fifth of the way from the
    // smallest to the second smallest sample.
    const double h = std::clamp(q, 0.0, 1.0) * double(m_sorted.size() - 1);
    const auto lo = std::size_t(std::floor(h));
    const std::size_t hi = std::min(lo + 1, m_sorted.size() - 1);
    return m_sorted[lo] + (h - double(lo)) * (m_sorted[hi] - m_sorted[lo]);
}

std::vector<int> TPriceSpread::Histogram(int bins) const
{
    std::vector<int> counts(std::size_t(std::max(bins, 1)), 0);
    if (m_sorted.empty())
        return counts;
    const double lo = Min(), width = Max() - Min();
    for (double v : m_sorted) {
        // The maximum maps to index bins, one past the end, and the clamp puts it into the last
        // bin.
        int b = width > 0 ? int((v - lo) / width * double(counts.size())) : 0;
        b = std::clamp(b, 0, int(counts.size()) - 1);
        ++counts[std::size_t(b)];
    }
    return counts;
}

double TPriceSpread::WinShare(double price) const
{
    const std::size_t n = m_combinations.size();
    if (n == 0 || m_samples.empty())
        return 0;
    std::size_t wins = 0;
    for (std::size_t c = 0; c < n; ++c) {
        const TPreparedCombination &comb = m_combinations[c];
        // An evaluation whose interval excludes the price counts as a loss but stays in the
        // denominator.
        if (!(comb.lower < price && price < comb.upper))
            continue;
        for (std::size_t t = 0; t < m_samples.size(); ++t) {
            const double ref = m_references[t * n + c];
            const double mine = std::abs(price - ref);
            double nearest = std::numeric_limits<double>::infinity();
            for (double v : comb.validBids)
                nearest = std::min(nearest, std::abs(v - ref));
            // A tie with the nearest valid competitor bid counts as a loss.
            if (mine < nearest)
                ++wins;
        }
    }
    return double(wins) / double(n * m_samples.size());
}

} // namespace Pricing
