/*
 * Runs the four-step dialog of the bid price simulation over a shared TBestPlan. The steps are:
 * choose a project, choose a calculation run, maintain the run's competitors, then edit the
 * parameters and combinations and calculate. ShowStep keeps m_step and the visible page together,
 * while Next and Prior check the selection and load the next page's data. The current project,
 * run, method and pending parameters live in TBestPlan, so pending parameters are written or
 * discarded before the run changes. Storage calls go through Guarded, which turns a TBidError into
 * an error message.
 */
#include "BestPlanMainFrm.h"

#include "PriceHistogram.h"

#include "pricing/BestPlanDM.h"
#include "pricing/CalcBestPlan.h"
#include "pricing/PlanRules.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Pricing;

namespace {

const QString ErrorCaption = QStringLiteral(u"错误");
const QString WarningCaption = QStringLiteral(u"警告");

// Maps a field name to its text in TPlanParams. Any name other than the six tested falls through
// to zmax, so an unknown name reads and writes zmax.
QString &Field(TPlanParams &p, const QString &name)
{
    if (name == u"b")
        return p.b;
    if (name == u"xmin")
        return p.xmin;
    if (name == u"xmax")
        return p.xmax;
    if (name == u"ymin")
        return p.ymin;
    if (name == u"ymax")
        return p.ymax;
    if (name == u"zmin")
        return p.zmin;
    return p.zmax;
}

QPushButton *Button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without autoDefault a button does not become the dialog's default button, so Enter in an
    // edit or in the grid does not press it.
    b->setAutoDefault(false);
    return b;
}

// Read-only lists with single whole-row selection, so a selection always stands for one stored id.
QTableWidget *Table(const QStringList &headers, const char *name, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

void SetRow(QTableWidget *table, int row, int id, const QStringList &texts)
{
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        // Every cell carries the row's id, so any selected cell of the row yields it.
        item->setData(Qt::UserRole, id);
        table->setItem(row, c, item);
    }
}

void Select(QTableWidget *table, int id)
{
    // Falls back to the first row when the id is not listed, for example 0, and selects nothing in
    // an empty table. If several rows match, the last one wins.
    int row = table->rowCount() > 0 ? 0 : -1;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->data(Qt::UserRole).toInt() == id)
            row = r;
    if (row >= 0)
        table->selectRow(row);
}

} // namespace

TBestPlanMainForm::TBestPlanMainForm(TBestPlan &plan, QWidget *parent) : QDialog(parent), m_plan(plan)
{
    setObjectName(QStringLiteral("BestPlanMainForm"));
    setWindowTitle(QStringLiteral(u"测算最佳方案"));
    // By default each input form runs modally and counts as confirmed only when accepted; RunInput
    // can be replaced so that the forms need not be shown.
    RunInput = [](TInputForm &form) { return form.exec() == QDialog::Accepted; };

    auto *layout = new QVBoxLayout(this);
    auto *steps = new QHBoxLayout;
    const QStringList captions{QStringLiteral(u"步骤1：选择项目"), QStringLiteral(u"步骤2：选择测算次数"),
                               QStringLiteral(u"步骤3：选择可能的竞争对手"), QStringLiteral(u"步骤4：计算最佳投标值")};
    for (int i = 0; i < captions.size(); ++i) {
        // The empty name is replaced just below with btnStep1 to btnStep4.
        QPushButton *b = Button(captions[i], "", this);
        b->setObjectName(QStringLiteral("btnStep%1").arg(i + 1));
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        QFont f = b->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.2);
        b->setFont(f);
        steps->addWidget(b);
        m_stepButtons.append(b);
    }
    steps->addStretch();
    layout->addLayout(steps);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pgSteps"));
    m_pages->addWidget(BuildProjectPage());
    m_pages->addWidget(BuildPlanPage());
    m_pages->addWidget(BuildContractorPage());
    m_pages->addWidget(BuildCombinationPage());
    layout->addWidget(m_pages, 1);

    auto *nav = new QHBoxLayout;
    nav->addStretch();
    m_btnPrior = Button(QStringLiteral(u"上一步"), "btnPrior", this);
    m_btnNext = Button(QStringLiteral(u"下一步"), "btnNext", this);
    QPushButton *cancel = Button(QStringLiteral(u"取消"), "btnCancel", this);
    nav->addWidget(m_btnPrior);
    nav->addWidget(m_btnNext);
    nav->addWidget(cancel);
    layout->addLayout(nav);
    connect(m_btnPrior, &QPushButton::clicked, this, &TBestPlanMainForm::Prior);
    connect(m_btnNext, &QPushButton::clicked, this, &TBestPlanMainForm::Next);
    connect(cancel, &QPushButton::clicked, this, &TBestPlanMainForm::reject);

    resize(900, 680);
    // If loading the projects fails, a message is shown and the dialog still opens on step 1.
    Guarded([this] { LoadProjects(); });
    ShowStep(1);
    // Step 1 has no earlier step.
    m_btnPrior->setEnabled(false);
}

