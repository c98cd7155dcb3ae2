#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

#include "platform/db/DbFolderLock.h"

class TBidSysInfo;

// One row of a box table (Res_BoxLX of the system library or Sys_UserBox of
// the user library), as the libraries and the settings dialog use it.
struct TBoxRow
{
    int UserID = 0; // user rows only
    int BoxID = 0;
    QString Name;
    QString SM;
    bool Show = true;
    int InOrder = 0;
    bool IsSys = false;
};

// The library data module: the one place where the system library and the
// user library databases are connected, for the whole run.
class TBidData
{
public:
    static inline const QString SysConnectionName = QStringLiteral("conSysBidLib");
    static inline const QString UserConnectionName = QStringLiteral("conUserBidLib");
    // The names the two library files carry in their SchemaInfo row.
    static inline const QString SysLibName = QStringLiteral("Bid_SysLib");
    static inline const QString UserLibName = QStringLiteral("Bid_UserLib");

    // Opens the system library named by the settings (on failure: a warning and
    // the default file), then the user library. Raises TBidError when a
    // library cannot be opened at all.
    explicit TBidData(const TBidSysInfo &info);
    ~TBidData();
    TBidData(const TBidData &) = delete;
    TBidData &operator=(const TBidData &) = delete;

    QSqlDatabase conSysBidLib() const;
    QSqlDatabase conUserBidLib() const;
    // The connection of a library kind: 0 system, 1 user.
    QSqlDatabase Connection(int libKind) const;
    QString SysLibFile() const { return m_sysLibFile; }
    QString UserLibFile() const { return m_userLibFile; }
    // The libraries are on a database server (settings.ini [Server]), not in files.
    bool OnServer() const { return m_onServer; }

    // Rows of the current user's boxes ordered by InOrder (the user's box list).
    void SelectUserBoxes(int userId);
    int SelectedUserID() const { return m_userId; }
    QList<TBoxRow> UserBoxes() const;
    // Rows of the system library's boxes ordered by InOrder.
    QList<TBoxRow> SysBoxes() const;

    // Runs `updates` and then, when given, `statement` with `values`, in one
    // write transaction on the user library; everything is rolled back when
    // any of it fails, and the error goes on to the caller.
    void ApplyUserUpdates(const std::function<void(const QSqlDatabase &)> &updates,
                          const QString &statement = {}, const QVariantList &values = {});

    // Database maintenance closes both connections and opens them again.
    void CloseConnections();
    void ReopenConnections();

private:
    void OpenConnections(bool warnOnFallback);
    void holdFolder(const QString &folder);

    // Held while the libraries are open, so that no other process replaces
    // their files under them (compaction, upgrade).
    std::vector<TDbFolderLock> m_folderLocks;
    QStringList m_heldFolders;
    const TBidSysInfo &m_info;
    QString m_sysLibFile;
    QString m_userLibFile;
    bool m_onServer = false;
    int m_userId = -1;
};
