#pragma once

#include "plans/MachineDM.h"

#include <QDialog>

class QComboBox;
class QTreeWidget;

// "选择该工程所需机械设备": the register with check boxes, by category.
class TSelectMachForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSelectMachForm(TMachDataModule &data, QWidget *parent = nullptr);

    // Shows the chooser (through RunModal); true when it ends with 确定.
    bool SelectMachines();
    // The checked machines in list order.
    QList<TMachDataModule::TChosen> Checked() const;

    QComboBox *CategoryBox() const { return m_ckbSelectMachSort; }
    QTreeWidget *List() const { return m_lvMachList; }
    // How the dialog is shown (tests answer it by script).
    static std::function<int(TSelectMachForm &)> RunModal;

private:
    void FillList();

    TMachDataModule &m_data;
    QComboBox *m_ckbSelectMachSort;
    QTreeWidget *m_lvMachList;
};
