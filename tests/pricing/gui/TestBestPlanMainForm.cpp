// The wizard driven as a user drives it, with scripted answers to its
// dialogs: every step's checks and messages, going back and forth, saving
// and reloading combinations, the calculation and the spread.
#include "PricingTestRoot.h"
#include "support/ScriptedPrompt.h"

#include "pricing/gui/BestPlanMainFrm.h"
#include "pricing/gui/InputFrm.h"
#include "pricing/gui/PriceHistogram.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <deque>
#include <functional>

using namespace Pricing;

namespace {

// The three method names exactly as RuleNumber maps them to 1, 2 and 3. AnswerProject picks the
// combo box entry from that number.
const QString Rule1 = QStringLiteral(u"无标底招标，有标底评标 评标法");
const QString Rule2 = QStringLiteral(u"有标底总价复合评标法");
const QString Rule3 = QStringLiteral(u"无标底评标法");

// Builds a QString from a UTF-16 literal so the non-Latin texts can be compared with what the
// dialogs and tables show.
QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A fixture that owns the whole stack: a test data root, the data module over its path, the plan
// over the data, a prompt that records the form's messages and hands out scripted answers, and the
// form. Members are built in declaration order, and each uses the one declared before it.
struct TWizard
{
    TPricingTestRoot root;
    TPlanDataModule data{root.DataPath()};
    TBestPlan plan{data};
    TScriptedPrompt prompt;
    std::unique_ptr<TBestPlanMainForm> form;
    // Scripted answers to the input dialog, in order.
    std::deque<std::function<bool(TInputForm &)>> inputs;

    TWizard()
    {
        // A fixed seed set on the plan before the form is created makes the calculation's draws
        // repeatable between runs.
        plan.SetDrawSource(std::make_unique<TSeededDraws>(5));
        form = std::make_unique<TBestPlanMainForm>(plan);
        // Every input dialog the form opens goes through RunInput, which runs the next queued
        // answer. A dialog with nothing queued fails the test and counts as cancelled.
        form->RunInput = [this](TInputForm &dialog) {
            if (inputs.empty()) {
                ADD_FAILURE() << "unscripted input dialog";
                return false;
            }
            auto answer = std::move(inputs.front());
            inputs.pop_front();
            return answer(dialog);
        };
    }

    // Finds a child of the current form by object name. A missing widget fails the test, and null
    // is returned.
    template<class T>
    T *Get(const char *name)
    {
        T *w = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char *button) { Get<QPushButton>(button)->click(); }

    // A project dialog answered with `name` and `rule`; false when it stays open.
    void AnswerProject(const QString &name, const QString &rule)
    {
        // The rule is chosen by combo index RuleNumber − 1, so an empty or unknown rule sets index
        // −1 and leaves no method selected. The answer reports whether Confirm accepted the
        // dialog.
        inputs.push_back([name, rule](TInputForm &d) {
            d.NameEdit()->setText(name);
            d.RuleBox()->setCurrentIndex(RuleNumber(rule) - 1);
            d.Confirm();
            return d.result() == QDialog::Accepted;
        });
    }
    void AnswerContractor(const QString &name)
    {
        // The name is typed into the editable combo box, so a name not yet in its list can be
        // entered.
        inputs.push_back([name](TInputForm &d) {
            d.NameBox()->setEditText(name);
            d.Confirm();
            return d.result() == QDialog::Accepted;
        });
    }
    // Collects one column of a QTableWidget, top to bottom; every row must have an item in that
    // column.
    QStringList Column(const char *table, int column = 0)
    {
        QStringList texts;
        auto *t = Get<QTableWidget>(table);
        for (int r = 0; r < t->rowCount(); ++r)
            texts.append(t->item(r, column)->text());
        return texts;
    }
    void SelectRow(const char *table, int row) { Get<QTableWidget>(table)->selectRow(row); }
    // Only the current step's marker button is visible, which the tests use to tell which step is
    // shown.
    bool Shows(const char *stepButton) { return !Get<QPushButton>(stepButton)->isHidden(); }

