#pragma once

#include <QString>

// The lock of a folder that holds databases (an installation's Data folder,
// or the folder of a system library kept elsewhere), through the lock file
// ".tendrix.lock" in it.
//
// Every process that has databases of the folder open holds the shared lock
// for as long as they are open. A database file of the folder is replaced
// (compaction by copy, upgrade) only under the exclusive lock, which a
// process gets only while no other process holds the folder at all; without
// it the maintenance works in place. A process that holds the shared lock can
// take the exclusive one too (it is converted and given back afterwards).
//
// A folder where no lock file can be made (read-only media) gives an unheld
// lock: nothing can be replaced there either.
class TDbFolderLock
{
public:
    enum class TMode { None, Shared, Exclusive };

    TDbFolderLock() = default;
    ~TDbFolderLock();
    TDbFolderLock(TDbFolderLock &&other) noexcept;
    TDbFolderLock &operator=(TDbFolderLock &&other) noexcept;
    TDbFolderLock(const TDbFolderLock &) = delete;
    TDbFolderLock &operator=(const TDbFolderLock &) = delete;

    // The shared lock. Waits up to `timeoutMs` while another process holds the
    // exclusive lock (a compaction running) and then raises TBidError.
    static TDbFolderLock Shared(const QString &folder, int timeoutMs = 60000);
    // The exclusive lock if no other process holds the folder; otherwise an
    // unheld lock, at once.
    static TDbFolderLock TryExclusive(const QString &folder);

    bool isHeld() const { return m_mode != TMode::None; }
    TMode mode() const { return m_mode; }
    // Gives the lock back; later calls do nothing.
    void release();

    static QString LockFileName();

private:
    TDbFolderLock(QString key, TMode mode) : m_key(std::move(key)), m_mode(mode) {}

    QString m_key;
    TMode m_mode = TMode::None;
};
