#pragma once

// The private PostgreSQL server that ./test starts for the tests
// (scripts/pg-test-cluster.sh): where it is comes from TENDRIX_PG_HOST (its
// socket folder), TENDRIX_PG_PORT, TENDRIX_PG_USER and
// TENDRIX_PG_PASSWORD_FILE. Each test gets a database of its own, copied
// from a template that holds a new installation's schemas.
#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/ServerConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

namespace PgTest {

// True when the suite is to run on the server (TENDRIX_TEST_ENGINE=postgresql).
inline bool Wanted()
{
    return qEnvironmentVariable("TENDRIX_TEST_ENGINE").compare(QStringLiteral("postgresql"), Qt::CaseInsensitive) == 0;
}

// Empty when the server can be used; otherwise why not.
inline QString Missing()
{
    if (qEnvironmentVariableIsEmpty("TENDRIX_PG_HOST"))
        return QStringLiteral("no test server: TENDRIX_PG_HOST is not set (./test starts one with "
                              "scripts/pg-test-cluster.sh when PostgreSQL is installed)");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("Qt's QPSQL driver is not installed (Debian package libqt6sql6-psql)");
    return {};
}

inline Db::TServerSettings Settings(const QString &database)
{
    Db::TServerSettings s;
    s.host = qEnvironmentVariable("TENDRIX_PG_HOST");
    s.port = qEnvironmentVariableIntValue("TENDRIX_PG_PORT");
    if (s.port == 0)
        s.port = 5432;
    s.user = qEnvironmentVariable("TENDRIX_PG_USER", QStringLiteral("tendrix"));
    s.passwordFile = qEnvironmentVariable("TENDRIX_PG_PASSWORD_FILE");
    s.database = database;
    return s;
}

// Runs `sql` on database `database` of the server (by default its
// maintenance database, tendrix_test).
inline void Admin(const QString &sql, const QString &database = QStringLiteral("tendrix_test"))
{
    const QString name = QStringLiteral("pgtest-admin");
    {
        const Db::TServerSettings s = Settings(database);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        db.setPassword(s.passwordFile.isEmpty() ? QString() : Db::ReadPasswordFile(s.passwordFile));
        if (!db.open())
            throw TBidError(QStringLiteral("test server: ") + db.lastError().text());
        Db::Exec(db, QStringLiteral("SET client_min_messages TO warning"));
        Db::Exec(db, sql);
    }
    Db::Close(name);
}

// The template of this process's databases; dropped while Qt is still up
// (a static object's destructor would run after the application is gone).
inline QString &TemplateName()
{
    static QString name;
    return name;
}

inline void DropTemplate()
{
    try {
        if (!TemplateName().isEmpty())
            Admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(TemplateName()));
    } catch (...) {
    }
    TemplateName().clear();
}

inline QString Template()
{
    if (TemplateName().isEmpty()) {
        const QString name = QStringLiteral("tendrix_tpl_%1").arg(::getpid());
        Admin(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
        Admin(QStringLiteral("CREATE DATABASE ") + name);
        TemplateName() = name;
        qAddPostRoutine(DropTemplate);
        Db::InitServer(Settings(name), qEnvironmentVariable("TENDRIX_SHARE"), false);
    }
    return TemplateName();
}

// A new database with a new installation's schemas and rows; its name.
inline QString NewDatabase()
{
    static int counter = 0;
    const QString name = QStringLiteral("tendrix_t%1_%2").arg(::getpid()).arg(++counter);
    const QString from = Template();
    Admin(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
    Admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, from));
    return name;
}

inline void DropDatabase(const QString &name)
{
    Admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

// Makes the installation at `root` use the server `s` (no password file
// when it has none).
inline void PointRootAt(const QString &root, const Db::TServerSettings &s)
{
    QSettings ini(root + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Server"));
    ini.setValue(QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
    ini.setValue(QStringLiteral("Host"), s.host);
    ini.setValue(QStringLiteral("Port"), s.port);
    ini.setValue(QStringLiteral("Database"), s.database);
    ini.setValue(QStringLiteral("User"), s.user);
    if (s.passwordFile.isEmpty())
        ini.remove(QStringLiteral("PasswordFile"));
    else
        ini.setValue(QStringLiteral("PasswordFile"), s.passwordFile);
    ini.endGroup();
    ini.sync();
}

// Makes the installation at `root` use database `name` on the test server.
inline void PointRootAt(const QString &root, const QString &name)
{
    PointRootAt(root, Settings(name));
}

// The database on the test server of one test's installation root while the
// suite runs on the server; dropped with this object.
class TServerRoot
{
public:
    TServerRoot() = default;
    TServerRoot(const TServerRoot &) = delete;
    TServerRoot &operator=(const TServerRoot &) = delete;
    ~TServerRoot()
    {
        try {
            if (!m_name.isEmpty())
                DropDatabase(m_name);
        } catch (...) {
        }
    }
    // When the suite runs on the server: points the installation at `root`
    // to a new database holding a new installation's schemas, and answers true.
    bool Use(const QString &root)
    {
        if (!Wanted())
            return false;
        m_name = NewDatabase();
        PointRootAt(root, m_name);
        return true;
    }
    bool Used() const { return !m_name.isEmpty(); }
    const QString &Name() const { return m_name; }
    // Removes database `dbName` ("Bid_YSJS", ...) of the installation: its schema.
    void DropSchema(const QString &dbName) const
    {
        Admin(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(Db::SchemaName(dbName)), m_name);
    }

private:
    QString m_name;
};

// Makes every later write of kind `what` ("INSERT", "DELETE") to `table`
// fail inside the engine, on either engine: for tests of what a failed
// write leaves behind.
inline void RefuseWrites(const QSqlDatabase &db, const QString &table, const QString &what)
{
    if (Db::EngineOf(db) == Db::TEngine::SQLite) {
        Db::Exec(db, QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(table, what));
        return;
    }
    Db::Exec(db, QStringLiteral("CREATE FUNCTION refuse_%1() RETURNS trigger LANGUAGE plpgsql AS "
                                "'BEGIN RAISE EXCEPTION ''refused''; END'")
                     .arg(table));
    Db::Exec(db, QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %2 ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_%1()")
                     .arg(table, what));
}

// A program whose suite is to run on the server and finds none skips all
// its tests and says why.
class TServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!Wanted())
            return;
        const QString missing = Missing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }
};

inline const bool serverEnvironmentAdded = (::testing::AddGlobalTestEnvironment(new TServerEnvironment), true);

} // namespace PgTest
