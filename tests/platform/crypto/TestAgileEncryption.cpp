// Password to open: our encryption read back by our reader and by Debian's
// msoffcrypto-tool, wrong passwords, altered and damaged files, files
// and ProtectDocument on files.
#include "ExternalTools.h"

#include "platform/crypto/AgileEncryption.h"
#include "platform/crypto/CompoundFileReader.h"
#include "platform/crypto/CompoundFileWriter.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/DocumentProtection.h"
#include "platform/crypto/PackageCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

#include <gtest/gtest.h>

using namespace ExternalTools;

namespace {

// A non-ASCII password with digits and punctuation, used wherever the full default round count is
// exercised.
const QString ChinesePassword = QStringLiteral(u"投标密码2024!");

// Decrypts with msoffcrypto-tool (password on stdin); returns the exit code and writes `out`.
Result msoffcryptoDecrypt(const QString &in, const QString &out, const QString &password)
{
    // The password comes from stdin, not argv. Wrong passwords make load_key raise
    // InvalidKeyError, which a later test looks for in stderr.
    const QString script = QStringLiteral(
        "import sys, msoffcrypto\n"
        "password = sys.stdin.read()\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    office = msoffcrypto.OfficeFile(f)\n"
        "    office.load_key(password=password, verify_password=True)\n"
        "    with open(sys.argv[2], 'wb') as o:\n"
        "        office.decrypt(o, verify_integrity=True)\n");
    // Sent as UTF-8 without a trailing newline, since sys.stdin.read() keeps every byte it is
    // given.
    return runPython(script, {in, out}, password.toUtf8());
}

class AgileEncryptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Checked once per test, so samplePackage knows whether it can build a real document.
        haveDocx = havePythonModules({QStringLiteral("docx")});
    }
    QString file(const QString &name) const { return dir.filePath(name); }
    // A real DOCX package (python3-docx), or a minimal package when it is missing.
    QByteArray samplePackage()
    {
        const QString path = file(QStringLiteral("sample.docx"));
        // The sample is built once per test folder and read back on later calls in the same test.
        if (!QFile::exists(path)) {
            if (haveDocx) {
                makeDocx(path, {QStringLiteral(u"#投标文件"), QStringLiteral(u"第一章 工程概况"),
                                QStringLiteral(u"本工程位于城区。")});
            } else {
                // Without the module the test fails here, and readFile then also reports the
                // missing file.
                ADD_FAILURE() << "python3-docx is needed for the sample document";
            }
        }
        return readFile(path);
    }

    QTemporaryDir dir;
    bool haveDocx = false;
};

TEST_F(AgileEncryptionTest, RoundTripAcrossSegmentBoundaries)
{
    // A low round count keeps this table fast; the default count is checked below.
    for (int size : {0, 1, 15, 16, 4095, 4096, 4097, 8192, 12288 + 5}) {
        // The sizes straddle the 16-byte block (0, 1, 15, 16) and the 4096-byte segment (4095 to
        // 4097, 8192, 12288 + 5).
        QByteArray package(size, '\0');
        for (int i = 0; i < size; ++i)
            package[i] = char(i * 7 + size);
        // The third argument sets 10 rounds instead of the default count.
        const QByteArray encrypted = AgileEncryption::Encrypt(package, QStringLiteral("pw"), 10);
        EXPECT_TRUE(AgileEncryption::IsEncrypted(encrypted));
        const TCompoundFileReader reader(encrypted);
        const QByteArray stream = reader.stream(QStringLiteral("EncryptedPackage"));
        // EncryptedPackage starts with the plain length as 8 little-endian bytes, followed by
        // ciphertext rounded up to 16 bytes: 4097 gives 8 + 4112 = 4120.
        EXPECT_EQ(qFromLittleEndian<quint64>(stream.constData()), quint64(size));
        EXPECT_EQ(stream.size(), 8 + (size + 15) / 16 * 16) << size;
        EXPECT_TRUE(AgileEncryption::Decrypt(encrypted, QStringLiteral("pw")) == package) << size;
    }
}

