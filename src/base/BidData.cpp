/*
 * Holds the two library connections for the run. OpenConnections reads the settings file to choose
 * between server mode and file mode. In file mode it clears compaction leftovers, takes shared
 * folder locks, and opens the configured system library, falling back to the default file, then
 * the user library. When the user library fails, the system connection already opened is closed
 * before the error is thrown. CloseConnections and ReopenConnections bracket maintenance. Box rows
 * are read from the tables on each call, and user writes run inside one transaction.
 */
#include "BidData.h"

#include "BidSysInfo.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/db/Compaction.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"
#include "platform/db/ServerConnection.h"

#include <QDir>
#include <QFileInfo>

void TBidData::holdFolder(const QString &folder)
{
    // Paths are normalised to clean absolute form, so a folder reached two ways is locked once.
    // For example, when the data folder and the configured library's folder are the same, the
    // second call returns here.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (const QString &held : std::as_const(m_heldFolders))
        if (held == clean)
            return;
    // Only existing directories are locked.
    if (!QFileInfo(clean).isDir())
        return; // nothing to hold: opening the file will say what is wrong
    m_folderLocks.push_back(TDbFolderLock::Shared(clean));
    m_heldFolders.append(clean);
}

TBidData::TBidData(const TBidSysInfo &info) : m_info(info)
{
    OpenConnections(true);
}

TBidData::~TBidData()
{
    CloseConnections();
}

void TBidData::OpenConnections(bool warnOnFallback)
{
    // An installation whose settings name a database server keeps both
    // libraries there; the files of Data/ are not used.
    const Db::TServerSettings server = Db::TServerSettings::FromSettingsFile(m_info.SettingsFile());
    m_onServer = server.isServer();
    // In server mode there are no files: locks and file names are cleared, and each library is
    // opened on the server under its connection name.
    if (m_onServer) {
        m_folderLocks.clear();
        m_sysLibFile.clear();
        m_userLibFile.clear();
        try {
            Db::OpenServer(SysConnectionName, server, SysLibName);
        } catch (const TBidError &e) {
            throw TBidError(QStringLiteral(u"系统标书库打不开，系统无法启动。\n") + e.message());
        }
        try {
            Db::OpenServer(UserConnectionName, server, UserLibName);
        } catch (const TBidError &e) {
            Db::Close(SysConnectionName);
            throw TBidError(QStringLiteral(u"用户标书库打不开，系统无法启动。\n") + e.message());
        }
        return;
    }
    m_userLibFile = m_info.UserLibFile();
    m_folderLocks.clear();
    // An empty ResLibFileName means the default system library file.
    const QString configured = m_info.ResLibFileName.isEmpty() ? m_info.DefaultSysLibFile()
                                                               : m_info.ResLibFileName;
    // Copies that a compaction killed part-way left beside the databases go
    // first, while no process of ours holds the folders.
    QStringList dataFiles;
    for (const QString &name : Db::InstallationDatabases())
        dataFiles.append(QFileInfo(Db::DatabaseFile(m_info.DataPath(), name)).fileName());
    Db::RemoveCompactionLeftovers(m_info.DataPath(), dataFiles);
    // The configured library's folder is cleaned separately only when it differs from the default
    // system library's folder.
    if (QFileInfo(configured).absolutePath() != QFileInfo(m_info.DefaultSysLibFile()).absolutePath())
        Db::RemoveCompactionLeftovers(QFileInfo(configured).absolutePath(), {QFileInfo(configured).fileName()});

    holdFolder(m_info.DataPath());
    try {
        // This sits inside the try, so a TBidError from locking the configured folder is handled
        // like a failed open and leads to the default file.
        holdFolder(QFileInfo(configured).absolutePath());
        // Another of the installation's databases chosen as the system library
        // is a library that cannot be opened, not a broken start.
        Db::OpenIdentified(SysConnectionName, configured, SysLibName);
        m_sysLibFile = configured;
    } catch (const TBidError &) {
        // Only the first open, from the constructor, warns; ReopenConnections passes false.
        if (warnOnFallback)
            ShowMessage(QStringLiteral(u"系统设置错误"),
                        QStringLiteral(u"设置的标书资源库位置不正确，使用默认设置！\r\n"
                                       u"（进入系统后，请到【系统设置】中重新设置用户标书库的位置）"),
                        TMsgIcon::Warning);
        try {
            Db::OpenIdentified(SysConnectionName, m_info.DefaultSysLibFile(), SysLibName);
            m_sysLibFile = m_info.DefaultSysLibFile();
        } catch (const TBidError &e) {
            throw TBidError(QStringLiteral(u"系统标书库打不开，系统无法启动。\n") + e.message());
        }
    }
    try {
        Db::OpenIdentified(UserConnectionName, m_userLibFile, UserLibName);
    } catch (const TBidError &e) {
        // Closing the system connection means a failed start does not leave one library connected.
        Db::Close(SysConnectionName);
        throw TBidError(QStringLiteral(u"用户标书库打不开，系统无法启动。\n") + e.message());
    }
}

QSqlDatabase TBidData::conSysBidLib() const
{
    // false returns the registered connection without opening it.
    return QSqlDatabase::database(SysConnectionName, false);
}

QSqlDatabase TBidData::conUserBidLib() const
{
    return QSqlDatabase::database(UserConnectionName, false);
}

QSqlDatabase TBidData::Connection(int libKind) const
{
    // Any kind other than 0 is treated as the user library.
    return libKind == 0 ? conSysBidLib() : conUserBidLib();
}

void TBidData::SelectUserBoxes(int userId)
{
    // m_userId starts at -1, so UserBoxes queries UserID -1 until this is called.
    m_userId = userId;
}

QList<TBoxRow> TBidData::UserBoxes() const
{
    QList<TBoxRow> rows;
    QSqlQuery q = Db::Exec(conUserBidLib(),
                           QStringLiteral("SELECT UserID, BoxID, Name, SM, Show, InOrder, IsSys "
                                          "FROM Sys_UserBox WHERE UserID = ? ORDER BY InOrder"),
                           {m_userId});
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toBool(), q.value(5).toInt(), q.value(6).toBool()});
    return rows;
}

QList<TBoxRow> TBidData::SysBoxes() const
{
    QList<TBoxRow> rows;
    QSqlQuery q = Db::Exec(conSysBidLib(),
                           QStringLiteral("SELECT BoxID, Name, SM, Show, InOrder, IsSys "
                                          "FROM Res_BoxLX ORDER BY InOrder"));
    while (q.next())
        rows.append({0, q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                     q.value(3).toBool(), q.value(4).toInt(), q.value(5).toBool()});
    return rows;
}

void TBidData::ApplyUserUpdates(const std::function<void(const QSqlDatabase &)> &updates,
                                const QString &statement, const QVariantList &values)
{
    const QSqlDatabase db = conUserBidLib();
    Db::TWriteTransaction transaction(db);
    if (updates)
        updates(db);
    if (!statement.isEmpty())
        Db::Exec(db, statement, values);
    // commit is reached only when both parts returned; an exception skips it and propagates to the
    // caller.
    transaction.commit();
}

void TBidData::CloseConnections()
{
    Db::Close(UserConnectionName);
    Db::Close(SysConnectionName);
    // The folder locks are released only after both connections are closed.
    m_folderLocks.clear();
    m_heldFolders.clear();
}

void TBidData::ReopenConnections()
{
    OpenConnections(false);
}
