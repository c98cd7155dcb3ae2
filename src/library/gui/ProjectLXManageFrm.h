#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

// The project type manager "工程类型管理": the project types every user
// shares, added, renamed and deleted at once (a type some project uses is
// never deleted). "确定" and "取消" only close it.
class TProjectLXForm : public QDialog
{
    Q_OBJECT

public:
    explicit TProjectLXForm(QWidget *parent = nullptr);

    // The number of the type in the current row, 0 without one.
    int CurrentTypeID() const;
    // The version of the selected type as the grid read it (-1: none).
    qint64 CurrentTypeVersion() const;
    void SelectType(int id);

    QTableWidget *Grid() const { return grdTypes; }
    QPushButton *AddButton() const { return btnAdd; }
    QPushButton *DeleteButton() const { return btnDelete; }
    QPushButton *ModifyButton() const { return btnModify; }
    QPushButton *OkButton() const { return btnOK; }
    QPushButton *CancelButton() const { return btnCancel; }

    void AddType();
    void DeleteType();
    void ModifyType();

private:
    void Reload(int selectId);
    void Guarded(void (TProjectLXForm::*work)());

    QTableWidget *grdTypes;
    QPushButton *btnAdd;
    QPushButton *btnDelete;
    QPushButton *btnModify;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
