/*
 * Exercises CommonProc's process-wide temporary-file and folder registers, its path-name helpers
 * and its zlib blob storage through GoogleTest. The fixture gives each test a fresh QTemporaryDir
 * and empties both registers in TearDown, so entries left by one test cannot change the counts
 * another one expects. The blob tests feed CompressFrom through QBuffer and two local QIODevice
 * subclasses, one whose reads fail part-way and one that only counts bytes written. They check
 * that Inflate, InflateTo and SaveBlobToFile raise TBidError rather than return or store partial
 * data. One death test checks that registered names are removed when a process exits normally.
 */
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace CommonProc;

class CommonProcTest : public ::testing::Test
{
protected:
    // Files are deleted before folders because RemoveTempFolders keeps any folder that still holds
    // files; the reverse order would leave registered folders behind.
    void TearDown() override
    {
        DeleteTempFiles();
        RemoveTempFolders();
    }
    // Destroyed after TearDown, so it also removes anything the registers did not know about.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

// A free name is used as is; after that a counter starting at 0 is put in front of the file name,
// not the folder, so a.doc gives a.doc, 0a.doc, then 1a.doc. All three are registered, so
// DeleteTempFiles reports 3.
TEST_F(CommonProcTest, UniqueFileCountsUpFromZeroAndRegistersEachName)
{
    const QString a = path(QStringLiteral("a.doc"));
    EXPECT_EQ(CreateUniqueFile(a), a);
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_EQ(CreateUniqueFile(a), path(QStringLiteral("0a.doc")));
    EXPECT_EQ(CreateUniqueFile(a), path(QStringLiteral("1a.doc")));
    EXPECT_EQ(TempFiles().size(), 3);

    EXPECT_EQ(DeleteTempFiles(), 3);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("1a.doc"))));
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(CommonProcTest, UniqueFileMakesMissingFoldersAndFailsWhenItCannot)
{
    const QString deep = path(QStringLiteral("x/y/z.txt"));
    EXPECT_EQ(CreateUniqueFile(deep), deep);

    QFile blocker(path(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent "file" is a plain file, so the missing folder cannot be made; CreateUniqueFile
    // returns an empty string instead of throwing.
    EXPECT_EQ(CreateUniqueFile(path(QStringLiteral("file/inside.txt"))), QString());
}

TEST_F(CommonProcTest, UnregisteredFileSurvivesTheCleanup)
{
    const QString kept = CreateUniqueFile(path(QStringLiteral("bid.docx")));
    // Once dropped from the register, the file is outside the cleanup; only other.docx is still
    // registered when DeleteTempFiles runs.
    UnregisterTempFile(kept);
    CreateUniqueFile(path(QStringLiteral("other.docx")));
    DeleteTempFiles();
    EXPECT_TRUE(QFile::exists(kept));
}

TEST_F(CommonProcTest, UnregisterIgnoresLetterCase)
{
    const QString f = CreateUniqueFile(path(QStringLiteral("Case.txt")));
    // The upper-case spelling still matches the registered name and empties the list, so the test
    // removes the file itself.
    UnregisterTempFile(path(QStringLiteral("CASE.TXT")));
    EXPECT_TRUE(TempFiles().isEmpty());
    QFile::remove(f);
}

// Folders take a numeric suffix starting at 1, while files take a prefix starting at 0.
TEST_F(CommonProcTest, UniqueFolderAppendsOneThenTwo)
{
    const QString x = path(QStringLiteral("X"));
    EXPECT_EQ(CreateUniqueFolder(x), x);
    EXPECT_EQ(CreateUniqueFolder(x), x + u'1');
    // A trailing slash is dropped before the suffix is added, giving X2 and not X/2.
    EXPECT_EQ(CreateUniqueFolder(x + u'/'), x + u'2');
}

TEST_F(CommonProcTest, RemoveTempFoldersKeepsFoldersThatStillHoldFiles)
{
    const QString empty = CreateUniqueFolder(path(QStringLiteral("empty")));
    const QString full = CreateUniqueFolder(path(QStringLiteral("full")));
    QFile f(full + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    // Only the empty folder counts as removed. The full one stays in TempFolders, so a later call
    // can remove it once it is empty.
    EXPECT_EQ(RemoveTempFolders(), 1);
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_TRUE(QFileInfo::exists(full));
    EXPECT_EQ(TempFolders(), QStringList{full});
    // Emptying the folder lets TearDown's RemoveTempFolders remove it.
    QFile::remove(f.fileName());
}

TEST(CommonProcNames, FileNameParts)
{
    // Only the last path part loses its extension, so the dot in the folder b.c is ignored; a name
    // with no dot comes back whole.
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/a/b.c/投标函.docx")), QStringLiteral(u"投标函"));
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("noext")), QStringLiteral("noext"));
    // A trailing separator is ignored, and the next line shows backslashes count as separators
    // too.
    EXPECT_EQ(LastFolderName(QStringLiteral("/data/施工组织设计/")), QStringLiteral(u"施工组织设计"));
    EXPECT_EQ(LastFolderName(QStringLiteral("C:\\a\\b")), QStringLiteral("b"));
    // Kind 0 maps to no extension.
    EXPECT_EQ(PictureKindExt(0), QString());
    EXPECT_EQ(PictureKindExt(5), QStringLiteral("wmf"));
    EXPECT_EQ(FileKindExt(1), QStringLiteral("xlsx"));
}

TEST(CommonProcBlob, StoredFormIsAStandardZlibStreamAtLevelNine)
{
    QByteArray data;
    // 100000 letters drawn from eight values compress well without being trivial.
    for (int i = 0; i < 100000; ++i)
        data.append(char(QRandomGenerator::global()->bounded(8) + 'a'));

    QBuffer source(&data);
    source.open(QIODevice::ReadOnly);
    const QByteArray stored = CompressFrom(&source);
    ASSERT_GE(stored.size(), 2);
    EXPECT_EQ(uchar(stored[0]), 0x78);
    EXPECT_EQ(uchar(stored[1]), 0xDA); // level 9 header

    // Any inflater restores the bytes exactly.
    QByteArray plain(data.size(), Qt::Uninitialized);
    // Starts as the buffer capacity; uncompress overwrites it with the length it produced.
    uLongf size = uLongf(plain.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(plain.data()), &size,
                         reinterpret_cast<const Bytef *>(stored.constData()), uLong(stored.size())),
              Z_OK);
    EXPECT_EQ(plain, data);
    EXPECT_EQ(Inflate(stored), data);
    // The in-memory Compress yields exactly the bytes CompressFrom stored, so both paths share one
    // format.
    EXPECT_EQ(Compress(data), stored);
}

