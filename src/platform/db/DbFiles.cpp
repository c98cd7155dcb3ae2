/*
 * Wraps POSIX calls for replacing files durably: fsync of a file or folder, a rename over an
 * existing name, and a rename that refuses an existing target. Each raises TBidError with the path
 * and the system's error text. It also removes a database file together with its side files and
 * reports the sizes of side files.
 */
#include "DbFiles.h"

#include "platform/core/BidError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace DbFiles {

namespace {

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void syncPath(const QString &path, int flags, const QString &what)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    // open and fsync are retried while a signal interrupts them with EINTR.
    do
        fd = ::open(native.constData(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw TBidError(what + path + u'\n' + systemMessage(errno));
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    // errno is saved before close, so that close cannot overwrite it.
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; that is not a failure of the data.
    if (rc != 0 && !(flags & O_DIRECTORY && (error == EINVAL || error == ENOTSUP)))
        throw TBidError(what + path + u'\n' + systemMessage(error));
}

} // namespace

void SyncFile(const QString &path)
{
    syncPath(path, O_RDONLY, QStringLiteral(u"文件不能写入磁盘："));
}

void SyncFolder(const QString &folder)
{
    syncPath(folder, O_RDONLY | O_DIRECTORY, QStringLiteral(u"文件夹不能写入磁盘："));
}

void RenameOver(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw TBidError(QStringLiteral(u"文件不能改名：") + from + QStringLiteral(u" → ") + to + u'\n'
                        + systemMessage(errno));
}

void RenameNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
#ifdef SYS_renameat2
    // With RENAME_NOREPLACE the kernel refuses with EEXIST when `to` exists, in one atomic step.
    // Only EINVAL, ENOSYS and ENOTSUP, which mean the flag is unsupported, fall through to the
    // link path.
    constexpr unsigned kNoReplace = 1; // RENAME_NOREPLACE
    if (::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), kNoReplace) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        const int error = errno;
        throw TBidError(QStringLiteral(u"文件不能改名：") + from + QStringLiteral(u" → ") + to + u'\n'
                        + systemMessage(error));
    }
#endif
    // File systems without renameat2: a hard link refuses an existing name too.
    if (::link(a.constData(), b.constData()) != 0) {
        // link fails with EEXIST when `to` exists. On success both names point to the file until
        // unlink drops `from`.
        const int error = errno;
        throw TBidError(QStringLiteral(u"文件不能改名：") + from + QStringLiteral(u" → ") + to + u'\n'
                        + systemMessage(error));
    }
    ::unlink(a.constData());
}

void RemoveDatabaseFiles(const QString &path)
{
    // The empty suffix removes the database file itself. QFile::remove returns false for a missing
    // file, and that result is ignored.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1StringView(suffix));
}

qint64 SideFileSize(const QString &path, const QString &suffix)
{
    const QFileInfo info(path + suffix);
    // Also 0 for an empty file, so a missing side file and an empty one look the same.
    return info.exists() ? info.size() : 0;
}

} // namespace DbFiles
