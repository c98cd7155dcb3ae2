#pragma once

#include "plans/MachineDM.h"

#include <QDialog>

class QComboBox;
class QTableWidget;
class QTableWidgetItem;

// "设置企业机械设备信息": the editable machine register, by category. Every
// cell is written when it is left; the counts take whole numbers only.
class TSetMachInfoForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSetMachInfoForm(TMachDataModule &data, QWidget *parent = nullptr);

    QComboBox *CategoryBox() const { return m_cbSelectMachSort; }
    QTableWidget *Grid() const { return m_dbgEnterpMachList; }
    void Add();
    void DeleteCurrent();
    // The machine of a grid row.
    int MachineAt(int row) const;

    enum Column { ColName, ColCategory, ColModel, ColMake, ColPower, ColQuantity, ColDegree };

private:
    void Fill();
    void ItemChanged(QTableWidgetItem *item);

    TMachDataModule &m_data;
    QComboBox *m_cbSelectMachSort;
    QTableWidget *m_dbgEnterpMachList;
    bool m_filling = false;
};
