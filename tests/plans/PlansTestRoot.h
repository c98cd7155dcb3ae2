#pragma once

#include "plans/MachineDM.h"
#include "plans/RYDM.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"
#include "support/PgTestServer.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh installation root holding the two plan databases made from the
// shipped schemas (with their starting rows; files in its data folder, or on
// the test server when the suite runs there) and an empty template folder.
class TPlansTestRoot
{
public:
    TPlansTestRoot()
    {
        EXPECT_TRUE(m_dir.isValid());
        QDir().mkpath(TemplatePath());
        // A server installation has no data folder.
        if (m_server.Use(Path()))
            return;
        QDir().mkpath(DataPath());
        const QString share = qEnvironmentVariable("TENDRIX_SHARE");
        Db::CreateDatabaseFile(TRYDataModule::FileIn(DataPath()), QStringLiteral("Bid_RSManage"), share);
        Db::CreateDatabaseFile(TMachDataModule::FileIn(DataPath()), QStringLiteral("Bid_SBManage"), share);
    }
    QString Path() const { return m_dir.path(); }
    QString DataPath() const { return m_dir.path() + QStringLiteral("/Data"); }
    QString TemplatePath() const { return m_dir.path() + QStringLiteral("/Template"); }
    static QString SharedTemplates() { return qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template"); }

    static int Count(const QSqlDatabase &db, const QString &table, const QString &where = QString(),
                     const QVariantList &values = {})
    {
        return Db::Scalar(db, QStringLiteral("SELECT count(*) FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                          values)
            .toInt();
    }

    bool OnServer() const { return m_server.Used(); }
    const PgTest::TServerRoot &Server() const { return m_server; }

private:
    QTemporaryDir m_dir;
    PgTest::TServerRoot m_server;
};
