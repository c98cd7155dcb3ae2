/*
 * Sets up a command-line session over an installation root. Open checks the root, builds the
 * system info and then the data layer, checks the named user and finally loads that user's
 * library, publishing each object through its global setter as soon as it exists so that code
 * shared with the dialogs can find it. The destructor clears those globals and the current user.
 * After Open returns false, some globals may already be set, and the destructor still clears them.
 */
#include "CliSession.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "library/BidLibGlobals.h"
#include "library/TUserBidLib.h"
#include "platform/db/ServerConnection.h"
#include "platform/word/WordApplication.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <iostream>
#include <string>

TCliSession::~TCliSession()
{
    // Each global is cleared before its object is freed, so none points at freed memory, and the
    // library, created last, goes first.
    SetUserBidLib(nullptr);
    lib.reset();
    SetBidData(nullptr);
    data.reset();
    SetBidSysInfo(nullptr);
    BidUserManage().Clear();
}

bool TCliSession::Open(const QString &rootPath, const QString &user, bool passwordStdin, QTextStream &err,
                       const QString &noPassword)
{
    const QString root = QDir(rootPath).absolutePath();
    // The root is accepted if Data/Bid_UserLib.db exists, or otherwise if its Data setting points
    // at a database server.
    if (!QFileInfo::exists(root + QStringLiteral("/Data/Bid_UserLib.db"))
        && !Db::InstallationServer(root + QStringLiteral("/Data")).isServer()) {
        err << QStringLiteral(u"“%1”不是Tendrix的安装目录（没有用户标书库）。").arg(QDir::toNativeSeparators(root)) << '\n';
        return false;
    }
    info = std::make_unique<TBidSysInfo>(root);
    SetBidSysInfo(info.get());
    // Normal.dotx is set as the Word normal template only if the root's template folder has one.
    const QString normal = info->TemplatePath() + QStringLiteral("/Normal.dotx");
    if (QFileInfo::exists(normal))
        TWordApplication::SetNormalTemplatePath(normal);
    data = std::make_unique<TBidData>(*info);
    SetBidData(data.get());

    TUserAccounts accounts(*data);
    const std::optional<TUserRow> row = accounts.FindByName(user);
    if (!row) {
        err << QStringLiteral(u"没有名为“%1”的用户。").arg(user) << '\n';
        return false;
    }
    // A password is asked for only when the account has one; users without a password open without
    // reading stdin.
    if (accounts.HasPassword(row->UserID)) {
        if (!passwordStdin) {
            err << (noPassword.isEmpty() ? QStringLiteral(u"用户“%1”设有密码：请加 --password-stdin，并从标准输入给出密码。").arg(user)
                                         : noPassword)
                << '\n';
            return false;
        }
        std::string line;
        // The password is the first line of standard input, with a trailing '\r' removed so that
        // Windows line ends are accepted.
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool right = accounts.CheckLogin(row->UserID, QString::fromStdString(line));
        // The characters of the line are zeroed after the check, whether or not it succeeded.
        std::fill(line.begin(), line.end(), '\0');
        if (!right) {
            err << QStringLiteral(u"密码不正确。") << '\n';
            return false;
        }
    }
    // The current user is filled in first, then that user's boxes are selected in the data layer,
    // and only then is the library created, published and loaded.
    TBidUserManage &current = BidUserManage();
    current.UserID = row->UserID;
    current.UserName = row->UserName;
    current.IsSys = row->IsSys;
    data->SelectUserBoxes(row->UserID);
    lib = std::make_unique<TUserBidLib>();
    SetUserBidLib(lib.get());
    lib->LoadBoxes();
    return true;
}
