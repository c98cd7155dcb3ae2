/*
 * Turns Qt SQL errors into a TDbFailure kind and a message in the system's words. It opens
 * existing SQLite files as named connections after checking that each is a readable database, and
 * for OpenIdentified that it is the expected one. Exec and Scalar send every engine error through
 * ErrorFrom, which uses FailureOf for SQLite and ServerFailureOf for the server. A server
 * connection that broke off is reopened and its session setup run again before the error is
 * thrown. TWriteTransaction nests through a per-thread depth count for each connection name: depth
 * 0 begins the real transaction, and deeper ones use numbered savepoints.
 */
#include "Database.h"

#include "Dialect.h"

#include "platform/core/BidError.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>

namespace Db {

namespace {

// Takes the most specific text available: the database's own text first, then the driver's, then
// Qt's combined text. The result is empty only when all three are empty.
QString engineMessage(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    if (text.isEmpty())
        text = error.text();
    return text;
}

// The names the user knows the installation's databases by.
QString displayName(const QString &dbName)
{
    // The keys are lower case, so the lookup lowercases dbName. A name not in the table is
    // returned unchanged; a known one is returned as its display name followed by the given name
    // in full-width brackets.
    static const QHash<QString, QString> names = {
        {QStringLiteral("bid_syslib"), QStringLiteral(u"系统标书库")},
        {QStringLiteral("bid_userlib"), QStringLiteral(u"用户标书库")},
        {QStringLiteral("bid_calcbest"), QStringLiteral(u"最佳标价测算数据库")},
        {QStringLiteral("bid_rsmanage"), QStringLiteral(u"人员计划数据库")},
        {QStringLiteral("bid_sbmanage"), QStringLiteral(u"机械设备计划数据库")},
        {QStringLiteral("bid_sgjs"), QStringLiteral(u"施工计算数据库")},
        {QStringLiteral("bid_ydjs"), QStringLiteral(u"临时用电计算数据库")},
        {QStringLiteral("bid_ysjs"), QStringLiteral(u"临时用水计算数据库")},
    };
    const QString known = names.value(dbName.toLower());
    return known.isEmpty() ? dbName : known + QStringLiteral("（") + dbName + QStringLiteral("）");
}

} // namespace

TDbFailure FailureOf(const QSqlError &error)
{
    // The driver gives SQLite's result code; the low byte is the primary code.
    bool numeric = false;
    // Only the low byte is kept, so an extended code such as 2067 (19 + 8·256) still gives 19,
    // which is Constraint. A code that is not numeric leaves numeric false. The missing-table text
    // is tested before that, so a schema error is recognised even without a code.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    const QString text = engineMessage(error);
    if (text.contains(QStringLiteral("no such table")) || text.contains(QStringLiteral("no such column")))
        return TDbFailure::Schema;
    if (!numeric)
        return TDbFailure::Other;
    switch (code) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return TDbFailure::Busy;
    case 19: // SQLITE_CONSTRAINT
        return TDbFailure::Constraint;
    case 8:  // SQLITE_READONLY
    case 3:  // SQLITE_PERM
        return TDbFailure::ReadOnly;
    case 10: // SQLITE_IOERR
        return TDbFailure::IO;
    case 13: // SQLITE_FULL
        return TDbFailure::Full;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return TDbFailure::Corrupt;
    case 14: // SQLITE_CANTOPEN
        return TDbFailure::CantOpen;
    default:
        return TDbFailure::Other;
    }
}

