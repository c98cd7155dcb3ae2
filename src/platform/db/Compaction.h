#pragma once

#include <QString>

namespace Db {

// The steps of compacting a database file by copy, in order.
enum class TCompactionStep {
    MakeCopy,        // a free name beside the file ("0Bid_UserLib.db", "1…")
    VacuumInto,      // VACUUM INTO the free name
    Checkpoint,      // the source's write-ahead log merged and closed
    CheckCopy,       // integrity check and row counts of the copy
    RestoreSettings, // journal mode and file permissions of the source given to the copy
    SyncCopy,        // the copy flushed to the disk
    Replace,         // the copy renamed over the file
    SyncFolder,      // the folder flushed to the disk
};

// Seen by the compaction before each step; tests make a step fail by raising
// TBidError here.
class TCompactionHooks
{
public:
    virtual ~TCompactionHooks() = default;
    virtual void beforeStep(TCompactionStep step) = 0;
};

struct TCompactionResult
{
    bool ok = false;
    bool inPlace = false;  // compacted in place: another process had the file
    QString message;       // why it failed (empty when ok)
};

// Compacts the database file `path`. With the exclusive lock of its folder
// (no other process has the folder's databases open) and no open connection
// of this process to the file: VACUUM INTO a free name beside it, integrity
// check and row counts, the source's journal mode and permissions, fsync,
// rename over the file, fsync of the folder. Otherwise an in-place VACUUM.
// On any failure the file keeps its contents and no copy is left behind.
// A missing file gives ok = false with an empty message.
TCompactionResult TryCompactDatabaseFile(const QString &path, TCompactionHooks *hooks = nullptr);

// Removes the copies a compaction killed part-way left in `folder` beside the
// database files named in `databaseFiles` (file names, "Bid_UserLib.db"): the
// free names "0Bid_UserLib.db", "1Bid_UserLib.db", ... with their -wal, -shm
// and -journal files. Only under the exclusive lock of the folder, so that a
// compaction still running elsewhere keeps its copy; without the lock nothing
// is removed. Returns the number of files removed.
int RemoveCompactionLeftovers(const QString &folder, const QStringList &databaseFiles);

// The maintenance's form: as TryCompactDatabaseFile, and a failure's message
// is shown to the user. A missing file gives false without a message.
bool CompactDatabaseFile(const QString &path, TCompactionHooks *hooks = nullptr);

// A compacted copy of `source` at `destination`, which must not exist or be
// an empty file. False without a message when `source` does not exist; on an
// engine error its message is shown and the result is false; otherwise
// whether `destination` exists.
bool CompactDatabase(const QString &source, const QString &destination);

} // namespace Db
