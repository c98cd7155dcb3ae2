#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// Procedures shared by many parts of the system: folders, unique names for
// working files, the registers of temporary files and folders that are
// emptied when the program ends, and the zlib form of files kept in blobs.
namespace CommonProc {

// True when `folder` exists; otherwise, when `create` is set, whether
// CreateFolderPath made it.
bool EnsureFolder(const QString &folder, bool create);
// Creates `folder` with all missing parents; an empty text gives false.
bool CreateFolderPath(const QString &folder);

// A free file name for `path`, created empty and registered as temporary:
// `path` itself when no file is there, otherwise folder + "0" + name, then
// "1" + name, and so on. Empty when the folder cannot be made. The path is
// registered even when the file could not be created.
QString CreateUniqueFile(const QString &path);
// A new folder: `folder` itself when it does not exist, otherwise folder + "1",
// "2", ... Registered as a temporary folder. When `folder` cannot be made the
// same is tried under the system's temporary folder as "TmpDir". Empty on failure.
QString CreateUniqueFolder(const QString &folder);

// Deletes every registered temporary file and empties the register; returns
// the number of entries.
int DeleteTempFiles();
// One pass over the folder register: each folder that can be removed (only an
// empty one) is removed and dropped; returns the number removed.
int RemoveTempFolders();
// Takes `path` out of the file register (first entry, letter case ignored),
// so the file survives the end of the run.
void UnregisterTempFile(const QString &path);
QStringList TempFiles();
QStringList TempFolders();

// Name part of a path without folder and extension ("a/b.c.doc" -> "b.c").
QString FileNameWithoutExt(const QString &path);
// Last component of a folder path; a trailing separator is dropped first.
QString LastFolderName(const QString &folder);
// Extension (without dot) for a node's file kind: 0 "docx", 1 "xlsx", 2 "dwg",
// 3 "jpg", 4 "bmp", 5 "wmf"; empty for others.
QString FileKindExt(int fileKind);
// Only the picture extensions ("jpg", "bmp", "wmf" for kinds 3, 4, 5), else empty.
QString PictureKindExt(int fileKind);

// Stored form of a file in a blob column: the whole file as one zlib stream
// (RFC 1950) at level 9. Raise TBidError when the data is not a whole stream.
// A stored file is at most MaxBlobFileBytes long: larger files are not
// stored, and a stream that inflates to more (a few damaged or hostile bytes
// can ask for gigabytes) is refused as soon as it passes the limit.
inline constexpr qint64 MaxBlobFileBytes = qint64(1) << 30;
QByteArray Compress(const QByteArray &data);
QByteArray Inflate(const QByteArray &stream);
// Streams the file in `source` into a zlib stream; reads in pieces.
QByteArray CompressFrom(QIODevice *source);
// Inflates `stream` into `target` in pieces of 4096 bytes.
void InflateTo(const QByteArray &stream, QIODevice *target);
// LoadFileIntoBlob / SaveBlobToFile: the file at `path` compressed, and a
// blob inflated into a new file at `path` (written atomically).
QByteArray LoadFileIntoBlob(const QString &path);
void SaveBlobToFile(const QByteArray &blob, const QString &path);

// Writes `data` to `path` atomically: a temporary file in the same folder,
// flushed to disk, then renamed over `path`. Raises TBidError on failure and
// leaves any earlier file at `path` untouched.
void WriteFileAtomically(const QString &path, const QByteArray &data);

} // namespace CommonProc
