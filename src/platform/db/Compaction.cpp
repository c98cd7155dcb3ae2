/*
 * Compacts SQLite database files with VACUUM. When no connection of this process holds the file
 * and the folder's exclusive lock is obtained, TCompactor makes a VACUUM INTO copy beside the
 * file, checks it against the source, syncs it and renames it over the original. Otherwise the
 * file is vacuumed in place. Hooks, when given, are called before each step of the copy path.
 * RemoveCompactionLeftovers deletes copies left behind in a folder, and CompactDatabase writes a
 * compacted copy to a separate destination.
 */
#include "Compaction.h"

#include "Database.h"
#include "DbFiles.h"
#include "DbFolderLock.h"
#include "ScopedConnection.h"

#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>

namespace Db {

namespace {

// Doubles embedded quotes, so my"t becomes "my""t", which lets any table name be used in the count
// query.
QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Rows of every table of the file, to compare the copy with its source.
QMap<QString, qint64> rowCounts(const QSqlDatabase &db)
{
    QStringList tables;
    // The ESCAPE makes '_' literal, so the internal sqlite_ tables are left out of the comparison.
    QSqlQuery q = Exec(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                          "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    while (q.next())
        tables.append(q.value(0).toString());
    QMap<QString, qint64> counts;
    for (const QString &table : std::as_const(tables))
        counts.insert(table, Scalar(db, QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table)).toLongLong());
    return counts;
}

QString journalMode(const QSqlDatabase &db)
{
    return Scalar(db, QStringLiteral("PRAGMA journal_mode")).toString().toLower();
}

void setJournalMode(const QSqlDatabase &db, const QString &mode)
{
    if (journalMode(db) == mode)
        return;
    const QString now = Scalar(db, QStringLiteral("PRAGMA journal_mode=") + mode).toString().toLower();
    if (now != mode)
        throw TBidError(QStringLiteral(u"数据库副本的日志方式不能设为 ") + mode);
}

// Whether a connection of this process has the file open; such a file can
// only be compacted in place (a replaced file would leave it on the old one).
bool openInThisProcess(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names) {
        // Passing false means connections are only inspected, never opened.
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && db.driverName() == u"QSQLITE"
            && QFileInfo(db.databaseName()).canonicalFilePath() == canonical)
            return true;
    }
    return false;
}

class TCompactor
{
public:
    TCompactor(const QString &path, TCompactionHooks *hooks)
        : m_path(QFileInfo(path).absoluteFilePath()), m_folder(QFileInfo(m_path).absolutePath()), m_hooks(hooks)
    {
    }

    void compactInPlace()
    {
        TScopedConnection connection(m_path, false);
        Exec(connection.db(), QStringLiteral("VACUUM"));
    }

    void compactByCopy()
    {
        try {
            replaceWithCompactedCopy();
        } catch (...) {
            // After the rename the copy's name no longer exists and its contents are the database,
            // so the copy is removed only before that point.
            if (!m_replaced && !m_copy.isEmpty())
                DbFiles::RemoveDatabaseFiles(m_copy);
            if (!m_copy.isEmpty())
                CommonProc::UnregisterTempFile(m_copy);
            throw;
        }
        CommonProc::UnregisterTempFile(m_copy);
    }

private:
    void step(TCompactionStep s)
    {
        if (m_hooks)
            m_hooks->beforeStep(s);
    }

    void replaceWithCompactedCopy()
    {
        step(TCompactionStep::MakeCopy);
        // The copy is made in the database's folder, which is where RemoveCompactionLeftovers
        // looks for it if cleanup never runs.
        m_copy = CommonProc::CreateUniqueFile(m_path);
        if (m_copy.isEmpty())
            throw TBidError(QStringLiteral(u"不能在文件夹中建立临时文件：") + m_folder);

        step(TCompactionStep::VacuumInto);
        QString mode;
        QMap<QString, qint64> counts;
        {
            TScopedConnection source(m_path, false);
            mode = journalMode(source.db());
            // The copy is taken through the open source connection, and the row counts are read on
            // that same connection right afterwards, for comparison with the copy.
            Exec(source.db(), QStringLiteral("VACUUM INTO ?"), {m_copy});
            counts = rowCounts(source.db());

            step(TCompactionStep::Checkpoint);
            if (mode == u"wal") {
                QSqlQuery q = Exec(source.db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                // The first result column is the busy flag; a non-zero value means another
                // connection kept the log from being fully merged.
                if (q.next() && q.value(0).toInt() != 0)
                    throw TBidError(QStringLiteral(u"数据库正被其他程序使用，日志不能并入数据库：") + m_path);
            }
        }
        // The log of the old file must be gone before the new file takes its
        // name, or it would be applied to the new file.
        if (DbFiles::SideFileSize(m_path, QStringLiteral("-wal")) > 0
            || DbFiles::SideFileSize(m_path, QStringLiteral("-journal")) > 0)
            throw TBidError(QStringLiteral(u"数据库正被其他程序使用，日志不能并入数据库：") + m_path);

        step(TCompactionStep::CheckCopy);
        {
            TScopedConnection copy(m_copy, false);
            QSqlQuery q = Exec(copy.db(), QStringLiteral("PRAGMA integrity_check"));
            QStringList problems;
            while (q.next())
                problems.append(q.value(0).toString());
            // A sound file reports the single row "ok"; any other list is treated as damage.
            if (problems != QStringList{QStringLiteral("ok")})
                throw TBidError(QStringLiteral(u"整理后的数据库副本检查有误：") + problems.join(u'\n'));
            if (rowCounts(copy.db()) != counts)
                throw TBidError(QStringLiteral(u"整理后的数据库副本与原数据库的记录数不一致：") + m_path);

            // Only the write-ahead log is a lasting setting of a file; VACUUM
            // INTO leaves the copy in the rollback-journal mode.
            step(TCompactionStep::RestoreSettings);
            if (mode == u"wal")
                setJournalMode(copy.db(), mode);
        }
        // Once the copy's connection is closed its log must be empty, because only the main file
        // is renamed below.
        if (DbFiles::SideFileSize(m_copy, QStringLiteral("-wal")) > 0)
            throw TBidError(QStringLiteral(u"数据库副本的日志不能并入副本：") + m_copy);
        // The copy takes the original's permissions, including the owner-write bit that
        // TryCompactDatabaseFile may have added.
        if (!QFile::setPermissions(m_copy, QFile::permissions(m_path)))
            throw TBidError(QStringLiteral(u"数据库副本的权限不能设置：") + m_copy);

        step(TCompactionStep::SyncCopy);
        // The copy's data reaches the disk before its name replaces the original, so a crash
        // cannot leave that name on incomplete data.
        DbFiles::SyncFile(m_copy);

        step(TCompactionStep::Replace);
        DbFiles::RenameOver(m_copy, m_path);
        // Set only after the rename succeeds, so the cleanup in compactByCopy never deletes the
        // live database.
        m_replaced = true;

        step(TCompactionStep::SyncFolder);
        // Syncing the folder makes the rename itself durable.
        DbFiles::SyncFolder(m_folder);
    }

    QString m_path;
    QString m_folder;
    TCompactionHooks *m_hooks;
    QString m_copy;
    bool m_replaced = false;
};

} // namespace

