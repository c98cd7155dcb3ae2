/*
 * Locks a database folder with flock() on a lock file inside it: a shared lock while databases are
 * in use, an exclusive one for compaction. A process-wide registry, guarded by one mutex and keyed
 * by the lock file's canonical path, keeps one descriptor per lock file and counts the shared and
 * exclusive holders. Nested holders in one process therefore share a single kernel lock. release,
 * which the destructor and move assignment also run, lowers the counts and closes the descriptor
 * when both reach zero. A default handle, returned as {}, holds no lock.
 */
#include "DbFolderLock.h"

#include "platform/core/BidError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// One descriptor per lock file and process: flock() locks belong to the open
// file, so a second descriptor of our own would conflict with the first.
struct TLockEntry
{
    int fd = -1;
    // The number of live handles of each mode in this process; the entry exists while either count
    // is positive.
    int shared = 0;
    int exclusive = 0;
};

QMutex g_mutex;

QHash<QString, TLockEntry> &registry()
{
    static QHash<QString, TLockEntry> entries;
    return entries;
}

QString lockPath(const QString &folder)
{
    // Empty for a folder that does not exist. Links are resolved, so two spellings of one folder
    // share one entry.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    return QDir(canonical).filePath(TDbFolderLock::LockFileName());
}

int openLockFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Created if missing with mode 0666 less the umask. Where it cannot be opened for writing, a
    // read-only descriptor is tried, which flock also accepts.
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}

int tryFlock(int fd, int operation)
{
    int rc;
    do
        rc = ::flock(fd, operation | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// Takes the shared lock, waiting while another process holds the exclusive
// one. Returns 0, EWOULDBLOCK after the timeout, or another error number.
int sharedWithTimeout(int fd, int timeoutMs)
{
    // Polls every 50 ms instead of blocking in flock, so the wait ends at the deadline. Errors
    // other than EWOULDBLOCK return at once.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int error = tryFlock(fd, LOCK_SH);
        if (error != EWOULDBLOCK || deadline.hasExpired())
            return error;
        QThread::msleep(50);
    }
}

const QString &busyMessage()
{
    static const QString text = QStringLiteral(u"数据库正在整理，请稍后再试。");
    return text;
}

} // namespace

QString TDbFolderLock::LockFileName()
{
    return QStringLiteral(".tendrix.lock");
}

TDbFolderLock TDbFolderLock::Shared(const QString &folder, int timeoutMs)
{
    const QString key = lockPath(folder);
    if (key.isEmpty())
        return {};
    QMutexLocker guard(&g_mutex);
    auto it = registry().find(key);
    if (it != registry().end()) {
        // The lock this process already holds, even an exclusive one, keeps other processes'
        // exclusive locks out, so only the count grows.
        ++it->shared;
        return TDbFolderLock(key, TMode::Shared);
    }
    const int fd = openLockFile(key);
    if (fd < 0)
        return {};
    const int error = sharedWithTimeout(fd, timeoutMs);
    // A timeout means another process kept the exclusive lock for the whole wait; this is reported
    // as busy instead of going on unlocked.
    if (error == EWOULDBLOCK) {
        ::close(fd);
        throw TBidError(busyMessage());
    }
    if (error != 0) { // the file system cannot lock
        ::close(fd);
        return {};
    }
    registry().insert(key, TLockEntry{fd, 1, 0});
    return TDbFolderLock(key, TMode::Shared);
}

TDbFolderLock TDbFolderLock::TryExclusive(const QString &folder)
{
    const QString key = lockPath(folder);
    if (key.isEmpty())
        return {};
    QMutexLocker guard(&g_mutex);
    auto it = registry().find(key);
    if (it != registry().end()) {
        if (it->exclusive > 0) {
            ++it->exclusive;
            return TDbFolderLock(key, TMode::Exclusive);
        }
        // Converts this process's shared lock on the same descriptor. This succeeds only when no
        // other process holds the lock.
        if (tryFlock(it->fd, LOCK_EX) == 0) {
            it->exclusive = 1;
            return TDbFolderLock(key, TMode::Exclusive);
        }
        // A failed conversion may have dropped our shared lock: take it again.
        if (sharedWithTimeout(it->fd, 60000) != 0)
            qWarning("tendrix: the shared database lock %s could not be taken again", qPrintable(key));
        return {};
    }
    const int fd = openLockFile(key);
    if (fd < 0)
        return {};
    if (tryFlock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return {};
    }
    registry().insert(key, TLockEntry{fd, 0, 1});
    return TDbFolderLock(key, TMode::Exclusive);
}

void TDbFolderLock::release()
{
    if (m_mode == TMode::None)
        return;
    QMutexLocker guard(&g_mutex);
    auto it = registry().find(m_key);
    if (it != registry().end()) {
        if (m_mode == TMode::Exclusive) {
            // When the last exclusive handle goes while shared handles remain, the lock is turned
            // back into a shared one. With no shared handles left, the close below drops it.
            if (--it->exclusive == 0 && it->shared > 0 && sharedWithTimeout(it->fd, 60000) != 0)
                qWarning("tendrix: the shared database lock %s could not be taken again", qPrintable(m_key));
        } else {
            --it->shared;
        }
        if (it->shared == 0 && it->exclusive == 0) {
            ::close(it->fd);
            registry().erase(it);
        }
    }
    m_mode = TMode::None;
    m_key.clear();
}

TDbFolderLock::~TDbFolderLock()
{
    release();
}

TDbFolderLock::TDbFolderLock(TDbFolderLock &&other) noexcept : m_key(std::move(other.m_key)), m_mode(other.m_mode)
{
    other.m_mode = TMode::None;
    other.m_key.clear();
}

TDbFolderLock &TDbFolderLock::operator=(TDbFolderLock &&other) noexcept
{
    if (this != &other) {
        // Releases this handle's own lock before taking over the other's. The moved-from handle is
        // left empty, so its destructor does nothing.
        release();
        m_key = std::move(other.m_key);
        m_mode = other.m_mode;
        other.m_mode = TMode::None;
        other.m_key.clear();
    }
    return *this;
}