TBestPlanMainForm::~TBestPlanMainForm() = default;

void TBestPlanMainForm::Execute(const QString &dataPath, QWidget *parent)
{
    std::unique_ptr<TPlanDataModule> data;
    // If the data module cannot be opened, only the message appears and the dialog never opens.
    try {
        data = std::make_unique<TPlanDataModule>(dataPath);
    } catch (const TBidError &e) {
        ShowMessage(ErrorCaption, e.message(), TMsgIcon::Error);
        return;
    }
    // Declared in this order, the form is destroyed before the plan and the plan before the data,
    // and each holds a reference to the next.
    TBestPlan plan(*data);
    TBestPlanMainForm form(plan, parent);
    form.exec();
}

int TBestPlanMainForm::RuleNumber(const QString &text)
{
    return Pricing::RuleNumber(text);
}

// Only TBidError is caught. The return value lets Next, ConfirmLeaveStep4 and others stop after a
// failure has been shown.
bool TBestPlanMainForm::Guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const TBidError &e) {
        ShowMessage(ErrorCaption, e.message(), TMsgIcon::Error);
        return false;
    }
}

// --- pages ------------------------------------------------------------------

QWidget *TBestPlanMainForm::BuildProjectPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    m_tblProjects = Table({QStringLiteral(u"工程名称"), QStringLiteral(u"评标方法")}, "tblProjects", page);
    m_tblProjects->setColumnWidth(0, 360);
    layout->addWidget(m_tblProjects, 1);
    auto *buttons = new QVBoxLayout;
    QPushButton *add = Button(QStringLiteral(u"增加"), "btnAddProject", page);
    QPushButton *edit = Button(QStringLiteral(u"修改"), "btnEditProject", page);
    QPushButton *del = Button(QStringLiteral(u"删除"), "btnDeleteProject", page);
    for (QPushButton *b : {add, edit, del})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TBestPlanMainForm::AddProject);
    connect(edit, &QPushButton::clicked, this, &TBestPlanMainForm::EditProject);
    connect(del, &QPushButton::clicked, this, &TBestPlanMainForm::DeleteProject);
    // A double click goes through Next, so it gets the same checks as the button.
    connect(m_tblProjects, &QTableWidget::cellDoubleClicked, this, [this] { Next(); });
    return page;
}

QWidget *TBestPlanMainForm::BuildPlanPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    m_tblPlans = Table({QStringLiteral(u"测算次数"), QStringLiteral(u"最佳标价计算结果")}, "tblPlans", page);
    m_tblPlans->setColumnWidth(0, 240);
    layout->addWidget(m_tblPlans, 1);
    auto *buttons = new QVBoxLayout;
    QPushButton *add = Button(QStringLiteral(u"增加"), "btnAddPlan", page);
    QPushButton *del = Button(QStringLiteral(u"删除"), "btnDeletePlan", page);
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TBestPlanMainForm::AddPlan);
    connect(del, &QPushButton::clicked, this, &TBestPlanMainForm::DeletePlan);
    connect(m_tblPlans, &QTableWidget::cellDoubleClicked, this, [this] { Next(); });
    return page;
}

QWidget *TBestPlanMainForm::BuildContractorPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    m_tblContractors = Table({QStringLiteral(u"可能的竞争对手")}, "tblContractors", page);
    layout->addWidget(m_tblContractors, 1);
    auto *buttons = new QVBoxLayout;
    QPushButton *add = Button(QStringLiteral(u"增加"), "btnAddContractor", page);
    QPushButton *del = Button(QStringLiteral(u"删除"), "btnDeleteContractor", page);
    QPushButton *rename = Button(QStringLiteral(u"重命名"), "btnRenameContractor", page);
    for (QPushButton *b : {add, del, rename})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TBestPlanMainForm::AddContractor);
    connect(del, &QPushButton::clicked, this, &TBestPlanMainForm::DeleteContractor);
    connect(rename, &QPushButton::clicked, this, &TBestPlanMainForm::RenameContractor);
    return page;
}

