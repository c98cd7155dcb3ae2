/*
 * Keeps process-wide registers of the temporary files and folders made here and removes them at
 * process exit, finds free file and folder names beside a requested path, maps file-kind numbers
 * to extensions, and converts files to and from the single zlib stream kept in blobs. The
 * registers live in one function-local static, so they come into being on first use and are
 * emptied when it is destroyed. CompressFrom and InflateTo stream through fixed buffers and
 * enforce MaxBlobFileBytes on both sides; Compress, Inflate, LoadFileIntoBlob and SaveBlobToFile
 * build on them. Failures are raised as TBidError with a message for the user.
 */
#include "CommonProc.h"

#include "BidError.h"
#include "PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <limits>

namespace CommonProc {

namespace {

// The registers of temporary files and folders. They are emptied when the
// process ends, files first; the lists live exactly as long as that needs.
struct TRegisters
{
    QStringList files;
    QStringList folders;

    // Files are removed before folders because rmdir only removes an empty folder; the run folder
    // is released last, after everything registered inside it is gone.
    ~TRegisters()
    {
        for (const QString &path : std::as_const(files))
            if (!path.isEmpty())
                QFile::remove(path);
        for (const QString &folder : std::as_const(folders))
            if (!folder.isEmpty())
                QDir().rmdir(folder);
        PrivateTemp::ReleaseRunFolder();
    }
};

TRegisters &registers()
{
    // Constructed on the first call and destroyed at normal process exit, which is what runs the
    // cleanup above.
    static TRegisters r;
    return r;
}

QStringList &fileRegister()
{
    return registers().files;
}

QStringList &folderRegister()
{
    return registers().folders;
}

// Size of the stack buffer InflateTo decompresses into on each pass.
constexpr int kPiece = 4096;

} // namespace

bool CreateFolderPath(const QString &folder)
{
    // A name of only spaces is refused rather than handed to mkpath.
    if (folder.trimmed().isEmpty())
        return false;
    QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists())
        return false; // a file of that name is in the way
    return QDir().mkpath(folder);
}

bool EnsureFolder(const QString &folder, bool create)
{
    if (folder.isEmpty())
        return false;
    if (QFileInfo(folder).isDir())
        return true;
    return create && CreateFolderPath(folder);
}

QString CreateUniqueFile(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString name = info.fileName();
    // An empty file name, as from a path ending in a separator, gives an empty result; the folder
    // is created when missing.
    if (name.isEmpty() || !EnsureFolder(folder, true))
        return {};

    // The exclusive create decides: a name another process takes between the
    // look and the create is passed over, and only a file really made here is
    // registered (the cleanup must never delete someone else's file).
    // A link counts as taken even when it points nowhere.
    const auto taken = [](const QString &name) {
        const QFileInfo info(name);
        return info.exists() || info.isSymLink();
    };
    QString candidate = path;
    // Candidates for "tmp/a.doc" run "tmp/a.doc", "tmp/0a.doc", "tmp/1a.doc", and so on; the check
    // on the counter ends the loop before it could overflow.
    for (int counter = 0;; ++counter) {
        if (!taken(candidate)) {
            QFile file(candidate);
            // NewOnly makes the open fail when the file already exists, so a name taken by another
            // process in the meantime is skipped, not overwritten.
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                file.close();
                fileRegister().append(candidate);
                return candidate;
            }
            // When the open failed and still nothing is there, no other process took the name, so
            // further counters would fail the same way.
            if (!taken(candidate))
                return {}; // the folder does not let us create files
        }
        if (counter == std::numeric_limits<int>::max())
            return {};
        candidate = QDir(folder).filePath(QString::number(counter) + name);
    }
}

QString CreateUniqueFolder(const QString &folder)
{
    QString base = folder;
    // Trailing separators are stripped, but a lone separator such as "/" is kept.
    while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(u'\\')))
        base.chop(1);
    // A missing folder is made directly; when that fails the search moves to "TmpDir" inside the
    // private run folder.
    if (!QFileInfo::exists(base)) {
        if (CreateFolderPath(base)) {
            folderRegister().append(base);
            return base;
        }
        const QString runFolder = PrivateTemp::RunFolder();
        if (runFolder.isEmpty())
            return {};
        base = QDir(runFolder).filePath(QStringLiteral("TmpDir"));
    }
    QString candidate = base;
    // The number is appended straight to the name: "work" is tried as "work1", "work2", and so on.
    for (int counter = 1; QFileInfo::exists(candidate); ++counter)
        candidate = base + QString::number(counter);
    const QString result = CreateFolderPath(candidate) ? candidate : QString();
    folderRegister().append(result);
    return result;
}

