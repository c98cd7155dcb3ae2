#pragma once

#include "CalcWidgets.h"

#include "calc/YSCalc.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QTabWidget;
class QTableView;
class TBidContainer;
class TBidTool;
class TCalcRowsModel;

// "设置方案": the water tool's dialog. It edits one scheme at a time (new or
// opened), keeps it in memory until it is saved, computes it and, on
// 生成文档, writes the document "施工用水计算" into the tool's container.
class TSetFAInfoForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSetFAInfoForm(TdmYS &dm, QWidget *parent = nullptr);
    ~TSetFAInfoForm() override;

    // The container the document is built in (copied from the tool), and the
    // tool that takes the finished document.
    TBidContainer *Container = nullptr;
    TBidTool *Tool = nullptr;

    bool SchemeOpen = false;
    QString ResultText;
    bool DocumentMade = false;
    QString DocumentPath;

    // Shows the dialog; after 生成文档 the document goes to the tool's box.
    void RunCalculation();
    void NewScheme();
    void OpenScheme(int faid);
    void CloseScheme();
    bool AskSaveScheme();
    bool CheckSchemeName();
    // Stores the scheme; false (after telling why) when the database refused it.
    bool SaveScheme();
    // Saves and computes; raises TBidError with the reasons it cannot compute.
    void Calculate();
    void GenerateDocument();

    // The commands of the menus and the toolbar.
    void OpenCommand();
    void SaveCommand();
    void CalculateCommand();
    void CreateDocCommand();

    QAction *Action(const QString &name) const { return m_actions.value(name); }
    TYSScheme &Scheme() { return m_scheme; }
    const TYSResult &Result() const { return m_result; }
    TCalcRowsModel *SiteModel() const { return m_siteModel; }
    TCalcRowsModel *MachineModel() const { return m_machineModel; }
    QTabWidget *Pages() const { return m_pages; }
    TCalcFieldEdit *Edit(const QString &field) const { return m_edits.value(field); }
    QCheckBox *Check(const QString &field) const { return m_checks.value(field); }
    QLabel *MachineHint() const { return m_hint; }
    // Whether the scheme has changes that were not saved.
    bool Modified() const { return m_modified; }

    // The sub-dialogs, replaceable in tests: the scheme chooser gives the
    // chosen FAID (0 when cancelled); the library dialog the chosen rows.
    std::function<int(int openFAID)> ChooseScheme;
    std::function<QList<TCalcRow>(TdmYS::TLibrary)> ChooseFromLibrary;

private:
    void BuildPages();
    QWidget *ListTools(TCalcRowsModel *model, QTableView *grid, TdmYS::TLibrary library, const QString &prefix);
    TCalcFieldEdit *FieldEdit(const QString &field, bool head);
    void ShowScheme();
    void ApplyItemChecks();
    void SetSchemeOpen(bool open);
    void TakeLists();
    void MarkModified() { m_modified = true; }

    TdmYS &m_dm;
    TYSScheme m_scheme;
    TYSResult m_result;
    bool m_modified = false;
    bool m_applying = false;
    QHash<QString, QAction *> m_actions;
    QHash<QString, TCalcFieldEdit *> m_edits;
    QHash<QString, QCheckBox *> m_checks;
    QTabWidget *m_pages = nullptr;
    TCalcRowsModel *m_siteModel = nullptr;
    TCalcRowsModel *m_machineModel = nullptr;
    QTableView *m_siteGrid = nullptr;
    QTableView *m_machineGrid = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_machinePage = nullptr;
    QWidget *m_livingPage = nullptr;
};
