#pragma once

#include "ServerConnection.h"

#include <QList>
#include <QString>

#include <functional>

// Moving an installation onto a database server: every table of every
// database of an installation root's SQLite files is copied into the
// server's schemas (made beforehand by InitServer), node files included.
namespace Db {

struct TImportedTable
{
    QString database;
    QString table;
    qint64 rows = 0;
};

// Copies the databases of `root` (its Data/ folder) to the server. Each
// database goes in one transaction: the server's rows of that database are
// replaced by the file's, the auto-numbers continue after the copied ones,
// and the row counts of every table are compared before the commit; any
// difference or failure rolls that database back whole and raises TBidError.
// A file and a server schema at different versions are refused before
// anything is written. `progress(database, table, done, total)` hears the
// rows as they go.
QList<TImportedTable> ImportToServer(
    const QString &root, const TServerSettings &settings,
    const std::function<void(const QString &database, const QString &table, qint64 done, qint64 total)> &progress = {});

// The tables of a database that an import copies: every table but the
// version row and the search index (which the server builds for itself).
bool ImportedTable(const QString &table);

} // namespace Db
