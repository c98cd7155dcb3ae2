#include "SqlScript.h"

#include "Database.h"
#include "Dialect.h"

#include "platform/core/BidError.h"

#include <sqlite3.h>

namespace Db {

namespace {

// True when `statement` holds nothing but blanks, comments and the semicolon.
bool onlyComments(const QString &statement)
{
    int i = 0;
    const int n = int(statement.size());
    while (i < n) {
        const QChar c = statement.at(i);
        if (c.isSpace() || c == u';') {
            ++i;
        } else if (c == u'-' && i + 1 < n && statement.at(i + 1) == u'-') {
            while (i < n && statement.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && statement.at(i + 1) == u'*') {
            const qsizetype end = statement.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : int(end) + 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

QStringList SplitSqlScript(const QString &script)
{
    QStringList statements;
    QString current;
    for (const QChar c : script) {
        current.append(c);
        if (c != u';')
            continue;
        // SQLite decides whether the text so far is a whole statement: a
        // semicolon inside a string, a comment or a trigger body is not an end.
        if (!sqlite3_complete(current.toUtf8().constData()))
            continue;
        if (!onlyComments(current))
            statements.append(current.trimmed());
        current.clear();
    }
    if (!onlyComments(current))
        throw TBidError(QStringLiteral(u"SQL脚本的最后一条语句没有结束（缺少分号）：") + current.trimmed().left(80));
    return statements;
}

void ExecScript(const QSqlDatabase &db, const QString &script)
{
    for (const QString &statement : SplitSqlScript(script)) {
        try {
            Exec(db, TranslateSchemaStatement(statement, EngineOf(db)));
        } catch (const TBidError &e) {
            QString head = statement.simplified();
            if (head.size() > 80)
                head = head.left(80) + QStringLiteral("…");
            throw TBidError(e.message() + QStringLiteral(u"\n语句：") + head);
        }
    }
}

} // namespace Db
