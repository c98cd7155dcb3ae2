#include "BidSystemClass.h"

#include "AboutTendrixFrm.h"
#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainFrm.h"
#include "BidStartFrm.h"
#include "BidMainCommands.h"
#include "FixMDBFrm.h"
#include "HelpFrm.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "platform/db/Database.h"
#include "platform/db/ServerConnection.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/core/PrivateTemp.h"
#include "platform/word/WordApplication.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"
#include "users/UserDialogs.h"
#include "users/gui/UserDialogsWidgets.h"
#include "library/BidLibGlobals.h"
#include "library/TSysBidLib.h"
#include "library/TUserBidLib.h"
#include "library/gui/TBidSysLibFrame.h"
#include "library/gui/TBidUserLibFrame.h"
#include "library/TBidDataBox.h"
#include "platform/container/BidContainer.h"
#include "platform/office/OfficeService.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QScreen>
#include <QUrl>

#include <cstdio>

namespace {

// The login of a start-up measurement: the first administrator, and only
// when he has no password; otherwise the start ends as if cancelled.
class TBenchLogin final : public TUserDialogs
{
public:
    std::optional<TLoginResult> RunLogin(TUserAccounts &accounts) override
    {
        for (const TUserRow &user : accounts.Users()) {
            if (user.IsSys && accounts.CheckLogin(user.UserID, QString()))
                return TLoginResult{user, QString()};
        }
        std::fputs("TENDRIX_BENCH_EXIT_AFTER_START needs an administrator without password.\n", stderr);
        return std::nullopt;
    }
    void RunManageUsers(TUserAccounts &) override {}
    std::optional<QString> RunChangePassword(const QString &) override { return std::nullopt; }
};

// Ends the run once the main window has been painted.
class TQuitWhenPainted final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

bool TBidSystem::BenchExitRequested()
{
    return !qEnvironmentVariableIsEmpty("TENDRIX_BENCH_EXIT_AFTER_START");
}

TBidSysLibFrame *TBidSystem::SysLibFrame() const
{
    return static_cast<TBidSysLibFrame *>(m_sysFrame.data());
}

TBidUserLibFrame *TBidSystem::UserLibFrame() const
{
    return static_cast<TBidUserLibFrame *>(m_userFrame.data());
}

TBidSystem::TBidSystem(QString root) : m_root(std::move(root)) {}

TBidSystem::~TBidSystem()
{
    Shutdown();
}

int TBidSystem::Execute() noexcept
{
    int code = 0;
    QString failure;
    try {
        Run();
    } catch (const TBidError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral(u"未知错误");
    }
    if (!failure.isNull()) {
        code = 1;
        // The start picture must not hide the message.
        m_startForm.reset();
        if (m_mainForm)
            m_mainForm->ClosingWithoutQuestion = true;
        try {
            TBidApplication::ShowError(QStringLiteral(u"系统运行出错，程序将结束：\n") + failure);
        } catch (...) {
        }
    }
    Shutdown();
    return code;
}

void TBidSystem::Run()
{
    if (!Start())
        return;
    if (BenchExitRequested()) {
        m_mainForm->ClosingWithoutQuestion = true;
        m_mainForm->installEventFilter(new TQuitWhenPainted(m_mainForm.get()));
    }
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
    // Working files a crashed run of this user left behind.
    PrivateTemp::RemoveStaleRunFolders();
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
    if (BenchExitRequested()) {
        m_benchLogin = std::make_unique<TBenchLogin>();
        SetUserDialogs(m_benchLogin.get());
    } else if (InstallUserDialogs) {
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
    // A lost password for exported documents is asked for again now, not
    // found missing at the first export.
    try {
        m_sysInfo->RecoverWordPassword(m_data->conUserBidLib(), user.UserID, user.Password);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"系统设置错误"), QStringLiteral(u"加密密码未能保存：") + e.message(),
                    TMsgIcon::Warning);
    }

    // 10. The library panels, each with its library.
    m_userFrame = new TBidUserLibFrame;
    m_sysFrame = new TBidSysLibFrame;
    SetUserBidLib(UserLibFrame()->UserLib());
    SetSysBidLib(SysLibFrame()->SysLib());

    // 11. The main window.
    CreateMainForm();

    // 12. The boxes: the user library, then the system library.
    try {
        UserLibFrame()->Library()->LoadBoxes();
        SysLibFrame()->Library()->LoadBoxes();
    } catch (const TBidError &e) {
        m_startForm.reset();
        Prompt().message(TBidMainForm::AppTitle(), QStringLiteral(u"标书库读取出错，系统无法启动：") + e.message(),
                         TMsgIcon::Error, TMsgButtons::Ok);
        m_mainForm->ClosingWithoutQuestion = true;
        return false;
    }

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
    const bool showSys = info.ShowSysLib();
    const bool showUser = info.ShowUserLib();
    form.SetLibraryFrames(SysLibFrame(), UserLibFrame());
    form.SetToolBarVisible(info.ShowToolBar());
    form.SetStatusBarVisible(info.ShowStatusBar());
    form.ApplyLayout(info.ResLayoutStyle());
    form.SetSysLibVisible(showSys);
    form.SetUserLibVisible(showUser);
    form.SetOperateHint(info.ShowOperateHint);
    SetBidCommands(&form.Commands());
    const bool isSys = BidUserManage().IsSys;
    form.ShowSysLibSaveState(!isSys);
    form.ShowUserLibSaveState(false);
    form.OnConfirmedExit = [this] { return SaveSystemLibraryOnExit(); };
    InstallLegacyConverter();
    WireCommands();
}

