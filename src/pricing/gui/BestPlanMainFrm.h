#pragma once

#include "InputFrm.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class TBestPlan;
class TPriceHistogram;

// The wizard "测算最佳方案" of the bid price simulation: 1 the project, 2 the
// calculation run, 3 the possible competitors, 4 the parameters and the
// predicted combinations, with the best price and its spread.
class TBestPlanMainForm : public QDialog
{
    Q_OBJECT

public:
    // Trials of the spread shown after a calculation.
    static constexpr int SpreadTrials = 10000;

    explicit TBestPlanMainForm(TBestPlan &plan, QWidget *parent = nullptr);
    ~TBestPlanMainForm() override;

    // Opens the simulation's database in `dataPath` and runs the wizard; a
    // database that cannot be opened is reported.
    static void Execute(const QString &dataPath, QWidget *parent);

    // How the input dialog is run (replaced by tests): true for "确定".
    std::function<bool(TInputForm &)> RunInput;

    int Step() const { return m_step; }
    TBestPlan &Plan() { return m_plan; }

    // The method number of a stored text.
    static int RuleNumber(const QString &text);
    // Columns and rows of the combination grid for the chosen run.
    void SetupGrid();
    bool ValidateInputs();
    void TidyRows();
    void DeleteCombinationRow(int row);

    // The buttons.
    void AddProject();
    void EditProject();
    void DeleteProject();
    void AddPlan();
    void DeletePlan();
    void AddContractor();
    void DeleteContractor();
    void RenameContractor();
    void AddCombination();
    void DeleteCombination();
    void SaveCombinations();
    void Calculate();
    void Next();
    void Prior();

    // The spread of the last calculation and the share of the typed price.
    void UpdateShare();
    // The chart as a picture on the clipboard.
    void CopyChart();

    void reject() override;

private:
    QWidget *BuildProjectPage();
    QWidget *BuildPlanPage();
    QWidget *BuildContractorPage();
    QWidget *BuildCombinationPage();
    QWidget *BuildParamPanel(int rule);
    void ShowStep(int step);
    void LoadProjects(int selectId = 0);
    void LoadPlans(int selectId = 0);
    void LoadContractors(int selectId = 0);
    void ShowParams();
    void ParamEdited(int rule, const QString &field, QLineEdit *edit);
    int SelectedId(QTableWidget *table) const;
    // Asks about unsaved input of step 4; false when the user stays.
    bool ConfirmLeaveStep4();
    bool Unsaved() const;
    void ShowBestValue();
    void ClearSpread();
    bool Guarded(const std::function<void()> &work);

    TBestPlan &m_plan;
    int m_step = 1;
    bool m_filling = false;

    QList<QPushButton *> m_stepButtons;
    QStackedWidget *m_pages = nullptr;
    QTableWidget *m_tblProjects = nullptr;
    QTableWidget *m_tblPlans = nullptr;
    QTableWidget *m_tblContractors = nullptr;
    QStackedWidget *m_paramPanels = nullptr;
    QHash<QString, QLineEdit *> m_paramEdits; // "<rule>:<field>"
    QTableView *m_grid = nullptr;
    QLabel *m_lblBestValue = nullptr;
    TPriceHistogram *m_chart = nullptr;
    QLineEdit *m_edtMyPrice = nullptr;
    QLabel *m_lblShare = nullptr;
    QLabel *m_lblSpread = nullptr;
    QPushButton *m_btnCopyChart = nullptr;
    QPushButton *m_btnPrior = nullptr;
    QPushButton *m_btnNext = nullptr;
};
