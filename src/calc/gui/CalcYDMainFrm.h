#pragma once

#include "CalcWidgets.h"

#include "calc/YDCalc.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QAction;
class QButtonGroup;
class QTabWidget;
class QTableView;

// "施工用电计算": the electricity tool's dialog. It edits one scheme (new or
// opened), checks it, saves it, shows the computed loads and ends with OK
// on 生成文档; the tool then writes the document.
class TCalcYDMain : public QDialog
{
    Q_OBJECT

public:
    explicit TCalcYDMain(TYDDataModule &dm, QWidget *parent = nullptr);

    void NewCommand();
    void OpenCommand();
    void SaveCommand();
    void CalculateCommand();
    void CreateDocCommand();

    void OpenScheme();
    void CloseScheme();
    // Stores the scheme in one transaction; false (after telling why) on failure.
    bool SaveScheme();
    bool CheckScheme();
    // Takes what the page shows into the scheme (the pending edits).
    void PostEdits();

    TYDScheme &Scheme() { return m_scheme; }
    bool SchemeLoaded() const { return m_loaded; }
    QAction *Action(const QString &name) const { return m_actions.value(name); }
    TCalcRowsModel *ListModel(TYDDataModule::TList list) const { return m_models[list]; }
    QTabWidget *Pages() const { return m_pages; }
    QButtonGroup *Modes() const { return m_modes; }
    QLineEdit *PercentEdit() const { return m_percent; }
    TCalcFieldEdit *Edit(const QString &field) const { return m_edits.value(field); }

    // The sub-dialogs, replaceable in tests.
    std::function<int()> ChooseScheme;
    std::function<QList<TCalcRow>(TYDDataModule::TList)> ChooseFromLibrary;

private:
    QWidget *ListPage(TYDDataModule::TList list);
    void ApplyMode();
    void ShowScheme();
    void SetLoaded(bool loaded);

    TYDDataModule &m_dm;
    TYDScheme m_scheme;
    bool m_loaded = false;
    QHash<QString, QAction *> m_actions;
    QHash<QString, TCalcFieldEdit *> m_edits;
    TCalcRowsModel *m_models[4] = {};
    QTableView *m_grids[4] = {};
    QWidget *m_listPages[4] = {};
    QTabWidget *m_pages = nullptr;
    QButtonGroup *m_modes = nullptr;
    QLineEdit *m_percent = nullptr;
};