    // Straight to step 4 of a new project with one run and these competitors.
    void ToStep4(const QString &rule, const QStringList &competitors)
    {
        // Writes the project, one run and the competitors straight into the data module, then
        // builds a fresh form that loads them. The three Next clicks pass only if that form starts
        // with this project and run selected; the ASSERT catches it if not.
        const int project = data.AddProject(QStringLiteral(u"测试工程"), rule);
        const int planId = data.AddPlan(project).id;
        for (const QString &c : competitors)
            data.AddContractor(planId, c);
        // RunInput belongs to the form object, so the scripted hook has to be installed again on
        // the replacement.
        form = std::make_unique<TBestPlanMainForm>(plan);
        form->RunInput = [this](TInputForm &d) {
            auto answer = std::move(inputs.front());
            inputs.pop_front();
            return answer(d);
        };
        Click("btnNext");
        Click("btnNext");
        Click("btnNext");
        ASSERT_EQ(form->Step(), 4);
    }
    // Row is 1-based: Type(3, …) clicks the add button until three rows exist, then writes model
    // row 2. Cells are written into the model from column 1, because column 0 holds the row label.
    void Type(int row, const QStringList &cells)
    {
        TCombinationGrid &g = plan.Grid();
        while (g.Rows() < row)
            Click("btnAddCompose");
        for (int i = 0; i < cells.size(); ++i)
            g.setData(g.index(row - 1, i + 1), cells[i], Qt::EditRole);
    }
    // Types key by key, as a user does, so the form's checks see each character: typing 12345 into
    // the xmin edit leaves 1234.
    void TypeParam(const char *edit, const QString &text)
    {
        auto *e = Get<QLineEdit>(edit);
        e->clear();
        QTest::keyClicks(e, text);
    }
};

} // namespace

