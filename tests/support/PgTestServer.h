#pragma once

// The private PostgreSQL server that ./test starts for the tests
// (scripts/pg-test-cluster.sh): where it is comes from TENDRIX_PG_HOST (its
// socket folder), TENDRIX_PG_PORT, TENDRIX_PG_USER and
// TENDRIX_PG_PASSWORD_FILE. Each test gets a database of its own, copied
// from a template that holds a new installation's schemas.
#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/ServerConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlDatabase>
#include <QString>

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

// Runs `sql` on the server's maintenance database (tendrix_test).
inline void Admin(const QString &sql)
{
    const QString name = QStringLiteral("pgtest-admin");
    {
        const Db::TServerSettings s = Settings(QStringLiteral("tendrix_test"));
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

// Makes the installation at `root` use database `name` on the test server.
inline void PointRootAt(const QString &root, const QString &name)
{
    const Db::TServerSettings s = Settings(name);
    QSettings ini(root + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Server"));
    ini.setValue(QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
    ini.setValue(QStringLiteral("Host"), s.host);
    ini.setValue(QStringLiteral("Port"), s.port);
    ini.setValue(QStringLiteral("Database"), s.database);
    ini.setValue(QStringLiteral("User"), s.user);
    ini.setValue(QStringLiteral("PasswordFile"), s.passwordFile);
    ini.endGroup();
    ini.sync();
}

} // namespace PgTest