QWidget *TBestPlanMainForm::BuildParamPanel(int rule)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlRule%1").arg(rule));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each edit is stored under "rule:field", for example "2:xmin", so all three panels keep
    // separate edits in m_paramEdits.
    const auto edit = [&](const QString &field) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(QStringLiteral("edt") + field + QString::number(rule));
        // Percentage fields take at most four characters, enough for "-100"; the base price b has
        // no limit.
        if (field != u"b")
            e->setMaxLength(4);
        e->setFixedWidth(field == u"b" ? 160 : 56);
        e->setAlignment(Qt::AlignRight);
        m_paramEdits.insert(QString::number(rule) + u':' + field, e);
        // textEdited fires only on user input, so ShowParams filling the edits with setText does
        // not mark the parameters modified.
        connect(e, &QLineEdit::textEdited, this, [this, rule, field, e] { ParamEdited(rule, field, e); });
        return e;
    };
    const auto label = [&](const QString &text) { return new QLabel(text, panel); };
    // One row: caption, [minus] low edit %, [～ [minus] high edit %].
    const auto rangeRow = [&](int row, const QString &caption, const QString &low, const QString &high, bool minus) {
        grid->addWidget(label(caption), row, 0, Qt::AlignRight);
        auto *line = new QHBoxLayout;
        // On reduction rows the minus sign is a fixed label, so the rate is typed as a
        // non-negative number.
        if (minus)
            line->addWidget(label(QStringLiteral("-")));
        line->addWidget(edit(low));
        line->addWidget(label(QStringLiteral("%")));
        if (!high.isEmpty()) {
            line->addWidget(label(QStringLiteral(u" ～ ")));
            if (minus)
                line->addWidget(label(QStringLiteral("-")));
            line->addWidget(edit(high));
            line->addWidget(label(QStringLiteral("%")));
        }
        line->addStretch();
        grid->addLayout(line, row, 1);
    };
    switch (rule) {
    case 1: {
        grid->addWidget(label(QStringLiteral(u"参考工程造价")), 0, 0, Qt::AlignRight);
        auto *line = new QHBoxLayout;
        line->addWidget(edit(QStringLiteral("b")));
        line->addStretch();
        grid->addLayout(line, 0, 1);
        rangeRow(1, QStringLiteral(u"承包商有效报价区间系数"), QStringLiteral("xmin"), QStringLiteral("xmax"), false);
        rangeRow(2, QStringLiteral(u"承包商报价算术平均值") + QStringLiteral(u" 的权数区间："), QStringLiteral("ymin"),
                 QStringLiteral("ymax"), false);
        rangeRow(3, QStringLiteral(u"加权平均工程造价的") + QStringLiteral(u"下浮率的区间："), QStringLiteral("zmin"),
                 QStringLiteral("zmax"), true);
        break;
    }
    case 2:
        rangeRow(0, QStringLiteral(u"报价有效区间系数"), QStringLiteral("xmin"), QStringLiteral("xmax"), false);
        // Method 2 uses a single weight ymin and a single reduction zmin, so these rows have no
        // upper edit.
        rangeRow(1, QStringLiteral(u"承包商报价平均值权数："), QStringLiteral("ymin"), {}, false);
        rangeRow(2, QStringLiteral(u"最价标价的期望下浮率："), QStringLiteral("zmin"), {}, true);
        break;
    // Any rule other than 1 and 2 gets the method 3 panel.
    default:
        rangeRow(0, QStringLiteral(u"报价有效区间系数"), QStringLiteral("xmin"), QStringLiteral("xmax"), false);
        rangeRow(1, QStringLiteral(u"最价标价的期望下浮率："), QStringLiteral("zmin"), {}, true);
        break;
    }
    grid->setColumnStretch(1, 1);
    return panel;
}