// The SQLSTATE is checked first, as exact codes and as the classes "23" (any constraint failure)
// and "08" (connection). The message text is used only when no code matches. The login texts are
// tested before the connection texts, so a message holding both counts as Login.
TDbFailure ServerFailureOf(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    const QString text = engineMessage(error);
    if (state == u"28P01" || state == u"28000")
        return TDbFailure::Login;
    if (state == u"42P01" || state == u"42703" || state == u"3F000")
        return TDbFailure::Schema;
    if (state.startsWith(u"23"))
        return TDbFailure::Constraint;
    if (state == u"40001" || state == u"40P01" || state == u"55P03")
        return TDbFailure::Busy;
    if (state == u"53100")
        return TDbFailure::Full;
    if (state == u"25006")
        return TDbFailure::ReadOnly;
    if (state.startsWith(u"08") || state == u"57P01" || state == u"57P02" || state == u"57P03")
        return TDbFailure::Lost;
    // Failures before any conversation with the server carry no SQLSTATE.
    if (text.contains(QStringLiteral("password authentication failed")) || text.contains(QStringLiteral("no password supplied"))
        || text.contains(QStringLiteral("role \"")))
        return TDbFailure::Login;
    if (text.contains(QStringLiteral("could not connect")) || text.contains(QStringLiteral("Connection refused"))
        || text.contains(QStringLiteral("No such file or directory")) || text.contains(QStringLiteral("could not translate host"))
        || text.contains(QStringLiteral("timeout expired")))
        return TDbFailure::Unreachable;
    if (text.contains(QStringLiteral("server closed the connection")) || text.contains(QStringLiteral("no connection to the server"))
        || text.contains(QStringLiteral("terminating connection")))
        return TDbFailure::Lost;
    return TDbFailure::Other;
}

QString DescribeFailure(TDbFailure failure, const QString &engineText)
{
    switch (failure) {
    case TDbFailure::Login:
        return QStringLiteral(u"数据库服务器拒绝登录：用户名或密码不对。");
    case TDbFailure::Unreachable:
        return QStringLiteral(u"连接不上数据库服务器（地址或端口不对、网络不通，或服务器没有运行）。");
    case TDbFailure::Lost:
        return QStringLiteral(u"与数据库服务器的连接已断开，本次操作没有完成，数据没有写入。请检查网络后重试。");
    case TDbFailure::Busy:
        return QStringLiteral(u"数据库正被其他程序使用，请稍后再试。");
    case TDbFailure::Constraint:
        return QStringLiteral(u"数据与已有的记录冲突（名称重复或不符合数据规则），未能保存。");
    case TDbFailure::ReadOnly:
        return QStringLiteral(u"数据库文件不能写入（文件或所在的文件夹是只读的，或没有写入权限）。");
    case TDbFailure::IO:
        return QStringLiteral(u"读写数据库文件时出错（磁盘或文件系统故障）。");
    case TDbFailure::Full:
        return QStringLiteral(u"磁盘空间已满，数据未能写入。");
    case TDbFailure::Corrupt:
        return QStringLiteral(u"数据库文件已损坏，或不是数据库文件。");
    case TDbFailure::CantOpen:
        return QStringLiteral(u"数据库文件打不开（文件不存在或没有访问权限）。");
    case TDbFailure::Schema: {
        // There are two alternatives: SQLite's "no such table: X" and the server's 'relation "X"
        // does not exist'. Only one group captures and the other stays empty, so joining both
        // gives the name. For example, "no such column: Price" gives (Price). Without a match, the
        // placeholder becomes empty.
        static const QRegularExpression missing(
        QStringLiteral("(?:no such (?:table|column): (\\S+)|(?:relation|column) \"([^\"]+)\" does not exist)"));
        const QRegularExpressionMatch match = missing.match(engineText);
        return QStringLiteral(u"数据库中缺少所需的表或字段%1，可能不是本系统的数据库，或数据库的版本不对。")
            .arg(match.hasMatch() ? QStringLiteral(u"（") + match.captured(1) + match.captured(2) + QStringLiteral(u"）") : QString());
    }
    case TDbFailure::Other:
        break;
    }
    // Only Other reaches this line: the engine's own text after a generic prefix.
    return QStringLiteral(u"数据库操作出错：") + engineText;
}

// Classifies once, then uses the engine text twice: in the description (Schema takes the missing
// name from it, Other appends it) and as engineText.
TDbError ErrorFrom(const QSqlError &error, bool server)
{
    const QString text = engineMessage(error);
    const TDbFailure failure = server ? ServerFailureOf(error) : FailureOf(error);
    return TDbError(failure, DescribeFailure(failure, text), text);
}

