#pragma once

#include "plans/RYDM.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TSetDepartmentForm;
class TSetRYInfoForm;
class TSetZWLBForm;

// "企业管理人员信息中心": the positions of the project in a tree, the people
// of the chosen department with check boxes for the selected position, the
// people of that position, and everybody with a position. Checking or
// unchecking a person writes the assignment at once; 生成文档 ends the dialog
// with OK (the tool then writes "主要人员表" and "主要人员简历表").
class TManageRYMainForm : public QDialog
{
    Q_OBJECT

public:
    explicit TManageRYMainForm(TRYDataModule &data, QWidget *parent = nullptr);

    void FillPositionTree();
    void FillPersonnelList();
    void FillProjectMemberList();
    void FillDepartmentFilter();
    // Writes or removes the assignment a row's check box asks for.
    void ApplyAssignment(QTreeWidgetItem *row);
    void DepartmentChanged();

    QTreeWidget *PositionTree() const { return m_tvZWLB; }
    QTreeWidget *PersonnelList() const { return m_lvPersonnel; }
    QTreeWidget *PositionPeople() const { return m_lvPrjPersonnel; }
    QTreeWidget *SelectedList() const { return m_lvSelected; }
    QComboBox *DepartmentBox() const { return m_ckbDepartmentSort; }
    // 0: "投入本项目的人员列表", 1: "选择项目人员".
    int CurrentView() const;
    // Selects the tree node of a category (0: the root).
    void SelectPosition(int zwlbid);

    std::function<int(TSetZWLBForm &)> RunCategories;
    std::function<int(TSetDepartmentForm &)> RunDepartments;
    std::function<int(TSetRYInfoForm &)> RunPeople;

    void OpenCategories();
    void OpenDepartments();
    void OpenPeople();
    void Generate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PositionSelected();
    void MarkPositionPeople();
    int SelectedCategory() const;
    QTreeWidgetItem *PersonRow(int pid, const QString &positions);

    TRYDataModule &m_data;
    QTreeWidget *m_tvZWLB;
    QStackedWidget *m_views;
    QTreeWidget *m_lvSelected;
    QComboBox *m_ckbDepartmentSort;
    QTreeWidget *m_lvPersonnel;
    QTreeWidget *m_lvPrjPersonnel;
    bool m_filling = false;
};