QWidget *TBestPlanMainForm::BuildCombinationPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    m_paramPanels = new QStackedWidget(page);
    // The panels are added in method order, so SetupGrid selects the current method's panel at
    // index Rule - 1.
    for (int rule = 1; rule <= 3; ++rule)
        m_paramPanels->addWidget(BuildParamPanel(rule));
    m_paramPanels->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(m_paramPanels);

    auto *middle = new QHBoxLayout;
    m_grid = new QTableView(page);
    m_grid->setObjectName(QStringLiteral("grdCompose"));
    // The view edits TBestPlan's grid directly, and the model checks each entry in its setData.
    m_grid->setModel(&m_plan.Grid());
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    middle->addWidget(m_grid, 1);
    auto *buttons = new QVBoxLayout;
    QPushButton *add = Button(QStringLiteral(u"增加组合"), "btnAddCompose", page);
    QPushButton *del = Button(QStringLiteral(u"删除组合"), "btnDeleteCompose", page);
    QPushButton *save = Button(QStringLiteral(u"保存"), "btnSave", page);
    QPushButton *calc = Button(QStringLiteral(u"计算"), "btnCalc", page);
    for (QPushButton *b : {add, del, save, calc})
        buttons->addWidget(b);
    buttons->addStretch();
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);
    connect(add, &QPushButton::clicked, this, &TBestPlanMainForm::AddCombination);
    connect(del, &QPushButton::clicked, this, &TBestPlanMainForm::DeleteCombination);
    connect(save, &QPushButton::clicked, this, &TBestPlanMainForm::SaveCombinations);
    connect(calc, &QPushButton::clicked, this, &TBestPlanMainForm::Calculate);

    auto *best = new QHBoxLayout;
    best->addWidget(new QLabel(QStringLiteral(u"最佳标价："), page));
    m_lblBestValue = new QLabel(page);
    m_lblBestValue->setObjectName(QStringLiteral("lblBestValue"));
    m_lblBestValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = m_lblBestValue->font();
    f.setBold(true);
    m_lblBestValue->setFont(f);
    best->addWidget(m_lblBestValue);
    best->addStretch();
    layout->addLayout(best);

    auto *spread = new QGroupBox(QStringLiteral(u"最佳标价的分布（每个组合模拟 %1 次）").arg(SpreadTrials), page);
    spread->setObjectName(QStringLiteral("grpSpread"));
    auto *spreadLayout = new QVBoxLayout(spread);
    m_lblSpread = new QLabel(spread);
    m_lblSpread->setObjectName(QStringLiteral("lblSpread"));
    spreadLayout->addWidget(m_lblSpread);
    m_chart = new TPriceHistogram(spread);
    spreadLayout->addWidget(m_chart, 1);
    auto *mine = new QHBoxLayout;
    mine->addWidget(new QLabel(QStringLiteral(u"我方报价："), spread));
    m_edtMyPrice = new QLineEdit(spread);
    m_edtMyPrice->setObjectName(QStringLiteral("edtMyPrice"));
    m_edtMyPrice->setFixedWidth(160);
    mine->addWidget(m_edtMyPrice);
    m_lblShare = new QLabel(spread);
    m_lblShare->setObjectName(QStringLiteral("lblShare"));
    mine->addWidget(m_lblShare, 1);
    m_btnCopyChart = Button(QStringLiteral(u"复制图片"), "btnCopyChart", spread);
    mine->addWidget(m_btnCopyChart);
    spreadLayout->addLayout(mine);
    layout->addWidget(spread, 1);
    // textChanged also fires on programmatic changes, so the share follows every change of the
    // price text.
    connect(m_edtMyPrice, &QLineEdit::textChanged, this, &TBestPlanMainForm::UpdateShare);
    connect(m_btnCopyChart, &QPushButton::clicked, this, &TBestPlanMainForm::CopyChart);
    // Runs last, after every widget it touches exists. Until a calculation, the price edit and the
    // copy button stay disabled.
    ClearSpread();
    return page;
}

void TBestPlanMainForm::ShowStep(int step)
{
    m_step = step;
    // Steps are numbered from 1 and pages from 0. Only the current step's caption stays visible.
    m_pages->setCurrentIndex(step - 1);
    for (int i = 0; i < m_stepButtons.size(); ++i)
        m_stepButtons[i]->setVisible(i == step - 1);
}

int TBestPlanMainForm::SelectedId(QTableWidget *table) const
{
    const QList<QTableWidgetItem *> items = table->selectedItems();
    if (items.isEmpty())
        return 0;
    // 0 means no selection. The first selected item gives the id, since every cell of a row
    // carries it.
    return items.first()->data(Qt::UserRole).toInt();
}

// --- step 1 -----------------------------------------------------------------

void TBestPlanMainForm::LoadProjects(int selectId)
{
    // The projects are read again on every load, and the table rows are overwritten in place after
    // the row count is set.
    const auto projects = m_plan.Data().Projects();
    m_tblProjects->setRowCount(int(projects.size()));
    for (int r = 0; r < projects.size(); ++r)
        SetRow(m_tblProjects, r, projects[r].id, {projects[r].name, projects[r].rule});
    // Without a matching id the first row is selected, so the list keeps a selection after a
    // deletion.
    Select(m_tblProjects, selectId);
}

void TBestPlanMainForm::AddProject()
{
    Guarded([this] {
        const auto projects = m_plan.Data().Projects();
        TInputForm form(TInputForm::TMode::NewProject,
                        [&projects](const QString &name) {
                            // A name counts as taken when it equals a stored name after the stored
                            // name is trimmed.
                            return std::any_of(projects.begin(), projects.end(),
                                               [&](const auto &p) { return p.name.trimmed() == name; });
                        },
                        this);
        if (!RunInput(form))
            return;
        // AddProject returns the new id, which selects the new row after the reload.
        LoadProjects(m_plan.Data().AddProject(form.Name(), form.Rule()));
    });
}

