/*
 * Opens one SQLite file under a connection name no other connection uses and proves the file can
 * be read before the constructor returns. It closes and removes that name on close() or on
 * destruction.
 */
#include "ScopedConnection.h"

#include "Database.h"

#include "platform/core/BidError.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>

namespace Db {

namespace {

// Shared by every TScopedConnection; the atomic increment gives each one its own name, also across
// threads.
QAtomicInt g_counter;

} // namespace

TScopedConnection::TScopedConnection(const QString &file, bool create)
    : m_name(QStringLiteral("tendrix-private-") + QString::number(g_counter.fetchAndAddRelaxed(1)))
    , m_file(QFileInfo(file).absoluteFilePath())
{
    // When `create` is set, a missing file is left to SQLite, which creates it on open.
    if (!create && !QFileInfo(m_file).isFile())
        throw TBidError(QStringLiteral(u"数据库文件不存在：") + m_file);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) {
            const QString message = ErrorFrom(db.lastError()).message();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            m_name.clear();
            throw TBidError(QStringLiteral(u"数据库文件打不开：") + m_file + u'\n' + message);
        }
    }
    try {
        // A damaged file or one that is not a database fails at the first read.
        Exec(db(), QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const TBidError &e) {
        // A constructor that throws runs no destructor, so the connection is removed here.
        close();
        throw TBidError(QStringLiteral(u"数据库文件打不开：") + m_file + u'\n' + e.message());
    }
}

TScopedConnection::~TScopedConnection()
{
    close();
}

QSqlDatabase TScopedConnection::db() const
{
    if (m_name.isEmpty())
        return {};
    // After close() the name is empty and an invalid handle is returned.
    return QSqlDatabase::database(m_name, false);
}

void TScopedConnection::close()
{
    if (m_name.isEmpty())
        return;
    Close(m_name);
    m_name.clear();
}

} // namespace Db
