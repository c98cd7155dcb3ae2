#pragma once

#include "calc/YDData.h"
#include "calc/YSData.h"
#include "platform/db/InstallationRoot.h"
#include "support/PgTestServer.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh installation root with both calculation databases made from the
// shipped schemas: files in its data folder, or on the test server when the
// suite runs there.
class TCalcTestRoot
{
public:
    TCalcTestRoot()
    {
        EXPECT_TRUE(m_dir.isValid());
        // A server installation has no data folder.
        if (m_server.Use(Path()))
            return;
        QDir().mkpath(DataPath());
        const QString share = qEnvironmentVariable("TENDRIX_SHARE");
        Db::CreateDatabaseFile(TdmYS::FileIn(DataPath()), QStringLiteral("Bid_YSJS"), share);
        Db::CreateDatabaseFile(TYDDataModule::FileIn(DataPath()), QStringLiteral("Bid_YDJS"), share);
    }
    QString Path() const { return m_dir.path(); }
    QString DataPath() const { return m_dir.path() + QStringLiteral("/Data"); }
    bool OnServer() const { return m_server.Used(); }
    const PgTest::TServerRoot &Server() const { return m_server; }
    // Takes database `dbName` away from the installation (its file, or its schema on the server).
    void RemoveDatabase(const QString &dbName) const
    {
        if (OnServer())
            m_server.DropSchema(dbName);
        else
            QDir(DataPath()).remove(dbName + QStringLiteral(".db"));
    }

private:
    QTemporaryDir m_dir;
    PgTest::TServerRoot m_server;
};

inline TCalcRow Row(std::initializer_list<std::pair<const char16_t *, QVariant>> values)
{
    TCalcRow row;
    for (const auto &[k, v] : values)
        row.insert(QString::fromUtf16(k), v);
    return row;
}
