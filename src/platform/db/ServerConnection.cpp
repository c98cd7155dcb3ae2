/*
 * Turns server settings, taken from an address or from an installation's settings.ini, into
 * PostgreSQL connections through QPSQL. OpenServer logs in, checks that the database's schema
 * exists, points search_path at it and checks the identity stored there. OpenInstallationDatabase
 * chooses between that and the installation's SQLite file. InitServer creates or upgrades each
 * installation database's schema from the shipped steps, MaintainServer runs VACUUM ANALYZE, and
 * RetryOnConnectionLoss repeats work after a lost connection for as long as the user asks.
 */
#include "ServerConnection.h"

#include "Database.h"
#include "Dialect.h"
#include "InstallationRoot.h"
#include "SchemaSteps.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

#include <sys/stat.h>
#include <unistd.h>

namespace Db {

TServerSettings TServerSettings::FromUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // Both the "postgresql" and "postgres" schemes are accepted; any other scheme, or a URL that
    // does not parse strictly, raises.
    if (!url.isValid() || (url.scheme() != u"postgresql" && url.scheme() != u"postgres"))
        throw TBidError(QStringLiteral(u"数据库服务器地址的格式不对，应为 postgresql://用户名@主机:端口/数据库：") + text);
    if (!url.password().isEmpty())
        throw TBidError(QStringLiteral(u"数据库服务器地址中不能写密码。请把密码写入只有本人可读的文件，"
                                       u"用 passwordfile=文件 指定。"));
    TServerSettings s;
    s.user = url.userName();
    s.host = url.host();
    s.port = url.port(5432);
    s.database = url.path().mid(1);
    const QUrlQuery query(url);
    // A host query item overrides the host taken from the authority.
    if (query.hasQueryItem(QStringLiteral("host")))
        s.host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("passwordfile")))
        s.passwordFile = query.queryItemValue(QStringLiteral("passwordfile"), QUrl::FullyDecoded);
    // A path such as "/a/b" leaves "a/b", which is refused in the same way as a missing user, host
    // or database.
    if (s.user.isEmpty() || s.database.isEmpty() || s.database.contains(u'/') || s.host.isEmpty())
        throw TBidError(QStringLiteral(u"数据库服务器地址缺少用户名、主机或数据库名：") + text);
    return s;
}

TServerSettings TServerSettings::FromSettingsFile(const QString &iniFile)
{
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Server"));
    TServerSettings s;
    // Any Engine other than PostgreSQL, in any letter case, yields default settings whose empty
    // database makes isServer() false; the Password check below is then never reached.
    if (ini.value(QStringLiteral("Engine")).toString().compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) != 0)
        return s;
    s.host = ini.value(QStringLiteral("Host")).toString();
    s.port = ini.value(QStringLiteral("Port"), 5432).toInt();
    s.database = ini.value(QStringLiteral("Database")).toString();
    s.user = ini.value(QStringLiteral("User")).toString();
    s.passwordFile = ini.value(QStringLiteral("PasswordFile")).toString();
    // The mere presence of the key raises, even when its value is empty.
    if (ini.contains(QStringLiteral("Password")))
        throw TBidError(QStringLiteral(u"设置文件中不能明文保存数据库密码（[Server] Password）。请删去这一项，"
                                       u"把密码写入只有本人可读的文件，并以 PasswordFile 指定。"));
    if (s.database.isEmpty() || s.user.isEmpty() || s.host.isEmpty())
        throw TBidError(QStringLiteral(u"设置文件中数据库服务器的设置不完整（需要 Host、Database 和 User）：") + iniFile);
    return s;
}

QString TServerSettings::describe() const
{
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

QString ReadPasswordFile(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    // stat follows symbolic links, so a link is judged by the file it points to, which must be a
    // regular file.
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        throw TBidError(QStringLiteral(u"数据库密码文件不存在：") + path);
    if (st.st_uid != ::geteuid())
        throw TBidError(QStringLiteral(u"数据库密码文件“%1”不属于当前用户，不能使用。").arg(path));
    // Any permission bit for group or others refuses the file: modes 600 and 400 pass, while 640
    // or 604 fail.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        throw TBidError(QStringLiteral(u"数据库密码文件“%1”可被其他用户访问。为保护密码，请把它的权限改为只有本人可读写"
                                       u"（chmod 600）。")
                            .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"数据库密码文件不能读取：") + path);
    // Only the first line, read up to 4096 bytes, is the password, with every trailing CR and LF
    // removed: "secret\r\n" gives "secret", and an empty file gives an empty password.
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