QSqlDatabase Open(const QString &connectionName, const QString &file)
{
    // Removes an earlier connection of this name first, so the name is free for addDatabase.
    Close(connectionName);
    const QFileInfo info(file);
    // Checked before the driver sees the path, because opening a missing path would create a new
    // database.
    if (!info.exists() || !info.isFile())
        throw TBidError(QStringLiteral(u"数据库文件不存在：") + file);
    if (!info.isReadable())
        throw TBidError(QStringLiteral(u"数据库文件不能读取：") + file);
    // SQLite would take an empty file for a new, empty database.
    if (info.size() == 0)
        throw TBidError(QStringLiteral(u"数据库文件是空的（已损坏）：") + file);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(info.absoluteFilePath());
    // A statement waits up to 10000 ms for another process's lock before failing with SQLITE_BUSY,
    // which FailureOf reports as Busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        const QString message = ErrorFrom(db.lastError()).message();
        // The handle is dropped before removeDatabase so that no copy of the connection is still
        // alive when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw TBidError(QStringLiteral(u"数据库文件打不开：") + file + u'\n' + message);
    }
    try {
        // A damaged file or one that is not a database fails here, at the first read.
        Exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // WAL is only requested for a writable file; a read-only file keeps its current journal
        // mode.
        if (info.isWritable())
            Exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        Exec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
    } catch (const TBidError &e) {
        // If any of the three statements fails, the connection is closed and removed so the name
        // is left free, and the error is raised again with the file name.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw TBidError(QStringLiteral(u"数据库文件打不开：") + file + u'\n' + e.message());
    }
    return db;
}

QString DatabaseIdentity(const QSqlDatabase &db)
{
    // Empty both when the table is missing and when it has no row, since Scalar then gives an
    // invalid QVariant. With several rows, the first row returned decides.
    if (!TableExists(db, QStringLiteral("SchemaInfo")))
        return {};
    return Scalar(db, QStringLiteral("SELECT DbName FROM SchemaInfo")).toString();
}

QSqlDatabase OpenIdentified(const QString &connectionName, const QString &file, const QString &dbName)
{
    QSqlDatabase db = Open(connectionName, file);
    QString identity;
    try {
        identity = DatabaseIdentity(db);
    } catch (const TBidError &e) {
        db = QSqlDatabase();
        Close(connectionName);
        throw TBidError(QStringLiteral(u"数据库文件打不开：") + file + u'\n' + e.message());
    }
    // Compared without case, so "BID_USERLIB" matches "Bid_UserLib". The local handle is dropped
    // before Close so the removal sees no live copy.
    if (identity.compare(dbName, Qt::CaseInsensitive) != 0) {
        db = QSqlDatabase();
        Close(connectionName);
        if (identity.isEmpty())
            throw TBidError(QStringLiteral(u"文件“%1”不是本系统的%2。").arg(file, displayName(dbName)));
        throw TBidError(QStringLiteral(u"文件“%1”是%2，不是%3。")
                            .arg(file, displayName(identity), displayName(dbName)));
    }
    return db;
}