void TBestPlanMainForm::EditProject()
{
    const int id = SelectedId(m_tblProjects);
    if (id == 0) {
        ShowMessage(ErrorCaption, QStringLiteral(u"请选择工程名称"), TMsgIcon::Error);
        return;
    }
    Guarded([this, id] {
        const auto projects = m_plan.Data().Projects();
        // The list is read afresh, so the project may no longer exist; in that case nothing
        // happens.
        const auto self = std::find_if(projects.begin(), projects.end(), [id](const auto &p) { return p.id == id; });
        if (self == projects.end())
            return;
        // A project whose stored method text is none of the three cannot be edited here.
        if (RuleNumber(self->rule) == 0) {
            ShowMessage(WarningCaption, QStringLiteral(u"评标方法选择错误"), TMsgIcon::Warning);
            return;
        }
        TInputForm form(TInputForm::TMode::ChangeProject,
                        [&projects, id](const QString &name) {
                            // The project's own entry is excluded, so keeping the current name is
                            // allowed.
                            return std::any_of(projects.begin(), projects.end(),
                                               [&](const auto &p) { return p.id != id && p.name.trimmed() == name; });
                        },
                        this);
        form.SetProject(self->name, self->rule.trimmed());
        if (!RunInput(form))
            return;
        m_plan.Data().UpdateProject(id, form.Name(), form.Rule());
        LoadProjects(id);
    });
}

void TBestPlanMainForm::DeleteProject()
{
    const int id = SelectedId(m_tblProjects);
    if (id == 0) {
        ShowMessage(ErrorCaption, QStringLiteral(u"请选择工程名称"), TMsgIcon::Error);
        return;
    }
    const QString name = m_tblProjects->selectedItems().first()->text();
    if (!AskYesNo(QStringLiteral(u"删除确认"),
                  QStringLiteral(u"确定要删除工程“%1”及其全部测算数据吗？").arg(name)))
        return;
    // The question is asked before Guarded, so declining touches nothing stored; a failed deletion
    // shows its message and leaves the list as it was.
    Guarded([this, id] {
        m_plan.Data().DeleteProject(id);
        LoadProjects();
    });
}

// --- step 2 -----------------------------------------------------------------

void TBestPlanMainForm::LoadPlans(int selectId)
{
    const auto plans = m_plan.Data().Plans(m_plan.CurrentProjectID);
    m_tblPlans->setRowCount(int(plans.size()));
    for (int r = 0; r < plans.size(); ++r)
        SetRow(m_tblPlans, r, plans[r].id, {plans[r].name, plans[r].bestValue});
    Select(m_tblPlans, selectId);
}

void TBestPlanMainForm::AddPlan()
{
    Guarded([this] {
        // Pending parameters of the current run are written before the run list changes.
        m_plan.WriteParams();
        // The new run's id selects its row after the reload.
        LoadPlans(m_plan.Data().AddPlan(m_plan.CurrentProjectID).id);
    });
}

void TBestPlanMainForm::DeletePlan()
{
    const int id = SelectedId(m_tblPlans);
    if (id == 0) {
        ShowMessage(WarningCaption, QStringLiteral(u"请选择测算次数"), TMsgIcon::Warning);
        return;
    }
    const QString name = m_tblPlans->selectedItems().first()->text();
    if (!AskYesNo(QStringLiteral(u"删除确认"),
                  QStringLiteral(u"确定要删除“%1”及其竞争对手和报价组合吗？").arg(name)))
        return;
    Guarded([this, id] {
        // Otherwise the pending parameters of the current run are written before the deletion.
        if (id == m_plan.CurrentPlanID) {
            m_plan.CurrentPlanID = 0; // its pending parameters go with it
            m_plan.ParamsModified = false;
        }
        m_plan.WriteParams();
        m_plan.Data().DeletePlan(id);
        LoadPlans();
    });
}

// --- step 3 -----------------------------------------------------------------

void TBestPlanMainForm::LoadContractors(int selectId)
{
    // Competitors belong to the current run, not to the project.
    const auto contractors = m_plan.Data().Contractors(m_plan.CurrentPlanID);
    m_tblContractors->setRowCount(int(contractors.size()));
    for (int r = 0; r < contractors.size(); ++r)
        SetRow(m_tblContractors, r, contractors[r].id, {contractors[r].name});
    Select(m_tblContractors, selectId);
}

void TBestPlanMainForm::AddContractor()
{
    Guarded([this] {
        const auto contractors = m_plan.Data().Contractors(m_plan.CurrentPlanID);
        TInputForm form(TInputForm::TMode::NewContractor,
                        [&contractors](const QString &name) {
                            return std::any_of(contractors.begin(), contractors.end(),
                                               [&](const auto &c) { return c.name.trimmed() == name; });
                        },
                        this);
        // A new competitor starts with an empty name; RenameContractor passes the current name
        // instead.
        form.SetContractor(m_plan.Data().ContractorNames(), QString());
        if (!RunInput(form))
            return;
        // The new competitor's id selects its row after the reload.
        LoadContractors(m_plan.Data().AddContractor(m_plan.CurrentPlanID, form.Name()));
    });
}