TEST_F(AgileEncryptionTest, FileLayoutAndParameters)
{
    const QByteArray package = samplePackage();
    // Uses the default round count, which the spinCount check below expects.
    const QByteArray encrypted = AgileEncryption::Encrypt(package, ChinesePassword);
    const TCompoundFileReader reader(encrypted);
    QStringList streams = reader.streamPaths();
    streams.sort();
    // Sorted so that only the set of stream names matters, not the writer's order.
    EXPECT_EQ(streams, (QStringList{QStringLiteral("\x06" "DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace"),
                                    QStringLiteral("\x06" "DataSpaces/DataSpaceMap"),
                                    QStringLiteral("\x06" "DataSpaces/TransformInfo/StrongEncryptionTransform/\x06Primary"),
                                    QStringLiteral("\x06" "DataSpaces/Version"), QStringLiteral("EncryptedPackage"),
                                    QStringLiteral("EncryptionInfo")}))
        << streams.join(u',').toStdString();
    const QByteArray info = reader.stream(QStringLiteral("EncryptionInfo"));
    // The eight header bytes are compared as hex, and the XML descriptor follows them.
    EXPECT_EQ(info.left(8).toHex(), QByteArray("0400040040000000"));
    const QString xml = QString::fromUtf8(info.mid(8));
    for (const char *expected : {"spinCount=\"100000\"", "hashAlgorithm=\"SHA512\"", "keyBits=\"256\"",
                                 "cipherAlgorithm=\"AES\"", "cipherChaining=\"ChainingModeCBC\"", "<dataIntegrity "})
        EXPECT_TRUE(xml.contains(QString::fromLatin1(expected))) << expected;
    // Exactly two salts of 16 bytes are declared.
    EXPECT_EQ(xml.count(QStringLiteral("saltSize=\"16\"")), 2);
    // Two encryptions of the same package differ (fresh salts and keys).
    EXPECT_NE(AgileEncryption::Encrypt(package, ChinesePassword, 10), AgileEncryption::Encrypt(package, ChinesePassword, 10));
    EXPECT_TRUE(AgileEncryption::Decrypt(encrypted, ChinesePassword) == package);
}

TEST_F(AgileEncryptionTest, WrongPasswordsAreRefused)
{
    // The wrong passwords differ by letter case, by a trailing space, by being empty, or by being
    // other text. Each must raise TWrongPasswordError with the fixed message.
    const QByteArray encrypted = AgileEncryption::Encrypt("PK\x03\x04 content", QStringLiteral("Secret"), 10);
    for (const QString &wrong : {QStringLiteral("secret"), QStringLiteral("Secret "), QString(), QStringLiteral(u"密码")}) {
        try {
            AgileEncryption::Decrypt(encrypted, wrong);
            ADD_FAILURE() << "opened with " << wrong.toStdString();
        } catch (const TWrongPasswordError &e) {
            EXPECT_EQ(e.message(), QStringLiteral(u"密码不正确。"));
        }
    }
    // Encryption refuses an empty password and one of 256 characters.
    EXPECT_THROW(AgileEncryption::Encrypt("x", QString()), TBidError);
    EXPECT_THROW(AgileEncryption::Encrypt("x", QString(256, u'a')), TBidError);
}

TEST_F(AgileEncryptionTest, AlteredOrDamagedFilesGiveClearErrors)
{
    const QByteArray package(10000, 'p');
    const QByteArray good = AgileEncryption::Encrypt(package, QStringLiteral("pw"), 10);
    // A byte of the encrypted data changed: the integrity check fails.
    const TCompoundFileReader reader(good);
    const QByteArray stream = reader.stream(QStringLiteral("EncryptedPackage"));
    QByteArray altered = good;
    // Locates the ciphertext inside the whole compound file by searching for 64 bytes taken from
    // offset 100 of the stream.
    const qsizetype at = altered.indexOf(stream.mid(100, 64));
    ASSERT_GT(at, 0);
    // Flipping the lowest bit of one ciphertext byte must trip the integrity check, not yield
    // altered plain data.
    altered[at + 5] = char(altered[at + 5] ^ 1);
    try {
        AgileEncryption::Decrypt(altered, QStringLiteral("pw"));
        ADD_FAILURE() << "altered data was accepted";
    } catch (const TEncryptedFileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"完整性"))) << e.message().toStdString();
    }
    // An absurd round count, broken XML, another chaining mode, a plain package, a cut file.
    const auto withInfo = [&good](const QByteArray &from, const QByteArray &to) {
        const TCompoundFileReader r(good);
        TCompoundFileWriter w;
        for (const QString &p : r.streamPaths()) {
            QByteArray data = r.stream(p);
            if (p == u"EncryptionInfo") {
                EXPECT_TRUE(data.contains(from)) << from.toStdString();
                data.replace(from, to);
            }
            w.addStream(p, data);
        }
        return w.toBytes();
    };
    // Replacing x with x changes nothing, so this shows the rebuild alone keeps the file readable.
    // Each damaged case below then fails only because of its own edit.
    EXPECT_TRUE(AgileEncryption::Decrypt(withInfo("x", "x"), QStringLiteral("pw")) == package); // rebuilt file still opens
    // The edits are an out-of-range round count, a broken element name, CFB chaining, an MD5 hash
    // and a salt size of 17; plain ZIP bytes and half a file follow.
    const QList<QByteArray> damaged = {withInfo("spinCount=\"10\"", "spinCount=\"10000001\""),
                                       withInfo("<keyData", "<keyDat"),
                                       withInfo("ChainingModeCBC", "ChainingModeCFB"),
                                       withInfo("hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"MD5\""),
                                       withInfo("saltSize=\"16\"", "saltSize=\"17\""),
                                       QByteArray("PK\x03\x04 plain"), good.left(good.size() / 2)};
    for (const QByteArray &bytes : damaged)
        EXPECT_THROW(AgileEncryption::Decrypt(bytes, QStringLiteral("pw")), TBidError);
}

