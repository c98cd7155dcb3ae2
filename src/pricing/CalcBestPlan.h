#pragma once

#include "BestPlanDM.h"
#include "CombinationGrid.h"
#include "PlanRules.h"
#include "PriceSpread.h"

#include <QString>
#include <QStringList>

#include <memory>

// The bid price simulation of one calculation run: its competitors, the grid
// of predicted combinations, the parameters being edited, and the evaluation
// of the combinations under the project's method. Grid rows are numbered as
// the user sees them: row 1 is "组合 1".
class TBestPlan
{
public:
    explicit TBestPlan(TPlanDataModule &data);
    ~TBestPlan();

    TPlanDataModule &Data() { return m_data; }
    TCombinationGrid &Grid() { return m_grid; }

    int CurrentProjectID = 0;
    int CurrentPlanID = 0;
    int Rule = 0;
    QStringList Contractors;
    // The parameters of the current run, pending until WriteParams.
    Pricing::TPlanParams Params;
    bool ParamsModified = false;
    // The run's result as shown ("0.000"), empty before a calculation.
    QString BestValue;

    // Chooses the run: reads its parameters and result.
    void OpenPlan(int planId);
    // Writes the pending parameters of the current run (the batch write).
    void WriteParams();

    // The draws of the evaluations; a fresh seed unless a test gives one.
    void SetDrawSource(std::unique_ptr<Pricing::TDrawSource> draws);
    Pricing::TDrawSource &Draws() { return *m_draws; }

    // Columns for the method and the competitors, then LoadCombinations.
    void SetupGrid();
    void LoadCombinations(int planID);
    void SaveCombinations(int planID);
    // Deletes the combination rows without any entry (leaving one row).
    void TidyRows();
    // Deletes grid row `row` (and its stored combination).
    void DeleteCombinationRow(int row);
    // Leaves one empty row, nothing stored is touched.
    void ResetRows();

    // The checks before a calculation; false after showing the first failure.
    bool ValidateInputs();
    // Evaluates every combination; true when a best price was found, stored
    // and shown.
    bool EvaluatePlan();
    // The result of grid row `row` as "0.000" text, empty when the row yields
    // nothing; raises TBidError when the row cannot be evaluated.
    QString EvaluateRule1(int row);
    QString EvaluateRule2(int row);
    QString EvaluateRule3(int row);

    // The numbers of the parameters as the evaluations read them.
    Pricing::TRuleNumbers Numbers() const;
    // The grid row prepared for evaluation (messages for rows without valid bids
    // are shown only when `report` is set).
    Pricing::TPreparedCombination PrepareRow(int row, bool *noValidBid = nullptr) const;
    // The spread of the best price over `trials` repetitions with the current
    // draws; rows without a result are left out quietly.
    Pricing::TPriceSpread ComputeSpread(int trials);

private:
    QString EvaluateRow(int rule, int row);
    std::vector<double> Bids(int row) const;
    double CellNumber(int row, int column) const;

    TPlanDataModule &m_data;
    TCombinationGrid m_grid;
    std::unique_ptr<Pricing::TDrawSource> m_draws;
};
