/*
 * Shows a small progress window while the installation's database files are compacted one after
 * another. When the settings file names a database server, the server's own maintenance runs
 * instead as a single step. FixDatabases gets the file list from MaintenanceFiles, sizes the bar
 * to it and moves the bar on by one per file. Between files it lets the window repaint without
 * handling user input. A local guard restores the wait cursor only once and closes the window on
 * every way out, an exception included. Files that fail are collected and reported together in one
 * message at the end.
 */
#include "FixMDBFrm.h"

#include "base/BidSysInfo.h"
#include "platform/core/Prompt.h"
#include "platform/core/BidError.h"
#include "platform/db/Compaction.h"
#include "platform/db/ServerConnection.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

// The window flags ask for a title bar only, with no close or other title buttons, so the dialog
// is not meant to be dismissed while the work runs.
TFixMDBForm::TFixMDBForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("FixMDBForm"));
    setWindowTitle(QStringLiteral(u"整理数据库"));
    auto *label = new QLabel(QStringLiteral(u"正在整理数据库，请等待......"), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_progress);
    // Only the width is fixed; the height follows the label and the bar in the layout.
    setFixedWidth(360);
}

// Eight paths: the user library, then the resource library as stored in the settings (not
// necessarily in the data folder), then six files of the data folder. The progress bar counts
// these entries, so a bar of 0..8.
QStringList MaintenanceFiles(const TBidSysInfo &info)
{
    const QString data = info.DataPath() + u'/';
    return {data + QStringLiteral("Bid_UserLib.db"), info.ResLibFileName,
            data + QStringLiteral("Bid_CalcBest.db"), data + QStringLiteral("Bid_RSManage.db"),
            data + QStringLiteral("Bid_SBManage.db"), data + QStringLiteral("Bid_SGJS.db"),
            data + QStringLiteral("Bid_YDJS.db"), data + QStringLiteral("Bid_YSJS.db")};
}

void FixDatabases(const TBidSysInfo &info, QWidget *owner)
{
    // Owned by the dialog that started it (the login), so that the window
    // manager keeps it above that dialog and the start picture.
    TFixMDBForm window(owner ? owner : QApplication::activeModalWidget());
    const QStringList files = MaintenanceFiles(info);
    // One bar step per file, for example 8 files give a range of 0 to 8.
    window.Progress()->setRange(0, int(files.size()));
    window.Progress()->setValue(0);
    window.show();
    // The window is painted and pending non-input events are handled before the blocking work
    // starts; otherwise it could stay blank until the work ends. Clicks are not processed
    // meanwhile.
    window.repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Each setOverrideCursor needs exactly one restoreOverrideCursor; the guard below makes sure
    // that happens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Whatever happens, the cursor comes back and the window closes.
    struct TRestore
    {
        TFixMDBForm &window;
        bool cursorRestored = false;
        // It may be called explicitly before a message box, so the user sees the normal pointer,
        // and again from the destructor. The flag makes the second call do nothing.
        void restoreCursor()
        {
            if (!cursorRestored)
                QApplication::restoreOverrideCursor();
            cursorRestored = true;
        }
        // Runs on every return and during exception unwinding, so the cursor stack is balanced and
        // the window never stays open.
        ~TRestore()
        {
            restoreCursor();
            window.close();
        }
    } restore{window};

    // Libraries on a database server: the server's own maintenance.
    const Db::TServerSettings server = Db::TServerSettings::FromSettingsFile(info.SettingsFile());
    if (server.isServer()) {
        // A server has a single maintenance step, so the bar becomes 0..1.
        window.Progress()->setRange(0, 1);
        try {
            Db::MaintainServer(server);
        } catch (const TBidError &e) {
            // The cursor goes back to normal before the error box, and the destructor then only
            // closes the window.
            restore.restoreCursor();
            ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"整理数据库失败：") + e.message(), TMsgIcon::Error);
            return;
        }
        window.Progress()->setValue(1);
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"整理数据库完毕!"), TMsgIcon::Information);
        restore.restoreCursor();
        return;
    }
    QStringList failed;
    for (const QString &file : files) {
        // A failure shows its message; the next file goes on. A missing file
        // is skipped without a word.
        if (!Db::CompactDatabaseFile(file) && QFileInfo::exists(file))
            failed.append(QDir::toNativeSeparators(file));
        // The bar advances for failed and missing files too, so it always ends full.
        window.Progress()->setValue(window.Progress()->value() + 1);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // With no failures a plain completion note appears. Otherwise the count fills %1, and the
    // failed paths follow one per line in the platform's separators, for example 2 and two lines.
    if (failed.isEmpty())
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"整理数据库完毕!"), TMsgIcon::Information);
    else
        ShowMessage(QStringLiteral(u"提示"),
                    QStringLiteral(u"整理数据库结束，但以下%1个数据库文件未能整理（文件内容未改变）：\n").arg(failed.size())
                        + failed.join(u'\n'),
                    TMsgIcon::Warning);
    // The cursor is restored before the function returns; the guard's destructor then only closes
    // the window.
    restore.restoreCursor();
}
