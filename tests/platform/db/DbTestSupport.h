#pragma once

#include "platform/db/ScopedConnection.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Shared pieces of the database tests.
namespace DbTest {

inline QString ShareDir()
{
    return qEnvironmentVariable("TENDRIX_SHARE");
}

// Column names of `table` in their order.
inline QStringList Columns(const QSqlDatabase &db, const QString &table)
{
    QStringList names;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    while (q.next())
        names.append(q.value(1).toString());
    return names;
}

inline QStringList Tables(const QSqlDatabase &db)
{
    QStringList names;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY name"));
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

// A lock held by "another process": a descriptor of our own on the folder's
// lock file, which flock() treats like another process's.
class TForeignLock
{
public:
    TForeignLock(const QString &folder, int operation)
    {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".tendrix.lock")));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        m_ok = m_fd >= 0 && ::flock(m_fd, operation | LOCK_NB) == 0;
    }
    ~TForeignLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

// Whether "another process" could take the folder's exclusive lock now.
inline bool ForeignCanLockExclusive(const QString &folder)
{
    TForeignLock probe(folder, LOCK_EX);
    return probe.ok();
}

// Files of a folder other than the lock file.
inline QStringList FolderFiles(const QString &folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    files.removeAll(QStringLiteral(".tendrix.lock"));
    return files;
}

} // namespace DbTest
