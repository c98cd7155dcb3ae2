#pragma once

#include "PlanRules.h"

#include <vector>

namespace Pricing {

// The spread of the best price: the calculation repeated `trials` times, each
// trial evaluating every combination with fresh draws and taking the mean of
// the three-decimal results, as one calculation does. Combinations without a
// result are left out, as they are from the best price.
class TPriceSpread
{
public:
    TPriceSpread() = default;
    static TPriceSpread Compute(const std::vector<TPreparedCombination> &combinations, const TRuleNumbers &p,
                                int trials, TDrawSource &draws);

    bool IsEmpty() const { return m_samples.empty(); }
    int Trials() const { return int(m_samples.size()); }
    // The best price of each trial, in trial order.
    const std::vector<double> &Samples() const { return m_samples; }
    const std::vector<double> &Sorted() const { return m_sorted; }
    double Mean() const { return m_mean; }
    double Min() const { return m_sorted.empty() ? 0 : m_sorted.front(); }
    double Max() const { return m_sorted.empty() ? 0 : m_sorted.back(); }
    // The `q` quantile (0..1), interpolated linearly between the neighbouring
    // ranks of the sorted samples (position q·(n-1)).
    double Percentile(double q) const;
    // Counts of samples in `bins` equal bins from Min() to Max(); all in the
    // first bin when every sample is the same.
    std::vector<int> Histogram(int bins) const;
    // The share of evaluations (trial × combination with a result) in which
    // `price`, put beside the competitors' bids, is a valid bid and nearer to
    // the evaluation's result than every valid competitor bid.
    double WinShare(double price) const;

private:
    std::vector<TPreparedCombination> m_combinations; // those with a result
    std::vector<double> m_references;                 // trial-major: result of each combination
    std::vector<double> m_samples;
    std::vector<double> m_sorted;
    double m_mean = 0;
};

// A result rounded to three decimals, as the spread takes it.
inline double RoundToThousandths(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

} // namespace Pricing
