#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace Db {

// One numbered step of a database's schema: "001-create.sql" is step 1.
struct TSchemaStep
{
    int number = 0;
    QString fileName;
    QString sql;
};

// The shipped schema steps of one database (share/tendrix/db/<name>/NNN-*.sql)
// and their application to a file. The version a file has reached is kept in
// our table SchemaInfo (one row: DbName, Version), which this class creates
// with the first step; the step files never touch it.
class TSchemaSteps
{
public:
    // Reads the steps of database `dbName` from the shipped defaults folder.
    // Raises TBidError when the folder is missing, holds no step or the numbers
    // do not run 1, 2, 3, ... without gaps.
    static TSchemaSteps Load(const QString &shareDir, const QString &dbName);

    const QString &dbName() const { return m_dbName; }
    const QList<TSchemaStep> &steps() const { return m_steps; }
    // The version a file has once every step is applied.
    int latestVersion() const { return m_steps.isEmpty() ? 0 : m_steps.last().number; }

    // The version recorded in `db`: 0 for a file without any table; raises
    // TBidError for a file that has tables but no SchemaInfo, or that belongs
    // to another database than `dbName`.
    static int InstalledVersion(const QSqlDatabase &db, const QString &dbName);

    // Applies every step above the installed version, each in one BEGIN
    // IMMEDIATE transaction that also records its number; a failing step is
    // rolled back whole and raises TBidError naming the database and the step.
    // Refuses a file whose version is above latestVersion(). Returns the
    // numbers of the steps applied.
    QList<int> Apply(const QSqlDatabase &db) const;

private:
    QString m_dbName;
    QList<TSchemaStep> m_steps;
};

} // namespace Db
