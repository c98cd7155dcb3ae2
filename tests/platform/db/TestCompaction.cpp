// Compaction never loses a database: every step may fail, and the file keeps
// all its rows; no copy is left behind.
#include "DbTestSupport.h"

#include "support/ScriptedPrompt.h"

#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/db/Compaction.h"
#include "platform/db/Database.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

using Db::TCompactionStep;

// The steps that are reported to the hooks. The failure test makes each one fail in turn.
const TCompactionStep kAllSteps[] = {
    TCompactionStep::MakeCopy,        TCompactionStep::VacuumInto, TCompactionStep::Checkpoint,
    TCompactionStep::CheckCopy,       TCompactionStep::RestoreSettings, TCompactionStep::SyncCopy,
    TCompactionStep::Replace,         TCompactionStep::SyncFolder,
};

// Hooks that record each step they are told of and throw a TBidError at the chosen one, standing
// in for a full disk. seen shows how far the run got.
class TFailAt : public Db::TCompactionHooks
{
public:
    explicit TFailAt(TCompactionStep step) : m_step(step) {}
    void beforeStep(TCompactionStep step) override
    {
        seen.append(step);
        if (step == m_step)
            throw TBidError(QStringLiteral(u"磁盘已满（测试）"));
    }
    QList<TCompactionStep> seen;

private:
    TCompactionStep m_step;
};

class Compaction : public ::testing::Test
{
protected:
    void SetUp() override { m_file = m_dir.filePath(QStringLiteral("Bid_UserLib.db")); }
    // Tests that open the file under the name holder leave that connection open at their end, and
    // it is closed here.
    void TearDown() override { Db::Close(QStringLiteral("holder")); }