void TBestPlanMainForm::DeleteContractor()
{
    const int id = SelectedId(m_tblContractors);
    // An empty table leaves nothing to select, so the message asks for a competitor list to be
    // created.
    if (id == 0) {
        ShowMessage(ErrorCaption, QStringLiteral(u"请创建可能的竞争对手名单"), TMsgIcon::Error);
        return;
    }
    const QString name = m_tblContractors->selectedItems().first()->text();
    if (!AskYesNo(QStringLiteral(u"删除确认"), QStringLiteral(u"确定要删除可能的竞争对手“%1”吗？").arg(name)))
        return;
    Guarded([this, id] {
        m_plan.Data().DeleteContractor(id);
        LoadContractors();
    });
}

void TBestPlanMainForm::RenameContractor()
{
    const int id = SelectedId(m_tblContractors);
    if (id == 0) {
        ShowMessage(ErrorCaption, QStringLiteral(u"请选择可能的竞争对手"), TMsgIcon::Error);
        return;
    }
    Guarded([this, id] {
        const auto contractors = m_plan.Data().Contractors(m_plan.CurrentPlanID);
        const auto self =
            std::find_if(contractors.begin(), contractors.end(), [id](const auto &c) { return c.id == id; });
        if (self == contractors.end())
            return;
        TInputForm form(TInputForm::TMode::RenameContractor,
                        [&contractors, id](const QString &name) {
                            return std::any_of(contractors.begin(), contractors.end(),
                                               [&](const auto &c) { return c.id != id && c.name.trimmed() == name; });
                        },
                        this);
        form.SetContractor(m_plan.Data().ContractorNames(), self->name);
        if (!RunInput(form))
            return;
        m_plan.Data().RenameContractor(id, form.Name());
        LoadContractors(id);
    });
}

// --- step 4 -----------------------------------------------------------------

void TBestPlanMainForm::SetupGrid()
{
    // TBestPlan builds the columns and loads the combinations first. The panel, parameters and
    // best value are then shown from the state that load leaves.
    m_plan.SetupGrid();
    m_paramPanels->setCurrentIndex(m_plan.Rule - 1);
    ShowParams();
    ShowBestValue();
    ClearSpread();
    // Fits the label column to texts such as "组合 12".
    m_grid->resizeColumnToContents(0);
}

void TBestPlanMainForm::ShowParams()
{
    // Only the current method's edits exist under its prefix. value() yields null for fields the
    // panel lacks, such as ymax under method 2, so those fields are skipped.
    for (const QString &field : {QStringLiteral("b"), QStringLiteral("xmin"), QStringLiteral("xmax"),
                                 QStringLiteral("ymin"), QStringLiteral("ymax"), QStringLiteral("zmin"),
                                 QStringLiteral("zmax")})
        if (QLineEdit *e = m_paramEdits.value(QString::number(m_plan.Rule) + u':' + field))
            e->setText(Field(m_plan.Params, field));
}

void TBestPlanMainForm::ParamEdited(int rule, const QString &field, QLineEdit *edit)
{
    // The checks run in this order. b must be a decimal. Under method 1, zmin and zmax must be
    // non-negative integers. Otherwise a lone "-" passes while the number is being typed. zmin
    // under methods 2 and 3 must be a non-negative integer, and every other field an integer. For
    // example, "1.5" in xmin fails the last check.
    const QString text = edit->text().trimmed();
    QString message;
    if (!text.isEmpty()) {
        if (field == u"b") {
            if (!IsDecimalText(text))
                message = QStringLiteral(u"您只能输入整数或小数");
        } else if (rule == 1 && (field == u"zmin" || field == u"zmax")) {
            if (!IsIntegerText(text) || text.toInt() < 0)
                message = QStringLiteral(u"您只能输入零或正整数 ");
        } else if (text == u"-") {
            // a minus sign on its own while the number is being typed
        } else if (field == u"zmin") {
            if (!IsIntegerText(text))
                message = rule == 2 ? QStringLiteral(u"您只能输入零或正整数") : QStringLiteral(u"您只能输入整数");
            else if (text.toInt() < 0)
                message = QStringLiteral(u"您只能输入零或正整数 ");
        } else if (!IsIntegerText(text)) {
            message = rule == 1 && (field == u"ymin" || field == u"ymax") ? QStringLiteral(u"您只能输入整数 ")
                                                                         : QStringLiteral(u"您只能输入整数");
        }
    }
    if (!message.isEmpty()) {
        ShowMessage(ErrorCaption, message, TMsgIcon::Error);
        // A rejected entry is cleared, so the stored parameter becomes empty rather than keeping
        // the rejected text.
        edit->clear();
    }
    Field(m_plan.Params, field) = edit->text().trimmed();
    // Set on every edit, even one that brings back the stored text.
    m_plan.ParamsModified = true;
}

