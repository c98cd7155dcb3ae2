#pragma once

#include "EditBidBoxFrm.h"

#include <QDialog>

#include <memory>

class QTableWidget;
class QToolBar;
class TBidBoxRows;
class TBidMainForm;
class TBidSysInfo;

namespace Ui {
class TSetSysInfoForm;
}

// The settings dialog "系统设置": the logged-in user's interface settings,
// the system library's location, and the boxes of both libraries (shown or
// hidden, names, descriptions, order, adding and removing). Box rows are
// written at once, whether the dialog ends with "确定" or "取消"; the
// interface settings change only through "确定" (ApplySettings).
class TSetSysInfoForm : public QDialog
{
    Q_OBJECT

public:
    enum TPage { PageLayout = 0, PageInfo = 1, PageSysBoxes = 2, PageUserBoxes = 3 };

    explicit TSetSysInfoForm(TBidMainForm *mainForm, QWidget *parent = nullptr);
    ~TSetSysInfoForm() override;

    // Opens on `page`, loads the settings, runs modally; on "确定" applies
    // the settings and stores them. True when it ended with "确定".
    bool Execute(int page);

    // Sets the controls of the first two pages from the settings and fills the box grids.
    void LoadSettingsPages();
    // Puts the controls' settings into effect (settings object, main window, box tabs).
    void ApplySettings();
    // Caption, tab position and visibility of every box from its row.
    void SyncBoxTabs();
    // "确定": refuses an empty password while export encryption is on.
    void OkClicked();

    // Box page operations on the system (libKind 0) or user (1) grid, on its current row.
    void AddBox(int libKind);
    void DeleteBox(int libKind);
    void RenameBox(int libKind);
    void MoveBoxRow(int libKind, int step);
    void ToggleShow(int libKind, int row);
    // "默认设置" and "...".
    void UseDefaultLibrary();
    void ChooseLibrary();

    Ui::TSetSysInfoForm &Form() const { return *ui; }
    QTableWidget *Grid(int libKind) const;
    // Selects the grid row of box `boxId`.
    void SelectBoxRow(int libKind, int boxId);
    TEditBidBoxForm &EditForm() const { return *m_editForm; }

    // How the dialog is run (replaced by tests): true for "确定".
    std::function<bool(TSetSysInfoForm &)> Run;

private:
    // The library's place on the information page: the file and its choice,
    // or on a server installation the server, shown only.
    void ShowLibraryPlace(const TBidSysInfo &info);
    void BuildBoxPage(int libKind);
    void FillGrid(int libKind, int keepBoxId = 0);
    int CurrentBoxID(int libKind) const;
    TBidBoxRows &Rows(int libKind) const;

    std::unique_ptr<Ui::TSetSysInfoForm> ui;
    TBidMainForm *m_mainForm;
    std::unique_ptr<TEditBidBoxForm> m_editForm;
    std::unique_ptr<TBidBoxRows> m_sysRows;
    std::unique_ptr<TBidBoxRows> m_userRows;
    QToolBar *m_bars[2] = {};
    bool m_onServer = false;
};
