// A calculation run against its database: deletions, saving and loading the
// combinations, the checks before a calculation and the best price.
#include "PricingTestRoot.h"

#include "support/ScriptedPrompt.h"
#include "platform/core/BidError.h"

#include <QSqlQuery>

using namespace Pricing;

namespace {

// These are the rule texts that projects are created with; RuleNumber turns them into plan.Rule.
const QString Rule1 = QStringLiteral(u"无标底招标，有标底评标 评标法");
const QString Rule2 = QStringLiteral(u"有标底总价复合评标法");
const QString Rule3 = QStringLiteral(u"无标底评标法");

// A run with its competitors, opened in a TBestPlan with a seeded generator.
struct TRunFixture
{
    // Members are built in declaration order: the root and its database first, then data on its
    // data folder, then plan on data.
    TPricingTestRoot root;
    TPlanDataModule data{root.DataPath()};
    TBestPlan plan{data};

    void Open(const QString &rule, const QStringList &competitors)
    {
        // The project, run and competitors are stored first. The names are then read back from the
        // database into plan.Contractors. SetupGrid comes last because the grid's competitor
        // columns follow that list, as the header check shows.
        plan.CurrentProjectID = data.AddProject(QStringLiteral(u"一号工程"), rule);
        plan.Rule = RuleNumber(rule);
        plan.OpenPlan(data.AddPlan(plan.CurrentProjectID).id);
        for (const QString &name : competitors)
            data.AddContractor(plan.CurrentPlanID, name);
        for (const auto &c : data.Contractors(plan.CurrentPlanID))
            plan.Contractors.append(c.name);
        // A fixed seed makes the draws repeat between runs; MethodOneIsReproducibleWithASeed
        // replaces it with its own.
        plan.SetDrawSource(std::make_unique<TSeededDraws>(42));
        plan.SetupGrid();
    }
    // Types a row of texts into grid row `row` (1-based), from column 1 on.
    void Type(int row, const QStringList &cells)
    {
        // The grid grows with AddRow until the row exists. Column 0 holds the label, so cells[i]
        // goes to column i+1. Setting data with EditRole runs the grid's input check, which clears
        // cells that are not numbers.
        TCombinationGrid &g = plan.Grid();
        while (g.Rows() < row)
            g.AddRow();
        for (int i = 0; i < cells.size(); ++i)
            g.setData(g.index(row - 1, i + 1), cells[i], Qt::EditRole);
    }
    QStringList Row(int row)
    {
        // Reads back every column after the label, as text.
        QStringList cells;
        for (int c = 1; c < plan.Grid().columnCount(); ++c)
            cells.append(plan.Grid().Cell(row - 1, c));
        return cells;
    }
    int Count(const char *table) { return TPricingTestRoot::Count(data.Db(), QString::fromLatin1(table)); }
};

// Builds a QStringList from UTF-16 literals so the tests can list texts briefly.
QStringList L(std::initializer_list<const char16_t *> texts)
{
    QStringList list;
    for (const char16_t *t : texts)
        list.append(QString::fromUtf16(t));
    return list;
}

} // namespace

