/*
 * Tests TBidData, the data module built from a TBidSysInfo, on BaseFixture's installation. They
 * cover which library it opens, when it falls back to the default system library with a warning,
 * and when its constructor throws TBidError instead. They also cover how ApplyUserUpdates applies
 * its writes together or not at all, and which leftover files construction deletes. A database of
 * the wrong kind at a library's path is refused just like a missing file, as the tests with
 * swapped databases show. Each test either inspects a constructed TBidData and the boxes caught by
 * a TScriptedPrompt, or expects the constructor to throw.
 */
#include "BaseFixture.h"

#include "support/ScriptedPrompt.h"
#include "base/BidData.h"
#include "platform/core/BidError.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using BidDataTest = BaseFixture;

namespace {
// The whole fallback text, compared exactly, including the CR LF between its two sentences.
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
    // The fixture's two rows come back ordered by InOrder, so A is first even though it is not
    // shown.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].Name, QStringLiteral("A"));
    EXPECT_FALSE(boxes[0].Show);
}

TEST_F(BidDataTest, WrongLibraryLocationWarnsAndUsesTheDefault)
{
    TScriptedPrompt prompt;
    TBidSysInfo info(root.path());
    // Set directly instead of through LoadSettings, so the constructor sees a location that does
    // not exist.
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
        // Each case works on its own copy of both libraries, so damage from one case never reaches
        // the next.
        QTemporaryDir other;
        QDir(other.path()).mkpath(QStringLiteral("Data"));
        for (const char *name : {"Data/Bid_SysLib.db", "Data/Bid_UserLib.db"})
            QFile::copy(root.filePath(QString::fromLatin1(name)), other.filePath(QString::fromLatin1(name)));
        const QString target = other.filePath(c.file);
        QFile::remove(target);
        // An empty content leaves the file removed; otherwise the bytes replace it.
        if (!c.content.isEmpty()) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        TScriptedPrompt prompt;
        TBidSysInfo info(other.path());
        // Pointing at the default location rules out the fallback, so the damaged file itself is
        // the one opened.
        info.ResLibFileName = info.DefaultSysLibFile();
        try {
            TBidData data(info);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const TBidError &e) {
            // The expected prefix depends on which library was damaged: paths containing "Sys" are
            // the system library.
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
    // After ApplyUserUpdates returns, UserBoxes() already includes the inserted row.
    EXPECT_EQ(data.UserBoxes().size(), 1);

    // The lambda deletes the administrator, then the extra statement fails on a missing table; the
    // whole batch is undone and TBidError is thrown.
    EXPECT_THROW(data.ApplyUserUpdates(
                     [](const QSqlDatabase &db) {
                         Db::Exec(db, QStringLiteral("DELETE FROM SYS_BidUser WHERE UserID = 1"));
                     },
                     QStringLiteral("DELETE FROM NoSuchTable WHERE UserID = ?"), {1}),
                 TBidError);
    // The administrator row survived, so the delete was rolled back along with the failed
    // statement.
    EXPECT_EQ(Db::Scalar(data.conUserBidLib(), QStringLiteral("SELECT count(*) FROM SYS_BidUser")).toInt(), 1);
}

TEST_F(BidDataTest, AnotherDatabaseChosenAsTheSystemLibraryIsTreatedAsAWrongLocation)
{
    // Every database of an installation looks alike from outside; the one
    // chosen must say it is the system library.
    const QString water = root.filePath(QStringLiteral("Data/Bid_YSJS.db"));
    // A third database whose identity row names it as Bid_YSJS.
    makeDb(water, QStringList{QStringLiteral("CREATE TABLE calculate_value (ID INTEGER)")}
                      + identity(QStringLiteral("Bid_YSJS")));
    const QString userLib = root.filePath(QStringLiteral("Data/Bid_UserLib.db"));
    for (const QString &chosen : {water, userLib}) {
        TScriptedPrompt prompt;
        TBidSysInfo info(root.path());
        info.ResLibFileName = chosen;
        TBidData data(info);
        ASSERT_EQ(prompt.shown().size(), 1) << chosen.toStdString();
        EXPECT_EQ(prompt.shown()[0].text, kFallbackWarning);
        EXPECT_EQ(data.SysLibFile(), info.DefaultSysLibFile());
        // The default library was loaded, so its two fixture boxes are listed.
        EXPECT_EQ(data.SysBoxes().size(), 2);
    }
}

TEST_F(BidDataTest, AUserLibraryThatIsAnotherDatabaseEndsTheStart)
{
    const QString userLib = root.filePath(QStringLiteral("Data/Bid_UserLib.db"));
    QFile::remove(userLib);
    // The user library's path now holds a copy of the system library, whose identity row names
    // Bid_SysLib.
    QFile::copy(root.filePath(QStringLiteral("Data/Bid_SysLib.db")), userLib);
    TScriptedPrompt prompt;
    TBidSysInfo info(root.path());
    info.LoadSettings();
    try {
        TBidData data(info);
        ADD_FAILURE() << "opened";
    } catch (const TBidError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(u"用户标书库打不开"))) << e.message().toStdString();
        // The message also says which library the file actually is.
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"系统标书库"))) << e.message().toStdString();
    }
}

TEST_F(BidDataTest, CopiesLeftByAKilledCompactionAreRemovedAtTheStart)
{
    // Leftovers are a number followed by a library's file name, plus the journal that belongs to
    // such a copy.
    const QStringList leftovers = {QStringLiteral("Data/0Bid_UserLib.db"), QStringLiteral("Data/0Bid_UserLib.db-journal"),
                                   QStringLiteral("Data/12Bid_SysLib.db"), QStringLiteral("Data/3Bid_YSJS.db")};
    // These names do not follow that pattern, so they must survive the cleanup.
    const QStringList kept = {QStringLiteral("Data/0notes.db"), QStringLiteral("Data/Bid_UserLib.db.bak"),
                              QStringLiteral("Data/0Bid_UserLib.txt")};
    for (const QString &name : leftovers + kept) {
        QFile f(root.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    {
        // While another program has the databases open, a compaction of its
        // may still be running: its copy stays.
        struct TOtherProcess
        {
            int fd;
            ~TOtherProcess() { ::close(fd); }
        } holder{::open(QFile::encodeName(root.filePath(QStringLiteral("Data/.tendrix.lock"))).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
        // A shared, non-blocking flock on Data/.tendrix.lock plays the part of another running
        // program.
        ASSERT_EQ(::flock(holder.fd, LOCK_SH | LOCK_NB), 0);
        TBidSysInfo info(root.path());
        info.LoadSettings();
        TBidData data(info);
        // While the lock is held, the copy is left alone.
        EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("Data/0Bid_UserLib.db"))));
    }
    TBidSysInfo info(root.path());
    info.LoadSettings();
    // The holder's destructor closed the descriptor at the end of the block, which released the
    // lock, so this construction removes the leftovers.
    TBidData data(info);
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(root.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(root.filePath(name))) << name.toStdString();
    // The cleanup leaves the user library's contents untouched, and no boxes are stored for user
    // 1.
    EXPECT_EQ(data.UserBoxes().size(), 0);
}
