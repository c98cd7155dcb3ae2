#pragma once

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A fresh installation root for the user tests: the two library databases
// made from the shipped schemas (the user library starts with the
// administrator "系统管理员", no password, and his six boxes), with the
// settings object and the library data module installed as the process-wide ones.
class TUsersTestRoot
{
public:
    TUsersTestRoot()
    {
        EXPECT_TRUE(m_dir.isValid());
        const QString data = m_dir.path() + QStringLiteral("/Data");
        QDir().mkpath(data);
        const QString share = qEnvironmentVariable("TENDRIX_SHARE");
        for (const QString &name : {QStringLiteral("Bid_SysLib"), QStringLiteral("Bid_UserLib")})
            Db::CreateDatabaseFile(Db::DatabaseFile(data, name), name, share);
        m_info = std::make_unique<TBidSysInfo>(m_dir.path());
        m_data = std::make_unique<TBidData>(*m_info);
        SetBidSysInfo(m_info.get());
        SetBidData(m_data.get());
    }

    ~TUsersTestRoot()
    {
        SetBidData(nullptr);
        SetBidSysInfo(nullptr);
    }

    TBidSysInfo &Info() { return *m_info; }
    TBidData &Data() { return *m_data; }
    QSqlDatabase Db() { return m_data->conUserBidLib(); }
    QString Path() const { return m_dir.path(); }

    // Sets a stored password value directly, as an earlier installation left it.
    void SetStoredPassword(int userId, const QVariant &value)
    {
        Db::Exec(Db(), QStringLiteral("UPDATE SYS_BidUser SET UserPW = ? WHERE UserID = ?"), {value, userId});
    }
    QVariant StoredPassword(int userId)
    {
        return Db::Scalar(Db(), QStringLiteral("SELECT UserPW FROM SYS_BidUser WHERE UserID = ?"), {userId});
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TBidSysInfo> m_info;
    std::unique_ptr<TBidData> m_data;
};