void TBestPlanMainForm::TidyRows()
{
    Guarded([this] { m_plan.TidyRows(); });
}

void TBestPlanMainForm::DeleteCombinationRow(int row)
{
    Guarded([this, row] { m_plan.DeleteCombinationRow(row); });
}

bool TBestPlanMainForm::ValidateInputs()
{
    bool valid = false;
    // An exception counts as a failed validation.
    Guarded([this, &valid] { valid = m_plan.ValidateInputs(); });
    return valid;
}

void TBestPlanMainForm::AddCombination()
{
    // The cursor goes to the weight column of the new row.
    m_grid->setCurrentIndex(m_plan.Grid().index(m_plan.Grid().AddRow(), 1));
    // AddRow does not set the modified flag itself.
    m_plan.Grid().SetModified(true);
}

void TBestPlanMainForm::DeleteCombination()
{
    // The view's rows are 0-based while TBestPlan counts rows from 1. With no current cell, row 1
    // is taken.
    const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() + 1 : 1;
    Guarded([this, current] {
        if (m_plan.Grid().Rows() > 1) {
            m_plan.DeleteCombinationRow(current);
        } else {
            // The only row is deleted and replaced by an empty one, so the grid always keeps a row
            // to type into.
            m_plan.DeleteCombinationRow(1);
            m_plan.Grid().AddRow();
        }
    });
}

void TBestPlanMainForm::SaveCombinations()
{
    Guarded([this] {
        // The parameters are marked pending so that WriteParams handles them on every save, even
        // without an edit.
        m_plan.ParamsModified = true;
        m_plan.WriteParams();
        // Rows without entries are removed before saving, so they are never stored.
        m_plan.TidyRows();
        m_plan.SaveCombinations(m_plan.CurrentPlanID);
    });
}

void TBestPlanMainForm::Calculate()
{
    // The old spread is cleared first, so a failed calculation shows no chart from an earlier run.
    ClearSpread();
    Guarded([this] {
        // ValidateInputs and EvaluatePlan show their own messages, so a false result ends here
        // quietly.
        if (!m_plan.ValidateInputs())
            return;
        if (!m_plan.EvaluatePlan())
            return;
        ShowBestValue();
        m_chart->SetSpread(m_plan.ComputeSpread(SpreadTrials));
        const TPriceSpread &s = m_chart->Spread();
        // When no combination has a result the spread is empty, and the panel is cleared again.
        if (s.IsEmpty()) {
            ClearSpread();
            return;
        }
        // Shows the mean and the 5 % and 95 % quantiles of the trial means, each in "0.000" form.
        m_lblSpread->setText(QStringLiteral(u"均值：%1    5%分位：%2    95%分位：%3")
                                 .arg(FormatPrice(s.Mean()), FormatPrice(s.Percentile(0.05)),
                                      FormatPrice(s.Percentile(0.95))));
        m_edtMyPrice->setEnabled(true);
        m_btnCopyChart->setEnabled(true);
        // Refreshes the share for a price typed before this calculation.
        UpdateShare();
    });
}

void TBestPlanMainForm::ShowBestValue()
{
    m_lblBestValue->setText(m_plan.BestValue);
}

void TBestPlanMainForm::ClearSpread()
{
    m_chart->Clear();
    m_lblSpread->setText(QString());
    m_lblShare->setText(QString());
    m_edtMyPrice->setEnabled(false);
    m_btnCopyChart->setEnabled(false);
}

void TBestPlanMainForm::UpdateShare()
{
    const TPriceSpread &s = m_chart->Spread();
    const QString text = m_edtMyPrice->text().trimmed();
    // Without a spread or a price, the marker and the share text are removed.
    if (s.IsEmpty() || text.isEmpty()) {
        m_chart->SetMarkedPrice(std::nullopt);
        m_lblShare->setText(QString());
        return;
    }
    if (!IsDecimalText(text)) {
        m_chart->SetMarkedPrice(std::nullopt);
        m_lblShare->setText(QStringLiteral(u"请输入数字"));
        return;
    }
    const double price = text.toDouble();
    m_chart->SetMarkedPrice(price);
    // The share is a fraction shown as a percentage with one decimal: 0.1234 reads 12.3.
    m_lblShare->setText(QStringLiteral(u"模拟中成为最接近评标基准价的有效报价的比例：%1%")
                            .arg(QString::number(s.WinShare(price) * 100.0, 'f', 1)));
}

void TBestPlanMainForm::CopyChart()
{
    // Nothing is copied while no spread is shown.
    if (m_chart->Spread().IsEmpty())
        return;
    QApplication::clipboard()->setImage(m_chart->Picture());
}

// --- navigation -------------------------------------------------------------

bool TBestPlanMainForm::Unsaved() const
{
    // Changes count only on step 4, where the grid and the parameters are edited.
    return m_step == 4 && (m_plan.Grid().Modified() || m_plan.ParamsModified);
}

