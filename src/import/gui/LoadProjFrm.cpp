/*
 * Lets the user pick a project of the project-management program and the chart kinds to import for
 * it. The constructor builds the grid and the kind boxes, then reads the project list through
 * m_source. Selecting a grid row loads that project's chart files into m_charts, which enables
 * only the kinds present. Confirm hands m_charts and the checked kinds to the tool's ImportCharts
 * with a progress callback, and closes the dialog only when that returns true.
 */
#include "LoadProjFrm.h"

#include "platform/core/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral(u"导入Ganvo2000数据");

} // namespace

TLoadProjForm::TLoadProjForm(TGetPMData &tool, QWidget *parent) : QDialog(parent), m_tool(tool)
{
    setObjectName(QStringLiteral("TLoadProjForm"));
    setWindowTitle(QStringLiteral(u"导入KavioGanvo2000数据"));
    resize(520, FormHeight);
    setFixedHeight(FormHeight);

    m_grid = new QTableWidget(0, 1);
    m_grid->setObjectName(QStringLiteral("grdProject"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral(u"工程项目名称")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *kinds = new QGroupBox(QStringLiteral(u"导入内容"));
    auto *grid = new QVBoxLayout(kinds);
    for (int k = 0; k < PMCharts::KindCount; ++k) {
        m_kinds[size_t(k)] = new QCheckBox(PMCharts::Kinds()[size_t(k)]);
        // Boxes stay disabled until a project's charts show that kind present.
        m_kinds[size_t(k)]->setEnabled(false);
        grid->addWidget(m_kinds[size_t(k)]);
    }
    grid->addStretch(1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 3);
    middle->addWidget(kinds, 2);

    m_progress = new QProgressBar;
    m_progress->hide();
    auto *ok = new QPushButton(QStringLiteral(u"确定"));
    auto *cancel = new QPushButton(QStringLiteral(u"取消"));
    ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addStretch(0);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous)
            LoadChartFiles(row);
    });
    connect(ok, &QPushButton::clicked, this, &TLoadProjForm::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The program installs its data source "Proj"; without it there is nothing to read.
    if (!OdbcDataSourcePresent(QStringLiteral("Proj"))) {
        // Each early return leaves the dialog shown with an empty grid and disabled boxes.
        ShowMessage(kCaption, QStringLiteral(u"您尚未安装KavioGanvo2000工程项目管理系统！"), TMsgIcon::Warning);
        return;
    }
    if (!m_source.Connect()) {
        QApplication::beep();
        ShowMessage(kCaption, QStringLiteral(u"连接项目管理的数据库出错") + u'\n' + m_source.Error(), TMsgIcon::Error);
        return;
    }
    // The wait cursor is restored before any message, whether the read succeeds or not.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = m_source.LoadProjects(&m_projects);
    QApplication::restoreOverrideCursor();
    if (!loaded) {
        ShowMessage(kCaption, QStringLiteral(u"读取Ganvo2000数据出错！") + u'\n' + m_source.Error(), TMsgIcon::Error);
        return;
    }
    m_grid->setRowCount(int(m_projects.size()));
    for (int r = 0; r < m_projects.size(); ++r)
        m_grid->setItem(r, 0, new QTableWidgetItem(m_projects[r].PrjName));
    // Selecting row 0 moves the current row away from -1, so the connection above loads the first
    // project's charts.
    if (!m_projects.isEmpty())
        m_grid->setCurrentCell(0, 0);
}

TLoadProjForm::~TLoadProjForm() = default;

void TLoadProjForm::Run(TGetPMData &tool, QWidget *parent)
{
    TLoadProjForm form(tool, parent);
    form.exec();
    // Pops every override cursor still stacked once the dialog closes, so none outlives it.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool TLoadProjForm::LoadChartFiles(int row)
{
    // Reset first, and again on failure, so a failed read or an out-of-range row enables no kind.
    m_charts = TProjDataSource::TCharts();
    bool ok = row >= 0 && row < m_projects.size() && m_source.LoadChartFiles(m_projects[row].PrjID, &m_charts);
    if (!ok)
        m_charts = TProjDataSource::TCharts();
    for (int k = 0; k < PMCharts::KindCount; ++k)
        m_kinds[size_t(k)]->setEnabled(m_charts.Present[size_t(k)]);
    return ok;
}

void TLoadProjForm::Confirm()
{
    std::array<bool, PMCharts::KindCount> checked{};
    for (int k = 0; k < PMCharts::KindCount; ++k)
        checked[size_t(k)] = m_kinds[size_t(k)]->isEnabled() && m_kinds[size_t(k)]->isChecked();
    m_progress->setValue(0);
    m_progress->show();
    // The callback sets the bar's maximum on each step, so the total comes with every report of
    // progress.
    const bool done = m_tool.ImportCharts(m_charts, checked, [this](int step, int total) {
        m_progress->setMaximum(total);
        m_progress->setValue(step);
    });
    m_progress->hide();
    // When the import returns false, the dialog stays open for another try.
    if (done)
        accept();
}
