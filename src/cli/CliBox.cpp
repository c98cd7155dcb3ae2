// tendrix-cli box list / box dump: the boxes of both libraries of an
// installation root as the program shows them, read from the databases
// opened read-only (nothing is changed, no window is needed).
#include "CliCommand.h"
#include "CliNodeLine.h"

#include "base/BidSysInfo.h"
#include "library/BidNodeKinds.h"
#include "library/TBidNode.h"
#include "library/TBidShareBox.h"
#include "library/TBidSingleTree.h"
#include "library/TBidTreeModel.h"
#include "library/TBidTreeStream.h"
#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/ServerConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>

#include <vector>

namespace {

// Fixed connection names, so the TLibraries destructor can close both connections by name.
const QString kSysConnection = QStringLiteral("cli_box_sys");
const QString kUserConnection = QStringLiteral("cli_box_user");

QSqlDatabase openReadOnly(const QString &connection, const QString &file, const QString &dbName)
{
    const QFileInfo info(file);
    if (!info.isFile())
        throw TBidError(QStringLiteral(u"数据库文件不存在：") + QDir::toNativeSeparators(file));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(info.absoluteFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            throw TBidError(QStringLiteral(u"数据库文件打不开：") + QDir::toNativeSeparators(file) + u'\n'
                            + db.lastError().text());
    }
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QString identity;
    // Identity errors are rethrown with the file name added.
    try {
        identity = Db::DatabaseIdentity(db);
    } catch (const TBidError &e) {
        throw TBidError(QStringLiteral(u"数据库文件打不开：") + QDir::toNativeSeparators(file) + u'\n' + e.message());
    }
    // A readable database of the wrong kind, such as the user library given as the system library,
    // is rejected here.
    if (identity != dbName)
        throw TBidError(QStringLiteral(u"文件“%1”不是%2数据库。").arg(QDir::toNativeSeparators(file), dbName));
    return db;
}

// Both library databases of an installation root, open read-only for the
// life of the object.
class TLibraries
{
public:
    // There are two ways to open the libraries. If the settings name a server, both libraries are
    // opened there and their sessions are set read-only. Otherwise both are SQLite files opened
    // read-only, which requires a Data folder.
    explicit TLibraries(const QString &root)
    {
        const TBidSysInfo info(root);
        // An installation whose settings name a database server keeps both
        // libraries there; the sessions only read.
        const Db::TServerSettings server = Db::TServerSettings::FromSettingsFile(info.SettingsFile());
        if (server.isServer()) {
            sys = Db::OpenServer(kSysConnection, server, QStringLiteral("Bid_SysLib"));
            user = Db::OpenServer(kUserConnection, server, QStringLiteral("Bid_UserLib"));
            for (const QSqlDatabase &db : {sys, user})
                Db::Exec(db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
            return;
        }
        if (!QFileInfo(info.DataPath()).isDir())
            throw TBidError(QStringLiteral(u"不是Tendrix的安装目录（没有Data文件夹）：") + QDir::toNativeSeparators(root));
        // The system library where the settings put it, as the program opens
        // it; the settings file is only read.
        QString sysFile = info.DefaultSysLibFile();
        if (!info.SettingsFileDamaged()) {
            const QSettings settings(info.SettingsFile(), QSettings::IniFormat);
            const QString configured = settings.value(QStringLiteral("GL_CB/ResLibFileName")).toString();
            // The configured path is used only when it is non-blank and names an existing file;
            // otherwise the default file is kept.
            if (!configured.trimmed().isEmpty() && QFileInfo(configured).isFile())
                sysFile = configured;
        }
        sys = openReadOnly(kSysConnection, sysFile, QStringLiteral("Bid_SysLib"));
        user = openReadOnly(kUserConnection, info.UserLibFile(), QStringLiteral("Bid_UserLib"));
    }
    // The object's own handles are released before the connections are closed by name, so nothing
    // here still refers to them.
    ~TLibraries()
    {
        sys = QSqlDatabase();
        user = QSqlDatabase();
        Db::Close(kSysConnection);
        Db::Close(kUserConnection);
    }
    TLibraries(const TLibraries &) = delete;
    TLibraries &operator=(const TLibraries &) = delete;

    QSqlDatabase sys;
    QSqlDatabase user;
};

struct TUser
{
    int id = 0;
    QString name;
    bool admin = false;
};

// Ordered by UserID, so in boxDump the default user is the administrator with the lowest id.
QList<TUser> readUsers(const QSqlDatabase &userDb)
{
    QList<TUser> users;
    QSqlQuery q = Db::Exec(userDb, QStringLiteral("SELECT UserID, UserName, IsSys FROM SYS_BidUser ORDER BY UserID"));
    while (q.next())
        users.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toBool()});
    return users;
}

// structData stays a QVariant so a NULL column can be told apart from empty bytes.
struct TCliBoxRow
{
    int boxId = 0;
    QString caption;
    bool shown = true;
    QVariant structData;
};

