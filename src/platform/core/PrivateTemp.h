#pragma once

#include <QString>

// The working files of a run (documents taken out of the database for
// editing, converted copies, merged documents) hold the user's data, so they
// are never put straight into the shared temporary folder. Each user gets a
// folder of their own inside it, "tendrix-<uid>", readable by nobody else
// (mode 0700, owned by the user, not a link); each run works in a folder
// "run-<pid>-<random>" inside that, marked alive by a lock the run holds
// until it ends. A run that crashed leaves its folder behind; the next start
// of the same user removes the folders of runs that are no longer alive.
namespace PrivateTemp {

// The folder of this run (no trailing separator), made on first use. Empty
// when no private folder can be made (the temporary folder is not writable).
QString RunFolder();

// The user's folder inside `tempRoot` (the system's temporary folder when
// empty), made or repaired to mode 0700. Empty when the place is taken by
// something that is not a private folder of this user (a link, a file, a
// folder of another user): such a place is never used.
QString UserFolder(const QString &tempRoot = {});

// Removes, inside the user folder `userFolder`, the run folders whose run has
// ended (their lock is free), with everything in them; the folder of this
// run and of runs still alive stay. Returns the number removed.
int RemoveStaleRunFolders(const QString &userFolder);
// The same for this user's folder in the system's temporary folder.
int RemoveStaleRunFolders();

// Ends this run's use of its folder: gives the lock back and removes the
// folder when it is empty. Called when the process ends.
void ReleaseRunFolder();

// The name of the lock file inside a run folder.
QString RunLockName();

} // namespace PrivateTemp
