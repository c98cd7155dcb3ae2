#include "PrivateTemp.h"

#include "CommonProc.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateTemp {

namespace {

// A run folder without its lock file is taken for one still being set up
// until it is this old.
constexpr qint64 kUnlockedGraceSeconds = 60;

// The run's folder and the descriptor that holds its lock. Never destroyed:
// the end of the process releases it from the temporary-file register, whose
// own end may come after that of ordinary statics.
struct TRunState
{
    QMutex mutex;
    QString folder;
    int lockFd = -1;
    bool tried = false;
};

TRunState &state()
{
    static TRunState *s = new TRunState;
    return *s;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// A folder made by mkdtemp from `prefix` + "XXXXXX" (mode 0700); empty on failure.
QString makeUniqueFolder(const QString &prefix)
{
    QByteArray pattern = native(prefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

int tryLockExclusive(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

QString RunLockName()
{
    return QStringLiteral(".run.lock");
}

QString UserFolder(const QString &tempRoot)
{
    const QString root = tempRoot.isEmpty() ? QDir::tempPath() : tempRoot;
    const QString folder = QDir(root).filePath(QStringLiteral("tendrix-%1").arg(::getuid()));
    const QByteArray path = native(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Whatever is there must be our own real folder; a link or someone
    // else's folder planted under the name is never used.
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return {};
    return folder;
}

QString RunFolder()
{
    // The register is set up first, so that its end (which releases the run
    // folder) comes after every file of the run is deleted.
    (void)CommonProc::TempFiles();
    TRunState &s = state();
    QMutexLocker guard(&s.mutex);
    if (s.tried)
        return s.folder;
    s.tried = true;

    QString base = UserFolder();
    if (base.isEmpty()) {
        // The usual place is taken: a private folder under an unpredictable
        // name serves this run (a crash leaves it to the system's cleaning).
        base = makeUniqueFolder(QDir(QDir::tempPath()).filePath(QStringLiteral("tendrix-%1-").arg(::getuid())));
        if (base.isEmpty())
            return {};
    }
    const QString folder =
        makeUniqueFolder(QDir(base).filePath(QStringLiteral("run-%1-").arg(QCoreApplication::applicationPid())));
    if (folder.isEmpty())
        return {};
    const QByteArray lock = native(QDir(folder).filePath(RunLockName()));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || tryLockExclusive(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        QDir(folder).removeRecursively();
        return {};
    }
    s.folder = folder;
    s.lockFd = fd;
    return s.folder;
}

int RemoveStaleRunFolders(const QString &userFolder)
{
    if (userFolder.isEmpty())
        return 0;
    QString own;
    {
        TRunState &s = state();
        QMutexLocker guard(&s.mutex);
        own = s.folder;
    }
    int removed = 0;
    const QDir dir(userFolder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString folder = entry.absoluteFilePath();
        if (folder == own || entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        const QByteArray lock = native(QDir(folder).filePath(RunLockName()));
        const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // No lock file: a run that is just being set up, or one that ended
            // badly long ago.
            if (errno != ENOENT
                || entry.lastModified().secsTo(QDateTime::currentDateTime()) < kUnlockedGraceSeconds)
                continue;
            if (QDir(folder).removeRecursively())
                ++removed;
            continue;
        }
        // The lock of a live run is held by it; a run that ended (also by a
        // crash) holds nothing any more.
        if (tryLockExclusive(fd) == 0 && QDir(folder).removeRecursively())
            ++removed;
        ::close(fd);
    }
    return removed;
}

int RemoveStaleRunFolders()
{
    return RemoveStaleRunFolders(UserFolder());
}

void ReleaseRunFolder()
{
    TRunState &s = state();
    QMutexLocker guard(&s.mutex);
    if (s.folder.isEmpty())
        return;
    // Files kept on purpose stay; the folder then goes at a later start.
    const QStringList left = QDir(s.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (left == QStringList{RunLockName()}) {
        QFile::remove(QDir(s.folder).filePath(RunLockName()));
        QDir().rmdir(s.folder);
    }
    if (s.lockFd >= 0)
        ::close(s.lockFd);
    s.lockFd = -1;
    s.folder.clear();
}

} // namespace PrivateTemp
