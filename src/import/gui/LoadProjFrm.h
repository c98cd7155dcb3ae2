#pragma once

#include "import/TGetPMData.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QProgressBar;
class QTableWidget;

// The dialog "导入KavioGanvo2000数据": a project of the project-management
// program and the kinds of its charts to add as pictures.
class TLoadProjForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int FormHeight = 388;

    explicit TLoadProjForm(TGetPMData &tool, QWidget *parent = nullptr);
    ~TLoadProjForm() override;

    static void Run(TGetPMData &tool, QWidget *parent);

    // The chart files of the project in row `row`; false on an error.
    bool LoadChartFiles(int row);
    // "确定".
    void Confirm();

    QTableWidget *ProjectGrid() const { return m_grid; }
    QCheckBox *KindBox(int kind) const { return m_kinds[size_t(kind)]; }
    QProgressBar *Progress() const { return m_progress; }

private:
    TGetPMData &m_tool;
    TProjDataSource m_source;
    QList<TProjDataSource::TProject> m_projects;
    TProjDataSource::TCharts m_charts;
    QTableWidget *m_grid = nullptr;
    std::array<QCheckBox *, PMCharts::KindCount> m_kinds{};
    QProgressBar *m_progress = nullptr;
};
