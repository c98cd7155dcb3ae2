#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// The databases and shipped folders of an installation root, made from the
// shipped defaults (share/tendrix: db/<Name>/NNN-*.sql, help/, Template/,
// 标书样式库/). Only the set-up (tendrix-cli init, upgrade) calls these; the
// program never creates or alters its own database files.
namespace Db {

// The eight databases of an installation, by base name.
const QStringList &InstallationDatabases();
// The file of database `name` in the data folder: <dataPath>/<name>.db.
QString DatabaseFile(const QString &dataPath, const QString &name);
// The folders copied from the shipped defaults into a new root.
const QStringList &ShippedFolders();

// The shipped defaults: $TENDRIX_SHARE when set, otherwise share/tendrix
// beside the program or in the folder above it. Raises TBidError when none
// holds the database schemas.
QString FindShareDir(const QString &programDir);

// Creates an installation root: copies the shipped folders and creates
// Data/<Name>.db for every database from all its schema steps. Refuses a root
// whose data folder already holds a database. Each database is built in a
// temporary file and renamed into place only when complete; a failure leaves
// no database behind, so the root can be initialised again. The
// administrator's current bid box gets the sample project of share/sample
// when the shipped defaults have one.
void SeedInstallationRoot(const QString &root, const QString &shareDir);

// What the program's start does to its root before opening it. A root whose
// settings name a database server keeps its databases there (made by
// tendrix-cli server init): on its first start (no Template folder yet) it
// gets the shipped folders only, and no database file is made. Any other
// root without a database is set up by SeedInstallationRoot. `shareDir` is
// asked for only when something is to be made.
void PrepareRootForStart(const QString &root, const std::function<QString()> &shareDir);

struct TUpgradeStep
{
    QString database;
    int fromVersion = 0;
    int toVersion = 0;
    bool created = false; // the file was missing and has been created
};

// Brings an existing root up to the shipped defaults under the exclusive lock
// of its data folder (refused while a program has the databases open): a
// missing database is created, pending schema steps are applied to the
// others, and shipped files the root lacks are copied (none is overwritten).
// Returns what changed, one entry per database.
QList<TUpgradeStep> UpgradeInstallationRoot(const QString &root, const QString &shareDir);

// Creates database `name` at `file` from `shareDir`'s steps: built in a
// temporary file beside it, checked, flushed and renamed into place; refuses
// when `file` exists. The file is left in write-ahead-log mode.
void CreateDatabaseFile(const QString &file, const QString &name, const QString &shareDir);

// Writes the rows a new database starts with beyond its schema steps: the
// sample titles in the system library's empty boxes and, when `withSample`,
// the sample project in the administrator's current bid box of the user
// library. Nothing for the other databases.
void SeedNewDatabase(const QSqlDatabase &db, const QString &dbName, const QString &shareDir, bool withSample);

} // namespace Db