TEST(BestPlanWizard, StepOneProjects)
{
    TWizard w;
    EXPECT_EQ(w.form->windowTitle(), S(u"测算最佳方案"));
    EXPECT_TRUE(w.Shows("btnStep1"));
    EXPECT_FALSE(w.Shows("btnStep2"));
    EXPECT_FALSE(w.Get<QPushButton>("btnPrior")->isEnabled());

    // Nothing to choose yet.
    w.Click("btnNext");
    // With no project selected, Next, change and delete each show a warning and leave everything
    // as it was.
    w.Click("btnEditProject");
    w.Click("btnDeleteProject");
    EXPECT_EQ(w.prompt.texts(), QStringList({S(u"请选择工程名"), S(u"请选择工程名称"), S(u"请选择工程名称")}));

    w.prompt.clear();
    w.AnswerProject(S(u"滨江大道一期"), Rule1);
    w.Click("btnAddProject");
    w.AnswerProject(S(u"滨江大道二期"), Rule3);
    w.Click("btnAddProject");
    EXPECT_EQ(w.Column("tblProjects"), QStringList({S(u"滨江大道一期"), S(u"滨江大道二期")}));
    EXPECT_EQ(w.Column("tblProjects", 1), QStringList({Rule1, Rule3}));

    // A blank name, a missing method and a name in use are refused in the dialog.
    w.AnswerProject(QStringLiteral("  "), Rule2);
    w.Click("btnAddProject");
    w.AnswerProject(S(u"三期"), QString());
    w.Click("btnAddProject");
    // This answer types an existing name with spaces around it. The dialog refuses it as a
    // duplicate after trimming and empties the name field, which is read after Confirm.
    QString cleared = QStringLiteral("unchanged");
    w.inputs.push_back([&cleared](TInputForm &d) {
        d.NameEdit()->setText(S(u" 滨江大道一期 "));
        d.RuleBox()->setCurrentIndex(1);
        d.Confirm();
        cleared = d.NameEdit()->text();
        return d.result() == QDialog::Accepted;
    });
    w.Click("btnAddProject");
    EXPECT_TRUE(cleared.isEmpty());
    EXPECT_EQ(w.prompt.texts(), QStringList({S(u"请输入名称和选择计算法则"), S(u"请输入名称和选择计算法则"),
                                             S(u"工程名称不能同名")}));
    // Each of the three refusals uses the same warning caption.
    for (const auto &shown : w.prompt.shown())
        EXPECT_EQ(shown.caption, S(u"警告"));
    // Refused dialogs store nothing; only the two accepted projects exist.
    EXPECT_EQ(w.data.Projects().size(), 2);

    // Changing: the dialog shows the project; another project's name is refused, its own is not.
    w.prompt.clear();
    w.SelectRow("tblProjects", 1);
    QString shownName, shownRule;
    w.inputs.push_back([&](TInputForm &d) {
        shownName = d.NameEdit()->text();
        shownRule = d.RuleBox()->currentText();
        d.NameEdit()->setText(S(u"滨江大道一期"));
        d.Confirm();
        return d.result() == QDialog::Accepted;
    });
    w.Click("btnEditProject");
    EXPECT_EQ(shownName, S(u"滨江大道二期"));
    EXPECT_EQ(shownRule, Rule3);
    // An empty name is refused with a message that differs from the add dialog's. Renaming a
    // project to its own name with a new method is accepted, and the method is stored.
    w.AnswerProject(QString(), Rule3);
    w.Click("btnEditProject");
    w.AnswerProject(S(u"滨江大道二期"), Rule2);
    w.Click("btnEditProject");
    EXPECT_EQ(w.prompt.texts(), QStringList({S(u"工程名称不能同名"), S(u"请输入名称和选择法则")}));
    EXPECT_EQ(w.data.Projects()[1].rule, Rule2);

    // Deleting asks first.
    w.prompt.clear();
    w.SelectRow("tblProjects", 0);
    // Delete asks first through the prompt: No keeps both projects, and Yes removes the selected
    // one.
    w.prompt.nextAnswer(TMsgAnswer::No);
    w.Click("btnDeleteProject");
    EXPECT_EQ(w.data.Projects().size(), 2);
    w.prompt.nextAnswer(TMsgAnswer::Yes);
    w.Click("btnDeleteProject");
    EXPECT_EQ(w.Column("tblProjects"), QStringList{S(u"滨江大道二期")});

    // A project whose stored method is unknown cannot be opened or changed.
    w.prompt.clear();
    // A project stored with a method RuleNumber does not know gives rule 0. The form is rebuilt so
    // it lists the project in row 1; Next and change both stop with a warning, and the form stays
    // on step 1.
    w.data.AddProject(S(u"旧工程"), S(u"合理低价法"));
    w.form = std::make_unique<TBestPlanMainForm>(w.plan);
    w.SelectRow("tblProjects", 1);
    w.Click("btnNext");
    w.Click("btnEditProject");
    EXPECT_EQ(w.prompt.texts(), QStringList({S(u"评标方法选择错误"), S(u"评标方法选择错误")}));
    EXPECT_EQ(w.prompt.shown()[0].caption, S(u"警告"));
    EXPECT_EQ(w.form->Step(), 1);
}

