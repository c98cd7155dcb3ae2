// tendrix-cli server init: the libraries on a database server.
#include "CliCommand.h"

#include "platform/core/BidError.h"
#include "platform/db/InstallationRoot.h"
#include "platform/db/ServerConnection.h"

#include <QCoreApplication>

namespace {

int serverInit(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: tendrix-cli server init postgresql://USER@HOST[:PORT]/DATABASE[?host=SOCKETFOLDER&passwordfile=FILE]\n";
        return 2;
    }
    const Db::TServerSettings settings = Db::TServerSettings::FromUrl(args.first());
    const QString share = Db::FindShareDir(QCoreApplication::applicationDirPath());
    Db::InitServer(settings, share, true, [&out](const QString &dbName, int from, int to) {
        if (from == to)
            out << QStringLiteral(u"%1: 已是最新（版本 %2）").arg(dbName).arg(to) << '\n';
        else
            out << QStringLiteral(u"%1: 版本 %2 → %3").arg(dbName).arg(from).arg(to) << '\n';
        out.flush();
    });
    out << QStringLiteral(u"数据库服务器 %1 已可供本系统使用。").arg(settings.describe()) << '\n';
    return 0;
}

const TCliRegistration initCommand({
    {QStringLiteral("server"), QStringLiteral("init")},
    QStringLiteral("postgresql://USER@HOST[:PORT]/DATABASE[?host=SOCKETFOLDER&passwordfile=FILE]"),
    QStringLiteral("create (or bring up to date) the schemas of every database of an installation on a PostgreSQL "
                   "server, with their seed rows; the password comes from a file only its owner can read"),
    serverInit,
});

} // namespace
