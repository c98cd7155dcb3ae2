// The compound file writer and reader: round trips through our reader and
// through python3-olefile, the mini stream boundary, large streams with many
// allocation table sectors, sibling trees, and damaged files.
#include "ExternalTools.h"

#include "platform/core/BidError.h"
#include "platform/crypto/CompoundFileReader.h"
#include "platform/crypto/CompoundFileWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>

using namespace ExternalTools;

namespace {

// Fills the buffer from a 32-bit xorshift sequence, so each seed gives its own reproducible bytes,
// and a stream swapped with another or read at the wrong offset fails the comparison. The +1 keeps
// seed 0 from starting the state at zero, where xorshift would produce only zeros.
QByteArray pattern(qsizetype size, quint32 seed)
{
    QByteArray b(size, '\0');
    quint32 x = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

// path -> sha256 of every stream, as python3-olefile reads the file.
std::map<QString, QString> olefileStreams(const QString &path, QString *error)
{
    // The script opens the file with olefile raising on defects of level DEFECT_INCORRECT and
    // above, so a structure that olefile would only tolerate also fails the test. Only streams are
    // listed, not storages, and each entry's parts are joined with '/' to match the writer's path
    // form.
    const QString script = QStringLiteral(
        "import sys, json, hashlib, olefile\n"
        "ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
        "out = {}\n"
        "for entry in ole.listdir(streams=True, storages=False):\n"
        "    data = ole.openstream(entry).read()\n"
        "    out['/'.join(entry)] = hashlib.sha256(data).hexdigest()\n"
        "print(json.dumps(out))\n");
    const Result r = runPython(script, {path});
    std::map<QString, QString> result;
    // A failing script leaves its stderr in error and returns an empty map. Output that is not a
    // JSON object also gives an empty map but leaves error untouched, which the size comparison in
    // roundTrip then catches.
    if (r.exitCode != 0) {
        *error = QString::fromUtf8(r.err);
        return result;
    }
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        result[it.key()] = it.value().toString();
    return result;
}

class CompoundFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const QString &name) const { return dir.filePath(name); }

