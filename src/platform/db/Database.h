#pragma once

#include "platform/core/BidError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class QSqlError;

// SQLite files through Qt SQL. Every database of an installation is an
// existing file made by the set-up; the program never creates one by opening
// it. Connections use WAL and a busy timeout so that several processes can
// share a file; every write transaction begins with BEGIN IMMEDIATE. Values
// are always bound, never spliced into statements.
namespace Db {

// What went wrong in the engine, as far as the user can act on it.
enum class TDbFailure {
    Other,
    Busy,        // another program holds the file (locked, busy)
    Constraint,  // a unique name or another rule of the tables is violated
    ReadOnly,    // the file or its folder cannot be written
    IO,          // the disk or the file system failed
    Full,        // the disk is full
    Corrupt,     // the file is damaged or not a database
    CantOpen,    // the file cannot be opened
    Schema,      // a table or column is missing: not the expected database
    Login,       // the server refused the user name or the password
    Unreachable, // the server cannot be reached (address, port, network, not running)
    Lost,        // the connection to the server broke off
};

// An engine failure: the message is in the system's words; the engine's own
// text is kept for the cases where it says more.
class TDbError : public TBidError
{
public:
    TDbError(TDbFailure failure, const QString &message, QString engineText)
        : TBidError(message), m_failure(failure), m_engineText(std::move(engineText))
    {
    }
    TDbFailure failure() const { return m_failure; }
    const QString &engineText() const { return m_engineText; }

private:
    TDbFailure m_failure;
    QString m_engineText;
};

// The kind of an engine error, and its description in the system's words.
TDbFailure FailureOf(const QSqlError &error);
QString DescribeFailure(TDbFailure failure, const QString &engineText);
// The kind of an error the database server reported (its SQLSTATE).
TDbFailure ServerFailureOf(const QSqlError &error);
// A TDbError for `error`; `server` for an error of the database server.
TDbError ErrorFrom(const QSqlError &error, bool server = false);

// Opens the existing SQLite file `file` as connection `connectionName`
// (replacing a connection of that name) and checks that it is a readable
// database. Raises TBidError with the engine's message on failure.
QSqlDatabase Open(const QString &connectionName, const QString &file);
// As Open, and the file must be the installation's database `dbName`
// ("Bid_SysLib", "Bid_UserLib", ...), as its SchemaInfo row says; another of
// the installation's databases, or a file that is none of them, raises
// TBidError and leaves no connection.
QSqlDatabase OpenIdentified(const QString &connectionName, const QString &file, const QString &dbName);
// The name a database file's SchemaInfo row gives it; empty when it has none.
QString DatabaseIdentity(const QSqlDatabase &db);
// Closes and removes a connection; nothing happens for an unknown name.
void Close(const QString &connectionName);

// Runs `sql` with `values` bound in order; raises TBidError with the engine's
// message on failure. The query is positioned before its first row.
QSqlQuery Exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// The first column of the first row, or an invalid QVariant when there is no row.
QVariant Scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// A write transaction: BEGIN IMMEDIATE on construction, COMMIT by commit(),
// ROLLBACK when destroyed uncommitted (also during an exception). Opened while
// another is open on the same connection it is a savepoint of that one:
// commit() releases it, destruction uncommitted rolls back to it, and only
// the outermost decides what is written.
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
    int m_depth = 0; // 0: the outermost transaction; n: savepoint n
};

// The statement that prepares a new session of server connection
// `connectionName` (its search path); run again when the connection is
// made anew after it broke off.
void SetSessionSetup(const QString &connectionName, const QString &statement);

// True while a TWriteTransaction is open on `db`'s connection.
bool InWriteTransaction(const QSqlDatabase &db);

} // namespace Db
