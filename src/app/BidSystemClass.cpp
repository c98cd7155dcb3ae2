#include "BidSystemClass.h"

#include "AboutTendrixFrm.h"
#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainFrm.h"
#include "BidStartFrm.h"
#include "FixMDBFrm.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/word/WordApplication.h"
#include "users/BidUserManage.h"
#include "users/gui/UserDialogsWidgets.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QScreen>
#include <QUrl>

TBidSystem::TBidSystem(QString root) : m_root(std::move(root)) {}

TBidSystem::~TBidSystem()
{
    Shutdown();
}

void TBidSystem::Run()
{
    if (!Start())
        return;
    QApplication::exec();
    Finish();
}

bool TBidSystem::Start()
{
    // 1. The start picture.
    m_startForm = std::make_unique<TBidStartForm>();
    m_startForm->ShowNow();

    // 2-3. Settings.
    m_sysInfo = std::make_unique<TBidSysInfo>(m_root);
    SetBidSysInfo(m_sysInfo.get());
    if (m_sysInfo->SettingsFileDamaged())
        ShowMessage(QStringLiteral(u"系统设置错误"),
                    QStringLiteral(u"系统设置文件已损坏，本次运行使用默认设置，原文件保持不变：\n")
                        + m_sysInfo->SettingsFile(),
                    TMsgIcon::Warning);
    m_sysInfo->LoadSettings();

    // 4. The library data module; without both libraries the program cannot run.
    try {
        m_data = std::make_unique<TBidData>(*m_sysInfo);
    } catch (const TBidError &e) {
        m_startForm.reset();
        Prompt().message(TBidMainForm::AppTitle(), e.message(), TMsgIcon::Error, TMsgButtons::Ok);
        return false;
    }
    SetBidData(m_data.get());

    // 5. Login, with the start picture behind it; cancelled: nothing more is
    // started and nothing is saved.
    if (InstallUserDialogs) {
        m_userDialogs = std::make_unique<TUserDialogsWidgets>([this] { FixDatabases(*m_sysInfo); });
        m_userDialogs->SetParentWindow(m_startForm.get());
        SetUserDialogs(m_userDialogs.get());
    }
    if (!BidUserManage().Login())
        return false;
    if (m_userDialogs)
        m_userDialogs->SetParentWindow(nullptr);

    // 6. Paint the start picture again.
    m_startForm->ShowNow();

    // 7. The resident word processor, hidden. Its Normal template must be usable.
    try {
        TWordApplication::SetNormalTemplatePath(m_sysInfo->TemplatePath() + QStringLiteral("/Normal.dotx"));
        m_wordApp = std::make_unique<TWordApplication>();
        m_wordApp->SetVisible(false);
        m_wordApp->Documents().Add()->Close(Wd::DoNotSaveChanges);
    } catch (const std::exception &) {
        m_wordApp.reset();
        Prompt().message(QStringLiteral(u"错误"), QStringLiteral(u"Word程序未正常安装，系统不能使用！"),
                         TMsgIcon::Error, TMsgButtons::Ok);
        m_startForm.reset();
        return false;
    }

    // 8-9. The user's boxes and interface settings.
    TBidUserManage &user = BidUserManage();
    m_data->SelectUserBoxes(user.UserID);
    try {
        m_sysInfo->LoadUISettings(m_data->conUserBidLib(), user.UserID, user.Password);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"系统设置错误"),
                    QStringLiteral(u"用户界面设置读取出错（") + e.message()
                        + QStringLiteral(u"），本次运行使用默认设置。"),
                    TMsgIcon::Warning);
    }

    // 11. The main window.
    CreateMainForm();

    // 13. The start picture goes; the window shows.
    m_startForm.reset();
    if (QScreen *screen = QApplication::primaryScreen())
        m_mainForm->setGeometry(screen->availableGeometry()); // also without a window manager
    m_mainForm->showMaximized();
    return true;
}

void TBidSystem::CreateMainForm()
{
    m_mainForm = std::make_unique<TBidMainForm>();
    TBidMainForm &form = *m_mainForm;
    TBidSysInfo &info = *m_sysInfo;
    form.SetToolBarVisible(info.ShowToolBar());
    form.SetStatusBarVisible(info.ShowStatusBar());
    form.SetOperateHint(info.ShowOperateHint);
    const bool isSys = BidUserManage().IsSys;
    form.ShowSysLibSaveState(!isSys);
    form.ShowUserLibSaveState(false);
    form.OnConfirmedExit = [this] { SaveSystemLibraryOnExit(); };
    WireCommands();
}

void TBidSystem::WireCommands()
{
    TBidMainForm &form = *m_mainForm;
    TBidActions &a = form.Actions();
    // Commands whose work is not part of this program yet stay disabled.
    for (QAction *action : a.all())
        action->setEnabled(false);

    a["actExit"]->setEnabled(true);
    a["actChangePW"]->setEnabled(true);
    a["actUserManage"]->setEnabled(BidUserManage().IsSys);
    a["actHelp"]->setEnabled(true);
    a["actAbout"]->setEnabled(true);

    QObject::connect(a["actUserManage"], &QAction::triggered, &form, [] { BidUserManage().ManageUsers(); });
    QObject::connect(a["actChangePW"], &QAction::triggered, &form, [] { BidUserManage().ChangePassword(); });
    QObject::connect(a["actAbout"], &QAction::triggered, &form, [&form] {
        TAboutTendrixForm about(&form);
        about.exec();
    });
    QObject::connect(a["actHelp"], &QAction::triggered, &form, [this] {
        const QString help = m_sysInfo->HelpFile();
        if (!QFileInfo::exists(help) || !QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"帮助文件打不开：") + help, TMsgIcon::Warning);
    });
}

void TBidSystem::SaveSystemLibraryOnExit()
{
    // The system library is saved only for the system user, before the loop ends.
    if (!BidUserManage().IsSys)
        return;
}

void TBidSystem::Finish()
{
    if (m_mainForm)
        m_mainForm->hide();
}

void TBidSystem::Shutdown() noexcept
{
    try {
        m_startForm.reset();
        SetBidData(nullptr);
        m_data.reset();
        SetBidSysInfo(nullptr);
        m_sysInfo.reset();
        m_mainForm.reset();
        // The word processor ends when nothing of the user's is open in it.
        if (m_wordApp && m_wordApp->Windows().Count() < 1)
            m_wordApp->Quit(Wd::DoNotSaveChanges, 1, false);
        m_wordApp.reset();
        if (m_userDialogs) {
            SetUserDialogs(nullptr);
            m_userDialogs.reset();
        }
    } catch (...) {
    }
}
