/*
 * Holds the state of one open calculation run and its grid of combinations. This state is
 * CurrentPlanID, Params, BestValue, Rule and Contractors. OpenPlan loads the run. SetupGrid needs
 * Rule and Contractors set, builds the columns and loads the stored rows. Save and delete calls go
 * through TPlanDataModule. ValidateInputs checks the grid and parameters before EvaluatePlan or
 * ComputeSpread turn rows into prices with Prepare and Evaluate, using a draw source.
 */
#include "CalcBestPlan.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

using namespace Pricing;

namespace {

const QString InputErrorCaption = QStringLiteral(u"数据输入错误");

// Same blank test as the database layer's null: trimmed empty text or a lone "-" counts as not
// entered.
bool Entered(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && t != QStringLiteral("-");
}

} // namespace

// Each instance draws from a freshly seeded source unless SetDrawSource replaces it.
TBestPlan::TBestPlan(TPlanDataModule &data)
    : m_data(data), m_draws(std::make_unique<TSeededDraws>(TSeededDraws::FreshSeed()))
{
}

TBestPlan::~TBestPlan() = default;

void TBestPlan::OpenPlan(int planId)
{
    // Plan() throws for a deleted run before any member changes, so the previous state stays.
    const TPlanDataModule::TPlan plan = m_data.Plan(planId);
    CurrentPlanID = planId;
    Params = plan.params;
    BestValue = plan.bestValue;
    ParamsModified = false;
}

void TBestPlan::WriteParams()
{
    // Does nothing with no open run (id 0) or unchanged parameters.
    if (CurrentPlanID == 0 || !ParamsModified)
        return;
    m_data.WriteParams(CurrentPlanID, Params);
    ParamsModified = false;
}

void TBestPlan::SetDrawSource(std::unique_ptr<TDrawSource> draws)
{
    m_draws = std::move(draws);
}

void TBestPlan::SetupGrid()
{
    m_grid.SetColumns(Rule, Contractors);
    // Columns must exist first, because loading places bids by header name.
    LoadCombinations(CurrentPlanID);
}

void TBestPlan::LoadCombinations(int planID)
{
    // Column 1 holds what is stored as base. Column 2, under rule 2 only, holds what is stored as
    // flex. Bids start at FirstBidColumn.
    m_grid.ClearRows();
    const QList<TPlanDataModule::TCombination> stored = m_data.Combinations(planID);
    if (stored.isEmpty()) {
        // An empty store still shows one blank row, and it is not counted as an edit.
        m_grid.AddRow();
        m_grid.SetModified(false);
        return;
    }
    const QStringList &headers = m_grid.Headers();
    for (const TPlanDataModule::TCombination &c : stored) {
        const int index = m_grid.AddRow();
        m_grid.SetComposeId(index, c.composeId);
        m_grid.SetCell(index, 1, c.base);
        if (Rule == 2)
            m_grid.SetCell(index, 2, c.flex);
        for (const auto &[name, value] : c.values) {
            // Bids of names that are not (or no longer) competitors of the run are left out.
            const qsizetype column = headers.indexOf(name, m_grid.FirstBidColumn());
            if (column >= m_grid.FirstBidColumn())
                m_grid.SetCell(index, int(column), value);
        }
    }
    m_grid.SetModified(false);
}

// Every grid row is saved, and blank bid cells are left out. Because ReplaceCombinations returns
// ids in row order, ids[i] is written back to grid row i.
void TBestPlan::SaveCombinations(int planID)
{
    QList<TPlanDataModule::TNewCombination> rows;
    const QStringList &headers = m_grid.Headers();
    for (int i = 0; i < m_grid.Rows(); ++i) {
        TPlanDataModule::TNewCombination row;
        row.base = m_grid.Cell(i, 1);
        if (Rule == 2)
            row.flex = m_grid.Cell(i, 2);
        for (int c = m_grid.FirstBidColumn(); c < headers.size(); ++c)
            if (!m_grid.Cell(i, c).trimmed().isEmpty())
                row.values.append({headers[c], m_grid.Cell(i, c)});
        rows.append(row);
    }
    const QList<int> ids = m_data.ReplaceCombinations(planID, rows);
    for (int i = 0; i < ids.size(); ++i)
        m_grid.SetComposeId(i, ids[i]);
    m_grid.SetModified(false);
}

