#pragma once

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

// The evaluation methods of the bid price simulation, the parameters of a
// calculation run and the arithmetic the three methods share.
namespace Pricing {

// The stored texts of the three evaluation methods, in method order (1, 2, 3).
const QStringList &RuleTexts();
// The method number of a stored text (trimmed before comparison); 0 for any other text.
int RuleNumber(const QString &text);

// The parameters of a run as the user typed them (empty: not entered).
// Percentages are whole numbers: xmin = -10 means 90 % of the reference.
struct TPlanParams
{
    QString b, xmin, xmax, ymin, ymax, zmin, zmax;
    bool operator==(const TPlanParams &) const = default;
};

// A plain decimal number as typed into a cell: optional sign, digits, an
// optional decimal point with digits ("12", "-3.5", ".25"). Blanks around it
// are allowed.
bool IsDecimalText(const QString &text);
// A whole number, optionally signed ("-10", "5").
bool IsIntegerText(const QString &text);

// The sum of decimal texts, exact to 18 decimals, compared with 1: the
// weights 0.1, 0.2 and 0.7 add up to exactly 1 here, where binary doubles
// would not. Texts that are not decimals make the result false.
bool DecimalsSumToOne(const QStringList &texts);

// A number rounded as the picture "0.000" shows it.
QString FormatPrice(double value);
// The number a "0.000" text shows.
double RoundedPrice(double value);

// The source of the random draws D (uniform integers 0..99). One generator
// serves a whole calculation; tests give it a seed, users get a fresh one.
class TDrawSource
{
public:
    virtual ~TDrawSource() = default;
    virtual int Next() = 0;
};

// Draws from a Mersenne twister with a known seed, mapped to 0..99 without
// bias (rejection of the top remainder), so a seed gives the same draws on
// every platform.
class TSeededDraws final : public TDrawSource
{
public:
    explicit TSeededDraws(std::uint32_t seed) : m_engine(seed) {}
    int Next() override;
    // A seed from the system's entropy source, different in every run.
    static std::uint32_t FreshSeed();

private:
    std::mt19937 m_engine;
};

// The run's parameters as numbers, read once for the evaluations.
struct TRuleNumbers
{
    double b = 0;
    int xmin = 0, xmax = 0;
    double ymin = 0, ymax = 0, zmin = 0, zmax = 0;
};

// One combination prepared for evaluation: everything that does not depend
// on the draws is worked out once.
struct TPreparedCombination
{
    int rule = 0;
    bool hasResult = false;      // false: no valid bid (methods 2 and 3)
    double lower = 0, upper = 0; // the valid interval, both bounds excluded
    std::vector<double> validBids; // the bids that stay in the evaluation
    double fixedResult = 0;      // methods 2 and 3: the result (draws do not enter)
    double m = 0;                // method 1: mean of the remaining bids
};

// Prepares the bids of one combination (`base` is the owner's base price,
// method 2 only). Raises TBidError when the bids cannot be evaluated (method 1
// with fewer than three bids, method 3 without any bid).
TPreparedCombination Prepare(int rule, const std::vector<double> &bids, double base, const TRuleNumbers &p);
// The unrounded result of a prepared combination with a result; method 1
// takes two draws from `draws`.
double Evaluate(const TPreparedCombination &c, const TRuleNumbers &p, TDrawSource &draws);

// The bound (1 + x%)·r of a valid interval, worked out so that whole numbers
// give exact bounds.
double IntervalBound(double r, int x);
// Whether `bid` lies strictly inside the valid interval of reference `r`.
bool InValidInterval(double bid, double r, int xmin, int xmax);

} // namespace Pricing
