#pragma once

#include <QPointer>
#include <QString>

#include <memory>

class TBidData;
class TBidMainForm;
class TBidStartForm;
class TBidSysLibFrame;
class TBidUserLibFrame;
class THelpForm;
class TBidSysInfo;
class TUserDialogs;
class TUserDialogsWidgets;
class TWordApplication;

// The top-level object of a run: brings up, in a fixed order, the settings,
// the library data module, the login, the document engine, the libraries and
// the main window; and frees them again in a fixed order.
class TBidSystem
{
public:
    explicit TBidSystem(QString root);
    ~TBidSystem();
    TBidSystem(const TBidSystem &) = delete;
    TBidSystem &operator=(const TBidSystem &) = delete;

    // The whole run as the program's entry does it: Run, and whatever Run
    // raises is shown to the user in the system's words; Shutdown runs in
    // every case. Returns the process's exit code (0 after a normal end).
    int Execute() noexcept;
    // Everything from the start picture to the end of the message loop.
    void Run();
    // The start-up alone, up to the shown main window. False when the start
    // ended (the login was cancelled, a library could not be opened, ...).
    bool Start();
    // After the message loop: hide the window, save the user library.
    void Finish();
    // Frees the run's objects in their fixed order; never raises.
    void Shutdown() noexcept;

    // Off in tests that install their own scripted user dialogs.
    bool InstallUserDialogs = true;

    // For measuring the start-up only: with the environment variable
    // TENDRIX_BENCH_EXIT_AFTER_START set, the administrator is logged in
    // without the login dialog, but only when he has no password, and the
    // run ends as soon as the main window is on the screen.
    static bool BenchExitRequested();

    // Closing the main window after the exit question: the system library
    // is saved first for an administrator. False keeps the window open (the
    // save failed and the user chose to stay).
    bool SaveSystemLibraryOnExit();

    TBidSysLibFrame *SysLibFrame() const;
    TBidUserLibFrame *UserLibFrame() const;
    TBidMainForm *MainForm() const { return m_mainForm.get(); }
    TBidSysInfo *SysInfo() const { return m_sysInfo.get(); }
    TWordApplication *WordApp() const { return m_wordApp.get(); }
    // The help window, once the help command has opened it.
    THelpForm *HelpForm() const { return m_helpForm.get(); }
    // The help command: the help pages at their contents, in our own window.
    void ShowHelpContents();

private:
    void CreateMainForm();
    void WireCommands();
    void InstallLegacyConverter();

    QString m_root;
    std::unique_ptr<TBidStartForm> m_startForm;
    std::unique_ptr<TBidSysInfo> m_sysInfo;
    std::unique_ptr<TBidData> m_data;
    std::unique_ptr<TBidMainForm> m_mainForm;
    // The library panels live in the main window but are freed before it.
    QPointer<QWidget> m_userFrame; // TBidUserLibFrame
    QPointer<QWidget> m_sysFrame;  // TBidSysLibFrame
    std::unique_ptr<TUserDialogs> m_benchLogin;
    std::unique_ptr<TUserDialogsWidgets> m_userDialogs;
    // The resident word processor of the run, kept hidden.
    std::unique_ptr<TWordApplication> m_wordApp;
    std::unique_ptr<THelpForm> m_helpForm;
};
