/*
 * Copies every database of an installation's SQLite files into that installation's PostgreSQL
 * schemas. All files must exist before anything is written. Then, for each database, the file is
 * opened privately and the schema through OpenServer, and the two versions must agree. In a single
 * server transaction the server's importable rows are cleared, each table is copied in
 * parents-first order with its rowid, auto numbers are synced, and row counts on both sides are
 * compared before commit. The result lists the rows copied per table.
 */
#include "ServerImport.h"

#include "Database.h"
#include "Dialect.h"
#include "InstallationRoot.h"
#include "SchemaSteps.h"
#include "ScopedConnection.h"

#include "platform/core/BidError.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Db {

bool ImportedTable(const QString &table)
{
    // Compared without regard to case: SchemaInfo keeps each side's own version, and tables
    // beginning with NodeText (for example "nodetextstale") and SQLite's own sqlite_ tables are
    // never copied.
    return table.compare(QStringLiteral("SchemaInfo"), Qt::CaseInsensitive) != 0
        && !table.startsWith(QStringLiteral("NodeText"), Qt::CaseInsensitive)
        && !table.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive);
}

namespace {

// The tables of the file in an order where every table comes after the
// tables its foreign keys refer to.
QStringList ParentsFirst(const QSqlDatabase &file, const QStringList &tables)
{
    QHash<QString, QSet<QString>> parents;
    for (const QString &table : tables) {
        // The table name comes from the file's own catalogue.
        QSqlQuery q = Exec(file, QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_list(?)"), {table});
        while (q.next())
            if (q.value(0).toString().compare(table, Qt::CaseInsensitive) != 0)
                parents[table].insert(q.value(0).toString().toLower());
    }
    QStringList ordered;
    QSet<QString> placed;
    // Repeated passes place every table whose parents are all placed. With tables listed C, B, A,
    // where C refers to B and B to A, the passes give A, then B, then C; listed A, B, C, all three
    // are placed in the first pass.
    while (ordered.size() < tables.size()) {
        bool progress = false;
        for (const QString &table : tables) {
            if (placed.contains(table.toLower()))
                continue;
            bool ready = true;
            for (const QString &parent : parents.value(table))
                if (!placed.contains(parent))
                    ready = false;
            if (ready) {
                ordered.append(table);
                placed.insert(table.toLower());
                progress = true;
            }
        }
        // A parent that is never placed, whether through a cycle or a foreign key to a table
        // outside `tables`, ends the loop here, and the remaining tables are appended in list
        // order.
        if (!progress) { // a cycle: the rest in any order
            for (const QString &table : tables)
                if (!placed.contains(table.toLower()))
                    ordered.append(table);
            break;
        }
    }
    return ordered;
}

} // namespace

QList<TImportedTable> ImportToServer(const QString &root, const TServerSettings &settings,
                                     const std::function<void(const QString &, const QString &, qint64, qint64)> &progress)
{
    const QString data = QDir(root).filePath(QStringLiteral("Data"));
    // Every file is checked before anything is written.
    for (const QString &name : InstallationDatabases())
        if (!QFileInfo(DatabaseFile(data, name)).isFile())
            throw TBidError(QStringLiteral(u"“%1”不是完整的安装目录：缺少数据库文件 %2。").arg(root, DatabaseFile(data, name)));

    QList<TImportedTable> result;
    const QString serverName = QStringLiteral("tendrix-import-server");
    // Each database is committed on its own, so a failure leaves the databases before it already
    // imported.
    for (const QString &name : InstallationDatabases()) {
        // With create set to false, a missing file raises instead of being made.
        TScopedConnection file(DatabaseFile(data, name), false);
        const QSqlDatabase source = file.db();
        QSqlDatabase target = OpenServer(serverName, settings, name);
        try {
            const int fileVersion = TSchemaSteps::InstalledVersion(source, name);
            const int serverVersion = TSchemaSteps::InstalledVersion(target, name);
            // Both versions come from InstalledVersion, which also refuses a file or schema
            // recorded for another database.
            if (fileVersion != serverVersion)
                throw TBidError(QStringLiteral(u"%1：安装目录中的版本（%2）与服务器上的版本（%3）不同。请先用 tendrix-cli upgrade "
                                               u"和 tendrix-cli server init 把两边都升到最新。")
                                    .arg(name)
                                    .arg(fileVersion)
                                    .arg(serverVersion));
            QStringList tables;
            for (const QString &table : TableNames(source))
                if (ImportedTable(table))
                    tables.append(table);
            tables = ParentsFirst(source, tables);
            const QStringList serverTables = TableNames(target);

            TWriteTransaction transaction(target);
            // The server's rows of this database (seed rows of server init) give way to the file's.
            QStringList quoted;
            // Every importable table on the server is emptied, including ones the file lacks;
            // CASCADE extends this to tables that refer to them.
            for (const QString &table : serverTables)
                if (ImportedTable(table))
                    quoted.append(target.driver()->escapeIdentifier(table, QSqlDriver::TableName));
            if (!quoted.isEmpty())
                Exec(target, QStringLiteral("TRUNCATE ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" CASCADE"));
            // NodeText rows are never copied, so they are cleared here whenever the server has
            // NodeTextStale.
            if (TableExists(target, QStringLiteral("NodeTextStale"))) {
                Exec(target, QStringLiteral("DELETE FROM NodeText"));
                Exec(target, QStringLiteral("DELETE FROM NodeTextStale"));
            }

            QList<TImportedTable> counts;
            for (const QString &table : tables) {
                // A file table with no server counterpart, matched by lower-cased name, stops the
                // import.
                if (!serverTables.contains(table.toLower()))
                    throw TBidError(QStringLiteral(u"%1：服务器上没有表 %2。请先用 tendrix-cli server init 建立。").arg(name, table));
                // Column names from the file's catalogue, quoted as identifiers.
                const QSqlRecord record = source.record(table);
                QStringList names;
                QStringList serverNames;
                for (int i = 0; i < record.count(); ++i) {
                    names.append(source.driver()->escapeIdentifier(record.fieldName(i), QSqlDriver::FieldName));
                    const QString column = record.fieldName(i);
                    // Columns kept under an upper-case name on the server (system column names there).
                    const bool upper = column == u"xmin" || column == u"xmax";
                    // Example: a file column "xmin" is written as "XMIN", while "Price" becomes
                    // "price", quoted.
                    serverNames.append(upper ? QStringLiteral("\"%1\"").arg(column.toUpper())
                                             : target.driver()->escapeIdentifier(column.toLower(), QSqlDriver::FieldName));
                }
                const QString sourceTable = source.driver()->escapeIdentifier(table, QSqlDriver::TableName);
                const qint64 total = Scalar(source, QStringLiteral("SELECT count(*) FROM ") + sourceTable).toLongLong();
                // The file's row numbers go along: "table order" stays the same.
                QSqlQuery read(source);
                read.setForwardOnly(true);
                // rowid comes first, so in each row value 0 is the rowid and values 1 to
                // names.size() are the columns in record order.
                if (!read.exec(QStringLiteral("SELECT rowid, ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                               + sourceTable + QStringLiteral(" ORDER BY rowid")))
                    throw ErrorFrom(read.lastError());
                QSqlQuery write(target);
                // There is one mark per column plus one for rowid: three columns give "?, ?, ?,
                // ?".
                const QString marks = QStringList(names.size() + 1, QStringLiteral("?")).join(QStringLiteral(", "));
                if (!write.prepare(QStringLiteral("INSERT INTO ") + table.toLower() + QStringLiteral(" (rowid, ")
                                   + serverNames.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks + u')'))
                    throw ErrorFrom(write.lastError(), true);
                qint64 done = 0;
                while (read.next()) {
                    // Index i runs through names.size() inclusive, binding the rowid and every
                    // column by position into the marks.
                    for (int i = 0; i <= names.size(); ++i)
                        write.bindValue(i, read.value(i));
                    if (!write.exec()) {
                        const TDbError error = ErrorFrom(write.lastError(), true);
                        // done + 1 is the 1-based position of the failing row in rowid order.
                        throw TBidError(QStringLiteral(u"%1：表 %2 的第 %3 行不能写入服务器：").arg(name, table).arg(done + 1)
                                        + error.message());
                    }
                    ++done;
                    // Progress is reported every 500 rows and at the last row: 1200 rows report at
                    // 500, 1000 and 1200, and an empty table reports once as 0 of 0 below.
                    if (progress && (done % 500 == 0 || done == total))
                        progress(name, table, done, total);
                }
                if (progress && total == 0)
                    progress(name, table, 0, 0);
                counts.append({name, table, done});
            }
            // Runs once after every table of this database is filled, inside the same transaction.
            SyncAutoNumbers(target);
            // The row count of every table, on both sides, before anything is kept.
            for (const TImportedTable &t : std::as_const(counts)) {
                const qint64 there = Scalar(target, QStringLiteral("SELECT count(*) FROM ") + t.table.toLower()).toLongLong();
                const qint64 here = Scalar(source, QStringLiteral("SELECT count(*) FROM ")
                                                       + source.driver()->escapeIdentifier(t.table, QSqlDriver::TableName))
                                        .toLongLong();
                // The server count, the file count and the number of rows inserted must all agree;
                // raising here skips commit(), and the catch below drops the connection.
                if (there != here || there != t.rows)
                    throw TBidError(QStringLiteral(u"%1：表 %2 复制后的行数不符（本地 %3 行，服务器 %4 行），已撤销。")
                                        .arg(name, t.table)
                                        .arg(here)
                                        .arg(there));
            }
            transaction.commit();
            // Counts join the result only after this database has been committed.
            result += counts;
        } catch (...) {
            target = QSqlDatabase();
            Close(serverName);
            throw;
        }
        // The fixed connection name is released after each database; OpenServer would close it
        // anyway on the next one.
        target = QSqlDatabase();
        Close(serverName);
    }
    return result;
}

} // namespace Db
