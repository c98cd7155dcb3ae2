// Tendrix: the program's entry.
#include "BidApplication.h"
#include "BidMainFrm.h"
#include "BidSystemClass.h"

#include "base/BidSysInfo.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/db/InstallationRoot.h"
#include "platform/gui/WidgetPrompt.h"

#include <QDir>
#include <QLockFile>

int main(int argc, char **argv)
{
    TBidApplication app(argc, argv);
    TWidgetPrompt prompt;
    SetPrompt(&prompt);

    const QString root = TBidSysInfo::InstallationRoot();
    if (!QDir().mkpath(root)) {
        TBidApplication::ShowError(QStringLiteral(u"安装目录不能建立，系统无法启动：") + root);
        return 1;
    }

    // One copy per installation root; a second start ends silently.
    QLockFile instance(QDir(root).filePath(QStringLiteral(".tendrix-instance.lock")));
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0)) {
        if (instance.error() == QLockFile::LockFailedError)
            return 0;
        TBidApplication::ShowError(QStringLiteral(u"安装目录不能写入，系统无法启动：") + root);
        return 1;
    }

    // The first start on an empty root sets it up from the shipped defaults
    // (on a server installation only the shipped folders: the databases are
    // on the server).
    try {
        Db::PrepareRootForStart(root, [] { return Db::FindShareDir(QCoreApplication::applicationDirPath()); });
    } catch (const TBidError &e) {
        TBidApplication::ShowError(QStringLiteral(u"系统数据初始化失败：") + e.message());
        return 1;
    }

    TBidSystem system(root);
    return system.Execute();
}
