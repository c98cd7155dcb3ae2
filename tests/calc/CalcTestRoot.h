#pragma once

#include "calc/YDData.h"
#include "calc/YSData.h"
#include "platform/db/InstallationRoot.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh data folder with both calculation databases made from the shipped schemas.
class TCalcTestRoot
{
public:
    TCalcTestRoot()
    {
        EXPECT_TRUE(m_dir.isValid());
        QDir().mkpath(DataPath());
        const QString share = qEnvironmentVariable("TENDRIX_SHARE");
        Db::CreateDatabaseFile(TdmYS::FileIn(DataPath()), QStringLiteral("Bid_YSJS"), share);
        Db::CreateDatabaseFile(TYDDataModule::FileIn(DataPath()), QStringLiteral("Bid_YDJS"), share);
    }
    QString Path() const { return m_dir.path(); }
    QString DataPath() const { return m_dir.path() + QStringLiteral("/Data"); }

private:
    QTemporaryDir m_dir;
};

inline TCalcRow Row(std::initializer_list<std::pair<const char16_t *, QVariant>> values)
{
    TCalcRow row;
    for (const auto &[k, v] : values)
        row.insert(QString::fromUtf16(k), v);
    return row;
}