namespace {

void dropConnection(const QString &connectionName)
{
    Close(connectionName);
}

} // namespace

QSqlDatabase OpenServer(const QString &connectionName, const TServerSettings &settings, const QString &dbName)
{
    // Any earlier connection under this name is closed first, so the name can be reused.
    Close(connectionName);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw TBidError(QStringLiteral(u"本机没有安装 PostgreSQL 数据库驱动（Qt 的 QPSQL），不能连接数据库服务器。"));
    // The password file is checked before a connection is added, so a bad file raises without
    // leaving one registered.
    const QString password = settings.passwordFile.isEmpty() ? QString() : ReadPasswordFile(settings.passwordFile);
    const QString where = settings.describe();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        db.setPassword(password);
        // connect_timeout is the libpq limit, in seconds, on establishing the connection.
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=tendrix"));
        if (!db.open()) {
            const QString message = ErrorFrom(db.lastError(), true).message();
            // The local handle is cleared before the connection is dropped, so no copy of it is
            // still held.
            db = QSqlDatabase();
            dropConnection(connectionName);
            throw TBidError(QStringLiteral(u"数据库服务器 %1 连接失败：").arg(where) + message);
        }
    }
    // The second argument false takes the connection opened above without trying to open it again.
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    try {
        const QString schema = SchemaName(dbName);
        if (Scalar(db, QStringLiteral("SELECT count(*) FROM information_schema.schemata WHERE schema_name = ?"), {schema})
                .toInt()
            == 0)
            throw TBidError(QStringLiteral(u"数据库服务器 %1 上没有本系统的%2（模式 %3）。请先用 tendrix-cli server init 建立。")
                                .arg(where, dbName, schema));
        // The schema name is ours (one of the installation's databases), quoted as an identifier.
        // public holds the extension types (citext) and their operators.
        const QString path = QStringLiteral("SET search_path TO ")
            + db.driver()->escapeIdentifier(schema, QSqlDriver::TableName) + QStringLiteral(", public");
        Exec(db, path);
        SetSessionSetup(connectionName, path);
        const QString identity = DatabaseIdentity(db);
        // The schema may exist yet hold another database or none, so the identity read through the
        // new search_path must equal dbName, ignoring case.
        if (identity.compare(dbName, Qt::CaseInsensitive) != 0)
            throw TBidError(QStringLiteral(u"数据库服务器 %1 上的模式 %2 不是本系统的%3，或还没有建好。请先用 tendrix-cli server init 建立。")
                                .arg(where, schema, dbName));
    } catch (...) {
        db = QSqlDatabase();
        dropConnection(connectionName);
        throw;
    }
    return db;
}

QString InstallationSettingsFile(const QString &dataPath)
{
    // For a data folder /srv/inst/Data this yields /srv/inst/settings.ini, with cleanPath removing
    // the "..".
    return QDir::cleanPath(QDir(dataPath).absoluteFilePath(QStringLiteral("../settings.ini")));
}

TServerSettings InstallationServer(const QString &dataPath)
{
    return TServerSettings::FromSettingsFile(InstallationSettingsFile(dataPath));
}

QSqlDatabase OpenInstallationDatabase(const QString &connectionName, const QString &dataPath, const QString &dbName,
                                      const QString &missingFile)
{
    const TServerSettings server = InstallationServer(dataPath);
    // A settings.ini that names a PostgreSQL server wins; only otherwise is the SQLite file looked
    // for.
    if (server.isServer())
        return OpenServer(connectionName, server, dbName);
    const QString file = DatabaseFile(dataPath, dbName);
    // missingFile is a message pattern whose %1 receives the path with native separators.
    if (!QFileInfo::exists(file))
        throw TBidError(QString(missingFile).arg(QDir::toNativeSeparators(file)));
    return OpenIdentified(connectionName, file, dbName);
}