// Walks from the bottom so removing row i does not shift rows not yet visited, and stops while one
// row is left. A last blank row is deleted, along with any stored combination, and replaced by a
// fresh row without an id.
void TBestPlan::TidyRows()
{
    for (int i = m_grid.Rows() - 1; i >= 0 && m_grid.Rows() > 1; --i)
        if (m_grid.IsBlankRow(i))
            DeleteCombinationRow(i + 1);
    if (m_grid.Rows() == 1 && m_grid.IsBlankRow(0)) {
        DeleteCombinationRow(1);
        m_grid.AddRow();
    }
}

// Takes a 1-based row and ignores rows out of range. A stored combination is deleted from the
// database at once, not at the next save.
void TBestPlan::DeleteCombinationRow(int row)
{
    const int index = row - 1;
    if (index < 0 || index >= m_grid.Rows())
        return;
    if (const int id = m_grid.ComposeId(index))
        m_data.DeleteCombination(id);
    m_grid.RemoveRow(index);
    m_grid.SetModified(true);
}

void TBestPlan::ResetRows()
{
    m_grid.ClearRows();
    m_grid.AddRow();
    m_grid.SetModified(false);
}

bool TBestPlan::ValidateInputs()
{
    // Rows are checked after tidying, so blank rows do not count.
    TidyRows();
    const auto fail = [](const QString &text) {
        ShowMessage(InputErrorCaption, text, TMsgIcon::Error);
        return false;
    };
    const int rows = m_grid.Rows();
    if (Rule == 1) {
        for (int i = 0; i < rows; ++i) {
            int filled = 0;
            for (int c = 1; c < m_grid.columnCount(); ++c)
                if (!m_grid.Cell(i, c).trimmed().isEmpty())
                    ++filled;
            // Counts non-blank cells from column 1, the weight included. A weight with three bids
            // gives 4 and passes; with two bids it gives 3 and fails.
            if (filled <= 3)
                return fail(TCombinationGrid::Label(i) + QStringLiteral(u" 数据个数小于 3 ")
                            + QStringLiteral(u"不符合“无标底招标，有标底评标 ” 计算法则的要求"));
        }
    }
    QStringList weights;
    for (int i = 0; i < rows; ++i) {
        const QString row = QString::number(i + 1);
        if (Rule == 2 && m_grid.Cell(i, 2).trimmed().isEmpty())
            return fail(QStringLiteral(u"请输入第 ") + row + QStringLiteral(u" 行的编制标底"));
        if (m_grid.Cell(i, 1).trimmed().isEmpty())
            return fail(QStringLiteral(u"请输入第 ") + row + QStringLiteral(u" 行的权值"));
        weights.append(m_grid.Cell(i, 1));
    }
    // Every row's weight must be filled before the weights are summed.
    if (!DecimalsSumToOne(weights))
        return fail(QStringLiteral(u"权值之和应为 1 "));

    QList<const QString *> needed;
    // Each rule needs a different set of parameters; a rule outside 1 to 3 is reported as a system
    // error.
    switch (Rule) {
    case 1: needed = {&Params.b, &Params.xmin, &Params.xmax, &Params.ymin, &Params.ymax, &Params.zmax, &Params.zmin}; break;
    case 2: needed = {&Params.xmin, &Params.xmax, &Params.zmin, &Params.ymin}; break;
    case 3: needed = {&Params.xmin, &Params.xmax, &Params.zmin}; break;
    default:
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"系统出错，请重新启动"), TMsgIcon::Error);
        return false;
    }
    for (const QString *value : needed)
        if (!Entered(*value))
            return fail(QStringLiteral(u"请将数据输入完全"));
    // The bounds are compared as integers, for example xmin 5 with xmax 3 fails. The y bounds are
    // only checked under rule 1.
    const bool xOrdered = Params.xmax.trimmed().toInt() >= Params.xmin.trimmed().toInt();
    const bool yOrdered = Rule != 1 || Params.ymax.trimmed().toInt() >= Params.ymin.trimmed().toInt();
    if (!xOrdered || !yOrdered)
        return fail(QStringLiteral(u"系数应从小到大输入"));
    return true;
}

// x bounds become integers, the rest doubles; text that does not parse, such as "-", becomes 0.
TRuleNumbers TBestPlan::Numbers() const
{
    TRuleNumbers p;
    p.b = Params.b.trimmed().toDouble();
    p.xmin = Params.xmin.trimmed().toInt();
    p.xmax = Params.xmax.trimmed().toInt();
    p.ymin = Params.ymin.trimmed().toDouble();
    p.ymax = Params.ymax.trimmed().toDouble();
    p.zmin = Params.zmin.trimmed().toDouble();
    p.zmax = Params.zmax.trimmed().toDouble();
    return p;
}

