#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The libraries on a database server (PostgreSQL through Qt's QPSQL driver)
// instead of SQLite files: where the server is, how we log in, and the
// set-up of its schemas from the shipped schema steps.
namespace Db {

struct TServerSettings
{
    QString host;         // a name, an address, or the folder of the server's socket
    int port = 5432;
    QString database;
    QString user;
    QString passwordFile; // empty: the server needs no password (local trust)

    // postgresql://USER@HOST[:PORT]/DATABASE[?host=SOCKETFOLDER][&passwordfile=FILE].
    // A password written into the address is refused: it would be seen in
    // the process list and in every log that shows the command.
    static TServerSettings FromUrl(const QString &url);
    // The [Server] group of an installation's settings.ini when its Engine
    // is PostgreSQL; nullopt-like empty settings (isServer() false) otherwise.
    static TServerSettings FromSettingsFile(const QString &iniFile);
    bool isServer() const { return !database.isEmpty(); }
    // USER@HOST:PORT/DATABASE, for messages (never with the password).
    QString describe() const;
};

// The password kept in `path`: the file must belong to the user running the
// program and be readable by nobody else (mode 600 or 400); its first line
// is the password. Raises TBidError otherwise.
QString ReadPasswordFile(const QString &path);

// Connects `connectionName` to the server and to the schema of database
// `dbName` ("Bid_SysLib", ...). A wrong password, an unreachable server and
// a server without that schema each raise TBidError with its own message
// and leave no connection.
QSqlDatabase OpenServer(const QString &connectionName, const TServerSettings &settings, const QString &dbName);

// The settings file of the installation whose data folder is `dataPath`:
// settings.ini in the folder that holds Data.
QString InstallationSettingsFile(const QString &dataPath);
// The database server the installation whose data folder is `dataPath` keeps
// its databases on; isServer() false for an installation of SQLite files.
// Raises TBidError when its settings name a server incompletely.
TServerSettings InstallationServer(const QString &dataPath);

// Opens database `dbName` ("Bid_YDJS", ...) of the installation whose data
// folder is `dataPath` as `connectionName`: its schema on the server when the
// installation's settings name one, else the file <dataPath>/<dbName>.db.
// A missing file raises TBidError with `missingFile` (%1: the file, as the
// user writes paths); on the server the failures of OpenServer are raised.
QSqlDatabase OpenInstallationDatabase(const QString &connectionName, const QString &dataPath, const QString &dbName,
                                      const QString &missingFile);

// Creates on the server the schema of every database of an installation
// from the shipped steps in `shareDir` (steps already applied are skipped),
// each database in one transaction, a new one with its starting rows (with
// the sample project when `withSample`). `progress` hears each database.
// Returns the databases that were created or brought up to date.
QStringList InitServer(const TServerSettings &settings, const QString &shareDir, bool withSample,
                       const std::function<void(const QString &dbName, int fromVersion, int toVersion)> &progress = {});

// Runs `work` and, when it fails because the connection to the database
// server broke off or the server cannot be reached, tells the user (`what`
// says what was being done) and offers "重试": each try runs on a connection
// made anew, and nothing the user changed is dropped meanwhile. Other
// failures, and one the user gives up on ("取消"), reach the caller.
void RetryOnConnectionLoss(const std::function<void()> &work, const QString &what);

// The server's own maintenance for the installation's database: VACUUM
// ANALYZE (space of deleted rows reused, statistics brought up to date).
// Runs beside other users; raises TBidError when the server refuses.
void MaintainServer(const TServerSettings &settings);

} // namespace Db
