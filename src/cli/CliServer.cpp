// tendrix-cli server init: the libraries on a database server.
#include "CliCommand.h"

#include "platform/core/BidError.h"
#include "platform/db/InstallationRoot.h"
#include "platform/db/ServerConnection.h"
#include "platform/db/ServerImport.h"

#include <QDir>
#include <QElapsedTimer>

#include <QCoreApplication>

namespace {

int serverInit(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: tendrix-cli server init postgresql://USER@HOST[:PORT]/DATABASE[?host=SOCKETFOLDER&passwordfile=FILE]\n";
        return 2;
    }
    // Errors from parsing the URL are not caught here and leave serverInit before the server is
    // touched.
    const Db::TServerSettings settings = Db::TServerSettings::FromUrl(args.first());
    const QString share = Db::FindShareDir(QCoreApplication::applicationDirPath());
    // The callback gets one report per database with its old and new schema version, and equal
    // numbers mean nothing changed; flushing shows each line as soon as it is written.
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

int serverImport(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 2) {
        err << "usage: tendrix-cli server import ROOT postgresql://USER@HOST[:PORT]/DATABASE[?host=SOCKETFOLDER&passwordfile=FILE]\n";
        return 2;
    }
    const QString root = QDir(args.at(0)).absolutePath();
    const Db::TServerSettings settings = Db::TServerSettings::FromUrl(args.at(1));
    QElapsedTimer timer;
    timer.start();
    QString shown;
    const QList<Db::TImportedTable> tables =
        Db::ImportToServer(root, settings, [&](const QString &db, const QString &table, qint64 done, qint64 total) {
            // One line per table, redrawn as its rows go: a progress bar of 30 marks.
            const int marks = total > 0 ? int(30 * done / total) : 30;
            const QString line = QStringLiteral("%1 %2 [%3%4] %5/%6")
                                     .arg(db, table, QString(marks, u'#'), QString(30 - marks, u'.'))
                                     .arg(done)
                                     .arg(total);
            // '\r' returns to the start of the line so that the table's line is redrawn in place;
            // the newline comes only when done reaches total, so the next table starts on a line
            // of its own.
            out << '\r' << line;
            if (done == total)
                out << '\n';
            out.flush();
        });
    // Rows are summed over the tables ImportToServer returned, for the summary line.
    qint64 rows = 0;
    for (const Db::TImportedTable &t : tables)
        rows += t.rows;
    // Elapsed milliseconds are shown as seconds with one decimal: 12345 ms prints as 12.3.
    out << QStringLiteral(u"已复制 %1 个表、%2 行到 %3，各表行数核对无误，用时 %4 秒。")
               .arg(tables.size())
               .arg(rows)
               .arg(settings.describe())
               .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
        << '\n';
    return 0;
}

const TCliRegistration importCommand({
    {QStringLiteral("server"), QStringLiteral("import")},
    QStringLiteral("ROOT postgresql://USER@HOST[:PORT]/DATABASE[?host=SOCKETFOLDER&passwordfile=FILE]"),
    QStringLiteral("copy every table of an installation root's databases (node files included) to a server made by "
                   "server init, one transaction per database, with a progress bar and a row-count check"),
    serverImport,
});

const TCliRegistration initCommand({
    {QStringLiteral("server"), QStringLiteral("init")},
    QStringLiteral("postgresql://USER@HOST[:PORT]/DATABASE[?host=SOCKETFOLDER&passwordfile=FILE]"),
    QStringLiteral("create (or bring up to date) the schemas of every database of an installation on a PostgreSQL "
                   "server, with their seed rows; the password comes from a file only its owner can read"),
    serverInit,
});

} // namespace