int DeleteTempFiles()
{
    QStringList &list = fileRegister();
    // The count is of entries, empty ones included, not of files actually deleted.
    const int count = int(list.size());
    for (const QString &path : std::as_const(list)) {
        if (!path.isEmpty())
            QFile::remove(path);
    }
    list.clear();
    return count;
}

int RemoveTempFolders()
{
    QStringList &list = folderRegister();
    int removed = 0;
    QStringList kept;
    for (const QString &folder : std::as_const(list)) {
        // A folder counts as removed when rmdir succeeds or it is already gone; a folder still
        // holding files stays registered for a later pass, and empty entries are dropped without
        // being counted.
        if (folder.isEmpty() || QDir().rmdir(folder) || !QFileInfo::exists(folder)) {
            if (!folder.isEmpty())
                ++removed;
            continue;
        }
        kept.append(folder);
    }
    list = kept;
    return removed;
}

void UnregisterTempFile(const QString &path)
{
    QStringList &list = fileRegister();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Only the first match is removed, so a path registered twice stays registered once.
        if (list.at(i).compare(path, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            return;
        }
    }
}

QStringList TempFiles()
{
    // Returns a copy; changing it leaves the register as it is.
    return fileRegister();
}

QStringList TempFolders()
{
    return folderRegister();
}

QString FileNameWithoutExt(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

QString LastFolderName(const QString &folder)
{
    QString f = folder;
    if (f.endsWith(u'/') || f.endsWith(u'\\'))
        f.chop(1);
    // When neither separator occurs both searches give -1, so mid(0) returns the whole text.
    const qsizetype sep = std::max(f.lastIndexOf(u'/'), f.lastIndexOf(u'\\'));
    return f.mid(sep + 1);
}

QString FileKindExt(int fileKind)
{
    switch (fileKind) {
    case 0: return QStringLiteral("docx");
    case 1: return QStringLiteral("xlsx");
    case 2: return QStringLiteral("dwg");
    default: return PictureKindExt(fileKind);
    }
}

QString PictureKindExt(int fileKind)
{
    switch (fileKind) {
    case 3: return QStringLiteral("jpg");
    case 4: return QStringLiteral("bmp");
    case 5: return QStringLiteral("wmf");
    default: return {};
    }
}

namespace {

QString tooLargeMessage()
{
    // With the limit of 2^30 bytes, the shift by 20 shows it as 1024 MB.
    return QStringLiteral(u"文件超过%1 MB，无法保存到标书库中").arg(MaxBlobFileBytes >> 20);
}

} // namespace

QByteArray CompressFrom(QIODevice *source)
{
    // A read that fails is an error, never the end of the file: a file cut
    // short must not be stored as if it were whole.
    const auto readError = [source] {
        const QString detail = source->errorString();
        auto *file = qobject_cast<QFile *>(source);
        QString message = QStringLiteral(u"读取文件出错，文件没有保存");
        if (file && !file->fileName().isEmpty())
            message += QStringLiteral(u"：") + file->fileName();
        // Qt's generic "Unknown error" text adds nothing, so only a real detail is appended.
        if (!detail.isEmpty() && detail != QLatin1String("Unknown error"))
            message += u'\n' + detail;
        return TBidError(message);
    };
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK)
        throw TBidError(QStringLiteral(u"压缩文件出错"));
    QByteArray out;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    QByteArray in(256 * 1024, Qt::Uninitialized);
    bool last = false;
    qint64 read = 0;
    do {
        const qint64 got = source->read(in.data(), in.size());
        // On a random-access device a read of nothing before the position reaches the size means
        // the data stopped short, and it is reported as a failure.
        if (got < 0 || (got == 0 && !source->isSequential() && source->pos() < source->size())) {
            deflateEnd(&zs);
            throw readError();
        }
        read += got;
        // Bytes are counted as they are read, so a file over the limit is refused before it has
        // all been compressed.
        if (read > MaxBlobFileBytes) {
            deflateEnd(&zs);
            throw TBidError(tooLargeMessage());
        }
        // A sequential device has reached its end only when a read gives nothing.
        last = got == 0 || (!source->isSequential() && source->atEnd());
        // Z_FINISH is passed only with the last piece, which closes the stream with its trailer.
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef *>(in.data());
        zs.avail_in = uInt(got);
        // The chunk is drained until deflate leaves room in it; room left means all the input
        // given was consumed.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(chunk.data());
            zs.avail_out = uInt(chunk.size());
            if (deflate(&zs, flush) == Z_STREAM_ERROR) {
                deflateEnd(&zs);
                throw TBidError(QStringLiteral(u"压缩文件出错"));
            }
            out.append(chunk.constData(), chunk.size() - qsizetype(zs.avail_out));
        } while (zs.avail_out == 0);
    } while (!last);
    deflateEnd(&zs);
    return out;
}