    // A database in `mode` with rows of text and blobs, half of them deleted
    // so that compaction has something to give back.
    void makeDatabase(const QString &mode = QStringLiteral("wal"))
    {
        Db::TScopedConnection c(m_file, true);
        // Journal mode and user_version are set before the data, so the tests can check that
        // compaction carries both over.
        Db::Exec(c.db(), QStringLiteral("PRAGMA journal_mode=") + mode);
        Db::Exec(c.db(), QStringLiteral("PRAGMA user_version=7"));
        Db::Exec(c.db(), QStringLiteral("CREATE TABLE Sys_UserBidLib (NodeID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                        "NodeKeyWord TEXT, FileData BLOB)"));
        Db::TWriteTransaction t(c.db());
        // 400 rows of 2000 to 2399 bytes each. Deleting the even NodeIDs keeps 200 rows and leaves
        // freed pages, so the compacted file comes out smaller.
        for (int i = 0; i < 400; ++i)
            Db::Exec(c.db(), QStringLiteral("INSERT INTO Sys_UserBidLib (NodeKeyWord, FileData) VALUES (?, ?)"),
                     {QStringLiteral(u"关键词%1").arg(i), QByteArray(2000 + i, char('a' + i % 26))});
        Db::Exec(c.db(), QStringLiteral("DELETE FROM Sys_UserBidLib WHERE NodeID % 2 = 0"));
        t.commit();
    }

    // Everything the file holds, as one fingerprint.
    QByteArray fingerprint() const
    {
        Db::TScopedConnection c(m_file, false);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Rows are read in NodeID order, so the fingerprint depends only on the content, not on
        // how the pages were rewritten.
        QSqlQuery q = Db::Exec(c.db(), QStringLiteral("SELECT NodeID, NodeKeyWord, FileData FROM Sys_UserBidLib ORDER BY NodeID"));
        int rows = 0;
        while (q.next()) {
            ++rows;
            hash.addData(q.value(0).toString().toUtf8());
            hash.addData(q.value(1).toString().toUtf8());
            hash.addData(q.value(2).toByteArray());
        }
        // The row count leads the hash, so a lost row shows plainly in a failure message.
        return QByteArray::number(rows) + ':' + hash.result().toHex();
    }

    QString pragma(const QString &name) const
    {
        Db::TScopedConnection c(m_file, false);
        return Db::Scalar(c.db(), QStringLiteral("PRAGMA ") + name).toString();
    }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_F(Compaction, ByCopyKeepsEveryRowAndTheFilesSettings)
{
    // Both journal modes are run, because compaction by copy must carry either one to the new
    // file.
    for (const QString &mode : {QStringLiteral("wal"), QStringLiteral("delete")}) {
        // The second pass reuses the path, so the first pass's file is removed first.
        QFile::remove(m_file);
        makeDatabase(mode);
        // An uncommon permission set, owner read/write plus group read, shows whether the result
        // keeps the original file's permissions.
        QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const QFile::Permissions permissions = QFile::permissions(m_file);
        const QByteArray before = fingerprint();
        const qint64 sizeBefore = QFileInfo(m_file).size();

        const Db::TCompactionResult result = Db::TryCompactDatabaseFile(m_file);
        EXPECT_TRUE(result.ok) << qPrintable(result.message);
        // Nothing holds the file, so the copy path is taken rather than in-place compaction.
        EXPECT_FALSE(result.inPlace);
        EXPECT_EQ(fingerprint(), before);
        EXPECT_LT(QFileInfo(m_file).size(), sizeBefore);
        EXPECT_EQ(pragma(QStringLiteral("journal_mode")), mode);
        EXPECT_EQ(pragma(QStringLiteral("user_version")), QStringLiteral("7"));
        EXPECT_EQ(QFile::permissions(m_file), permissions);
        // Only the database remains, with no copy and no -wal or -shm file beside it.
        EXPECT_EQ(DbTest::FolderFiles(m_dir.path()), QStringList{QStringLiteral("Bid_UserLib.db")});
        EXPECT_FALSE(CommonProc::TempFiles().contains(m_dir.filePath(QStringLiteral("0Bid_UserLib.db"))));
    }
}

TEST_F(Compaction, AFailureAtAnyStepLosesNothingAndLeavesNoCopy)
{
    makeDatabase();
    const QByteArray before = fingerprint();
    // Each step is failed in turn on the same file. Every run must leave the file as it was, so
    // each later run starts from the original.
    for (const TCompactionStep step : kAllSteps) {
        TFailAt hooks(step);
        const Db::TCompactionResult result = Db::TryCompactDatabaseFile(m_file, &hooks);
        EXPECT_FALSE(result.ok) << int(step);
        // The last hook call is the failing step, so no step runs after a failure.
        EXPECT_EQ(hooks.seen.last(), step) << "steps stop at the failure";
        EXPECT_TRUE(result.message.contains(QStringLiteral(u"磁盘已满（测试）")));
        EXPECT_EQ(fingerprint(), before) << "step " << int(step);
        EXPECT_EQ(DbTest::FolderFiles(m_dir.path()), QStringList{QStringLiteral("Bid_UserLib.db")}) << "step " << int(step);
        // The file must still open as a database after each failure.
        Db::Open(QStringLiteral("holder"), m_file); // the program can open it
        Db::Close(QStringLiteral("holder"));
    }
    // A copy that already sits in the way gets the next free name, and stays.
    const QString inTheWay = m_dir.filePath(QStringLiteral("0Bid_UserLib.db"));
    QFile f(inTheWay);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not ours");
    f.close();
    // Failing at Replace lets the copy be made under another name first, and the cleanup after the
    // failure must remove only that copy, not the file in the way.
    TFailAt hooks(TCompactionStep::Replace);
    EXPECT_FALSE(Db::TryCompactDatabaseFile(m_file, &hooks).ok);
    EXPECT_EQ(DbTest::FolderFiles(m_dir.path()), (QStringList{QStringLiteral("0Bid_UserLib.db"), QStringLiteral("Bid_UserLib.db")}));
    // A run without hooks still succeeds with the foreign file in the way, and it keeps every row.
    EXPECT_TRUE(Db::TryCompactDatabaseFile(m_file).ok);
    EXPECT_EQ(fingerprint(), before);
}

TEST_F(Compaction, RowsStillInTheLogOfACrashedProgramAreKept)
{
    makeDatabase();
    // A program writes without checkpointing and "crashes": its log stays beside the file.
    const QString crashed = m_dir.filePath(QStringLiteral("crashed.db"));
    {
        Db::TScopedConnection writer(m_file, false);
        // With automatic checkpoints off, the insert stays only in the -wal file.
        Db::Exec(writer.db(), QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        Db::Exec(writer.db(), QStringLiteral(u"INSERT INTO Sys_UserBidLib (NodeKeyWord) VALUES ('只在日志里')"));
        ASSERT_GT(QFileInfo(m_file + QStringLiteral("-wal")).size(), 0);
        // Both files are copied while the writer is still open. The copy then holds a log with a
        // row the main file lacks, as after a crash, and no connection is open on crashed.db.
        QFile::copy(m_file, crashed);
        QFile::copy(m_file + QStringLiteral("-wal"), crashed + QStringLiteral("-wal"));
    }
    m_file = crashed;
    const QByteArray before = fingerprint(); // reads through the log
    const Db::TCompactionResult result = Db::TryCompactDatabaseFile(m_file);
    ASSERT_TRUE(result.ok) << qPrintable(result.message);
    // No nonempty log remains afterwards, so the logged row must now be in the file itself, which
    // the fingerprint and the integrity check confirm.
    EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral("-wal")) && QFileInfo(m_file + QStringLiteral("-wal")).size() > 0);
    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(pragma(QStringLiteral("integrity_check")), QStringLiteral("ok"));
}

TEST_F(Compaction, WhileTheFileIsInUseItIsCompactedInPlace)
{
    makeDatabase();
    const QByteArray before = fingerprint();
    {
        // Another program has the installation's databases open.
        DbTest::TForeignLock running(m_dir.path(), LOCK_SH);
        ASSERT_TRUE(running.ok());
        const qint64 sizeBefore = QFileInfo(m_file).size();
        // These hooks fail at MakeCopy, and seen staying empty shows that the in-place path
        // reported no step at all.
        TFailAt neverCopy(TCompactionStep::MakeCopy);
        const Db::TCompactionResult result = Db::TryCompactDatabaseFile(m_file, &neverCopy);
        EXPECT_TRUE(result.ok) << qPrintable(result.message);
        EXPECT_TRUE(result.inPlace);
        EXPECT_TRUE(neverCopy.seen.isEmpty());
        EXPECT_EQ(fingerprint(), before);
        Db::TScopedConnection c(m_file, false);
        // In-place compaction writes through the log, so the file shrinks only once the log is
        // checkpointed and truncated.
        Db::Exec(c.db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        EXPECT_LT(QFileInfo(m_file).size(), sizeBefore);
    }
    // This program itself has the file open: a replaced file would leave the
    // connection on the old one, so it is compacted in place too.
    Db::Open(QStringLiteral("holder"), m_file);
    const Db::TCompactionResult result = Db::TryCompactDatabaseFile(m_file);
    EXPECT_TRUE(result.ok) << qPrintable(result.message);
    EXPECT_TRUE(result.inPlace);
    // The holder connection still sees the 200 rows that makeDatabase left.
    EXPECT_EQ(Db::Scalar(QSqlDatabase::database(QStringLiteral("holder")), QStringLiteral("SELECT count(*) FROM Sys_UserBidLib")).toInt(), 200);
}

TEST_F(Compaction, TheMaintenanceShowsTheEnginesMessageAndSkipsMissingFiles)
{
    TScriptedPrompt prompt;
    // A missing file returns false and shows no prompt.
    EXPECT_FALSE(Db::CompactDatabaseFile(m_dir.filePath(QStringLiteral("Bid_SGJS.db"))));
    EXPECT_TRUE(prompt.shown().isEmpty()) << "a missing file is skipped silently";

    QFile f(m_file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not a database, so the engine rejects the file.
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(Db::CompactDatabaseFile(m_file));
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"错误"));
    EXPECT_TRUE(prompt.lastText().contains(m_file));
    // The engine's reason, in the system's words.
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral(u"数据库文件已损坏，或不是数据库文件。"))) << qPrintable(prompt.lastText());
    // The engine's English text must not appear in the message.
    EXPECT_FALSE(prompt.lastText().contains(QStringLiteral("not a database"))) << qPrintable(prompt.lastText());
    // No copy is left behind after the failed attempt.
    EXPECT_EQ(DbTest::FolderFiles(m_dir.path()), QStringList{QStringLiteral("Bid_UserLib.db")});
}

TEST_F(Compaction, CompactDatabaseMakesACopyAtTheDestination)
{
    TScriptedPrompt prompt;
    makeDatabase();
    const QString copy = m_dir.filePath(QStringLiteral("copy.db"));
    // A missing source returns false, and as the later check confirms, it shows no prompt.
    EXPECT_FALSE(Db::CompactDatabase(m_dir.filePath(QStringLiteral("none.db")), copy));
    EXPECT_TRUE(Db::CompactDatabase(m_file, copy));
    // The source is fingerprinted after the copy is made and then compared with the copy, so both
    // must hold the same rows.
    const QByteArray before = fingerprint();
    m_file = copy;
    EXPECT_EQ(fingerprint(), before);
    // The copy keeps the source's wal journal mode.
    EXPECT_EQ(pragma(QStringLiteral("journal_mode")), QStringLiteral("wal"));
    EXPECT_TRUE(prompt.shown().isEmpty());
    // A destination that exists is refused with the engine's message.
    EXPECT_FALSE(Db::CompactDatabase(m_dir.filePath(QStringLiteral("Bid_UserLib.db")), copy));
    // copy exists from the earlier run, so exactly one error prompt appears.
    EXPECT_EQ(prompt.shown().size(), 1);
}

} // namespace