TEST(BestPlanData, DeletingAProjectOrARunTakesEverythingBelowIt)
{
    TRunFixture f;
    TScriptedPrompt prompt;
    // Two projects with a run each, each run with a competitor and a saved combination.
    QList<int> plans;
    // The names contain apostrophes and spaces, so the statements must carry them as data.
    for (const QString &name : {QStringLiteral(u"甲工程"), QStringLiteral(u"乙 O'Neil 工程")}) {
        const int project = f.data.AddProject(name, Rule3);
        const int planId = f.data.AddPlan(project).id;
        plans.append(planId);
        f.data.AddContractor(planId, QStringLiteral(u"华建'公司"));
        // Each run gets one combination with one bid: one compose row and one value row per run,
        // two value rows in all.
        f.data.ReplaceCombinations(planId, {{QStringLiteral("1"), {}, {{QStringLiteral(u"华建'公司"), QStringLiteral("100")}}}});
    }
    const auto projects = f.data.Projects();
    ASSERT_EQ(projects.size(), 2);
    EXPECT_EQ(projects[1].name, QStringLiteral(u"乙 O'Neil 工程"));
    EXPECT_EQ(f.Count("calculate_value"), 2);

    // Deleting a project takes its run, competitor, combination and value with it; the other
    // project's rows stay, one in each table.
    f.data.DeleteProject(projects[0].id);
    EXPECT_EQ(f.Count("calculate_project"), 1);
    EXPECT_EQ(f.Count("calculate_plan"), 1);
    EXPECT_EQ(f.Count("calculate_contractor"), 1);
    EXPECT_EQ(f.Count("calculate_compose"), 1);
    EXPECT_EQ(f.Count("calculate_value"), 1);
    EXPECT_EQ(f.data.Combinations(plans[1]).size(), 1);

    // Deleting a run empties every table below it but keeps its project.
    f.data.DeletePlan(plans[1]);
    for (const char *table : {"calculate_plan", "calculate_contractor", "calculate_compose", "calculate_value"})
        EXPECT_EQ(f.Count(table), 0) << table;
    EXPECT_EQ(f.Count("calculate_project"), 1);
}

TEST(BestPlanData, AFailedDeletionLeavesEverything)
{
    TRunFixture f;
    const int project = f.data.AddProject(QStringLiteral(u"甲工程"), Rule3);
    const int planId = f.data.AddPlan(project).id;
    f.data.AddContractor(planId, QStringLiteral(u"甲"));
    f.data.ReplaceCombinations(planId, {{QStringLiteral("1"), {}, {{QStringLiteral(u"甲"), QStringLiteral("100")}}}});
    // The last statement of the deletion fails.
    PgTest::RefuseWrites(f.data.Db(), QStringLiteral("calculate_project"), QStringLiteral("DELETE"));
    // The deletion throws TBidError. Every table still holding its row means the deletes before
    // the refused one are undone along with it.
    EXPECT_THROW(f.data.DeleteProject(project), TBidError);
    for (const char *table : {"calculate_project", "calculate_plan", "calculate_contractor", "calculate_compose",
                              "calculate_value"})
        EXPECT_EQ(f.Count(table), 1) << table;
}

TEST(BestPlanData, RunsAreNumberedAfterTheLastOne)
{
    TRunFixture f;
    const int project = f.data.AddProject(QStringLiteral(u"甲工程"), Rule3);
    EXPECT_EQ(f.data.AddPlan(project).name, QStringLiteral(u"第 1 次测算"));
    const int second = f.data.AddPlan(project).id;
    f.data.AddPlan(project);
    f.data.DeletePlan(second);
    // After runs 1 to 3 and the deletion of run 2, the next run is 4. That is one above the
    // highest number, not one above the count, which would give 3.
    const auto plan = f.data.AddPlan(project);
    EXPECT_EQ(plan.order, 4);
    EXPECT_EQ(plan.name, QStringLiteral(u"第 4 次测算"));
    // Another project counts on its own.
    EXPECT_EQ(f.data.AddPlan(f.data.AddProject(QStringLiteral(u"乙"), Rule3)).order, 1);
}

TEST(BestPlanData, ParametersAreStoredAndRead)
{
    TRunFixture f;
    f.Open(Rule1, {});
    // The "-" in the sixth field is read back as empty, like the seventh field, which is already
    // empty.
    f.plan.Params = {QStringLiteral("1250000.5"), QStringLiteral("-10"), QStringLiteral("5"), QStringLiteral("30"),
                     QStringLiteral("70"), QStringLiteral("-"), QString()};
    f.plan.ParamsModified = true;
    f.plan.WriteParams();
    // Opening the run again reads the parameters back from the database.
    f.plan.OpenPlan(f.plan.CurrentPlanID);
    const TPlanParams expected{QStringLiteral("1250000.5"), QStringLiteral("-10"), QStringLiteral("5"),
                               QStringLiteral("30"), QStringLiteral("70"), QString(), QString()};
    EXPECT_EQ(f.plan.Params, expected);
}