void Close(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // This inner scope ends the local handle before removeDatabase, which needs every copy of
        // the connection gone.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

namespace {

// Per thread and keyed by connection name, like the connections themselves. SetSessionSetup fills
// it and reconnect reads it.
thread_local QHash<QString, QString> t_sessionSetup;

// After the server broke the connection off: the statement failed and its
// transaction is gone, but the connection is made anew at once, so that the
// user's next try (the same save again) can succeed.
void reconnect(const QSqlDatabase &handle)
{
    // The copy shares the caller's connection, so closing and reopening it reopens that
    // connection.
    QSqlDatabase db = handle;
    db.close();
    if (!db.open())
        return; // the next statement says what is wrong
    const QString setup = t_sessionSetup.value(db.connectionName());
    if (!setup.isEmpty()) {
        QSqlQuery q(db);
        q.exec(setup);
    }
}

[[noreturn]] void raise(const QSqlDatabase &db, const QSqlError &error, bool server)
{
    TDbError e = ErrorFrom(error, server);
    // Only server errors of kind Lost reconnect. The error is still thrown, so the failed
    // statement is never retried here.
    if (server && e.failure() == TDbFailure::Lost)
        reconnect(db);
    throw e;
}

} // namespace

void SetSessionSetup(const QString &connectionName, const QString &statement)
{
    t_sessionSetup.insert(connectionName, statement);
}

QSqlQuery Exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    // Forward-only: callers read rows once, in order, with next().
    query.setForwardOnly(true);
    const bool server = EngineOf(db) == TEngine::PostgreSQL;
    // The server prepares only plain queries: statements without values
    // (table definitions among them) go as they are.
    if (server && values.isEmpty()) {
        if (!query.exec(sql))
            raise(db, query.lastError(), server);
        return query;
    }
    // SQLite statements, and server statements that have values, are prepared and bound by
    // position: values[0] goes to the first placeholder.
    if (!query.prepare(sql))
        raise(db, query.lastError(), server);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        raise(db, query.lastError(), server);
    return query;
}

QVariant Scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = Exec(db, sql, values);
    // Only the first row is read; any further rows are ignored.
    if (!query.next())
        return {};
    return query.value(0);
}

namespace {

// The open write transactions per connection (connections belong to one thread).
thread_local QHash<QString, int> t_transactionDepth;

QString savepointName(int depth)
{
    // The fixed prefix followed by the depth, so depth 2 ends in "2" and nested savepoints on one
    // connection never share a name.
    return QStringLiteral("tendrix_sp") + QString::number(depth);
}

} // namespace

TWriteTransaction::TWriteTransaction(const QSqlDatabase &db) : m_db(db)
{
    // The depth is read before the statement and raised only after it succeeds. If BEGIN or
    // SAVEPOINT throws, the constructor never finishes, no destructor runs and the count is
    // unchanged. Depth 0 issues the engine's begin statement; depth 1 issues SAVEPOINT with suffix
    // 1.
    m_depth = t_transactionDepth.value(m_db.connectionName());
    Exec(m_db, m_depth == 0 ? BeginWriteStatement(EngineOf(m_db)) : QStringLiteral("SAVEPOINT ") + savepointName(m_depth));
    t_transactionDepth[m_db.connectionName()] = m_depth + 1;
    m_open = true;
}

TWriteTransaction::~TWriteTransaction()
{
    // Failures are not checked here, because a destructor that runs during an exception must not
    // throw. A savepoint is rolled back to and then released, because ROLLBACK TO leaves the
    // savepoint in place. Setting the count back to m_depth undoes this transaction's increment,
    // and at depth 0 the entry is removed.
    if (!m_open)
        return;
    QSqlQuery query(m_db);
    if (m_depth == 0) {
        query.exec(QStringLiteral("ROLLBACK"));
    } else {
        query.exec(QStringLiteral("ROLLBACK TO ") + savepointName(m_depth));
        query.exec(QStringLiteral("RELEASE ") + savepointName(m_depth));
    }
    t_transactionDepth[m_db.connectionName()] = m_depth;
    if (m_depth == 0)
        t_transactionDepth.remove(m_db.connectionName());
}

void TWriteTransaction::commit()
{
    if (!m_open)
        return;
    // If COMMIT or RELEASE throws, m_open stays true, so the destructor still rolls back and
    // restores the depth.
    Exec(m_db, m_depth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepointName(m_depth));
    m_open = false;
    t_transactionDepth[m_db.connectionName()] = m_depth;
    if (m_depth == 0)
        t_transactionDepth.remove(m_db.connectionName());
}

bool InWriteTransaction(const QSqlDatabase &db)
{
    // A connection never seen gives 0, since value() returns 0 for a missing key.
    return t_transactionDepth.value(db.connectionName()) > 0;
}

} // namespace Db