// libKind 0 reads the system boxes and ignores userId; any other value reads that user's boxes.
// Both are sorted by InOrder, then BoxID.
QList<TCliBoxRow> readBoxes(const TLibraries &libs, int libKind, int userId)
{
    QList<TCliBoxRow> rows;
    QSqlQuery q = libKind == 0
        ? Db::Exec(libs.sys, QStringLiteral("SELECT BoxID, Name, Show, StructData FROM Res_BoxLX ORDER BY InOrder, BoxID"))
        : Db::Exec(libs.user,
                   QStringLiteral("SELECT BoxID, Name, Show, StructData FROM Sys_UserBox WHERE UserID = ? "
                                  "ORDER BY InOrder, BoxID"),
                   {userId});
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toBool(), q.value(3)});
    return rows;
}

// The box's tree as the program builds it: the share box from the other
// users' shares, a recycle box's entries with their deleted nodes' NodeIDs,
// every other box from its stored tree. Problems go to `warnings`.
void loadBox(TBidSingleTree &tree, const TLibraries &libs, int libKind, const TCliBoxRow &row, int userId,
             QStringList &warnings)
{
    // The share box is BoxID 4 of the user library. The recycle box is BoxID 3 there, and is found
    // by caption in the system library.
    const bool share = libKind == 1 && row.boxId == 4;
    const bool recycle = libKind == 1 ? row.boxId == 3 : row.caption == QStringLiteral(u"回收箱");
    if (share) {
        QStringList damaged;
        // Names of users whose shared data could not be read come back in damaged and become
        // warnings.
        TBidShareBox::LoadShares(&tree, libs.user, userId, &damaged);
        for (const QString &name : std::as_const(damaged))
            warnings.append(QStringLiteral(u"用户“%1”共享的节点数据已损坏，没有列出。").arg(name));
        return;
    }
    // A NULL StructData leaves the tree empty, so the box lists with zero nodes.
    if (row.structData.isNull())
        return;
    try {
        TBidTreeStream(&tree).LoadBytes(row.structData.toByteArray(), nullptr, true);
    } catch (const TBidError &e) {
        warnings.append(QStringLiteral(u"标书箱“%1”的结构数据不能读取：%2").arg(row.caption, e.message()));
        return;
    }
    if (!recycle)
        return;
    // A recycle entry is stored with its StreamID; the program shows the deleted node's NodeID.
    const QString table = libKind == 1 ? QStringLiteral("Sys_UserRecycleBox") : QStringLiteral("Res_RecycleBox");
    TBidTreeModel *model = tree.Model();
    // Only top-level entries are looked up; an entry with no matching row gets NodeID -1.
    for (int i = 0; i < model->TopCount(); ++i) {
        TBidNode *entry = model->Top(i);
        const QVariant nodeId = Db::Scalar(libKind == 1 ? libs.user : libs.sys,
                                           QStringLiteral("SELECT NodeID FROM ") + table + QStringLiteral(" WHERE StreamID = ?"),
                                           {entry->NodeID()});
        entry->SetNodeID(nodeId.isValid() ? nodeId.toInt() : -1);
    }
}

// Whether a file node's row exists (in the user library: a row of `ownerId`).
bool fileRowExists(const TLibraries &libs, int libKind, int nodeId, int ownerId)
{
    if (libKind == 0)
        return Db::Scalar(libs.sys, QStringLiteral("SELECT 1 FROM Res_ResNode WHERE NodeID = ?"), {nodeId}).isValid();
    return Db::Scalar(libs.user, QStringLiteral("SELECT 1 FROM Sys_UserBidLib WHERE NodeID = ? AND UserID = ?"),
                      {nodeId, ownerId})
        .isValid();
}

// Anything but "sys" or "user" gives -1, which boxDump treats as a usage error.
int parseLib(const QString &text)
{
    if (text == u"sys")
        return 0;
    if (text == u"user")
        return 1;
    return -1;
}

// Returns 2 on wrong usage and 0 otherwise; open failures throw TBidError out of TLibraries. The
// system library is listed first, then each user's library in UserID order.
int boxList(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: tendrix-cli box list ROOT\n";
        return 2;
    }
    const TLibraries libs(args.first());
    const QList<TUser> users = readUsers(libs.user);
    QStringList warnings;
    const auto list = [&](int libKind, const TUser *user) {
        for (const TCliBoxRow &row : readBoxes(libs, libKind, user ? user->id : 0)) {
            TBidSingleTree tree;
            loadBox(tree, libs, libKind, row, user ? user->id : 0, warnings);
            // user is dereferenced only for libKind 1, where the caller always passes a user. A
            // line reads like "library=user user=NAME BoxID=2 caption=... nodes=5", with " hidden"
            // added for a box whose Show flag is off.
            out << (libKind == 0 ? QStringLiteral("library=sys") : QStringLiteral("library=user user=") + user->name)
                << " BoxID=" << row.boxId << " caption=" << row.caption << " nodes=" << tree.Model()->NodeCount();
            if (!row.shown)
                out << " hidden";
            out << '\n';
        }
    };
    list(0, nullptr);
    for (const TUser &user : users)
        list(1, &user);
    // Standard output is flushed before the collected warnings are written to the error stream.
    out.flush();
    for (const QString &w : std::as_const(warnings))
        err << w << '\n';
    return 0;
}

