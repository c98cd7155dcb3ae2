#pragma once

#include <QString>

// File-system steps for replacing database files safely: data reaches the
// disk before a file takes another's place, and the folder entry after.
// Every function raises TBidError with the system's message on failure.
namespace DbFiles {

// Flushes the file's contents to the disk (fsync).
void SyncFile(const QString &path);
// Flushes the folder's entries to the disk, so that a rename in it is durable.
void SyncFolder(const QString &folder);
// Gives `from` the name `to`, replacing a file of that name in one step.
void RenameOver(const QString &from, const QString &to);
// Gives `from` the name `to` only when nothing has that name; refuses otherwise.
void RenameNoReplace(const QString &from, const QString &to);
// Removes a database file together with its -wal, -shm and -journal files;
// missing files are ignored.
void RemoveDatabaseFiles(const QString &path);
// The size of `path` + suffix ("-wal"), 0 when there is no such file.
qint64 SideFileSize(const QString &path, const QString &suffix);

} // namespace DbFiles
