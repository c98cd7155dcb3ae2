#pragma once

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A fresh installation root for the user tests: Data/Bid_SysLib.db and
// Data/Bid_UserLib.db with the administrator "系统管理员" (no password) and
// his six boxes, the settings object and the library data module installed
// as the process-wide ones.
class TUsersTestRoot
{
public:
    TUsersTestRoot()
    {
        EXPECT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
        CreateDatabase(m_dir.path() + QStringLiteral("/Data/Bid_SysLib.db"),
                       {QStringLiteral("CREATE TABLE Res_BoxLX (BoxID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "Name TEXT UNIQUE, SM TEXT, Show INTEGER, InOrder INTEGER, "
                                       "IsSys INTEGER, StructData BLOB)")});
        CreateDatabase(
            m_dir.path() + QStringLiteral("/Data/Bid_UserLib.db"),
            {QStringLiteral("CREATE TABLE SYS_BidUser (UserID INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "UserName TEXT UNIQUE, UserPW TEXT, UserSM TEXT, IsSys INTEGER, UISet BLOB)"),
             QStringLiteral("CREATE TABLE Sys_UserBox (UserID INTEGER, BoxID INTEGER, Name TEXT, SM TEXT, "
                            "Show INTEGER, InOrder INTEGER, IsSys INTEGER, StructData BLOB, "
                            "PRIMARY KEY (UserID, BoxID), UNIQUE (UserID, Name))"),
             QStringLiteral(u"INSERT INTO SYS_BidUser (UserName, UserPW, UserSM, IsSys) "
                            u"VALUES ('系统管理员', '', '系统管理员', 1)"),
             QStringLiteral(u"INSERT INTO Sys_UserBox VALUES (1, 1, '当前标书箱', '当前标书箱', 1, 1, 1, NULL), "
                            u"(1, 2, '素材箱', '素材箱', 1, 2, 1, NULL), (1, 3, '回收箱', '回收箱', 1, 3, 1, NULL), "
                            u"(1, 4, '共享箱', '共享箱', 0, 4, 1, NULL), (1, 5, '存档箱', '存档箱', 0, 5, 1, NULL), "
                            u"(1, 6, '模板箱', '模板箱', 0, 6, 1, NULL)")});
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
    static void CreateDatabase(const QString &file, const QStringList &statements)
    {
        const QString name = QStringLiteral("users-test-setup");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            for (const QString &statement : statements) {
                QSqlQuery q(db);
                EXPECT_TRUE(q.exec(statement)) << statement.toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TBidSysInfo> m_info;
    std::unique_ptr<TBidData> m_data;
};