TEST(BestPlanGrid, SavedCombinationsComeBackAndARenamedCompetitorLosesItsBids)
{
    TRunFixture f;
    TScriptedPrompt prompt;
    f.Open(Rule2, L({u"甲公司", u"乙公司", u"丙公司"}));
    // Column 0 is the label, followed by weight, base price and one column per competitor in
    // stored order.
    ASSERT_EQ(f.plan.Grid().Headers(), L({u"", u"权值", u"业主的编制标底", u"甲公司", u"乙公司", u"丙公司"}));
    ASSERT_EQ(f.plan.Grid().Rows(), 1);
    EXPECT_EQ(f.plan.Grid().data(f.plan.Grid().index(0, 0), Qt::DisplayRole).toString(), QStringLiteral(u"组合 1"));

    f.Type(1, L({u"0.4", u"1000", u"980", u"", u"1010.5"}));
    f.Type(2, L({u"0.6", u"1200", u"1190", u"1180", u"1230"}));
    EXPECT_TRUE(f.plan.Grid().Modified());
    f.plan.SaveCombinations(f.plan.CurrentPlanID);
    EXPECT_FALSE(f.plan.Grid().Modified());
    EXPECT_EQ(f.Count("calculate_compose"), 2);
    // Values hold only the filled bids: 2 in row 1 plus 3 in row 2 make 5. The weight and base
    // price are not among them.
    EXPECT_EQ(f.Count("calculate_value"), 5);

    f.plan.LoadCombinations(f.plan.CurrentPlanID);
    ASSERT_EQ(f.plan.Grid().Rows(), 2);
    EXPECT_EQ(f.Row(1), L({u"0.4", u"1000", u"980", u"", u"1010.5"}));
    EXPECT_EQ(f.Row(2), L({u"0.6", u"1200", u"1190", u"1180", u"1230"}));

    // 乙公司 becomes 丁公司: its bid is not shown any more, and the next save drops it.
    const auto contractors = f.data.Contractors(f.plan.CurrentPlanID);
    f.data.RenameContractor(contractors[1].id, QStringLiteral(u"丁公司"));
    f.plan.Contractors = L({u"甲公司", u"丁公司", u"丙公司"});
    // Rebuilding the grid matches stored bids to competitor columns by name, so the 5 stored
    // values become 4 after the save.
    f.plan.SetupGrid();
    EXPECT_EQ(f.Row(2), L({u"0.6", u"1200", u"1190", u"", u"1230"}));
    f.plan.SaveCombinations(f.plan.CurrentPlanID);
    EXPECT_EQ(f.Count("calculate_value"), 4);
    EXPECT_EQ(Db::Scalar(f.data.Db(), QStringLiteral("SELECT count(*) FROM calculate_value WHERE ContractorName = ?"),
                         {QStringLiteral(u"乙公司")})
                  .toInt(),
              0);
    // None of these steps shows a prompt.
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST(BestPlanGrid, ACellThatIsNotANumberIsCleared)
{
    TRunFixture f;
    TScriptedPrompt prompt;
    f.Open(Rule3, L({u"甲", u"乙"}));
    f.Type(1, L({u"0.5", u"12a"}));
    // Only the bad cell is cleared; the weight stays, and exactly one error prompt is shown.
    EXPECT_EQ(f.Row(1), L({u"0.5", u"", u""}));
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"错误"));
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral(u"您只能输入整数或小数"));
}