QByteArray Compress(const QByteArray &data)
{
    if (data.size() > MaxBlobFileBytes)
        throw TBidError(tooLargeMessage());
    // compressBound gives the largest possible output, so one call suffices; the buffer is then
    // cut to the size compress2 reports.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 9) != Z_OK)
        throw TBidError(QStringLiteral(u"压缩文件出错"));
    out.truncate(qsizetype(size));
    return out;
}

void InflateTo(const QByteArray &stream, QIODevice *target)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw TBidError(QStringLiteral(u"解压文件出错"));
    // zlib's input pointer is not const, but inflate only reads through it.
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    zs.avail_in = uInt(stream.size());
    char piece[kPiece];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef *>(piece);
        zs.avail_out = kPiece;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw TBidError(QStringLiteral(u"文件数据已损坏，无法解压"));
        }
        const qint64 produced = kPiece - qint64(zs.avail_out);
        // The total is checked before the piece is written, so nothing past the limit reaches the
        // target.
        if (qint64(zs.total_out) > MaxBlobFileBytes) {
            inflateEnd(&zs);
            throw TBidError(QStringLiteral(u"文件数据已损坏，无法解压（解压后超过%1 MB的上限）").arg(MaxBlobFileBytes >> 20));
        }
        if (produced > 0 && target->write(piece, produced) != produced) {
            inflateEnd(&zs);
            throw TBidError(QStringLiteral(u"写文件出错：") + target->errorString());
        }
        // Z_OK with no output and no input left means the stream ended before its end marker;
        // without this check the loop would never stop.
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            inflateEnd(&zs);
            throw TBidError(QStringLiteral(u"文件数据已损坏，无法解压"));
        }
    }
    inflateEnd(&zs);
    // A random-access target is rewound so the caller can read what was written from the start.
    if (!target->isSequential())
        target->seek(0);
}

QByteArray Inflate(const QByteArray &stream)
{
    QByteArray out;
    {
        // A write-only device that appends whatever InflateTo writes onto out; reading always
        // fails.
        class TArrayDevice final : public QIODevice
        {
        public:
            explicit TArrayDevice(QByteArray *target) : m_target(target) { open(WriteOnly); }
            // Being sequential, it is not rewound by InflateTo after the last write.
            bool isSequential() const override { return true; }

        protected:
            qint64 readData(char *, qint64) override { return -1; }
            qint64 writeData(const char *data, qint64 len) override
            {
                m_target->append(data, len);
                return len;
            }

        private:
            QByteArray *m_target;
        } device(&out);
        // The inner block destroys the device before out is returned.
        InflateTo(stream, &device);
    }
    return out;
}

QByteArray LoadFileIntoBlob(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"文件打不开：") + path);
    return CompressFrom(&file);
}

void SaveBlobToFile(const QByteArray &blob, const QString &path)
{
    // QSaveFile writes to a temporary file; when InflateTo throws, nothing is committed and any
    // earlier file at path stays untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TBidError(QStringLiteral(u"文件不能写入：") + path + u'\n' + file.errorString());
    InflateTo(blob, &file);
    if (!file.commit())
        throw TBidError(QStringLiteral(u"文件不能写入：") + path + u'\n' + file.errorString());
}

void WriteFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // The conditions short-circuit, so commit runs only after every byte has been written.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw TBidError(QStringLiteral(u"文件不能写入：") + path + u'\n' + file.errorString());
}

} // namespace CommonProc
