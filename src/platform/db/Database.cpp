#include "Database.h"

#include "platform/core/BidError.h"

#include <QFileInfo>
#include <QSqlError>

namespace Db {

namespace {

QString engineMessage(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    if (text.isEmpty())
        text = error.text();
    return text;
}

} // namespace

QSqlDatabase Open(const QString &connectionName, const QString &file)
{
    Close(connectionName);
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile())
        throw TBidError(QStringLiteral(u"数据库文件不存在：") + file);
    if (!info.isReadable())
        throw TBidError(QStringLiteral(u"数据库文件不能读取：") + file);
    // SQLite would take an empty file for a new, empty database.
    if (info.size() == 0)
        throw TBidError(QStringLiteral(u"数据库文件是空的（已损坏）：") + file);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(info.absoluteFilePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        const QString message = engineMessage(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw TBidError(QStringLiteral(u"数据库文件打不开：") + file + u'\n' + message);
    }
    try {
        // A damaged file or one that is not a database fails here, at the first read.
        Exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (info.isWritable())
            Exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        Exec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
    } catch (const TBidError &e) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw TBidError(QStringLiteral(u"数据库文件打不开：") + file + u'\n' + e.message());
    }
    return db;
}

void Close(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlQuery Exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw TBidError(engineMessage(query.lastError()));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw TBidError(engineMessage(query.lastError()));
    return query;
}

QVariant Scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = Exec(db, sql, values);
    if (!query.next())
        return {};
    return query.value(0);
}

TWriteTransaction::TWriteTransaction(const QSqlDatabase &db) : m_db(db)
{
    Exec(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

TWriteTransaction::~TWriteTransaction()
{
    if (!m_open)
        return;
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK"));
}

void TWriteTransaction::commit()
{
    if (!m_open)
        return;
    Exec(m_db, QStringLiteral("COMMIT"));
    m_open = false;
}

} // namespace Db