// The integrity record may not be left out to skip the check, and a file may
// not make every try of a password cost seconds of hashing.
TEST_F(AgileEncryptionTest, IntegrityRecordIsRequiredAndRoundsAreCapped)
{
    const QByteArray package(10000, 'p');
    const QByteArray good = AgileEncryption::Encrypt(package, QStringLiteral("pw"), 10);
    const TCompoundFileReader reader(good);
    // Applies the callback to each stream and writes a new compound file, leaving the original
    // untouched for the next case.
    const auto rebuilt = [&reader](const std::function<void(const QString &, QByteArray &)> &change) {
        TCompoundFileWriter w;
        for (const QString &p : reader.streamPaths()) {
            QByteArray data = reader.stream(p);
            change(p, data);
            w.addStream(p, data);
        }
        return w.toBytes();
    };
    const auto withoutIntegrity = [](const QString &stream, QByteArray &data) {
        if (stream != u"EncryptionInfo")
            return;
        // Removes the whole self-closing element, from its opening through the next "/>".
        const qsizetype from = data.indexOf("<dataIntegrity ");
        const qsizetype to = data.indexOf("/>", from);
        // A failed ASSERT inside the lambda returns only from the lambda.
        ASSERT_TRUE(from > 0 && to > from);
        data.remove(from, to + 2 - from);
    };
    const auto flipped = [](const QString &stream, QByteArray &data) {
        // Byte 200 lies past the 8-byte length field, so one bit of the ciphertext is flipped.
        if (stream == u"EncryptedPackage")
            data[200] = char(data[200] ^ 0x20);
    };
    // Returns a callback that swaps the file's 10-round count for the given one.
    const auto rounds = [](int count) {
        return [count](const QString &stream, QByteArray &data) {
            if (stream == u"EncryptionInfo")
                data.replace("spinCount=\"10\"", QStringLiteral("spinCount=\"%1\"").arg(count).toUtf8());
        };
    };
    struct Case { const char *name; QByteArray bytes; const char *says; };
    // A missing integrity record is refused with the integrity message whether or not the data was
    // also altered. Counts above MaxSpinCount are refused with the round-count message.
    const Case cases[] = {
        {"no integrity record, data altered", rebuilt([&](const QString &s, QByteArray &d) { withoutIntegrity(s, d); flipped(s, d); }),
         "完整性"},
        {"no integrity record", rebuilt(withoutIntegrity), "完整性"},
        {"rounds just above the cap", rebuilt(rounds(AgileEncryption::MaxSpinCount + 1)), "迭代次数"},
        {"rounds far above the cap", rebuilt(rounds(2000000000)), "迭代次数"},
    };
    // Only TEncryptedFileError is caught, so any other exception type escapes and fails the test.
    for (const Case &c : cases) {
        try {
            const QByteArray out = AgileEncryption::Decrypt(c.bytes, QStringLiteral("pw"));
            ADD_FAILURE() << c.name << ": opened, " << (out == package ? "intact" : "corrupted");
        } catch (const TEncryptedFileError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.name << " " << e.message().toStdString();
        }
    }
    // Below the cap the file's own count is used (11 rounds of a 10-round file
    // give another key: a wrong password); beyond it encryption is refused too.
    EXPECT_THROW(AgileEncryption::Decrypt(rebuilt(rounds(11)), QStringLiteral("pw")), TWrongPasswordError);
    // Encryption rejects a round count above MaxSpinCount as well.
    EXPECT_THROW(AgileEncryption::Encrypt(package, QStringLiteral("pw"), AgileEncryption::MaxSpinCount + 1), TBidError);
}