TEST(BestPlanWizard, StepsTwoAndThreeAndBack)
{
    TWizard w;
    w.AnswerProject(S(u"滨江大道"), Rule1);
    w.Click("btnAddProject");
    w.Click("btnNext");
    ASSERT_EQ(w.form->Step(), 2);
    EXPECT_TRUE(w.Shows("btnStep2"));
    EXPECT_FALSE(w.Shows("btnStep1"));
    EXPECT_TRUE(w.Get<QPushButton>("btnPrior")->isEnabled());

    // With no run selected, Next and delete show the same warning.
    w.Click("btnNext");
    w.Click("btnDeletePlan");
    EXPECT_EQ(w.prompt.texts(), QStringList({S(u"请选择测算次数"), S(u"请选择测算次数")}));
    EXPECT_EQ(w.prompt.shown()[0].caption, S(u"警告"));

    // Runs are numbered in sequence. After run 2 is deleted the next one is number 4, so numbers
    // are not reused.
    w.Click("btnAddPlan");
    w.Click("btnAddPlan");
    w.Click("btnAddPlan");
    EXPECT_EQ(w.Column("tblPlans"), QStringList({S(u"第 1 次测算"), S(u"第 2 次测算"), S(u"第 3 次测算")}));
    w.SelectRow("tblPlans", 1);
    w.prompt.nextAnswer(TMsgAnswer::Yes);
    w.Click("btnDeletePlan");
    EXPECT_EQ(w.Column("tblPlans"), QStringList({S(u"第 1 次测算"), S(u"第 3 次测算")}));
    w.Click("btnAddPlan");
    EXPECT_EQ(w.Column("tblPlans").last(), S(u"第 4 次测算"));

    w.SelectRow("tblPlans", 0);
    w.Click("btnNext");
    ASSERT_EQ(w.form->Step(), 3);

    // Competitors: none, then too few for method 1, duplicates refused.
    w.prompt.clear();
    // On step 3 each empty-list action has its own message, all with a caption that differs from
    // the one used on steps 1 and 2.
    w.Click("btnNext");
    w.Click("btnDeleteContractor");
    w.Click("btnRenameContractor");
    EXPECT_EQ(w.prompt.texts(),
              QStringList({S(u"必须选择可能的竞争对手"), S(u"请创建可能的竞争对手名单"), S(u"请选择可能的竞争对手")}));
    for (const auto &shown : w.prompt.shown())
        EXPECT_EQ(shown.caption, S(u"错误"));
    w.prompt.clear();
    w.AnswerContractor(S(u"中建三局"));
    w.Click("btnAddContractor");
    w.AnswerContractor(S(u"上海建工"));
    w.Click("btnAddContractor");
    // The duplicate check trims, so a leading space does not make a new name. A blank name is
    // refused, and Next with only two competitors is refused under method 1.
    w.AnswerContractor(S(u" 中建三局"));
    w.Click("btnAddContractor");
    w.AnswerContractor(QStringLiteral(" "));
    w.Click("btnAddContractor");
    w.Click("btnNext");
    EXPECT_EQ(w.prompt.texts(), QStringList({S(u"可能的竞争对手名不能同名"), S(u"请输入或选择名称"),
                                             S(u"必须选择三个或三个以上的可能的竞争对手")}));
    EXPECT_EQ(w.form->Step(), 3);

    // The dialog offers the names used in any run.
    QStringList offered;
    // The expected list puts the second-added name first, so the offered names are not kept in
    // insertion order.
    w.inputs.push_back([&offered](TInputForm &d) {
        for (int i = 0; i < d.NameBox()->count(); ++i)
            offered.append(d.NameBox()->itemText(i));
        d.NameBox()->setEditText(S(u"北京城建"));
        d.Confirm();
        return d.result() == QDialog::Accepted;
    });
    w.Click("btnAddContractor");
    EXPECT_EQ(offered, QStringList({S(u"上海建工"), S(u"中建三局")}));
    w.prompt.clear();
    // With three competitors Next passes without a message. Step 4 disables Next and builds grid
    // headers from a blank label column, the weight column and one column per competitor in the
    // order added.
    w.Click("btnNext");
    ASSERT_EQ(w.form->Step(), 4);
    EXPECT_TRUE(w.prompt.shown().isEmpty());
    EXPECT_FALSE(w.Get<QPushButton>("btnNext")->isEnabled());
    EXPECT_EQ(w.plan.Grid().Headers(),
              QStringList({QString(), S(u"权值"), S(u"中建三局"), S(u"上海建工"), S(u"北京城建")}));
    EXPECT_FALSE(w.Get<QWidget>("pnlRule1")->isHidden());

    // Back one step at a time.
    w.Click("btnPrior");
    EXPECT_EQ(w.form->Step(), 3);
    EXPECT_TRUE(w.Get<QPushButton>("btnNext")->isEnabled());
    w.Click("btnPrior");
    EXPECT_EQ(w.form->Step(), 2);
    w.Click("btnPrior");
    EXPECT_EQ(w.form->Step(), 1);
    EXPECT_FALSE(w.Get<QPushButton>("btnPrior")->isEnabled());
}