TEST(CommonProcBlob, EmptyFileRoundTrips)
{
    QByteArray empty;
    QBuffer source(&empty);
    source.open(QIODevice::ReadOnly);
    // Even zero input produces a complete stream that inflates to nothing.
    EXPECT_EQ(Inflate(CompressFrom(&source)), QByteArray());
}

namespace {

// A device whose reads fail once `goodBytes` have been delivered, as a file on
// a vanished network share or a failing disk does.
class TFailingDevice : public QIODevice
{
public:
    // goodBytes is how many bytes are served before every later read fails.
    TFailingDevice(QByteArray data, qint64 goodBytes) : m_data(std::move(data)), m_good(goodBytes) {}
    bool isSequential() const override { return m_sequential; }
    // Reports the full length, so a read that stops early is distinguishable from the real end of
    // the data.
    qint64 size() const override { return m_data.size(); }
    bool m_sequential = false;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Past the good bytes a read returns -1, or 0 when m_returnZero is set, which looks like
        // an end of data arriving before size() is reached.
        if (m_done >= m_good) {
            setErrorString(QStringLiteral("Input/output error"));
            return m_returnZero ? 0 : -1;
        }
        // Reads are capped at 1000 bytes so CompressFrom must loop: with 4000 good bytes it gets
        // four full reads, then the failure.
        const qint64 n = qMin(maxSize, qMin<qint64>(m_good - m_done, 1000));
        memcpy(data, m_data.constData() + m_done, size_t(n));
        m_done += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

public:
    bool m_returnZero = false;

private:
    QByteArray m_data;
    qint64 m_good;
    qint64 m_done = 0;
};

} // namespace

TEST(CommonProcBlob, AReadErrorPartWayRaisesInsteadOfStoringAShortFile)
{
    const QByteArray data(10000, 'x');
    struct Case
    {
        const char *label;
        bool sequential;
        bool returnZero;
    };
    // The cases are a random-access device returning -1, one returning 0 early, and a sequential
    // device returning -1.
    for (const Case c : {Case{"read fails", false, false}, Case{"read gives nothing before the end", false, true},
                         Case{"stream read fails", true, false}}) {
        // 4000 of the 10000 bytes arrive before the failure.
        TFailingDevice device(data, 4000);
        device.m_sequential = c.sequential;
        device.m_returnZero = c.returnZero;
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        try {
            CompressFrom(&device);
            ADD_FAILURE() << c.label << ": a short file was stored";
        } catch (const TBidError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(u"读取文件出错"))) << c.label;
        }
    }
    // A device that delivers everything is stored whole.
    TFailingDevice whole(data, data.size());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(Inflate(CompressFrom(&whole)), data);
}

TEST(CommonProcBlob, DamagedOrTruncatedStreamsRaiseAClearError)
{
    // 50000 repeated bytes plus a short tail make a stream long enough to cut in half
    // meaningfully.
    const QByteArray stored = Compress(QByteArray(50000, 'x') + QByteArray("tail"));
    // The cases are a truncated stream, bytes that are not a zlib header, empty input, and a valid
    // header followed by junk.
    const QByteArray cases[] = {stored.left(stored.size() / 2), QByteArray("not zlib"), QByteArray(),
                                stored.left(2) + QByteArray(20, '\xff')};
    for (const QByteArray &bad : cases) {
        try {
            Inflate(bad);
            ADD_FAILURE() << "no error for " << bad.size() << " bytes";
        } catch (const TBidError &e) {
            EXPECT_EQ(e.message(), QStringLiteral(u"文件数据已损坏，无法解压"));
        }
    }
}

