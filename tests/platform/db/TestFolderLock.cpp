// The lock of a database folder between processes.
#include "DbTestSupport.h"

#include "platform/core/BidError.h"
#include "platform/db/DbFolderLock.h"

#include <gtest/gtest.h>

namespace {

TEST(DbFolderLock, SharedHoldersKeepOthersFromReplacingFiles)
{
    QTemporaryDir dir;
    {
        TDbFolderLock shared = TDbFolderLock::Shared(dir.path());
        ASSERT_EQ(shared.mode(), TDbFolderLock::TMode::Shared);
        EXPECT_FALSE(DbTest::ForeignCanLockExclusive(dir.path()));
        {
            // This process alone holds the folder: it may take the exclusive lock too.
            TDbFolderLock exclusive = TDbFolderLock::TryExclusive(dir.path());
            EXPECT_EQ(exclusive.mode(), TDbFolderLock::TMode::Exclusive);
            DbTest::TForeignLock reader(dir.path(), LOCK_SH);
            EXPECT_FALSE(reader.ok()) << "nobody opens the databases while a file is replaced";
        }
        // Given back: shared again, other processes may share but not replace.
        DbTest::TForeignLock reader(dir.path(), LOCK_SH);
        EXPECT_TRUE(reader.ok());
        EXPECT_FALSE(DbTest::ForeignCanLockExclusive(dir.path()));
    }
    EXPECT_TRUE(DbTest::ForeignCanLockExclusive(dir.path())) << "everything given back";
}

TEST(DbFolderLock, AnotherProcessSharingRefusesTheExclusiveLockAndKeepsOurs)
{
    QTemporaryDir dir;
    TDbFolderLock shared = TDbFolderLock::Shared(dir.path());
    {
        DbTest::TForeignLock other(dir.path(), LOCK_SH);
        ASSERT_TRUE(other.ok());
        EXPECT_FALSE(TDbFolderLock::TryExclusive(dir.path()).isHeld());
        EXPECT_FALSE(TDbFolderLock::TryExclusive(dir.path()).isHeld());
    }
    // Our shared lock survived the failed attempts.
    EXPECT_FALSE(DbTest::ForeignCanLockExclusive(dir.path()));
    shared.release();
    EXPECT_TRUE(DbTest::ForeignCanLockExclusive(dir.path()));
}

TEST(DbFolderLock, OpeningWaitsForACompactionAndThenGivesUp)
{
    QTemporaryDir dir;
    DbTest::TForeignLock compacting(dir.path(), LOCK_EX);
    ASSERT_TRUE(compacting.ok());
    try {
        TDbFolderLock::Shared(dir.path(), 200);
        ADD_FAILURE() << "shared while another process replaces files";
    } catch (const TBidError &e) {
        EXPECT_EQ(e.message(), QStringLiteral(u"数据库正在整理，请稍后再试。"));
    }
    EXPECT_FALSE(TDbFolderLock::TryExclusive(dir.path()).isHeld());
    // A folder that does not exist gives an unheld lock rather than an error.
    EXPECT_FALSE(TDbFolderLock::Shared(dir.filePath(QStringLiteral("missing"))).isHeld());
}

} // namespace