int boxDump(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString usage = QStringLiteral("usage: tendrix-cli box dump ROOT --lib sys|user --box ID [--user NAME]\n");
    QString root;
    QString userName;
    int libKind = -1;
    int boxId = 0;
    bool boxGiven = false;
    // An option with no value after it, a second positional argument or any unknown word prints
    // the usage. A non-numeric --box leaves boxGiven false, which is caught just below.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--lib" && hasValue) {
            libKind = parseLib(args[++i]);
        } else if (a == u"--box" && hasValue) {
            bool ok = false;
            boxId = args[++i].toInt(&ok);
            boxGiven = ok;
        } else if (a == u"--user" && hasValue) {
            userName = args[++i];
        } else if (root.isEmpty() && !a.startsWith(u"--")) {
            root = a;
        } else {
            err << usage;
            return 2;
        }
    }
    if (root.isEmpty() || libKind < 0 || !boxGiven) {
        err << usage;
        return 2;
    }
    const TLibraries libs(root);
    // The user library is seen as one user sees it: the one named, else the first administrator.
    const QList<TUser> users = readUsers(libs.user);
    const TUser *user = nullptr;
    for (const TUser &u : users)
        if (userName.isEmpty() ? u.admin : u.name == userName) {
            user = &u;
            break;
        }
    // The system library needs no user, but a --user name that was given must exist.
    if (!user && (libKind == 1 || !userName.isEmpty())) {
        err << (userName.isEmpty() ? QStringLiteral(u"没有系统管理员，请用 --user 指定用户。")
                                   : QStringLiteral(u"没有这个用户：") + userName)
            << '\n';
        return 1;
    }
    const int userId = user ? user->id : 0;
    const QList<TCliBoxRow> rows = readBoxes(libs, libKind, userId);
    const TCliBoxRow *row = nullptr;
    for (const TCliBoxRow &r : rows)
        if (r.boxId == boxId) {
            row = &r;
            break;
        }
    if (!row) {
        err << QStringLiteral(u"%1中没有BoxID为%2的标书箱。")
                   .arg(libKind == 0 ? QStringLiteral(u"系统标书库") : QStringLiteral(u"用户“%1”的标书库").arg(user->name))
                   .arg(boxId)
            << '\n';
        return 1;
    }
    TBidSingleTree tree;
    QStringList warnings;
    loadBox(tree, libs, libKind, *row, userId, warnings);
    const bool share = libKind == 1 && row->boxId == 4;
    // An explicit stack gives a pre-order walk. Top nodes and children are pushed in reverse, so
    // they pop in their stored order. With tops A and B, A and all of its subtree print before B.
    std::vector<std::pair<const TBidNode *, int>> pending;
    for (int i = tree.Model()->TopCount() - 1; i >= 0; --i)
        pending.emplace_back(tree.Model()->Top(i), 0);
    while (!pending.empty()) {
        const auto [n, depth] = pending.back();
        pending.pop_back();
        for (int i = n->ChildCount() - 1; i >= 0; --i)
            pending.emplace_back(n->Child(i), depth + 1);
        QString line = CliNodeLine(n, depth);
        if (n->NodeType() == ntFile) {
            line += QStringLiteral(" file=%1").arg(n->NodeID());
            // A shared node's file is its owner's row.
            const TBidNode *top = n;
            // In the share box, the top-level node's Data holds the owning user's id, and the file
            // row is checked under that owner.
            while (top->Parent())
                top = top->Parent();
            const int owner = share ? top->Data().toInt() : userId;
            if (!fileRowExists(libs, libKind, n->NodeID(), owner))
                line += QStringLiteral(" missing");
        }
        out << line << '\n';
    }
    out.flush();
    for (const QString &w : std::as_const(warnings))
        err << w << '\n';
    return 0;
}

// Registers "box list" with its argument synopsis, help text and handler.
const TCliRegistration listCommand({
    {QStringLiteral("box"), QStringLiteral("list")},
    QStringLiteral("ROOT"),
    QStringLiteral("list every box of the system library and of each user's library: library, BoxID, caption, "
                   "node count (databases opened read-only)"),
    boxList,
});

// Registers "box dump"; file nodes get " missing" when fileRowExists finds no row.
const TCliRegistration dumpCommand({
    {QStringLiteral("box"), QStringLiteral("dump")},
    QStringLiteral("ROOT --lib sys|user --box ID [--user NAME]"),
    QStringLiteral("list a box's tree as tree dump does, file nodes followed by file=<NodeID> (and missing when "
                   "the file row is gone); the user library as NAME sees it, by default the administrator"),
    boxDump,
});

} // namespace