TEST(BestPlanGrid, DeletingAndTidyingRows)
{
    TRunFixture f;
    TScriptedPrompt prompt;
    f.Open(Rule3, L({u"甲", u"乙"}));
    f.Type(1, L({u"0.5", u"100", u"110"}));
    f.Type(2, L({u"0.5", u"200", u"210"}));
    // A row with nothing in it is stored too, which makes three compose rows.
    f.Type(3, L({u"", u"", u""}));
    f.plan.SaveCombinations(f.plan.CurrentPlanID);
    ASSERT_EQ(f.Count("calculate_compose"), 3);

    // The stored first combination goes at once; the rows below move up and
    // take the labels of their new places.
    f.plan.DeleteCombinationRow(1);
    EXPECT_EQ(f.Count("calculate_compose"), 2);
    // What is left are the two bids of the former row 2.
    EXPECT_EQ(f.Count("calculate_value"), 2);
    ASSERT_EQ(f.plan.Grid().Rows(), 2);
    EXPECT_EQ(f.Row(1), L({u"0.5", u"200", u"210"}));
    EXPECT_EQ(f.plan.Grid().data(f.plan.Grid().index(0, 0), Qt::DisplayRole).toString(), QStringLiteral(u"组合 1"));

    // The empty row goes; a grid of one empty row keeps one fresh row.
    f.plan.TidyRows();
    EXPECT_EQ(f.plan.Grid().Rows(), 1);
    EXPECT_EQ(f.Count("calculate_compose"), 1);
    f.plan.DeleteCombinationRow(1);
    f.plan.Grid().AddRow();
    // After the last row is deleted and an empty one is added, tidying keeps that one row. It is
    // not yet stored, so its ComposeId is 0.
    f.plan.TidyRows();
    EXPECT_EQ(f.plan.Grid().Rows(), 1);
    EXPECT_EQ(f.plan.Grid().ComposeId(0), 0);
    EXPECT_EQ(f.Count("calculate_compose"), 0);
}

TEST(BestPlanCheck, MessagesBeforeACalculation)
{
    // The seven parameter fields in order. rule3Params leaves empty the fields that the Rule3
    // cases pass without.
    const TPlanParams rule1Params{QStringLiteral("100"), QStringLiteral("-10"), QStringLiteral("10"),
                                  QStringLiteral("20"), QStringLiteral("60"), QStringLiteral("0"), QStringLiteral("5")};
    const TPlanParams rule3Params{{}, QStringLiteral("-10"), QStringLiteral("10"), {}, {}, QStringLiteral("3"), {}};
    const struct
    {
        const char *name;
        QString rule;
        QList<QStringList> rows;
        TPlanParams params;
        QString message; // empty: the checks pass
    } cases[] = {
        {"weights 0.5 + 0.5", Rule3, {L({u"0.5", u"100", u"110"}), L({u"0.5", u"120", u"130"})}, rule3Params, {}},
        {"weights 0.3 × 3", Rule3, {L({u"0.3", u"100"}), L({u"0.3", u"120"}), L({u"0.3", u"130"})}, rule3Params,
         QStringLiteral(u"权值之和应为 1 ")},
        {"weights 0.7 + 0.2 + 0.1", Rule3, {L({u"0.7", u"100"}), L({u"0.2", u"120"}), L({u"0.1", u"130"})},
         rule3Params, {}},
        {"weight missing", Rule3, {L({u"1", u"100"}), L({u"", u"120"})}, rule3Params,
         QStringLiteral(u"请输入第 2 行的权值")},
        {"method 1 needs more than three entries", Rule1, {L({u"1", u"100", u"110", u""})}, rule1Params,
         QStringLiteral(u"组合 1 数据个数小于 3 不符合“无标底招标，有标底评标 ” 计算法则的要求")},
        {"method 1 passes", Rule1, {L({u"1", u"100", u"110", u"120"})}, rule1Params, {}},
        {"method 2 base price", Rule2, {L({u"1", u"", u"100", u"110", u"120"})}, rule3Params,
         QStringLiteral(u"请输入第 1 行的编制标底")},
        {"parameters incomplete", Rule3, {L({u"1", u"100"})},
         {{}, QStringLiteral("-10"), QStringLiteral("10"), {}, {}, QString(), {}}, QStringLiteral(u"请将数据输入完全")},
        {"lone minus is no entry", Rule3, {L({u"1", u"100"})},
         {{}, QStringLiteral("-"), QStringLiteral("10"), {}, {}, QStringLiteral("3"), {}},
         QStringLiteral(u"请将数据输入完全")},
        {"method 2 needs ymin", Rule2, {L({u"1", u"1000", u"100", u"110", u"120"})}, rule3Params,
         QStringLiteral(u"请将数据输入完全")},
        {"range reversed", Rule3, {L({u"1", u"100"})},
         {{}, QStringLiteral("10"), QStringLiteral("-10"), {}, {}, QStringLiteral("3"), {}},
         QStringLiteral(u"系数应从小到大输入")},
        {"weight range reversed", Rule1, {L({u"1", u"100", u"110", u"120"})},
         {QStringLiteral("100"), QStringLiteral("-10"), QStringLiteral("10"), QStringLiteral("60"),
          QStringLiteral("20"), QStringLiteral("5"), QStringLiteral("0")},
         QStringLiteral(u"系数应从小到大输入")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fixture, database and prompt, so nothing carries over between
        // cases.
        TRunFixture f;
        TScriptedPrompt prompt;
        f.Open(c.rule, L({u"甲", u"乙", u"丙"}));
        for (int i = 0; i < c.rows.size(); ++i)
            f.Type(i + 1, c.rows[i]);
        f.plan.Params = c.params;
        // Weights 0.3 × 3 sum to 0.9 and fail. Weights 0.7 + 0.2 + 0.1 pass even though their
        // double sum is 0.9999999999999999, so the sum is not compared to 1 bit for bit.
        EXPECT_EQ(f.plan.ValidateInputs(), c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompt.shown().isEmpty());
        } else {
            ASSERT_EQ(prompt.shown().size(), 1);
            EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"数据输入错误"));
            EXPECT_EQ(prompt.shown()[0].text, c.message);
        }
    }
}

