#include "BaseFixture.h"

#include "support/ScriptedPrompt.h"
#include "base/BidData.h"
#include "platform/core/BidError.h"

#include <QFile>

using BidDataTest = BaseFixture;

namespace {
const QString kFallbackWarning = QStringLiteral(
    u"设置的标书资源库位置不正确，使用默认设置！\r\n（进入系统后，请到【系统设置】中重新设置用户标书库的位置）");
}

TEST_F(BidDataTest, OpensBothLibrariesAndListsBoxesByOrder)
{
    TScriptedPrompt prompt;
    TBidSysInfo info(root.path());
    info.LoadSettings();
    TBidData data(info);
    EXPECT_TRUE(prompt.shown().isEmpty());
    const QList<TBoxRow> boxes = data.SysBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].Name, QStringLiteral("A"));
    EXPECT_FALSE(boxes[0].Show);
}

TEST_F(BidDataTest, WrongLibraryLocationWarnsAndUsesTheDefault)
{
    TScriptedPrompt prompt;
    TBidSysInfo info(root.path());
    info.ResLibFileName = root.filePath(QStringLiteral("nowhere/Bid_SysLib.db"));
    TBidData data(info);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"系统设置错误"));
    EXPECT_EQ(prompt.shown()[0].text, kFallbackWarning);
    EXPECT_EQ(data.SysLibFile(), info.DefaultSysLibFile());
    // The setting itself is not changed.
    EXPECT_EQ(info.ResLibFileName, root.filePath(QStringLiteral("nowhere/Bid_SysLib.db")));
}

TEST_F(BidDataTest, UnopenableLibrariesEndTheStartWithAClearError)
{
    struct Case
    {
        const char *name;
        QString file;
        QByteArray content; // empty: removed
    } cases[] = {
        {"system library missing", QStringLiteral("Data/Bid_SysLib.db"), {}},
        {"system library corrupt", QStringLiteral("Data/Bid_SysLib.db"), QByteArray(8192, '\x5a')},
        {"user library missing", QStringLiteral("Data/Bid_UserLib.db"), {}},
        {"user library corrupt", QStringLiteral("Data/Bid_UserLib.db"), "SQLite format 3\0garbage garbage"},
    };
    for (const Case &c : cases) {
        QTemporaryDir other;
        QDir(other.path()).mkpath(QStringLiteral("Data"));
        for (const char *name : {"Data/Bid_SysLib.db", "Data/Bid_UserLib.db"})
            QFile::copy(root.filePath(QString::fromLatin1(name)), other.filePath(QString::fromLatin1(name)));
        const QString target = other.filePath(c.file);
        QFile::remove(target);
        if (!c.content.isEmpty()) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        TScriptedPrompt prompt;
        TBidSysInfo info(other.path());
        info.ResLibFileName = info.DefaultSysLibFile();
        try {
            TBidData data(info);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const TBidError &e) {
            const QString expected = c.file.contains(u"Sys") ? QStringLiteral(u"系统标书库打不开")
                                                              : QStringLiteral(u"用户标书库打不开");
            EXPECT_TRUE(e.message().startsWith(expected)) << c.name << ": " << e.message().toStdString();
        }
        // Nothing was created in place of a missing file.
        if (c.content.isEmpty())
            EXPECT_FALSE(QFile::exists(target)) << c.name;
    }
}

TEST_F(BidDataTest, UserUpdatesCommitTogetherOrNotAtAll)
{
    TBidSysInfo info(root.path());
    info.LoadSettings();
    TBidData data(info);
    data.SelectUserBoxes(1);
    data.ApplyUserUpdates([](const QSqlDatabase &db) {
        Db::Exec(db, QStringLiteral("INSERT INTO Sys_UserBox (UserID, BoxID, Name, Show, InOrder, IsSys) "
                                    "VALUES (1, 1, 'x', 1, 1, 1)"));
    });
    EXPECT_EQ(data.UserBoxes().size(), 1);

    EXPECT_THROW(data.ApplyUserUpdates(
                     [](const QSqlDatabase &db) {
                         Db::Exec(db, QStringLiteral("DELETE FROM SYS_BidUser WHERE UserID = 1"));
                     },
                     QStringLiteral("DELETE FROM NoSuchTable WHERE UserID = ?"), {1}),
                 TBidError);
    EXPECT_EQ(Db::Scalar(data.conUserBidLib(), QStringLiteral("SELECT count(*) FROM SYS_BidUser")).toInt(), 1);
}
