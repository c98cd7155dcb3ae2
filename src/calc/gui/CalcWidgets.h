#pragma once

#include "calc/CalcTables.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>

class QLabel;
class QPushButton;
class QTableView;
class QToolBar;

// An edit of one value of a row (a scheme's parameter): every change goes
// through the column's check when the edit is left or Enter is pressed; a
// refused value puts the previous one back and the edit keeps the focus.
class TCalcFieldEdit : public QLineEdit
{
    Q_OBJECT

public:
    TCalcFieldEdit(const TCalcColumn &column, QWidget *parent = nullptr);

    // The row the edit shows and changes (not owned; null shows nothing).
    void Bind(TCalcRow *row);
    // Shows the row's value again.
    void Refresh();
    // Takes the typed text into the row; false when it was refused.
    bool Commit();
    const TCalcColumn &Column() const { return m_column; }

signals:
    void Changed();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    TCalcColumn m_column;
    TCalcRow *m_row = nullptr;
    bool m_committing = false;
};

// A grid of a list or a library: whole rows, a pick list for lighting units.
QTableView *MakeCalcGrid(TCalcRowsModel *model, QWidget *parent, bool multiSelect);
// The grid's current row, -1 when there is none.
int CurrentGridRow(QTableView *grid);

// The library dialog of both tools: 增加, 删除, 选定 (OK) and 退出 over an
// editable grid with multiple selection. When it closes by any means, a
// changed library that is not empty is saved; the selected rows (in the
// library's order) are what 选定 chose.
class TCalcLibraryDialog : public QDialog
{
    Q_OBJECT

public:
    using TSaver = std::function<void(const QList<TCalcRow> &)>;
    TCalcLibraryDialog(const QString &caption, const QList<TCalcColumn> &columns, const QList<TCalcRow> &rows, TSaver saver,
                       QWidget *parent = nullptr);

    TCalcRowsModel *Model() const { return m_model; }
    QTableView *Grid() const { return m_grid; }
    // The selected rows in library order.
    QList<TCalcRow> SelectedRows() const;
    void done(int result) override;

    void Add();
    void Delete();

private:
    TCalcRowsModel *m_model;
    QTableView *m_grid;
    TSaver m_saver;
    bool m_saved = false;
};

// The scheme chooser of both tools: " 请选择计算方案：" with a flat "删除",
// a read-only grid of the schemes with whole-row selection, 确定 and 取消.
// Double-clicking a row is 确定. 确定 ends with OK only when there is a scheme.
class TCalcSchemeChooser : public QDialog
{
    Q_OBJECT

public:
    using TLister = std::function<QList<TCalcRow>()>;
    using TDeleter = std::function<void(int faid)>;
    TCalcSchemeChooser(const QList<TCalcColumn> &columns, const QStringList &shown, TLister lister, TDeleter deleter,
                       QWidget *parent = nullptr);

    // The FAID of the current row, 0 when there is none.
    int ChosenFAID() const;
    void SelectFAID(int faid);
    void Delete();
    void Accept();
    QPushButton *DeleteButton() const { return m_delete; }
    TCalcRowsModel *Model() const { return m_model; }

private:
    void Reload();
    TCalcRowsModel *m_model;
    QTableView *m_grid;
    QPushButton *m_delete;
    TLister m_lister;
    TDeleter m_deleter;
};