TEST(BestPlanCalc, TheBestPriceIsTheMeanOfTheShownResults)
{
    const struct
    {
        const char *name;
        QList<QStringList> rows;
        QString best;
    } cases[] = {
        {"100.0004 and 200.0004", {L({u"0.5", u"100.0004", u"100.0004"}), L({u"0.5", u"200.0004", u"200.0004"})},
         QStringLiteral("150.000")},
        // The unrounded mean, 100.000567, would show 100.001.
        {"three-decimal results enter the mean",
         {L({u"0.3", u"100.0004", u"100.0004"}), L({u"0.3", u"100.0004", u"100.0004"}),
          L({u"0.4", u"100.0009", u"100.0009"})},
         QStringLiteral("100.000")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRunFixture f;
        TScriptedPrompt prompt;
        f.Open(Rule3, L({u"甲", u"乙"}));
        for (int i = 0; i < c.rows.size(); ++i)
            f.Type(i + 1, c.rows[i]);
        f.plan.Params = {{}, QStringLiteral("-10"), QStringLiteral("10"), {}, {}, QStringLiteral("0"), {}};
        f.plan.ParamsModified = true;
        ASSERT_TRUE(f.plan.ValidateInputs());
        ASSERT_TRUE(f.plan.EvaluatePlan());
        // The expected values fit a mean of the per-row results taken at three decimals. For the
        // second case, 100.000, 100.000 and 100.001 average to 100.000333, which prints as
        // 100.000.
        EXPECT_EQ(f.plan.BestValue, c.best);
        // The result message is the only prompt.
        ASSERT_EQ(prompt.shown().size(), 1);
        EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"提示"));
        EXPECT_EQ(prompt.shown()[0].text, QStringLiteral(u"最佳标价模拟测算的结果为： ") + c.best);
        // The result and the parameters are stored with the run.
        const auto stored = f.data.Plan(f.plan.CurrentPlanID);
        EXPECT_EQ(stored.bestValue, c.best);
        EXPECT_EQ(stored.params.xmin, QStringLiteral("-10"));
    }
}

