#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class TBidActions;
class TBidBox;
class TBidDataBox;
class TBidEditor;
class TBidLibFrame;
class TBidMainCommands;
class TBidNode;
class TBidSplitter;
class TBidTool;
class TRecentNodes;

// The one main window: the command toolbar, the menus, the library area on
// the left (the two library panels in the dock panel pnlBidLib), the
// splitter, the editor area on the right and the status bar. Commands act
// on the selected box, the box to which the focused control belongs.
class TBidMainForm : public QMainWindow
{
    Q_OBJECT
public:
    static QString AppTitle();

    explicit TBidMainForm(QWidget *parent = nullptr);
    ~TBidMainForm() override;

    TBidActions &Actions() const { return *m_actions; }
    // The commands as the boxes see them.
    TBidMainCommands &Commands() const { return *m_commands; }
    QMenu *RecentSysMenu() const { return m_recentSys; }
    QMenu *RecentUserMenu() const { return m_recentUser; }
    QWidget *LibraryPanel() const { return m_pnlBidLib; }
    QWidget *EditorPanel() const { return m_pnlEditor; }
    // The editor pages on the editor panel.
    TBidEditor *Editor() const { return m_editor; }
    // The picture page's pop-up menu (pmPicture).
    QMenu *PictureMenu() const { return m_pmPicture; }
    TBidSplitter *Splitter() const { return m_splResize; }
    QTabWidget *LibraryTabs() const { return m_pcBidLib; }

    // Interface settings applied to the window.
    void SetToolBarVisible(bool visible);
    void SetStatusBarVisible(bool visible);
    bool ToolBarVisible() const;
    bool StatusBarVisible() const;
    void SetOperateHint(bool on) { m_operateHint = on; }
    bool OperateHint() const { return m_operateHint; }

    void ShowSysLibSaveState(bool notSaved);
    void ShowUserLibSaveState(bool notSaved);
    QString StatusText(int panel) const;

    // --- the library area ------------------------------------------------------
    // Takes the two library panels into the dock panel (stacked until a layout is applied).
    void SetLibraryFrames(TBidLibFrame *sysFrame, TBidLibFrame *userFrame);
    TBidLibFrame *SysLibFrame() const;
    TBidLibFrame *UserLibFrame() const;
    // 0 one above the other, 1 side by side, 2 tabs "系统标书库" and
    // "用户标书库"; any other value leaves the panels where they are.
    void ApplyLayout(int style);
    int LayoutStyle() const { return m_layoutStyle; }
    bool Docking() const { return m_docking; }
    void SetSysLibVisible(bool visible);
    void SetUserLibVisible(bool visible);
    bool SysLibVisible() const { return m_sysVisible; }
    bool UserLibVisible() const { return m_userVisible; }
    // A pull on a docked panel (a double-click on its title bar): the panel
    // stays and the other one is shown or hidden instead.
    void PullPanel(TBidLibFrame *frame);
    // The splitter's double-click: shows or hides the whole library area.
    void ToggleLibraryArea();

    // --- commands ----------------------------------------------------------------
    // The box of the focused control: a box's tree, else the active box of
    // the library whose panel has the focus; null otherwise.
    TBidBox *SelectedBox() const;
    // The periodic command update: the selected box sets the commands.
    void UpdateCommands();
    // Runs `work` on the selected data box (nothing without one); an error is
    // shown in the system's error box.
    void RunOnSelectedBox(const std::function<void(TBidDataBox &box)> &work);
    // "保存标书箱": the selected box, or with the focus elsewhere (in the
    // document being edited) the box of the node being edited; the status
    // bar tells what was saved and when.
    void SaveBoxCommand();
    // The settings dialog on page `page` (0 布局, 2 system boxes, 3 user boxes).
    void OpenSettings(int page);

    // --- recent nodes ------------------------------------------------------------
    // The submenu entry `item` of one of the two recent-node submenus.
    void OpenRecentEntry(QAction *item);
    // Shows `node` in its box: the box's tab active and visible, the node selected.
    void ShowNode(TBidNode *node);

    // Runs before the window closes after the exit question was answered OK
    // (the system library of an administrator is saved there); false keeps
    // the window open.
    std::function<bool()> OnConfirmedExit;
    // Set to skip the exit question (the program is ending for another reason).
    bool ClosingWithoutQuestion = false;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildCentralArea();
    void WireLibraryCommands();
    void CreateEditor();
    void WireEditorCommands();
    void UpdateEditorCommands();
    // The command groups below are wired each in its own file (BidMainFrm<Group>.cpp).
    void WireClipboardCommands();
    void WireProjectCommands();
    void UpdateProjectCommands();
    void WireStyleCommands();
    void WireBidDocCommands();
    void WireCheckCommands();
    void CheckProject(TBidNode *project);
    void WireSplitCommands();
    // The run protocol of the tool commands (the bid document, calculations, plans, imports).
    void RunToolCommand(std::unique_ptr<TBidTool> tool);
    void WirePricingCommands();
    void WireSearchCommands();
    void WireOrgChartCommands();
    void WireCalcCommands();
    void WirePlanCommands();
    void WireImportCommands();
    void RebuildRecentMenu(QMenu *menu, const TRecentNodes &list);
    void PlacePanel(TBidLibFrame *frame, bool visible);
    void UpdateLibraryPanel();

    std::unique_ptr<TBidActions> m_actions;
    std::unique_ptr<TBidMainCommands> m_commands;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_recentSys = nullptr;
    QMenu *m_recentUser = nullptr;
    QWidget *m_pnlBidLib = nullptr;
    QWidget *m_pnlEditor = nullptr;
    TBidEditor *m_editor = nullptr;
    QMenu *m_pmPicture = nullptr;
    TBidSplitter *m_splResize = nullptr;
    QSplitter *m_libSplitter = nullptr;
    QTabWidget *m_pcBidLib = nullptr;
    QLabel *m_panels[4] = {};
    QTimer *m_updateTimer = nullptr;
    QPointer<QWidget> m_sysFrame; // TBidLibFrame
    class TSearchFileForm *m_searchForm = nullptr; // made once with the window, kept between showings
    QPointer<QWidget> m_userFrame;
    int m_layoutStyle = -1;
    bool m_docking = false;
    bool m_sysVisible = true;
    bool m_userVisible = true;
    bool m_operateHint = true;
};
