#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// SQLite files through Qt SQL. Every database of an installation is an
// existing file made by the set-up; the program never creates one by opening
// it. Connections use WAL and a busy timeout so that several processes can
// share a file; every write transaction begins with BEGIN IMMEDIATE. Values
// are always bound, never spliced into statements.
namespace Db {

// Opens the existing SQLite file `file` as connection `connectionName`
// (replacing a connection of that name) and checks that it is a readable
// database. Raises TBidError with the engine's message on failure.
QSqlDatabase Open(const QString &connectionName, const QString &file);
// Closes and removes a connection; nothing happens for an unknown name.
void Close(const QString &connectionName);

// Runs `sql` with `values` bound in order; raises TBidError with the engine's
// message on failure. The query is positioned before its first row.
QSqlQuery Exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// The first column of the first row, or an invalid QVariant when there is no row.
QVariant Scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// A write transaction: BEGIN IMMEDIATE on construction, COMMIT by commit(),
// ROLLBACK when destroyed uncommitted (also during an exception).
class TWriteTransaction
{
public:
    explicit TWriteTransaction(const QSqlDatabase &db);
    ~TWriteTransaction();
    TWriteTransaction(const TWriteTransaction &) = delete;
    TWriteTransaction &operator=(const TWriteTransaction &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace Db