void MaintainServer(const TServerSettings &settings)
{
    static QAtomicInt counter;
    // A fresh name per call, drawn from a function-local atomic counter, keeps concurrent
    // maintenance runs from sharing a connection.
    const QString name = QStringLiteral("tendrix-maintenance-") + QString::number(counter.fetchAndAddRelaxed(1));
    // Any schema will do: VACUUM without a table covers the whole database.
    QSqlDatabase db = OpenServer(name, settings, QStringLiteral("Bid_UserLib"));
    try {
        // Raises the notice threshold so only errors come back from the server during the vacuum.
        Exec(db, QStringLiteral("SET client_min_messages TO error"));
        Exec(db, QStringLiteral("VACUUM ANALYZE"));
    } catch (...) {
        db = QSqlDatabase();
        Close(name);
        throw;
    }
    db = QSqlDatabase();
    Close(name);
}

QStringList InitServer(const TServerSettings &settings, const QString &shareDir, bool withSample,
                       const std::function<void(const QString &, int, int)> &progress)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("tendrix-server-init-") + QString::number(counter.fetchAndAddRelaxed(1));
    QStringList changed;
    {
        // Connect to the database itself first: its schemas may not exist yet.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        db.setPassword(settings.passwordFile.isEmpty() ? QString() : ReadPasswordFile(settings.passwordFile));
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=tendrix"));
        // Captures db by reference so the handle is cleared before Close removes the name; it is
        // used on each exit after the open attempt.
        const auto cleanup = [&] {
            db = QSqlDatabase();
            Close(name);
        };
        if (!db.open()) {
            const QString message = ErrorFrom(db.lastError(), true).message();
            cleanup();
            throw TBidError(QStringLiteral(u"数据库服务器 %1 连接失败：").arg(settings.describe()) + message);
        }
        try {
            Exec(db, QStringLiteral("SET client_min_messages TO warning"));
            // Names compared without regard to letter case.
            Exec(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
            for (const QString &dbName : InstallationDatabases()) {
                // Loading validates this database's step files before its schema is created.
                const TSchemaSteps steps = TSchemaSteps::Load(shareDir, dbName);
                const QString schema = db.driver()->escapeIdentifier(SchemaName(dbName), QSqlDriver::TableName);
                // One transaction per database keeps the schema, its steps and any seed rows
                // together, and databases committed earlier stay when a later one fails.
                TWriteTransaction transaction(db);
                Exec(db, QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + schema);
                // SET LOCAL lasts only until this transaction ends, so the next database starts
                // without this schema on its path.
                Exec(db, QStringLiteral("SET LOCAL search_path TO ") + schema + QStringLiteral(", public"));
                // Read before Apply, so 0 here means the schema was empty and SeedNewDatabase
                // runs; an existing database is never seeded again.
                const int from = TSchemaSteps::InstalledVersion(db, dbName);
                const QList<int> applied = steps.Apply(db);
                if (from == 0)
                    SeedNewDatabase(db, dbName, shareDir, withSample);
                transaction.commit();
                if (!applied.isEmpty())
                    changed.append(dbName);
                // Called for every database, also one already up to date, in which case from
                // equals the latest version.
                if (progress)
                    progress(dbName, from, steps.latestVersion());
            }
        } catch (...) {
            cleanup();
            throw;
        }
        cleanup();
    }
    return changed;
}

void RetryOnConnectionLoss(const std::function<void()> &work, const QString &what)
{
    // Loops until work succeeds or an exception leaves; each retry calls work again from the
    // start.
    for (;;) {
        try {
            work();
            return;
        } catch (const TDbError &e) {
            // Only a lost or unreachable connection is offered to the user; any other TDbError,
            // and any other exception type, reaches the caller at once.
            if (e.failure() != TDbFailure::Lost && e.failure() != TDbFailure::Unreachable)
                throw;
            const TMsgAnswer answer =
                Prompt().message(QStringLiteral(u"数据库服务器"),
                                 what + QStringLiteral(u"\n") + e.message()
                                     + QStringLiteral(u"\n\n您的修改仍在。网络恢复后请按“重试”；按“取消”则暂不保存。"),
                                 TMsgIcon::Warning, TMsgButtons::RetryCancel);
            // Cancel, or any answer other than Retry, rethrows the original error.
            if (answer != TMsgAnswer::Retry)
                throw;
        }
    }
}

} // namespace Db