TCompactionResult TryCompactDatabaseFile(const QString &path, TCompactionHooks *hooks)
{
    TCompactionResult result;
    const QFileInfo info(path);
    // A missing path returns the default result with an empty message, which CompactDatabaseFile
    // does not report.
    if (!info.isFile())
        return result;
    try {
        // A file marked read-only is made writable again first.
        if (!(info.permissions() & QFile::WriteOwner)
            && !QFile::setPermissions(path, info.permissions() | QFile::WriteOwner))
            throw TBidError(QStringLiteral(u"数据库文件是只读的，不能整理：") + path);

        TCompactor compactor(path, hooks);
        TDbFolderLock lock;
        // A file held by a connection here skips the lock attempt and is vacuumed in place. The
        // lock object stays alive until compaction ends.
        if (!openInThisProcess(path))
            lock = TDbFolderLock::TryExclusive(info.absolutePath());
        if (lock.mode() == TDbFolderLock::TMode::Exclusive) {
            compactor.compactByCopy();
        } else {
            result.inPlace = true;
            compactor.compactInPlace();
        }
        result.ok = true;
    } catch (const TBidError &e) {
        result.message = e.message();
    }
    return result;
}

int RemoveCompactionLeftovers(const QString &folder, const QStringList &databaseFiles)
{
    const QDir dir(folder);
    if (databaseFiles.isEmpty() || !dir.exists())
        return 0;
    // The copy's name is a counter in front of the database's name.
    static const QRegularExpression copyName(QStringLiteral("^([0-9]+)(.+?)(-wal|-shm|-journal)?$"));
    QStringList leftovers;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = copyName.match(name);
        if (!match.hasMatch())
            continue;
        // "0Bid_UserLib.db" may also be "0" + "Bid_UserLib.db" of a name with a
        // counter inside, so every split of the digits is tried.
        const QString digits = match.captured(1);
        const QString rest = match.captured(2);
        // For "12Bid.db-wal", the digits are "12", the rest is "Bid.db" and the suffix "-wal" is
        // set aside. Cut 1 tries "2Bid.db" and cut 2 tries "Bid.db", which matches when it is in
        // databaseFiles.
        for (qsizetype cut = 1; cut <= digits.size(); ++cut) {
            const QString base = digits.mid(cut) + rest;
            if (databaseFiles.contains(base)) {
                leftovers.append(name);
                break;
            }
        }
    }
    if (leftovers.isEmpty())
        return 0;
    // Files are deleted only under the folder's exclusive lock; without that lock nothing is
    // touched and 0 is returned.
    const TDbFolderLock lock = TDbFolderLock::TryExclusive(folder);
    if (lock.mode() != TDbFolderLock::TMode::Exclusive)
        return 0;
    int removed = 0;
    for (const QString &name : std::as_const(leftovers))
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    // Only files actually removed are counted.
    return removed;
}

bool CompactDatabaseFile(const QString &path, TCompactionHooks *hooks)
{
    const TCompactionResult result = TryCompactDatabaseFile(path, hooks);
    // A failure shows a message only when it carries one.
    if (!result.ok && !result.message.isEmpty())
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"整理数据库文件失败：") + path + u'\n' + result.message,
                    TMsgIcon::Error);
    return result.ok;
}

bool CompactDatabase(const QString &source, const QString &destination)
{
    if (!QFileInfo(source).isFile())
        return false;
    try {
        QString mode;
        {
            TScopedConnection connection(source, false);
            mode = journalMode(connection.db());
            Exec(connection.db(), QStringLiteral("VACUUM INTO ?"), {QFileInfo(destination).absoluteFilePath()});
        }
        // VACUUM INTO leaves the destination in rollback-journal mode, so WAL is switched back on
        // afterwards, as in compaction by copy.
        if (mode == u"wal") {
            TScopedConnection copy(destination, false);
            setJournalMode(copy.db(), mode);
        }
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
        return false;
    }
    // Success is judged by the destination existing; any raised error is shown and gives false.
    return QFileInfo::exists(destination);
}

} // namespace Db