TEST_F(AgileEncryptionTest, MsoffcryptoDecryptsByteForByteAndRefusesWrongPasswords)
{
    // The module is optional, so without it the test is skipped rather than failed.
    if (!havePythonModules({QStringLiteral("msoffcrypto")}))
        GTEST_SKIP() << "python3-msoffcrypto-tool is not installed";
    const QByteArray package = samplePackage();
    // 12287 extra bytes make the package end one byte short of a 4096-byte segment boundary.
    for (int extra : {0, 4096 * 3 - 1}) { // a real package, and one ending just before a segment boundary
        QByteArray bytes = package;
        bytes.append(QByteArray(extra, 'z'));
        const QString enc = file(QStringLiteral("enc%1.docx").arg(extra));
        const QString out = file(QStringLiteral("dec%1.docx").arg(extra));
        writeFile(enc, AgileEncryption::Encrypt(bytes, ChinesePassword));
        const Result ok = msoffcryptoDecrypt(enc, out, ChinesePassword);
        // Only the unpadded package must decrypt with exit code 0.
        if (extra == 0) {
            ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
            EXPECT_TRUE(readFile(out) == bytes);
        } else {
            // msoffcrypto-tool insists on a ZIP after decryption; the padding makes it one no more,
            // but the decrypted bytes are still written first.
            EXPECT_TRUE(readFile(out) == bytes) << ok.err.toStdString();
        }
        // A wrong password must fail, and stderr must name InvalidKeyError.
        const Result wrong = msoffcryptoDecrypt(enc, file(QStringLiteral("wrong.docx")), QStringLiteral("wrong"));
        EXPECT_NE(wrong.exitCode, 0);
        EXPECT_TRUE(wrong.err.contains("InvalidKeyError")) << wrong.err.toStdString();
    }
}

TEST_F(AgileEncryptionTest, ProtectDocumentEncryptsTheFileInPlace)
{
    const QByteArray package = samplePackage();
    const QString path = file(QStringLiteral(u"投标文件.docx"));
    writeFile(path, package);

    // A missing file or an empty path gives false rather than an exception.
    EXPECT_FALSE(ProtectDocument(file(QStringLiteral("missing.docx")), QStringLiteral("pw")));
    EXPECT_FALSE(ProtectDocument(QString(), QStringLiteral("pw")));
    // Without a password nothing could be protected: refused, never reported as done.
    EXPECT_THROW(ProtectDocument(path, QString()), TBidError);
    // The refused call left the file exactly as it was.
    EXPECT_TRUE(readFile(path) == package);

    EXPECT_TRUE(ProtectDocument(path, ChinesePassword));
    // IsEncryptedFile and DecryptFile read the file back from disk.
    EXPECT_TRUE(DocumentProtection::IsEncryptedFile(path));
    EXPECT_TRUE(DocumentProtection::DecryptFile(path, ChinesePassword) == package);
    try {
        DocumentProtection::DecryptFile(path, QStringLiteral("nope"));
        ADD_FAILURE() << "wrong password accepted";
    } catch (const TWrongPasswordError &e) {
        // The message names the file by its base name only.
        EXPECT_EQ(e.message(), QStringLiteral(u"密码不正确，无法打开文档“投标文件.docx”。"));
    }
    // Protecting it again is refused and the file is untouched.
    const QByteArray encrypted = readFile(path);
    // An already encrypted file is refused rather than encrypted twice.
    EXPECT_THROW(ProtectDocument(path, QStringLiteral("other")), TBidError);
    EXPECT_TRUE(readFile(path) == encrypted);
}

TEST_F(AgileEncryptionTest, ProtectDocumentRefusesWhatIsNotAPackageAndKeepsTheFile)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The case labelled legacy is an 8-byte header followed by 1000 zero bytes.
    const QByteArray legacy = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1000, '\0');
    const std::vector<Case> cases = {{"text", QByteArray("hello")},
                                     {"legacy", legacy},
                                     {"cut zip", samplePackage().left(300)},
                                     {"empty", QByteArray()}};
    for (const Case &c : cases) {
        const QString path = file(QStringLiteral("bad-%1.docx").arg(QString::fromLatin1(c.name)));
        writeFile(path, c.bytes);
        try {
            ProtectDocument(path, QStringLiteral("pw"));
            ADD_FAILURE() << c.name << " was encrypted";
        } catch (const TBidError &e) {
            // Every refusal names the file.
            EXPECT_TRUE(e.message().contains(QFileInfo(path).fileName())) << e.message().toStdString();
        }
        // The file keeps its original bytes after each refusal.
        EXPECT_TRUE(readFile(path) == c.bytes) << c.name;
    }
    // A folder that cannot be written: the error names the file, nothing is left behind.
    const QString locked = file(QStringLiteral("locked"));
    QDir().mkpath(locked);
    const QString inLocked = locked + QStringLiteral("/doc.docx");
    writeFile(inLocked, samplePackage());
    // With only read and execute permission, no new file can be made inside the folder.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(locked).isWritable()) { // root ignores permissions
        EXPECT_THROW(ProtectDocument(inLocked, QStringLiteral("pw")), TBidError);
        // The original package is still in place after the failure.
        EXPECT_TRUE(readFile(inLocked) == samplePackage());
    }
    // Write permission is restored so QTemporaryDir can delete the folder.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
