// The libraries shared by several users, in SQLite files and on a
// PostgreSQL server: 8 processes each saving its user's own box 200 times at
// once (saves per second, nothing may be lost), and moving an installation
// of 50,000 nodes and 5,000 node files onto the server (server import).
// The server runs are skipped without TENDRIX_PG_HOST (start one with
// scripts/pg-test-cluster.sh start and source its env file).
#include "base/BidData.h"
#include "base/BidSysInfo.h"
#include "platform/core/TextCodec.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"
#include "platform/db/ScopedConnection.h"
#include "platform/db/ServerConnection.h"
#include "platform/db/ServerImport.h"
#include "users/UserAccounts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

QString Share()
{
    // Without TENDRIX_SHARE, the share folder is found from the benchmark's own folder through
    // ../share.
    return qEnvironmentVariable("TENDRIX_SHARE", QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tendrix"));
}

QString Cli()
{
    // The command-line program is expected in ../bin, relative to the benchmark's folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/tendrix-cli");
}

Db::TServerSettings ServerSettings(const QString &database)
{
    Db::TServerSettings s;
    s.host = qEnvironmentVariable("TENDRIX_PG_HOST");
    // Uses port 5432 when TENDRIX_PG_PORT is unset or not a nonzero number.
    s.port = qEnvironmentVariableIntValue("TENDRIX_PG_PORT") ? qEnvironmentVariableIntValue("TENDRIX_PG_PORT") : 5432;
    s.user = qEnvironmentVariable("TENDRIX_PG_USER", QStringLiteral("tendrix"));
    s.passwordFile = qEnvironmentVariable("TENDRIX_PG_PASSWORD_FILE");
    s.database = database;
    return s;
}

// Runs one statement while connected to tendrix_test, so other databases can be dropped and
// created from it.
void Admin(const QString &sql)
{
    const Db::TServerSettings s = ServerSettings(QStringLiteral("tendrix_test"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        db.setPassword(Db::ReadPasswordFile(s.passwordFile));
        db.open();
        // Notices, such as the one DROP DATABASE IF EXISTS gives for a missing database, are not
        // printed.
        Db::Exec(db, QStringLiteral("SET client_min_messages TO warning"));
        Db::Exec(db, sql);
    }
    // The handle is out of scope before the named connection is closed.
    Db::Close(QStringLiteral("bench-admin"));
}

// A new database on the server with an installation's schemas; its settings.
Db::TServerSettings NewServerDatabase(const QString &name)
{
    // FORCE ends any sessions still open on an earlier run's database so that it can be dropped.
    Admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    Admin(QStringLiteral("CREATE DATABASE %1").arg(name));
    const Db::TServerSettings s = ServerSettings(name);
    // Creates the installation's schemas in the new database.
    Db::InitServer(s, Share(), false);
    return s;
}

void PointRootAt(const QString &root, const Db::TServerSettings &s)
{
    // The root's settings.ini is pointed at the server, so every process that opens this root uses
    // it.
    QSettings ini(root + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Server/Engine"), QStringLiteral("PostgreSQL"));
    ini.setValue(QStringLiteral("Server/Host"), s.host);
    ini.setValue(QStringLiteral("Server/Port"), s.port);
    ini.setValue(QStringLiteral("Server/Database"), s.database);
    ini.setValue(QStringLiteral("Server/User"), s.user);
    ini.setValue(QStringLiteral("Server/PasswordFile"), s.passwordFile);
}

// 8 processes, each a user saving the material box of its own library 200
// times, a new title each time. Arg 0: SQLite files, 1: the server.
void BM_ConcurrentSaves(benchmark::State &state)
{
    const bool server = state.range(0) == 1;
    if (server && qEnvironmentVariableIsEmpty("TENDRIX_PG_HOST")) {
        state.SkipWithError("no test server (TENDRIX_PG_HOST)");
        return;
    }
    // 8 × 200 = 1,600 saves per run.
    constexpr int kProcesses = 8;
    constexpr int kSaves = 200;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("root"));
        // A new root for each iteration, so saves from earlier runs never count.
        Db::SeedInstallationRoot(root, Share());
        if (server)
            PointRootAt(root, NewServerDatabase(QStringLiteral("tendrix_bench_saves")));
        {
            TBidSysInfo info(root);
            TBidData data(info);
            TUserAccounts accounts(data);
            for (int i = 0; i < kProcesses; ++i)
                accounts.AddUser(QStringLiteral(u"用户%1").arg(i), QString());
        }
        QElapsedTimer timer;
        timer.start();
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < kProcesses; ++i) {
            auto p = std::make_unique<QProcess>();
            // Each process runs as its own user on box 2; the check below expects titles named T 1
            // to T 200.
            p->start(Cli(), {QStringLiteral("box"), QStringLiteral("add-titles"), root, QStringLiteral("--user"),
                             QStringLiteral(u"用户%1").arg(i), QStringLiteral("--box"), QStringLiteral("2"),
                             QStringLiteral("--saves"), QString::number(kSaves), QStringLiteral("T")});
            runs.push_back(std::move(p));
        }
        bool failed = false;
        // Each process gets up to 600,000 ms, and a timeout or a nonzero exit code fails the run.
        for (auto &p : runs)
            failed |= !p->waitForFinished(600000) || p->exitCode() != 0;
        const double seconds = timer.elapsed() / 1000.0;
        // The time covers starting the processes as well as their saves.
        state.SetIterationTime(seconds);
        if (failed) {
            state.SkipWithError("a process failed");
            return;
        }
        // Nothing lost: every user's box holds all its titles.
        TBidSysInfo info(root);
        TBidData data(info);
        // User 1 is left out, so exactly one row is expected per added user.
        QSqlQuery q = Db::Exec(data.conUserBidLib(), QStringLiteral("SELECT StructData FROM Sys_UserBox WHERE BoxID = 2 AND UserID > 1"));
        int boxes = 0;
        while (q.next()) {
            const QString markup = TextCodec::fromGb18030(q.value(0).toByteArray());
            for (int n = 1; n <= kSaves; ++n)
                if (!markup.contains(QStringLiteral("name=\"T %1\"").arg(n))) {
                    state.SkipWithError("a saved title is missing");
                    return;
                }
            ++boxes;
        }
        if (boxes != kProcesses)
            state.SkipWithError("a box is missing");
        // For example, 1,600 saves in 4 s give 400 per second.
        state.counters["saves_per_s"] = kProcesses * kSaves / seconds;
    }
}
BENCHMARK(BM_ConcurrentSaves)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// server import of an installation whose libraries hold 50,000 nodes (box
// trees) and 5,000 node files of 8 KB.
void BM_ImportLargeLibrary(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("TENDRIX_PG_HOST")) {
        state.SkipWithError("no test server (TENDRIX_PG_HOST)");
        return;
    }
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    Db::SeedInstallationRoot(root, Share());
    const QString data = root + QStringLiteral("/Data");
    {
        Db::TScopedConnection sys(Db::DatabaseFile(data, QStringLiteral("Bid_SysLib")), false);
        Db::TScopedConnection user(Db::DatabaseFile(data, QStringLiteral("Bid_UserLib")), false);
        Db::TWriteTransaction a(sys.db());
        Db::TWriteTransaction b(user.db());
        // 8 KB of a fixed byte pattern, the same for every file.
        QByteArray file(8192, '\0');
        for (int i = 0; i < file.size(); ++i)
            file[i] = char((i * 131 + i / 7) & 0xff);
        for (int i = 0; i < 5000; ++i) {
            // Odd i go to the user library and even i to the system library, 2,500 files each.
            const QSqlDatabase &db = i % 2 ? user.db() : sys.db();
            Db::Exec(db, i % 2 ? QStringLiteral("INSERT INTO Sys_UserBidLib (UserID, NodeKeyWord, FileData) VALUES (1, ?, ?)")
                               : QStringLiteral("INSERT INTO Res_ResNode (NodeKeyWord, FileData) VALUES (?, ?)"),
                     {QStringLiteral(u"文件%1").arg(i), file});
        }
        // 10,000 titles in each of five boxes.
        for (int box = 1; box <= 5; ++box) {
            QString markup = QStringLiteral("<Tree>");
            for (int n = 0; n < 10000; ++n)
                markup += QStringLiteral(u"<Node name=\"标题%1\" NodeType=\"0\" NodeLevel=\"1\"></Node>").arg(n);
            markup += QStringLiteral("</Tree>");
            // Boxes 1 to 3 are system boxes 1 to 3, and boxes 4 and 5 are user 1's boxes 2 and 3,
            // giving 50,000 titles in all.
            Db::Exec(box <= 3 ? sys.db() : user.db(),
                     box <= 3 ? QStringLiteral("UPDATE Res_BoxLX SET StructData = ? WHERE BoxID = ?")
                              : QStringLiteral("UPDATE Sys_UserBox SET StructData = ? WHERE UserID = 1 AND BoxID = ?"),
                     {TextCodec::toGb18030(markup), box <= 3 ? box : box - 2});
        }
        // Both transactions commit together, after all rows are in.
        a.commit();
        b.commit();
    }
    // The server database is created once, outside the loop, and Iterations(1) makes the import
    // into it run only once.
    const Db::TServerSettings s = NewServerDatabase(QStringLiteral("tendrix_bench_import"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        qint64 rows = 0;
        // The row counts of all imported tables are summed into the counter.
        for (const Db::TImportedTable &t : Db::ImportToServer(root, s))
            rows += t.rows;
        state.SetIterationTime(timer.elapsed() / 1000.0);
        state.counters["rows"] = double(rows);
    }
}
BENCHMARK(BM_ImportLargeLibrary)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