TEST(BestPlanWizard, ParameterTyping)
{
    // Each case types into one parameter edit on step 4 of a fresh wizard. Kept is what must
    // remain both in the edit and in the plan's stored parameters. Some expected messages end in a
    // space, and the comparison is exact.
    const struct
    {
        QString rule;
        const char *edit;
        QString typed;
        QString message; // empty: accepted
        QString kept;
    } cases[] = {
        {Rule3, "edtxmin3", QStringLiteral("-"), {}, QStringLiteral("-")},
        {Rule3, "edtxmin3", QStringLiteral("-15"), {}, QStringLiteral("-15")},
        {Rule3, "edtxmin3", QStringLiteral("12345"), {}, QStringLiteral("1234")},
        {Rule3, "edtxmax3", QStringLiteral("1a"), S(u"您只能输入整数"), {}},
        {Rule3, "edtzmin3", QStringLiteral("-5"), S(u"您只能输入零或正整数 "), {}},
        {Rule3, "edtzmin3", QStringLiteral("x"), S(u"您只能输入整数"), {}},
        {Rule2, "edtzmin2", QStringLiteral("x"), S(u"您只能输入零或正整数"), {}},
        {Rule2, "edtymin2", QStringLiteral("4."), S(u"您只能输入整数"), {}},
        {Rule1, "edtb1", QStringLiteral("1250000.5"), {}, QStringLiteral("1250000.5")},
        {Rule1, "edtb1", QStringLiteral("12a"), S(u"您只能输入整数或小数"), {}},
        {Rule1, "edtymax1", QStringLiteral("x"), S(u"您只能输入整数 "), {}},
        {Rule1, "edtzmin1", QStringLiteral("-"), S(u"您只能输入零或正整数 "), {}},
        {Rule1, "edtzmax1", QStringLiteral("8"), {}, QStringLiteral("8")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.typed.toStdString());
        TWizard w;
        // Three competitors, so method 1 cases also get past step 3.
        w.ToStep4(c.rule, {S(u"甲"), S(u"乙"), S(u"丙")});
        w.TypeParam(c.edit, c.typed);
        EXPECT_EQ(w.Get<QLineEdit>(c.edit)->text(), c.kept);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(w.prompt.shown().isEmpty());
        } else {
            ASSERT_EQ(w.prompt.shown().size(), 1);
            EXPECT_EQ(w.prompt.shown()[0].text, c.message);
            EXPECT_EQ(w.prompt.shown()[0].caption, S(u"错误"));
        }
        // The stored field's name comes from the edit's name by dropping the edt prefix and the
        // trailing method digit: edtzmin3 gives zmin.
        const QString field = QString::fromLatin1(c.edit).mid(3).chopped(1);
        const TPlanParams &p = w.plan.Params;
        const QString stored = field == u"b" ? p.b : field == u"xmin" ? p.xmin : field == u"xmax" ? p.xmax
                             : field == u"ymin" ? p.ymin : field == u"ymax" ? p.ymax : field == u"zmin" ? p.zmin
                                                                                                       : p.zmax;
        EXPECT_EQ(stored, c.kept);
        // Cancel asks about unsaved input; answering No leaves without storing anything.
        w.prompt.nextAnswer(TMsgAnswer::No); // leaving without saving
        w.Click("btnCancel");
    }
}

