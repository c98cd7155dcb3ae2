#pragma once

#include "plans/NameTable.h"

#include <QDialog>

class QTableWidget;
class QTableWidgetItem;

// The dialog of a list of names (position categories, departments, machine
// categories): one editable column, toolbar 增加, 删除, 关闭. A changed name
// is posted at once when the cell is left; an empty or existing name is
// refused with the list's message (an empty one stays in edit, an existing
// one is cancelled). Closing posts a pending new row; when that is refused
// the dialog stays open.
class TSetNameListForm : public QDialog
{
    Q_OBJECT

public:
    TSetNameListForm(TNameTable table, QWidget *parent = nullptr);

    QTableWidget *Grid() const { return m_grid; }
    void Add();
    void DeleteCurrent();
    // Posts what is pending; false when it was refused.
    bool PostPending();
    void done(int result) override;

private:
    void Reload();
    void ItemChanged(QTableWidgetItem *item);
    bool PostRow(int row);

    TNameTable m_table;
    QTableWidget *m_grid;
    bool m_filling = false;
};

class TSetZWLBForm : public TSetNameListForm
{
    Q_OBJECT
public:
    TSetZWLBForm(const TNameTable &table, QWidget *parent = nullptr) : TSetNameListForm(table, parent) {}
};

class TSetDepartmentForm : public TSetNameListForm
{
    Q_OBJECT
public:
    TSetDepartmentForm(const TNameTable &table, QWidget *parent = nullptr) : TSetNameListForm(table, parent) {}
};

class TSetMachSortForm : public TSetNameListForm
{
    Q_OBJECT
public:
    TSetMachSortForm(const TNameTable &table, QWidget *parent = nullptr) : TSetNameListForm(table, parent) {}
};
