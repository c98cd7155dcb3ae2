#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TQuarix;

// The dialog "导入Kavio造价数据": a project of the cost database, one of its
// contract sections and the reports to write.
class TQuarixMainForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int NormalHeight = 447;
    static constexpr int PathHeight = 482;

    explicit TQuarixMainForm(TQuarix &tool, QWidget *parent = nullptr);
    ~TQuarixMainForm() override;

    // Runs the dialog for the tool: connects first (asking for the file when
    // that fails); true when it ends with "确定", the choices given to the tool.
    static bool Run(TQuarix &tool, QWidget *parent);

    // The section tree: the sections of a top node (12 路线标, 13 独立桥梁标)
    // of the current project, read once.
    void LoadContractSections(QTreeWidgetItem *top);
    void ClearContractSections();
    // "...": the file choice.
    void ChooseFile();
    // "设置Quarix2000所在路径" / "关闭".
    void TogglePathPanel();
    // "确定".
    void Confirm();
    // Shows the tool's projects in the grid.
    void ShowProjects();

    QTableWidget *ProjectGrid() const { return m_grid; }
    QTreeWidget *SectionTree() const { return m_tree; }
    QCheckBox *ReportBox(int kind) const { return m_reports[size_t(kind)]; }
    QCheckBox *QuotaBox() const { return m_quota; }
    QPushButton *PathButton() const { return m_pathButton; }
    QWidget *PathPanel() const { return m_pathPanel; }

private:
    void SelectionChanged();
    int SelectedNodeKind() const;

    TQuarix &m_tool;
    QTableWidget *m_grid = nullptr;
    QTreeWidget *m_tree = nullptr;
    std::array<QCheckBox *, 12> m_reports{};
    QCheckBox *m_quota = nullptr;
    QPushButton *m_pathButton = nullptr;
    QWidget *m_pathPanel = nullptr;
    QLineEdit *m_pathEdit = nullptr;
};
