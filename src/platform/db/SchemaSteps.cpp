/*
 * Reads a database's numbered SQL step files and brings a connection up to the last of them. Load
 * checks the whole folder up front: the names, numbering that runs 1, 2, 3, ... and that each
 * script splits, all before any step runs. InstalledVersion reads the number kept in the single
 * SchemaInfo row. Apply runs every later step in its own transaction, creating SchemaInfo together
 * with step 1 and writing each step's number in the same transaction as its script.
 */
#include "SchemaSteps.h"

#include "Database.h"
#include "Dialect.h"
#include "SqlScript.h"

#include "platform/core/BidError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace Db {

TSchemaSteps TSchemaSteps::Load(const QString &shareDir, const QString &dbName)
{
    const QDir folder(QDir(shareDir).filePath(QStringLiteral("db/") + dbName));
    if (!folder.exists())
        throw TBidError(QStringLiteral(u"缺少数据库 %1 的结构文件夹：%2").arg(dbName, folder.path()));

    // Exactly three digits, a hyphen and a .sql ending: "012-add-index.sql" is step 12, while
    // "12-add-index.sql" or "012.sql" stops the load.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{3})-[^/]+\\.sql$"));
    TSchemaSteps result;
    result.m_dbName = dbName;
    // Sorting by name gives numeric order only because the numbers are zero-padded to three
    // digits, so "002-..." comes before "010-...".
    const QStringList names = folder.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            throw TBidError(QStringLiteral(u"数据库结构文件的名称不对（应为“001-说明.sql”）：") + folder.filePath(name));
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw TBidError(QStringLiteral(u"数据库结构文件不能读取：") + file.fileName());
        TSchemaStep step;
        step.number = match.captured(1).toInt();
        step.fileName = name;
        step.sql = QString::fromUtf8(file.readAll());
        // Steps must be 1, 2, 3, ... in file order. With 001, 002 and 004, the third file expects
        // 3 and raises; two files both numbered 002 fail the same way.
        const int expected = int(result.m_steps.size()) + 1;
        if (step.number != expected)
            throw TBidError(QStringLiteral(u"数据库 %1 的结构步骤不连续：应有第 %2 步，见到 %3")
                                .arg(dbName)
                                .arg(expected)
                                .arg(name));
        // Catch a broken script before any file is touched.
        SplitSqlScript(step.sql);
        result.m_steps.append(step);
    }
    // After a successful load, latestVersion() is at least 1.
    if (result.m_steps.isEmpty())
        throw TBidError(QStringLiteral(u"数据库 %1 没有结构文件：%2").arg(dbName, folder.path()));
    return result;
}

int TSchemaSteps::InstalledVersion(const QSqlDatabase &db, const QString &dbName)
{
    // A file with no tables at all counts as never set up, so Apply starts from step 1.
    if (TableNames(db).isEmpty())
        return 0;
    if (!TableExists(db, QStringLiteral("SchemaInfo")))
        throw TBidError(QStringLiteral(u"数据库文件没有版本信息，不是本系统建立的数据库：") + db.databaseName());
    QSqlQuery q = Exec(db, QStringLiteral("SELECT DbName, Version FROM SchemaInfo"));
    if (!q.next())
        throw TBidError(QStringLiteral(u"数据库文件的版本信息是空的：") + db.databaseName());
    const QString recorded = q.value(0).toString();
    // Compared without regard to case, so a recorded "bid_syslib" matches "Bid_SysLib".
    if (recorded.compare(dbName, Qt::CaseInsensitive) != 0)
        throw TBidError(QStringLiteral(u"数据库文件 %1 是数据库 %2，不是 %3")
                            .arg(db.databaseName(), recorded, dbName));
    return q.value(1).toInt();
}

QList<int> TSchemaSteps::Apply(const QSqlDatabase &db) const
{
    const int installed = InstalledVersion(db, m_dbName);
    if (installed > latestVersion())
        throw TBidError(QStringLiteral(u"数据库 %1 的版本（%2）比本程序的（%3）新，请使用新版本的程序。")
                            .arg(m_dbName)
                            .arg(installed)
                            .arg(latestVersion()));
    QList<int> applied;
    for (const TSchemaStep &step : m_steps) {
        // With steps 1 to 5 and version 3 installed, only steps 4 and 5 run and the result is {4,
        // 5}; when no step is above the installed version, the list is empty.
        if (step.number <= installed)
            continue;
        try {
            TWriteTransaction transaction(db);
            // SchemaInfo is created in step 1's transaction with version 0 and then moved to 1
            // below, so the table and the schema appear together.
            if (step.number == 1) {
                Exec(db, TranslateSchemaStatement(QStringLiteral("CREATE TABLE SchemaInfo ("
                                                                 "Id INTEGER PRIMARY KEY CHECK (Id = 1), "
                                                                 "DbName TEXT NOT NULL, "
                                                                 "Version INTEGER NOT NULL)"),
                                                  EngineOf(db)));
                Exec(db, QStringLiteral("INSERT INTO SchemaInfo (Id, DbName, Version) VALUES (1, ?, 0)"),
                     {m_dbName});
            }
            ExecScript(db, step.sql);
            SyncAutoNumbers(db);
            Exec(db, QStringLiteral("UPDATE SchemaInfo SET Version = ?"), {step.number});
            transaction.commit();
        } catch (const TBidError &e) {
            throw TBidError(QStringLiteral(u"数据库 %1 的结构步骤 %2 执行失败，已撤销该步骤：\n%3")
                                .arg(m_dbName, step.fileName, e.message()));
        }
        applied.append(step.number);
    }
    return applied;
}

} // namespace Db
