#pragma once

#include "plans/MachineDM.h"

#include <QDialog>

#include <functional>

class QTableWidget;
class QTableWidgetItem;
class TSelectMachForm;
class TSetMachInfoForm;
class TSetMachSortForm;

// "企业机械设备信息中心": the machines of the project with their owned,
// bought and rented units; 选择... adds machines from the register, 生成文档
// ends the dialog with OK (the tool then writes "施工机械表"), 退出 without.
class TManageSBMainForm : public QDialog
{
    Q_OBJECT

public:
    explicit TManageSBMainForm(TMachDataModule &data, QWidget *parent = nullptr);

    QTableWidget *Grid() const { return m_dbgThisProjMachList; }
    void Choose();
    void DeleteCurrent();
    void Generate();
    void OpenCategories();
    void OpenRegister();
    void Fill();

    // How the sub-dialogs are shown (tests answer them by script).
    std::function<int(TSetMachSortForm &)> RunCategories;
    std::function<int(TSetMachInfoForm &)> RunRegister;

    enum Column { ColName, ColOwned, ColNew, ColRent, ColTotal };

private:
    void ItemChanged(QTableWidgetItem *item);

    TMachDataModule &m_data;
    QTableWidget *m_dbgThisProjMachList;
    bool m_filling = false;
};
