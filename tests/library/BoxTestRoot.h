#pragma once

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "library/BidLibGlobals.h"
#include "library/TBidCommands.h"
#include "library/TBidDataBox.h"
#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "library/TRecentNodes.h"
#include "library/TSysBidLib.h"
#include "library/TUserBidLib.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"
#include "support/PgTestServer.h"
#include "support/ScriptedPrompt.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A fresh installation root with both libraries open and loaded, as the
// program has them after start-up, without any window. The commands are an
// in-memory table.
class BoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        const QString data = root.path() + QStringLiteral("/Data");
        QDir().mkpath(data);
        if (PgTest::Wanted()) {
            // The same tests with the libraries on the database server.
            const QString missing = PgTest::Missing();
            if (!missing.isEmpty())
                GTEST_SKIP() << missing.toStdString();
            serverDb = PgTest::NewDatabase();
            PgTest::PointRootAt(root.path(), serverDb);
        } else {
            const QString share = qEnvironmentVariable("TENDRIX_SHARE");
            for (const QString &name : {QStringLiteral("Bid_SysLib"), QStringLiteral("Bid_UserLib")})
                Db::CreateDatabaseFile(Db::DatabaseFile(data, name), name, share);
        }
        info = std::make_unique<TBidSysInfo>(root.path());
        bidData = std::make_unique<TBidData>(*info);
        SetBidSysInfo(info.get());
        SetBidData(bidData.get());
        SetBidCommands(&commands);
        LoginAs(QString());
    }

    void TearDown() override
    {
        CloseLibraries();
        SetBidCommands(nullptr);
        SetBidData(nullptr);
        SetBidSysInfo(nullptr);
        bidData.reset();
        BidUserManage().Clear();
        if (!serverDb.isEmpty())
            PgTest::DropDatabase(serverDb);
        RecentSysNodes().Clear();
        RecentUserNodes().Clear();
    }

    // Logs in `name` (the administrator when empty) and loads both libraries.
    void LoginAs(const QString &name)
    {
        CloseLibraries();
        TUserAccounts accounts(*bidData);
        for (const TUserRow &user : accounts.Users()) {
            if (name.isEmpty() ? user.IsSys : user.UserName == name) {
                TBidUserManage &current = BidUserManage();
                current.UserID = user.UserID;
                current.UserName = user.UserName;
                current.IsSys = user.IsSys;
                break;
            }
        }
        bidData->SelectUserBoxes(BidUserManage().UserID);
        OpenLibraries();
    }

    int AddUser(const QString &name) { return TUserAccounts(*bidData).AddUser(name, QString()); }

    void OpenLibraries()
    {
        userLib = std::make_unique<TUserBidLib>();
        sysLib = std::make_unique<TSysBidLib>();
        SetUserBidLib(userLib.get());
        SetSysBidLib(sysLib.get());
        userLib->LoadBoxes();
        sysLib->LoadBoxes();
    }

    // Saves as the end of a run does and frees both libraries.
    void CloseLibraries(bool save = true)
    {
        if (userLib && save) {
            if (BidUserManage().IsSys)
                sysLib->SaveAllBoxes();
            userLib->SaveAllBoxes();
        }
        SetUserBidLib(nullptr);
        SetSysBidLib(nullptr);
        userLib.reset();
        sysLib.reset();
    }

    void Restart()
    {
        CloseLibraries();
        OpenLibraries();
    }

    TBidDataBox *UserBox(int boxId) { return qobject_cast<TBidDataBox *>(userLib->FindBox(boxId)); }
    TBidDataBox *SysBox(int index) { return qobject_cast<TBidDataBox *>(sysLib->Box(index)); }

    // Puts nodes written as markup into a box (at the top level).
    static void Fill(TBidDataBox *box, const char *markup) { box->LoadNodes(QByteArray(markup), nullptr); }
    // The node at a path of child indexes ("0/1" is the second child of the first top-level node).
    static TBidNode *At(TBidDataBox *box, const QString &path)
    {
        TBidNode *node = nullptr;
        for (const QString &part : path.split(u'/')) {
            const int i = part.toInt();
            node = node ? node->Child(i) : box->Tree()->Model()->Top(i);
        }
        return node;
    }
    // A click with Ctrl on a node's caption, as the view reports it.
    static void CtrlClick(TBidTree *tree, TBidNode *node)
    {
        tree->MousePressed(node, THitKind::Label, Qt::ControlModifier);
        tree->MouseClicked(node, THitKind::Label, Qt::ControlModifier);
    }
    static QString Outline(const TBidDataBox *box)
    {
        QString text;
        for (TBidNode *n = box->Tree()->Model()->First(); n; n = n->NextInTreeOrder())
            text += QString(n->Depth() * 2, u' ') + n->Text() + u'\n';
        return text;
    }

    // A file with `bytes` at `path`; its path.
    static QString WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
        return path;
    }
    static QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QSqlDatabase UserDb() { return bidData->conUserBidLib(); }
    QSqlDatabase SysDb() { return bidData->conSysBidLib(); }
    int Count(const QSqlDatabase &db, const QString &table)
    {
        return Db::Scalar(db, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }

    QTemporaryDir root;
    QString serverDb; // the test's database on the server; empty with SQLite files
    std::unique_ptr<TBidSysInfo> info;
    std::unique_ptr<TBidData> bidData;
    TBidCommandTable commands;
    TScriptedPrompt prompt;
    std::unique_ptr<TUserBidLib> userLib;
    std::unique_ptr<TSysBidLib> sysLib;
};