TEST(BestPlanWizard, CalculationSaveReloadAndSpread)
{
    TWizard w;
    const QStringList names{S(u"甲"), S(u"乙"), S(u"丙"), S(u"丁"), S(u"戊")};
    w.ToStep4(Rule1, names);
    // A fresh run starts with a single empty combination row.
    EXPECT_EQ(w.plan.Grid().Rows(), 1);
    w.TypeParam("edtb1", QStringLiteral("1000"));
    w.TypeParam("edtxmin1", QStringLiteral("-10"));
    w.TypeParam("edtxmax1", QStringLiteral("10"));
    w.TypeParam("edtymin1", QStringLiteral("20"));
    w.TypeParam("edtymax1", QStringLiteral("80"));
    w.TypeParam("edtzmin1", QStringLiteral("0"));
    w.TypeParam("edtzmax1", QStringLiteral("6"));
    // Each row holds a weight and then the five competitors' bids. Rows 2 and 3 each leave one
    // competitor blank, and the weights 0.3 + 0.3 + 0.4 add up to one.
    w.Type(1, {QStringLiteral("0.3"), QStringLiteral("950"), QStringLiteral("980"), QStringLiteral("1010"),
               QStringLiteral("1020"), QStringLiteral("1100")});
    w.Type(2, {QStringLiteral("0.3"), QStringLiteral("900"), QStringLiteral("960"), QStringLiteral("990"),
               QString(), QStringLiteral("1005")});
    w.Type(3, {QStringLiteral("0.4"), QStringLiteral("970"), QStringLiteral("975"), QStringLiteral("1000"),
               QStringLiteral("1030"), QString()});
    EXPECT_EQ(w.plan.Grid().data(w.plan.Grid().index(2, 0), Qt::DisplayRole).toString(), S(u"组合 3"));

    // Calc shows exactly one message ending in the best value. It also puts that value in the
    // label and stores it with the run, together with the parameters typed, such as zmax 6.
    w.Click("btnCalc");
    ASSERT_EQ(w.prompt.shown().size(), 1);
    const QString best = w.plan.BestValue;
    EXPECT_EQ(w.prompt.lastText(), S(u"最佳标价模拟测算的结果为： ") + best);
    EXPECT_EQ(w.Get<QLabel>("lblBestValue")->text(), best);
    EXPECT_EQ(w.data.Plan(w.plan.CurrentPlanID).bestValue, best);
    EXPECT_EQ(w.data.Plan(w.plan.CurrentPlanID).params.zmax, QStringLiteral("6"));

    // The spread: 10000 trials, the best price well inside it.
    auto *chart = w.form->findChild<TPriceHistogram *>();
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->Spread().Trials(), TBestPlanMainForm::SpreadTrials);
    EXPECT_GE(best.toDouble(), chart->Spread().Min());
    EXPECT_LE(best.toDouble(), chart->Spread().Max());
    EXPECT_TRUE(w.Get<QLabel>("lblSpread")->text().contains(FormatPrice(chart->Spread().Percentile(0.95))));
    // A price typed into edtMyPrice is marked on the chart as the value parsed from its
    // three-decimal text, and the share label is updated. For 5000, far from every bid, the share
    // label reads 0.0%.
    w.Get<QLineEdit>("edtMyPrice")->setText(FormatPrice(chart->Spread().Mean()));
    EXPECT_EQ(chart->MarkedPrice(), std::optional<double>(FormatPrice(chart->Spread().Mean()).toDouble()));
    EXPECT_TRUE(w.Get<QLabel>("lblShare")->text().endsWith(u'%'));
    w.Get<QLineEdit>("edtMyPrice")->setText(QStringLiteral("5000"));
    EXPECT_TRUE(w.Get<QLabel>("lblShare")->text().endsWith(QStringLiteral("：0.0%")));

    // Copied as a picture: the clipboard holds the chart with its bars.
    QApplication::clipboard()->clear();
    // The chart is resized first so the copied image has a known size. Sampling every second
    // pixel, more than 50 must have the bar colour.
    chart->resize(600, 220);
    w.Click("btnCopyChart");
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(600, 220));
    int coloured = 0;
    for (int y = 0; y < copied.height(); y += 2)
        for (int x = 0; x < copied.width(); x += 2)
            coloured += copied.pixelColor(x, y) == QColor(0x8f, 0xb4, 0xe3);
    EXPECT_GT(coloured, 50);

    // Saved, left and opened again: the same rows come back.
    w.prompt.clear();
    // Save shows no message, and going back afterwards asks nothing because nothing is unsaved.
    w.Click("btnSave");
    EXPECT_TRUE(w.prompt.shown().isEmpty());
    w.Click("btnPrior");
    EXPECT_TRUE(w.prompt.shown().isEmpty()); // nothing unsaved: no question
    // Leaving step 4 resets the grid to one blank row. Next reloads the three saved rows: Cell(1,
    // 5), the fourth competitor in row 2, stays blank, and column 6 holds 1005.
    EXPECT_EQ(w.plan.Grid().Rows(), 1);
    EXPECT_TRUE(w.plan.Grid().IsBlankRow(0));
    w.Click("btnNext");
    ASSERT_EQ(w.plan.Grid().Rows(), 3);
    EXPECT_EQ(w.plan.Grid().Cell(1, 5), QString());
    EXPECT_EQ(w.plan.Grid().Cell(1, 6), QStringLiteral("1005"));
    EXPECT_EQ(w.Get<QLineEdit>("edtzmax1")->text(), QStringLiteral("6"));
    EXPECT_EQ(w.Get<QLabel>("lblBestValue")->text(), best);

    // 丙 renamed on step 3 loses its bids on the next load.
    w.Click("btnPrior");
    // Row 2 of the competitor table is the third competitor, whose grid column is 4.
    w.SelectRow("tblContractors", 2);
    QString shown;
    w.inputs.push_back([&shown](TInputForm &d) {
        shown = d.NameBox()->currentText();
        d.NameBox()->setEditText(S(u"丙二"));
        d.Confirm();
        return d.result() == QDialog::Accepted;
    });
    w.Click("btnRenameContractor");
    EXPECT_EQ(shown, S(u"丙"));
    // After the rename, column 4 carries the new name and is empty in every row, while other
    // columns keep their bids, such as the second competitor's 980.
    w.Click("btnNext");
    EXPECT_EQ(w.plan.Grid().Headers()[4], S(u"丙二"));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(w.plan.Grid().Cell(row, 4), QString()) << row;
    EXPECT_EQ(w.plan.Grid().Cell(0, 3), QStringLiteral("980"));

    // Step 2 shows the result of the run.
    w.Click("btnPrior");
    w.Click("btnPrior");
    EXPECT_EQ(w.Column("tblPlans", 1), QStringList{best});
}