TEST(BestPlanCalc, CombinationsWithoutValidBids)
{
    TRunFixture f;
    TScriptedPrompt prompt;
    f.Open(Rule2, L({u"甲", u"乙"}));
    // Rule2 also needs the fourth parameter, which is given here as 40.
    f.plan.Params = {{}, QStringLiteral("-10"), QStringLiteral("10"), QStringLiteral("40"), {}, QStringLiteral("5"), {}};
    f.Type(1, L({u"0.5", u"1000", u"500", u"1500"}));
    f.Type(2, L({u"0.5", u"1000", u"950", u"1050"}));
    ASSERT_TRUE(f.plan.ValidateInputs());
    // Row 1 has no bid that qualifies, so EvaluateRule2 returns an empty string and shows the
    // message once.
    EXPECT_EQ(f.plan.EvaluateRule2(1), QString());
    const QString noValid = QStringLiteral(u"组合1 预测的报价组合中，所有承包商的投标报价都不具有参与标底复合的资格，"
                                           u"请选择该组合作废或修改该组合\"。");
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"提示"));
    EXPECT_EQ(prompt.shown()[0].text, noValid);
    // The ending, quote included, is checked on its own as well.
    EXPECT_TRUE(prompt.shown()[0].text.endsWith(QStringLiteral(u"修改该组合\"。")));

    // The row is reported and left out of the mean.
    prompt.clear();
    // Row 1 is reported again and left out, so the best price comes from row 2 alone: 950.000.
    ASSERT_TRUE(f.plan.EvaluatePlan());
    EXPECT_EQ(f.plan.BestValue, QStringLiteral("950.000"));
    EXPECT_EQ(prompt.texts(), QStringList({noValid, QStringLiteral(u"最佳标价模拟测算的结果为： 950.000")}));

    // No row with a valid bid: nothing is stored.
    prompt.clear();
    f.Type(2, L({u"0.5", u"1000", u"100", u"2000"}));
    // With row 2 also lacking a valid bid, the calculation fails, and the stored best price stays
    // at the 950.000 of the previous run.
    EXPECT_FALSE(f.plan.EvaluatePlan());
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"所有预测的报价组合中所有承包商的投标报价都不符合"));
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"错误"));
    EXPECT_EQ(f.data.Plan(f.plan.CurrentPlanID).bestValue, QStringLiteral("950.000"));
}

TEST(BestPlanCalc, ARowWithoutBidsFailsTheCalculation)
{
    TRunFixture f;
    TScriptedPrompt prompt;
    f.Open(Rule3, L({u"甲", u"乙"}));
    f.plan.Params = {{}, QStringLiteral("-10"), QStringLiteral("10"), {}, {}, QStringLiteral("5"), {}};
    f.Type(1, L({u"0.5", u"100", u"100"}));
    f.Type(2, L({u"0.5", u"", u""}));
    // Row 2 has a weight but no bids, which fails the whole calculation with a single error and
    // stores no result.
    EXPECT_FALSE(f.plan.EvaluatePlan());
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"测算失败")});
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"错误"));
    EXPECT_TRUE(f.data.Plan(f.plan.CurrentPlanID).bestValue.isEmpty());
}

TEST(BestPlanCalc, MethodOneIsReproducibleWithASeed)
{
    const auto run = [](std::uint32_t seed) {
        // Each run builds its own fixture, so the seed is the only thing that differs between
        // calls.
        TRunFixture f;
        TScriptedPrompt prompt;
        f.Open(Rule1, L({u"甲", u"乙", u"丙"}));
        f.plan.SetDrawSource(std::make_unique<TSeededDraws>(seed));
        f.plan.Params = {QStringLiteral("1000"), QStringLiteral("-10"), QStringLiteral("10"), QStringLiteral("10"),
                         QStringLiteral("90"), QStringLiteral("0"), QStringLiteral("8")};
        // Five rows of weight 0.2 sum to 1.
        for (int row = 1; row <= 5; ++row)
            f.Type(row, L({u"0.2", u"900", u"950", u"1000"}));
        EXPECT_TRUE(f.plan.ValidateInputs());
        EXPECT_TRUE(f.plan.EvaluatePlan());
        return f.plan.BestValue;
    };
    const QString a = run(11), b = run(11), c = run(12);
    // The same seed must give the same price, and another seed a different one.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // K lies between b and M = 950 and is reduced by 0 to 8 %.
    EXPECT_GT(a.toDouble(), 950 * 0.92);
    EXPECT_LT(a.toDouble(), 1000.0);
}
