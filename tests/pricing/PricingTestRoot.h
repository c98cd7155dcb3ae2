#pragma once

#include "pricing/BestPlanDM.h"
#include "pricing/CalcBestPlan.h"
#include "pricing/PlanRules.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"
#include "support/PgTestServer.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

// A fresh installation root holding the simulation's database made from the
// shipped schema: a file in its data folder, or on the test server when the
// suite runs there.
class TPricingTestRoot
{
public:
    TPricingTestRoot()
    {
        EXPECT_TRUE(m_dir.isValid());
        // A server installation has no data folder.
        if (m_server.Use(Path()))
            return;
        QDir().mkpath(DataPath());
        Db::CreateDatabaseFile(TPlanDataModule::FileIn(DataPath()), QStringLiteral("Bid_CalcBest"),
                               qEnvironmentVariable("TENDRIX_SHARE"));
    }
    QString Path() const { return m_dir.path(); }
    QString DataPath() const { return m_dir.path() + QStringLiteral("/Data"); }

    static int Count(const QSqlDatabase &db, const QString &table)
    {
        return Db::Scalar(db, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }

    bool OnServer() const { return m_server.Used(); }

private:
    QTemporaryDir m_dir;
    PgTest::TServerRoot m_server;
};

// Draws given by the test, in order; the last one repeats.
class TListedDraws final : public Pricing::TDrawSource
{
public:
    explicit TListedDraws(std::deque<int> draws) : m_draws(std::move(draws)) {}
    int Next() override
    {
        const int d = m_draws.front();
        if (m_draws.size() > 1)
            m_draws.pop_front();
        return d;
    }

private:
    std::deque<int> m_draws;
};