TEST(BestPlanWizard, UnsavedInputIsAskedAbout)
{
    TWizard w;
    // Method 3 reaches step 4 with only two competitors; the three-competitor refusal on step 3
    // was seen under method 1.
    w.ToStep4(Rule3, {S(u"甲"), S(u"乙")});
    // Column 2 is the first competitor, so Cell(0, 2) later reads this 100.
    w.Type(1, {QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("105")});
    w.TypeParam("edtzmin3", QStringLiteral("3"));

    // Cancel stays on step 4 with everything as typed.
    w.prompt.nextAnswer(TMsgAnswer::Cancel);
    // Prior with unsaved changes asks Yes/No/Cancel. Cancel keeps step 4 and the typed values.
    w.Click("btnPrior");
    EXPECT_EQ(w.form->Step(), 4);
    EXPECT_EQ(w.prompt.lastText(), S(u"测算数据已修改，是否保存？"));
    EXPECT_EQ(w.plan.Grid().Cell(0, 2), QStringLiteral("100"));

    // Yes saves, then goes back.
    w.prompt.nextAnswer(TMsgAnswer::Yes);
    w.Click("btnPrior");
    EXPECT_EQ(w.form->Step(), 3);
    // Yes stores the one combination and the zmin parameter before moving to step 3.
    EXPECT_EQ(w.data.Combinations(w.plan.CurrentPlanID).size(), 1);
    EXPECT_EQ(w.data.Plan(w.plan.CurrentPlanID).params.zmin, QStringLiteral("3"));

    // No drops the changes: the stored values come back.
    w.Click("btnNext");
    // New values are typed over the saved ones; answering No discards them, and the next load
    // shows the stored 100 and 3 again.
    w.Type(1, {QStringLiteral("1"), QStringLiteral("200"), QStringLiteral("205")});
    w.TypeParam("edtzmin3", QStringLiteral("9"));
    w.prompt.nextAnswer(TMsgAnswer::No);
    w.Click("btnPrior");
    EXPECT_EQ(w.form->Step(), 3);
    w.Click("btnNext");
    EXPECT_EQ(w.plan.Grid().Cell(0, 2), QStringLiteral("100"));
    EXPECT_EQ(w.Get<QLineEdit>("edtzmin3")->text(), QStringLiteral("3"));
    // Every scripted answer queued on the prompt must have been used, so each expected question
    // was asked.
    EXPECT_TRUE(w.prompt.allAnswersUsed());
}

