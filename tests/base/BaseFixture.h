/*
 * Builds a fresh installation root for each test: a temporary directory whose Data folder holds
 * Bid_UserLib.db and Bid_SysLib.db. Each of the two is created from SQLite statements and carries
 * a SchemaInfo row naming the database it is. The user library gets an administrator row, UserID 1
 * by AUTOINCREMENT, with an empty password and a null UISet. The system library gets two box types
 * whose InOrder puts A before B. Tests read the user library through a "fixture" connection that
 * is opened on first use, and TearDown closes it together with conSysBidLib and conUserBidLib.
 */
#pragma once

#include "base/BidSysInfo.h"
#include "platform/db/Database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh installation root with the two library databases holding the
// tables the settings and the data module read.
class BaseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a valid temporary directory none of the files below can be made.
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("Data"));
        makeDb(root.filePath(QStringLiteral("Data/Bid_UserLib.db")),
               QStringList{QStringLiteral("CREATE TABLE SYS_BidUser (UserID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "UserName TEXT UNIQUE, UserPW TEXT, UserSM TEXT, IsSys INTEGER, UISet BLOB)"),
                QStringLiteral("CREATE TABLE Sys_UserBox (UserID INTEGER, BoxID INTEGER, Name TEXT, SM TEXT, "
                               "Show INTEGER, InOrder INTEGER, IsSys INTEGER, StructData BLOB, "
                               "PRIMARY KEY (UserID, BoxID))"),
                QStringLiteral("INSERT INTO SYS_BidUser (UserName, UserPW, UserSM, IsSys) "
                               "VALUES ('admin', '', '', 1)")}
                   + identity(QStringLiteral("Bid_UserLib")));
        // A has InOrder 1 and Show 0, B has InOrder 2 and Show 1, so a list ordered by InOrder
        // starts with the hidden A.
        makeDb(root.filePath(QStringLiteral("Data/Bid_SysLib.db")),
               QStringList{QStringLiteral("CREATE TABLE Res_BoxLX (BoxID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT UNIQUE, "
                               "SM TEXT, Show INTEGER, InOrder INTEGER, IsSys INTEGER, StructData BLOB)"),
                QStringLiteral("INSERT INTO Res_BoxLX (Name, SM, Show, InOrder, IsSys) "
                               "VALUES ('B', '', 1, 2, 1), ('A', '', 0, 1, 1)")}
                   + identity(QStringLiteral("Bid_SysLib")));
    }

    void TearDown() override
    {
        // Closing these names here means a test that failed midway leaves no open connection for
        // the next one.
        Db::Close(QStringLiteral("fixture"));
        Db::Close(QStringLiteral("conSysBidLib"));
        Db::Close(QStringLiteral("conUserBidLib"));
    }

    // The row by which a file says which of the installation's databases it is.
    static QStringList identity(const QString &dbName)
    {
        // Id and Version are both 1, and DbName is the file's base name, such as Bid_SysLib.
        return {QStringLiteral("CREATE TABLE SchemaInfo (Id INTEGER PRIMARY KEY, DbName TEXT, Version INTEGER)"),
                QStringLiteral("INSERT INTO SchemaInfo VALUES (1, '%1', 1)").arg(dbName)};
    }

    static void makeDb(const QString &file, const QStringList &statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
            db.setDatabaseName(file);
            // A failed ASSERT returns only from makeDb, not from the calling test, and the "make"
            // connection is then left registered.
            ASSERT_TRUE(db.open());
            for (const QString &s : statements) {
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(s)) << s.toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("make"));
    }

    QSqlDatabase userDb()
    {
        // The connection is opened on the first call and reused after that, until TearDown closes
        // it.
        if (!QSqlDatabase::contains(QStringLiteral("fixture")))
            return Db::Open(QStringLiteral("fixture"), root.filePath(QStringLiteral("Data/Bid_UserLib.db")));
        return QSqlDatabase::database(QStringLiteral("fixture"));
    }

    QVariant storedUISet(int userId = 1)
    {
        return Db::Scalar(userDb(), QStringLiteral("SELECT UISet FROM SYS_BidUser WHERE UserID = ?"), {userId});
    }

    QTemporaryDir root;
};