TEST(CommonProcBlob, SavedBlobReplacesTheFileOnlyWhenWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.docx"));
    SaveBlobToFile(Compress("first"), target);
    // "broken" is not a zlib stream, so nothing is written. The next lines show the earlier
    // content survives, so the target is replaced only after the whole blob inflates.
    EXPECT_THROW(SaveBlobToFile(QByteArray("broken"), target), TBidError);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("first"));
    // LoadFileIntoBlob returns the stored, compressed form, hence the Inflate.
    EXPECT_EQ(Inflate(LoadFileIntoBlob(target)), QByteArray("first"));
}

// The child makes 200 file names so the registers must grow. Ending through std::exit runs the
// process-exit cleanup, which is what this test observes.
TEST_F(CommonProcTest, TheRegistersAreEmptiedWhenTheProcessEnds)
{
    const QString file = path(QStringLiteral("left.doc"));
    const QString folder = path(QStringLiteral("left-folder"));
    // A child process registers many names (the lists grow and move) and ends normally.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 200; ++i)
                CreateUniqueFile(file);
            CreateUniqueFolder(folder);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent sees an empty folder only if the child's exit removed every registered file and
    // the folder; the stream message lists any leftovers.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).join(u' ').toStdString();
}

TEST_F(CommonProcTest, UniqueFileRegistersOnlyFilesItReallyCreated)
{
    // A link planted under the wanted name (pointing nowhere yet) is not
    // "free": it is passed over, never registered, and so never deleted by
    // the end of the run.
    const QString wanted = path(QStringLiteral("BidTempDoc.docx"));
    // Creates a dangling symbolic link under the wanted name.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("victim.docx")), wanted));
    // The link counts as an existing name even though its target is missing, so the counter moves
    // on to 0BidTempDoc.docx.
    EXPECT_EQ(CreateUniqueFile(wanted), path(QStringLiteral("0BidTempDoc.docx")));
    // The link target was never created, so nothing was written through the link.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("victim.docx"))));
    EXPECT_EQ(TempFiles(), QStringList{path(QStringLiteral("0BidTempDoc.docx"))});
    DeleteTempFiles();
    // The link was never registered, so cleanup leaves it in place.
    EXPECT_TRUE(QFileInfo(wanted).isSymLink());
}

namespace {

// A device that counts what is written and keeps nothing.
class TCountingDevice final : public QIODevice
{
public:
    // Opens itself write-only at construction so it can serve as a sink at once.
    TCountingDevice() { open(WriteOnly); }
    bool isSequential() const override { return true; }
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Discards the data and counts only its length.
    qint64 writeData(const char *, qint64 len) override
    {
        written += len;
        return len;
    }
};

// `size` zero bytes as one zlib stream (about a thousandth of their size).
QByteArray zerosStream(qint64 size)
{
    // Level 1 is used for speed; long runs of zeros still shrink to about a thousandth.
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, 1), Z_OK);
    // One 1 MiB zero buffer is reused as the input of every chunk.
    QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    // The loop runs while left is still non-negative and breaks on the last chunk, so a size of 0
    // still makes one pass with Z_FINISH. For example, 2.5 MiB is fed as 1 MiB, 1 MiB, then 0.5
    // MiB, and the final chunk is the one that brings left to 0.
    for (qint64 left = size; left >= 0;) {
        const qint64 n = std::min<qint64>(left, zeros.size());
        left -= n;
        const bool last = left == 0;
        zs.next_in = reinterpret_cast<Bytef *>(zeros.data());
        zs.avail_in = uInt(n);
        do {
            zs.next_out = reinterpret_cast<Bytef *>(chunk.data());
            zs.avail_out = uInt(chunk.size());
            deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(chunk.constData(), chunk.size() - qsizetype(zs.avail_out));
        } while (zs.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&zs);
    return out;
}

} // namespace

// A blob of a megabyte may ask for gigabytes: inflating stops at the largest
// file the library stores, and a file of exactly that size still comes back.
TEST(CommonProcBlob, InflatingStopsAtTheLargestStoredFile)
{
    // One byte more than the largest file the library stores.
    const QByteArray bomb = zerosStream(MaxBlobFileBytes + 1);
    ASSERT_LT(bomb.size(), 8 << 20); // a few megabytes for a gigabyte
    TCountingDevice sink;
    try {
        // InflateTo must throw rather than write the whole gigabyte.
        InflateTo(bomb, &sink);
        ADD_FAILURE() << "inflated " << sink.written << " bytes";
    } catch (const TBidError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"上限"))) << e.message().toStdString();
    }
    // Even when it fails, no more than the limit reached the device, so the size is checked before
    // writing rather than after.
    EXPECT_LE(sink.written, MaxBlobFileBytes);

    TCountingDevice whole;
    // A stream of exactly the limit is accepted: the bound is inclusive.
    InflateTo(zerosStream(MaxBlobFileBytes), &whole);
    EXPECT_EQ(whole.written, MaxBlobFileBytes);
}
