#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The one place that knows how the two database engines differ. Statements
// elsewhere are written once, in the common SQL both engines run; what
// cannot be (transaction start, the catalogue, table definitions) is asked
// for here.
//
// On the server each database of an installation is a schema of one
// database, named as the database in lower case ("bid_syslib"); its tables
// are created from the same step files as the SQLite files, translated:
// auto-numbers become identity columns, BLOB becomes bytea, names compared
// without regard to letter case become citext, and every table gets a
// column rowid (an identity) so that "table order" means the same on both.
namespace Db {

enum class TEngine { SQLite, PostgreSQL };

TEngine EngineOf(const QSqlDatabase &db);

// The statement that starts a write transaction.
QString BeginWriteStatement(TEngine engine);
// The server schema of database `dbName`.
QString SchemaName(const QString &dbName);
// The tables of the connection's database (its schema on the server), in
// the catalogue's spelling; temporary tables are not listed.
QStringList TableNames(const QSqlDatabase &db);
bool TableExists(const QSqlDatabase &db, const QString &table);
// The collation clause that makes a text comparison exact (letter case and
// all), whatever the column's own collation: " COLLATE ...".
QString ExactCollation(const QSqlDatabase &db);
// One statement of a schema step in the engine's form.
QString TranslateSchemaStatement(const QString &statement, TEngine engine);
// Runs the INSERT `sql` with `values` and answers the auto-number the new
// row got in column `keyColumn` (the table's identity; "rowid" for a table
// without a key of its own).
qint64 InsertReturningKey(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                          const QString &keyColumn);
// The statements that make the full-text index of the node files in
// `fileTable` (see TNodeTextIndex): the tables NodeText and NodeTextStale,
// triggers that mark every written or deleted file row stale, and every
// existing row marked stale. SQLite adds its FTS5 tables NodeTextTri and
// NodeTextGram; the server searches NodeText itself (with a trigram index
// when the server has pg_trgm).
QStringList TextIndexDefinition(TEngine engine, const QString &fileTable);
// The statement that answers the NodeIDs whose text holds ? (bound: the
// word with LIKE's wildcards escaped by \, between two %) on the server.
QString TextContainsStatement();
// `word` as a LIKE pattern for TextContainsStatement.
QString ContainsPattern(const QString &word);
// After rows with explicit numbers were written: each identity column of the
// connection's schema continues after the largest number in its table
// (SQLite keeps this itself).
void SyncAutoNumbers(const QSqlDatabase &db);

} // namespace Db