void TBidSystem::InstallLegacyConverter()
{
    // Legacy .doc/.xls node files are shown through LibreOffice when it is
    // installed; otherwise the editor says so and offers an outside program.
    if (!TOfficeService::Shared().IsInstalled())
        return;
    TBidContainer::SetLegacyConverter([](const QString &path, int kind, QString *error) -> QString {
        const QString target = TBidDataBox::MakeTempFileName(
            QStringLiteral("BidConverted.") + (kind == TBidContainer::Spreadsheet ? QStringLiteral("xlsx") : QStringLiteral("docx")));
        if (target.isEmpty()) {
            *error = QStringLiteral(u"无法创建临时文件。");
            return QString();
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            TOfficeService::Shared().ConvertLegacy(path, target);
        } catch (const TBidError &e) {
            QApplication::restoreOverrideCursor();
            *error = e.message();
            return QString();
        }
        QApplication::restoreOverrideCursor();
        return target;
    });
}

void TBidSystem::WireCommands()
{
    TBidMainForm &form = *m_mainForm;
    TBidActions &a = form.Actions();
    // Commands whose work is not part of this program yet stay disabled.
    for (QAction *action : a.all())
        action->setEnabled(false);

    a["actExit"]->setEnabled(true);
    a["actSaveBox"]->setEnabled(true);
    a["actSetSystem"]->setEnabled(true);
    a["actChangePW"]->setEnabled(true);
    a["actUserManage"]->setEnabled(BidUserManage().IsSys);
    a["actHelp"]->setEnabled(true);
    a["actAbout"]->setEnabled(true);
    a["actSearch"]->setEnabled(true);
    a["actOrgChart"]->setEnabled(true);
    // The bid price simulation needs no box.
    a["actCalcBestBid"]->setEnabled(form.Commands().IsWired("actCalcBestBid"));
    a["actSetBidStyle"]->setEnabled(true);

    QObject::connect(a["actUserManage"], &QAction::triggered, &form, [] { BidUserManage().ManageUsers(); });
    QObject::connect(a["actChangePW"], &QAction::triggered, &form, [] { BidUserManage().ChangePassword(); });
    QObject::connect(a["actAbout"], &QAction::triggered, &form, [&form] {
        TAboutTendrixForm about(&form);
        about.exec();
    });
    QObject::connect(a["actHelp"], &QAction::triggered, &form, [this] { ShowHelpContents(); });
}

void TBidSystem::ShowHelpContents()
{
    if (!m_sysInfo)
        return;
    const QString help = m_sysInfo->HelpFile();
    if (!m_helpForm)
        m_helpForm = std::make_unique<THelpForm>(QFileInfo(help).absolutePath());
    if (!m_helpForm->ShowContents())
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"帮助文件打不开：") + help, TMsgIcon::Warning);
}

bool TBidSystem::SaveSystemLibraryOnExit()
{
    // The system library is saved only for the system user, before the loop ends.
    if (!BidUserManage().IsSys || !m_sysFrame)
        return true;
    try {
        Db::RetryOnConnectionLoss([this] { SysLibFrame()->Library()->SaveAllBoxes(); },
                                  QStringLiteral(u"系统标书库没有保存。"));
    } catch (const TBidError &e) {
        // Leaving now would lose the changes: the user decides.
        return Prompt().message(TBidMainForm::AppTitle(),
                                QStringLiteral(u"系统标书库保存出错：") + e.message()
                                    + QStringLiteral(u"\n仍然退出本系统吗？（未保存的修改将丢失）"),
                                TMsgIcon::Warning, TMsgButtons::YesNo)
            == TMsgAnswer::Yes;
    }
    return true;
}

void TBidSystem::Finish()
{
    if (m_mainForm)
        m_mainForm->hide();
    // 16. The user library saves all its boxes.
    if (m_userFrame) {
        try {
            Db::RetryOnConnectionLoss([this] { UserLibFrame()->Library()->SaveAllBoxes(); },
                                      QStringLiteral(u"用户标书库没有保存。"));
        } catch (const TBidError &e) {
            TBidApplication::ShowError(QStringLiteral(u"用户标书库保存出错：") + e.message());
        }
    }
}

void TBidSystem::Shutdown() noexcept
{
    try {
        m_startForm.reset();
        SetBidCommands(nullptr);
        SetUserBidLib(nullptr);
        delete m_userFrame.data();
        SetSysBidLib(nullptr);
        delete m_sysFrame.data();
        SetBidData(nullptr);
        m_data.reset();
        SetBidSysInfo(nullptr);
        m_helpForm.reset(); // the settings close every help window they opened
        m_sysInfo.reset();
        m_mainForm.reset();
        TBidContainer::SetLegacyConverter({});
        TOfficeService::Shared().Stop();
        // The word processor ends when nothing of the user's is open in it.
        if (m_wordApp && m_wordApp->Windows().Count() < 1)
            m_wordApp->Quit(Wd::DoNotSaveChanges, 1, false);
        m_wordApp.reset();
        if (m_userDialogs || m_benchLogin) {
            SetUserDialogs(nullptr);
            m_userDialogs.reset();
            m_benchLogin.reset();
        }
    } catch (...) {
    }
}
