#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Db {

// Splits an SQL script into its statements, each with its closing semicolon,
// the way SQLite itself reads them (quotes, comments and trigger bodies are
// respected). Statements made only of comments are left out. Raises TBidError
// when the script ends inside an unfinished statement.
QStringList SplitSqlScript(const QString &script);

// Runs every statement of `script` on `db` in order; raises TBidError with the
// engine's message and the start of the failing statement. No transaction of
// its own: the caller decides.
void ExecScript(const QSqlDatabase &db, const QString &script);

} // namespace Db