TEST(BestPlanWizard, AddingAndDeletingCombinations)
{
    TWizard w;
    w.ToStep4(Rule2, {S(u"甲"), S(u"乙")});
    // Method 2's grid has an extra column for the base price before the competitors, and its own
    // parameter panel is shown.
    EXPECT_EQ(w.plan.Grid().Headers(), QStringList({QString(), S(u"权值"), S(u"业主的编制标底"), S(u"甲"), S(u"乙")}));
    EXPECT_FALSE(w.Get<QWidget>("pnlRule2")->isHidden());
    w.Type(1, {QStringLiteral("0.5"), QStringLiteral("1000"), QStringLiteral("990")});
    w.Click("btnAddCompose");
    w.Click("btnAddCompose");
    ASSERT_EQ(w.plan.Grid().Rows(), 3);
    w.Type(3, {QStringLiteral("0.5"), QStringLiteral("1100"), QStringLiteral("1090")});

    auto *grid = w.Get<QTableView>("grdCompose");
    // Delete removes the row of the current index, here row 2. The third row moves up and is
    // relabelled as combination 2, keeping its base price 1100.
    grid->setCurrentIndex(w.plan.Grid().index(1, 1));
    w.Click("btnDeleteCompose");
    ASSERT_EQ(w.plan.Grid().Rows(), 2);
    EXPECT_EQ(w.plan.Grid().Cell(1, 2), QStringLiteral("1100"));
    EXPECT_EQ(w.plan.Grid().data(w.plan.Grid().index(1, 0), Qt::DisplayRole).toString(), S(u"组合 2"));

    // The last row gives way to a fresh empty "组合 1".
    grid->setCurrentIndex(w.plan.Grid().index(0, 1));
    // The first delete at row 0 leaves one row, and the second delete removes that last one, so a
    // blank first row is put back.
    w.Click("btnDeleteCompose");
    w.Click("btnDeleteCompose");
    ASSERT_EQ(w.plan.Grid().Rows(), 1);
    EXPECT_TRUE(w.plan.Grid().IsBlankRow(0));
    EXPECT_EQ(w.plan.Grid().data(w.plan.Grid().index(0, 0), Qt::DisplayRole).toString(), S(u"组合 1"));

    // Checks run before the calculation, with the missing base price first.
    w.prompt.clear();
    // Row 1 has a weight of 1 and a bid but no base price. The check stops the calculation with a
    // message naming the row, and no best value is stored.
    w.Type(1, {QStringLiteral("1"), QString(), QStringLiteral("990")});
    w.Click("btnCalc");
    EXPECT_EQ(w.prompt.texts(), QStringList{S(u"请输入第 1 行的编制标底")});
    EXPECT_TRUE(w.data.Plan(w.plan.CurrentPlanID).bestValue.isEmpty());
    // Cancel finds unsaved input and is answered No, so the wizard leaves without saving.
    w.prompt.nextAnswer(TMsgAnswer::No);
    w.Click("btnCancel");
}
