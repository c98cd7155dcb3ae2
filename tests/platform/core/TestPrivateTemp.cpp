#include "platform/core/CommonProc.h"
#include "platform/core/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st{};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 0777;
}

// A run folder as a run leaves it, with a document in it; `alive` keeps its
// lock held (through a descriptor of its own, as another process would).
struct TFakeRun
{
    QString folder;
    int fd = -1;

    TFakeRun(const QString &userFolder, const QString &name, bool alive)
        : folder(QDir(userFolder).filePath(name))
    {
        QDir().mkpath(folder);
        QFile doc(QDir(folder).filePath(QStringLiteral("BidTempDoc.docx")));
        doc.open(QIODevice::WriteOnly);
        doc.write("PK");
        doc.close();
        fd = ::open(QFile::encodeName(QDir(folder).filePath(PrivateTemp::RunLockName())).constData(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (alive)
            ::flock(fd, LOCK_EX | LOCK_NB);
        else {
            ::close(fd);
            fd = -1;
        }
    }
    ~TFakeRun()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The temporary folder of a test whose death-test child runs the body again in
// a fresh process: the parent makes it, the child finds it in the environment.
QString sharedTempRoot(std::optional<QTemporaryDir> &own)
{
    QString root = qEnvironmentVariable("TENDRIX_TEST_TMPDIR");
    if (root.isEmpty()) {
        own.emplace();
        root = own->path();
        qputenv("TENDRIX_TEST_TMPDIR", QFile::encodeName(root));
    }
    qputenv("TMPDIR", QFile::encodeName(root));
    return root;
}

struct TFreshProcessDeathTests
{
    std::string previous = GTEST_FLAG_GET(death_test_style);
    TFreshProcessDeathTests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    ~TFreshProcessDeathTests() { GTEST_FLAG_SET(death_test_style, previous); }
};

void restoreTempRoot()
{
    qunsetenv("TENDRIX_TEST_TMPDIR");
    qunsetenv("TMPDIR");
}

} // namespace

TEST(PrivateTempTest, WorkingFilesGoToAPrivateFolderOfTheRun)
{
    const QString run = PrivateTemp::RunFolder();
    ASSERT_FALSE(run.isEmpty());
    const QString user = QFileInfo(run).absolutePath();
    EXPECT_EQ(QFileInfo(user).fileName(), QStringLiteral("tendrix-%1").arg(::getuid()));
    EXPECT_EQ(QFileInfo(user).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(modeOf(user), 0700u);
    EXPECT_EQ(modeOf(run), 0700u);
    EXPECT_EQ(PrivateTemp::RunFolder(), run); // one folder for the whole run

    // The names callers ask for are no longer guessable places in the shared folder.
    const QString file = CommonProc::CreateUniqueFile(run + QStringLiteral("/BidTempDoc.docx"));
    EXPECT_EQ(QFileInfo(file).absolutePath(), run);
    EXPECT_EQ(modeOf(run) & 0077, 0u);
    CommonProc::DeleteTempFiles();
}

TEST(PrivateTempTest, TheUserFolderIsRepairedOrRefused)
{
    QTemporaryDir temp;
    const QString name = QStringLiteral("tendrix-%1").arg(::getuid());

    // Left open to others by some earlier program: made private again.
    const QString loose = temp.filePath(name);
    ASSERT_TRUE(QDir().mkpath(loose));
    ASSERT_EQ(::chmod(QFile::encodeName(loose).constData(), 0777), 0);
    EXPECT_EQ(PrivateTemp::UserFolder(temp.path()), loose);
    EXPECT_EQ(modeOf(loose), 0700u);

    // A link planted under the name (pointing at a folder of the attacker's
    // choice) is never used.
    QTemporaryDir linked;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), linked.filePath(name)));
    EXPECT_EQ(PrivateTemp::UserFolder(linked.path()), QString());

    // Nor is a plain file.
    QTemporaryDir withFile;
    QFile blocker(withFile.filePath(name));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(PrivateTemp::UserFolder(withFile.path()), QString());
}

TEST(PrivateTempTest, FoldersOfEndedRunsAreRemovedAndLiveOnesKept)
{
    QTemporaryDir temp;
    const QString user = PrivateTemp::UserFolder(temp.path());
    ASSERT_FALSE(user.isEmpty());
    const TFakeRun crashed(user, QStringLiteral("run-4242-aaaaaa"), false);
    const TFakeRun alive(user, QStringLiteral("run-4343-bbbbbb"), true);
    // Something that is not a run folder of ours is left alone.
    const QString other = QDir(user).filePath(QStringLiteral("notes"));
    ASSERT_TRUE(QDir().mkpath(other));

    EXPECT_EQ(PrivateTemp::RemoveStaleRunFolders(user), 1);
    EXPECT_FALSE(QFileInfo::exists(crashed.folder));
    EXPECT_TRUE(QFileInfo::exists(QDir(alive.folder).filePath(QStringLiteral("BidTempDoc.docx"))));
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST(PrivateTempTest, ARunLeavesNothingBehindWhenItEnds)
{
    // A fresh process, so that the run folder is made under TMPDIR below.
    const TFreshProcessDeathTests freshProcess;
    std::optional<QTemporaryDir> own;
    const QString temp = sharedTempRoot(own);
    EXPECT_EXIT(
        {
            const QString folder = PrivateTemp::RunFolder();
            CommonProc::CreateUniqueFile(folder + QStringLiteral("/tmpSysFile.docx"));
            CommonProc::CreateUniqueFolder(folder + QStringLiteral("/TmpDir"));
            std::exit(folder.isEmpty() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    restoreTempRoot();
    const QString user = QDir(temp).filePath(QStringLiteral("tendrix-%1").arg(::getuid()));
    EXPECT_TRUE(QDir(user).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << QDir(user).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
}

TEST(PrivateTempTest, ACrashedRunIsCleanedAtTheNextStart)
{
    // A fresh process, so that the run folder is made under TMPDIR below.
    const TFreshProcessDeathTests freshProcess;
    std::optional<QTemporaryDir> own;
    const QString temp = sharedTempRoot(own);
    // A run that dies without any cleanup (as on a crash or a kill).
    EXPECT_EXIT(
        {
            const QString folder = PrivateTemp::RunFolder();
            CommonProc::CreateUniqueFile(folder + QStringLiteral("/BidTempDoc.docx"));
            ::_exit(folder.isEmpty() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    restoreTempRoot();
    const QString user = QDir(temp).filePath(QStringLiteral("tendrix-%1").arg(::getuid()));
    ASSERT_EQ(QDir(user).entryList({QStringLiteral("run-*")}, QDir::Dirs).size(), 1);
    EXPECT_EQ(PrivateTemp::RemoveStaleRunFolders(user), 1);
    EXPECT_TRUE(QDir(user).entryList({QStringLiteral("run-*")}, QDir::Dirs).isEmpty());
}