    // Writes `streams`, reads them back with both readers and compares.
    void roundTrip(const std::map<QString, QByteArray> &streams, const QString &name)
    {
        TCompoundFileWriter writer;
        for (const auto &[path, data] : streams)
            writer.addStream(path, data);
        const QByteArray bytes = writer.toBytes();
        // A file is a 512-byte header followed by whole 512-byte sectors, so the size minus the
        // header must divide evenly.
        ASSERT_EQ((bytes.size() - 512) % 512, 0);

        // Our own reader is checked before the olefile step, so these comparisons still run on
        // machines where python3-olefile is missing and the test is then skipped.
        const TCompoundFileReader reader(bytes);
        EXPECT_EQ(size_t(reader.streamPaths().size()), streams.size());
        for (const auto &[path, data] : streams) {
            ASSERT_TRUE(reader.hasStream(path)) << path.toStdString();
            EXPECT_EQ(reader.streamSize(path), data.size());
            EXPECT_TRUE(reader.stream(path) == data) << path.toStdString();
        }

        if (!havePythonModules({QStringLiteral("olefile")}))
            GTEST_SKIP() << "python3-olefile is not installed";
        writeFile(file(name), bytes);
        QString error;
        const auto outside = olefileStreams(file(name), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(outside.size(), streams.size());
        for (const auto &[path, data] : streams) {
            ASSERT_TRUE(outside.count(path)) << "olefile misses " << path.toStdString();
            // olefile reports hashes rather than bytes, so the data is compared through its
            // SHA-256.
            EXPECT_EQ(outside.at(path), sha256(data)) << path.toStdString();
        }
    }

    QTemporaryDir dir;
};

TEST_F(CompoundFileTest, StreamsAroundTheMiniStreamBoundaryReadBackByBothReaders)
{
    std::map<QString, QByteArray> streams;
    quint32 seed = 1;
    // 4095 and 4096 straddle the cutoff between the mini stream and regular sectors. 64 is one
    // mini sector, 512 is one regular sector, and 0 gives a stream with no sectors at all.
    for (int size : {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 70000})
        streams[QStringLiteral("S%1").arg(size)] = pattern(size, seed++);
    // The same sizes again inside nested storages.
    for (int size : {4095, 4096, 4097})
        streams[QStringLiteral("Outer/Inner/N%1").arg(size)] = pattern(size, seed++);
    roundTrip(streams, QStringLiteral("boundary.cfb"));
}

TEST_F(CompoundFileTest, StreamsBelowTheCutoffLiveInTheMiniStream)
{
    TCompoundFileWriter writer;
    writer.addStream(QStringLiteral("small"), pattern(4095, 7));
    const QByteArray withSmall = writer.toBytes();
    TCompoundFileWriter big;
    big.addStream(QStringLiteral("big"), pattern(4096, 7));
    const QByteArray withBig = big.toBytes();
    // Header fields: number of mini FAT sectors (offset 64) and the root's mini stream size.
    EXPECT_EQ(qFromLittleEndian<quint32>(withSmall.constData() + 64), 1u);
    // 4096 bytes are at the cutoff and go to regular sectors, so no mini FAT sector is written.
    EXPECT_EQ(qFromLittleEndian<quint32>(withBig.constData() + 64), 0u);
    // 4095 bytes take 64 mini sectors: a mini FAT sector, 8 mini stream sectors, FAT, directory.
    EXPECT_EQ(withSmall.size(), 512 + 512 * (1 + 1 + 1 + 8));
    // 4096 bytes fill exactly 8 sectors, and one FAT sector and one directory sector make 10
    // sectors after the header.
    EXPECT_EQ(withBig.size(), 512 + 512 * (1 + 1 + 8));
}

TEST_F(CompoundFileTest, LargeStreamsNeedingManyAllocationTableSectors)
{
    // 9 MB is 18432 sectors: 145 FAT sectors, more than the header's 109, so extra table sectors follow.
    std::map<QString, QByteArray> streams;
    streams[QStringLiteral("Huge")] = pattern(9 * 1024 * 1024 + 17, 3);
    // Medium and Tiny share the file with Huge, so the long chain must coexist in the FAT with a
    // regular stream and a mini stream one.
    streams[QStringLiteral("Medium")] = pattern(300000, 4);
    streams[QStringLiteral("Tiny")] = pattern(10, 5);
    TCompoundFileWriter writer;
    for (const auto &[path, data] : streams)
        writer.addStream(path, data);
    const QByteArray bytes = writer.toBytes();
    EXPECT_GT(qFromLittleEndian<quint32>(bytes.constData() + 44), 109u); // FAT sectors
    // Offset 72 counts the DIFAT sectors that list the FAT sectors beyond the first 109.
    EXPECT_GE(qFromLittleEndian<quint32>(bytes.constData() + 72), 1u);   // extra table sectors
    roundTrip(streams, QStringLiteral("large.cfb"));
}

TEST_F(CompoundFileTest, ManySiblingsAndNamesFoundWithoutRegardToCase)
{
    std::map<QString, QByteArray> streams;
    // Each name repeats one letter 1 to 7 times and ends with its index, so all 60 are distinct
    // and differ in length and first letter, giving a large sibling tree to order. Sizes i*37 run
    // from 0 to 2183, all inside the mini stream.
    for (int i = 0; i < 60; ++i)
        streams[QStringLiteral("Dir/%1").arg(QString(i % 7 + 1, QChar(u'a' + i % 26)) + QString::number(i))] = pattern(i * 37, quint32(i));
    // A name that begins with the control character 0x06, with a stream inside that storage.
    streams[QStringLiteral("\x06" "DataSpaces/Version")] = pattern(76, 99);
    // A name outside Latin-1, holding a 5000-byte stream above the cutoff.
    streams[QStringLiteral(u"中文名称")] = pattern(5000, 98);
    roundTrip(streams, QStringLiteral("siblings.cfb"));

    TCompoundFileWriter writer;
    writer.addStream(QStringLiteral("EncryptionInfo"), "abc");
    const TCompoundFileReader reader(writer.toBytes());
    // Lookups ignore case in both hasStream and stream. A missing name gives false from hasStream
    // but a TBidError from stream.
    EXPECT_TRUE(reader.hasStream(QStringLiteral("encryptioninfo")));
    EXPECT_EQ(reader.stream(QStringLiteral("ENCRYPTIONINFO")), QByteArray("abc"));
    EXPECT_FALSE(reader.hasStream(QStringLiteral("EncryptedPackage")));
    EXPECT_THROW(reader.stream(QStringLiteral("EncryptedPackage")), TBidError);
}

TEST_F(CompoundFileTest, WriterRefusesBadNames)
{
    TCompoundFileWriter writer;
    // The name field holds 32 UTF-16 units including the terminator, so 32 characters are refused
    // while the 31 at the end pass.
    EXPECT_THROW(writer.addStream(QString(32, u'x'), "a"), TBidError);
    EXPECT_THROW(writer.addStream(QStringLiteral("a:b"), "a"), TBidError);
    EXPECT_THROW(writer.addStream(QString(), "a"), TBidError);
    writer.addStream(QStringLiteral("s"), "a");
    // "s" is already a stream, so it cannot also be the storage for "s/t".
    EXPECT_THROW(writer.addStream(QStringLiteral("s/t"), "a"), TBidError);
    EXPECT_NO_THROW(writer.addStream(QString(31, u'x'), "a"));
}

// Offset of the directory entry named `name` in a file our writer made.
qsizetype entryOffset(const QByteArray &bytes, const QString &name)
{
    // Header offset 48 holds the first directory sector, and sector n starts at 512 + n * 512.
    const quint32 dirSector = qFromLittleEndian<quint32>(bytes.constData() + 48);
    // Slots are scanned as 128-byte entries straight to the end of the file, which relies on the
    // writer keeping the directory in consecutive sectors. -1 means no slot matched.
    for (qsizetype at = 512 + qsizetype(dirSector) * 512; at + 128 <= bytes.size(); at += 128) {
        QString n;
        // Names are UTF-16LE in the entry's first 64 bytes, at most 31 units before the zero
        // terminator.
        for (int c = 0; c < 31; ++c) {
            const char16_t ch = qFromLittleEndian<quint16>(bytes.constData() + at + 2 * c);
            if (!ch)
                break;
            n.append(QChar(ch));
        }
        if (n == name)
            return at;
    }
    return -1;
}

TEST_F(CompoundFileTest, DamagedFilesRaiseErrorsInsteadOfReadingOutside)
{
    TCompoundFileWriter writer;
    writer.addStream(QStringLiteral("Big"), pattern(20000, 1));
    writer.addStream(QStringLiteral("Small"), pattern(100, 2));
    const QByteArray good = writer.toBytes();
    const qsizetype big = entryOffset(good, QStringLiteral("Big"));
    const qsizetype root = entryOffset(good, QStringLiteral("Root Entry"));
    ASSERT_GT(big, 0);
    ASSERT_GT(root, 0);
    // Offset 116 of a directory entry is its starting sector.
    const quint32 bigStart = qFromLittleEndian<quint32>(good.constData() + big + 116);

    struct Case
    {
        const char *name;
        std::function<void(QByteArray &)> damage;
    };
    const auto set32 = [](QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); };
    // The damages patch standard fields. In the header, 48 is the first directory sector, 44 the
    // FAT sector count and 30 the sector shift, where 12 would mean 4096-byte sectors. Within an
    // entry, 76 is the child, 68 the left sibling and 120 the size. The root is the first entry,
    // so 0 and (big - root) / 128 are the root's and Big's own indices. Placing Big's FAT entry at
    // 512 + 4 * bigStart takes the first FAT sector to be file sector 0; making that entry name
    // bigStart loops the chain.
    const std::vector<Case> cases = {
        {"signature", [](QByteArray &b) { b[0] = 'X'; }},
        {"only a header", [](QByteArray &b) { b.truncate(512); }},
        {"short header", [](QByteArray &b) { b.truncate(300); }},
        {"cut in the big stream", [](QByteArray &b) { b.truncate(b.size() - 8000); }},
        {"directory outside", [&](QByteArray &b) { set32(b, 48, 0x00FFFFFF); }},
        {"too many FAT sectors", [&](QByteArray &b) { set32(b, 44, 100000); }},
        {"root child is the root", [&](QByteArray &b) { set32(b, root + 76, 0); }},
        {"sibling points to itself", [&](QByteArray &b) { set32(b, big + 68, quint32((big - root) / 128)); }},
        {"chain loops", [&](QByteArray &b) { set32(b, 512 + 4 * qsizetype(bigStart), bigStart); }},
        {"size beyond chain", [&](QByteArray &b) { set32(b, big + 120, 200000); }},
        {"mini stream too large", [&](QByteArray &b) { set32(b, root + 120, 0x7FFFFFFF); }},
        {"sector size", [&](QByteArray &b) { b[30] = 12; }},
    };
    // Each case damages a fresh copy of the good bytes. It must throw either while the reader is
    // being constructed or while it reads every stream, and getting through without a TBidError
    // counts as a failure.
    for (const Case &c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        bool raised = false;
        try {
            const TCompoundFileReader reader(bytes);
            for (const QString &p : reader.streamPaths())
                reader.stream(p);
        } catch (const TBidError &e) {
            raised = true;
            // The message must contain one of the reader's two wordings.
            EXPECT_TRUE(e.message().contains(QStringLiteral(u"复合文件已损坏")) || e.message().contains(QStringLiteral(u"缺少")))
                << c.name << ": " << e.message().toStdString();
        }
        EXPECT_TRUE(raised) << c.name;
    }
}

} // namespace