bool TBestPlanMainForm::ConfirmLeaveStep4()
{
    if (!Unsaved())
        return true;
    // Cancel keeps the dialog on step 4 with nothing changed.
    const TMsgAnswer answer = Prompt().message(QStringLiteral(u"提示"), QStringLiteral(u"测算数据已修改，是否保存？"),
                                               TMsgIcon::Question, TMsgButtons::YesNoCancel);
    if (answer == TMsgAnswer::Cancel)
        return false;
    if (answer == TMsgAnswer::Yes) {
        // Leaving is allowed only if nothing is still unsaved after the save, so a failed save
        // keeps the dialog on step 4.
        SaveCombinations();
        return !Unsaved();
    }
    // Not saved: the parameters go back to their stored values.
    return Guarded([this] { m_plan.OpenPlan(m_plan.CurrentPlanID); });
}

void TBestPlanMainForm::Next()
{
    switch (m_step) {
    case 1: {
        const int id = SelectedId(m_tblProjects);
        if (id == 0) {
            ShowMessage(ErrorCaption, QStringLiteral(u"请选择工程名"), TMsgIcon::Error);
            return;
        }
        const int row = m_tblProjects->row(m_tblProjects->selectedItems().first());
        // The method text is read from the selected row's second column.
        const QString rule = m_tblProjects->item(row, 1)->text();
        if (RuleNumber(rule) == 0) {
            ShowMessage(WarningCaption, QStringLiteral(u"评标方法选择错误"), TMsgIcon::Warning);
            return;
        }
        // Switching to a different project drops the selected run and its pending parameters
        // without writing them.
        if (m_plan.CurrentProjectID != id) {
            m_plan.CurrentPlanID = 0;
            m_plan.ParamsModified = false;
        }
        m_plan.CurrentProjectID = id;
        m_plan.Rule = RuleNumber(rule);
        // The run list selects the run chosen earlier, or else its first row.
        if (!Guarded([this] { LoadPlans(m_plan.CurrentPlanID); }))
            return;
        ShowStep(2);
        m_btnPrior->setEnabled(true);
        break;
    }
    case 2: {
        // Pending parameters are written before another run can be opened.
        if (!Guarded([this] { m_plan.WriteParams(); }))
            return;
        const int id = SelectedId(m_tblPlans);
        if (id == 0) {
            ShowMessage(WarningCaption, QStringLiteral(u"请选择测算次数"), TMsgIcon::Warning);
            return;
        }
        if (!Guarded([this, id] {
                // OpenPlan reads the chosen run's parameters and result before its competitors are
                // listed.
                m_plan.OpenPlan(id);
                LoadContractors();
            }))
            return;
        ShowStep(3);
        break;
    }
    case 3: {
        if (!Guarded([this] {
                // The names are read from storage again, so additions and renames made on this
                // page take effect.
                m_plan.Contractors.clear();
                for (const auto &c : m_plan.Data().Contractors(m_plan.CurrentPlanID))
                    m_plan.Contractors.append(c.name);
            }))
            return;
        if (m_plan.Contractors.isEmpty()) {
            ShowMessage(ErrorCaption, QStringLiteral(u"必须选择可能的竞争对手"), TMsgIcon::Error);
            return;
        }
        // Method 1 sets aside the lowest and the highest bid, so it needs at least three
        // competitors.
        if (m_plan.Rule == 1 && m_plan.Contractors.size() < 3) {
            ShowMessage(ErrorCaption, QStringLiteral(u"必须选择三个或三个以上的可能的竞争对手"), TMsgIcon::Error);
            return;
        }
        if (!Guarded([this] { SetupGrid(); }))
            return;
        ShowStep(4);
        // Step 4 is the last step.
        m_btnNext->setEnabled(false);
        break;
    }
    default:
        break;
    }
}

void TBestPlanMainForm::Prior()
{
    switch (m_step) {
    case 2:
        ShowStep(1);
        m_btnPrior->setEnabled(false);
        break;
    case 3:
        // Reloading shows, in the run list, any best value calculated on step 4.
        Guarded([this] { LoadPlans(m_plan.CurrentPlanID); });
        ShowStep(2);
        break;
    case 4:
        if (!ConfirmLeaveStep4())
            return;
        // After the question, the grid is replaced by one empty row; stored combinations are
        // untouched.
        m_plan.ResetRows();
        ClearSpread();
        ShowStep(3);
        m_btnNext->setEnabled(true);
        break;
    default:
        break;
    }
}

void TBestPlanMainForm::reject()
{
    // The Cancel button and the Escape key reach this override too, so unsaved step 4 changes are
    // asked about before the dialog closes.
    if (!ConfirmLeaveStep4())
        return;
    QDialog::reject();
}