// row is 1-based; non-numeric text raises TBidError, which EvaluatePlan reports as a failed
// calculation.
double TBestPlan::CellNumber(int row, int column) const
{
    bool ok = false;
    const double v = m_grid.Cell(row - 1, column).trimmed().toDouble(&ok);
    if (!ok)
        throw TBidError(QStringLiteral(u"测算失败"));
    return v;
}

// Blank cells are skipped, so a row's bid list can be shorter than the number of competitors.
std::vector<double> TBestPlan::Bids(int row) const
{
    std::vector<double> bids;
    for (int c = m_grid.FirstBidColumn(); c < m_grid.columnCount(); ++c)
        if (!m_grid.Cell(row - 1, c).trimmed().isEmpty())
            bids.push_back(CellNumber(row, c));
    return bids;
}

TPreparedCombination TBestPlan::PrepareRow(int row, bool *noValidBid) const
{
    if (row < 1 || row > m_grid.Rows())
        throw TBidError(QStringLiteral(u"测算失败"));
    // Only rule 2 has a per-row base price (column 2); the other rules pass 0.
    const double base = Rule == 2 ? CellNumber(row, 2) : 0.0;
    TPreparedCombination c = Prepare(Rule, Bids(row), base, Numbers());
    // noValidBid is optional; ComputeSpread passes none and keeps such rows.
    if (noValidBid)
        *noValidBid = !c.hasResult;
    return c;
}

QString TBestPlan::EvaluateRow(int rule, int row)
{
    // A rule other than the current one is treated as a system error and thrown.
    if (rule != Rule)
        throw TBidError(QStringLiteral(u"系统出错，请重新启动"));
    bool noValidBid = false;
    const TPreparedCombination c = PrepareRow(row, &noValidBid);
    // A row where no bid qualifies yields an empty string after informing the user; EvaluatePlan
    // leaves it out of the average.
    if (noValidBid) {
        ShowMessage(QStringLiteral(u"提示"),
                    QStringLiteral(u"组合") + QString::number(row) + QStringLiteral(u" 预测的报价组合中，")
                        + QStringLiteral(u"所有承包商的投标报价都不具有参与标底复合的资格，")
                        + QStringLiteral(u"请选择该组合作废或修改该组合\"。"),
                    TMsgIcon::Information);
        return {};
    }
    return FormatPrice(Evaluate(c, Numbers(), *m_draws));
}

QString TBestPlan::EvaluateRule1(int row)
{
    return EvaluateRow(1, row);
}

QString TBestPlan::EvaluateRule2(int row)
{
    return EvaluateRow(2, row);
}

QString TBestPlan::EvaluateRule3(int row)
{
    return EvaluateRow(3, row);
}

bool TBestPlan::EvaluatePlan()
{
    if (Rule < 1 || Rule > 3) {
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"系统出错，请重新启动"), TMsgIcon::Error);
        return false;
    }
    QStringList results;
    // Any row that throws aborts the whole run, and nothing is written.
    try {
        for (int row = 1; row <= m_grid.Rows(); ++row) {
            switch (Rule) {
            case 1: results.append(EvaluateRule1(row)); break;
            case 2: results.append(EvaluateRule2(row)); break;
            case 3: results.append(EvaluateRule3(row)); break;
            default: throw TBidError(QStringLiteral(u"系统出错，请重新启动"));
            }
        }
    } catch (const TBidError &) {
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"测算失败"), TMsgIcon::Error);
        return false;
    }
    double sum = 0;
    int count = 0;
    // Averages the non-empty results: "100", "" and "110" give 210 / 2 = 105, then formatted.
    for (const QString &r : results) {
        if (r.trimmed().isEmpty())
            continue;
        sum += r.toDouble();
        ++count;
    }
    if (count == 0) {
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"所有预测的报价组合中所有承包商的投标报价都不符合"),
                    TMsgIcon::Error);
        return false;
    }
    const QString value = FormatPrice(sum / count);
    ParamsModified = true; // the batch carries the parameters with the result
    WriteParams();
    m_data.WriteBestValue(CurrentPlanID, value);
    BestValue = value;
    ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"最佳标价模拟测算的结果为： ") + value);
    return true;
}

TPriceSpread TBestPlan::ComputeSpread(int trials)
{
    std::vector<TPreparedCombination> prepared;
    for (int row = 1; row <= m_grid.Rows(); ++row) {
        try {
            // PrepareRow throws for a row out of range or a non-numeric cell.
            prepared.push_back(PrepareRow(row));
        } catch (const TBidError &) {
            // A row that cannot be evaluated has no spread either.
        }
    }
    return TPriceSpread::Compute(prepared, Numbers(), trials, *m_draws);
}
