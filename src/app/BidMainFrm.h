#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class TBidActions;

// The one main window: the command toolbar, the menus, the library area on
// the left, the editor area on the right and the status bar.
class TBidMainForm : public QMainWindow
{
    Q_OBJECT
public:
    static QString AppTitle();

    explicit TBidMainForm(QWidget *parent = nullptr);
    ~TBidMainForm() override;

    TBidActions &Actions() const { return *m_actions; }
    QMenu *RecentSysMenu() const { return m_recentSys; }
    QMenu *RecentUserMenu() const { return m_recentUser; }
    QWidget *LibraryPanel() const { return m_pnlBidLib; }
    QWidget *EditorPanel() const { return m_pnlEditor; }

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

    // Runs before the window closes after the exit question was answered OK
    // (the system library of an administrator is saved there).
    std::function<void()> OnConfirmedExit;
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

    std::unique_ptr<TBidActions> m_actions;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_recentSys = nullptr;
    QMenu *m_recentUser = nullptr;
    QWidget *m_pnlBidLib = nullptr;
    QWidget *m_pnlEditor = nullptr;
    QSplitter *m_splResize = nullptr;
    QLabel *m_panels[4] = {};
    bool m_operateHint = true;
};
