// Password to open in the engine: a document with a password saves
// encrypted, opens only with that password and keeps it when saved again.
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/DocumentProtection.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordError.h"
#include "platform/word/WordProtection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns both outcomes of an open into text, so one EXPECT_EQ can check either. The wrong-password
// error yields its message, and a successful Open yields "opened" and leaves that document open.
// Any other exception is not caught here and fails the test.
QString messageOfOpen(TWordApplication &word, const QString &path, const QString &password)
{
    try {
        word.Documents().Open(path, password);
    } catch (const TWrongPasswordError &e) {
        return e.message();
    }
    return QStringLiteral("opened");
}

TEST(WordProtection, PasswordToOpenSavesOpensAndStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file name is not ASCII, so the messages below also check that the name is quoted as
    // given.
    const QString path = dir.filePath(QStringLiteral(u"投标文件.docx"));
    const QString password = QStringLiteral(u"投标2024");
    TWordApplication word;
    {
        TWordDocumentPtr doc = word.Documents().Add();
        doc->Range()->InsertAfter(QStringLiteral(u"第一章 工程概况"));
        // The password is set before the first save, so the very first file on disk is already
        // encrypted. IsEncryptedFile looks at the file, not at the document in memory.
        doc->SetPassword(password);
        doc->SaveAs(path);
        doc->Close();
    }
    ASSERT_TRUE(DocumentProtection::IsEncryptedFile(path));

    // An empty password and a wrong one are refused with different messages, and each message
    // names the file.
    EXPECT_EQ(messageOfOpen(word, path, QString()), QStringLiteral(u"文档“投标文件.docx”设有打开密码，请输入密码后再打开。"));
    EXPECT_EQ(messageOfOpen(word, path, QStringLiteral("wrong")), QStringLiteral(u"密码不正确，无法打开文档“投标文件.docx”。"));
    // Neither refused attempt may leave a document behind in the collection.
    EXPECT_EQ(word.Documents().Count(), 0);

    // Opened with its password, the document keeps it when saved again.
    TWordDocumentPtr doc = word.Documents().Open(path, password);
    EXPECT_TRUE(doc->Range()->Text().startsWith(QStringLiteral(u"第一章 工程概况")));
    // The document keeps the password it was opened with. That is why the plain Save below writes
    // it encrypted again without another SetPassword.
    EXPECT_EQ(doc->Password(), password);
    doc->Range()->InsertAfter(QStringLiteral(u"补充"));
    doc->Save();
    EXPECT_TRUE(DocumentProtection::IsEncryptedFile(path));
    // Decrypting with the right password must give back a zip package, and a zip package starts
    // with the bytes "PK".
    EXPECT_TRUE(DocumentProtection::DecryptFile(path, password).startsWith("PK"));

    // An empty password saves it open to all.
    doc->SetPassword(QString());
    // After SetPassword(QString()), the same Save call writes an unencrypted file.
    doc->Save();
    doc->Close();
    EXPECT_FALSE(DocumentProtection::IsEncryptedFile(path));
    TWordDocumentPtr plain = word.Documents().Open(path);
    EXPECT_TRUE(plain->Range()->Text().contains(QStringLiteral(u"补充")));
    EXPECT_TRUE(plain->Password().isEmpty());
    plain->Close();

    // A damaged encrypted file is a format error naming the file.
    QFile f(path);
    // The plain file is encrypted again on disk first. The damage below then hits an encrypted
    // file, and the password given to Open is the right one.
    ASSERT_TRUE(ProtectDocument(path, password));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Cutting 2000 bytes off the end leaves a file whose password still matches. The expected
    // failure is therefore TDocxFormatError, not TWrongPasswordError.
    bytes.truncate(bytes.size() - 2000);
    // The file is emptied before the shortened bytes are written, so no old tail is left after
    // them.
    f.resize(0);
    f.write(bytes);
    f.close();
    try {
        word.Documents().Open(path, password);
        ADD_FAILURE() << "a cut file opened";
    } catch (const TDocxFormatError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(u"无法打开文档“投标文件.docx”"))) << e.message().toStdString();
    }
}

// Protecting a file is refused when the engine itself cannot open it: once
// encrypted, a damaged package could no longer be repaired by anyone.
TEST(WordProtection, OnlyDocumentsTheEngineOpensAreProtected)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes the bytes to a file in the temporary folder and returns its path. A failed open or a
    // short write fails the test, but the path is still returned.
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return f.fileName();
    };
    TWordApplication word;
    QByteArray good;
    {
        TWordDocumentPtr doc = word.Documents().Add();
        doc->Range()->InsertAfter(QStringLiteral(u"第一章 工程概况"));
        // These are the unencrypted bytes of a valid document. Both damaged cases start from them,
        // so each differs from it only in word/document.xml.
        good = doc->model().saveBytes(false);
        doc->Close();
    }
    // Packages a light look at the zip directory takes for documents.
    TOpcPackage brokenXml;
    brokenXml.readBytes(good);
    // The package is still a valid zip with the part listed, but the part is unclosed XML, so only
    // parsing it shows the damage.
    brokenXml.setPart(QStringLiteral("word/document.xml"), QByteArrayLiteral("<w:document><w:body><w:p>"));
    TOpcPackage noBody;
    noBody.readBytes(good);
    noBody.removePart(QStringLiteral("word/document.xml"));
    // The password file ends in a newline. The CLI's output is later opened with "secret", so that
    // newline must not become part of the password.
    const QString password = write(QStringLiteral("pw.txt"), QByteArrayLiteral("secret\n"));
    const QString cli = QDir(qEnvironmentVariable("TENDRIX_BIN")).filePath(QStringLiteral("tendrix-cli"));

    struct Case { const char *name; QByteArray bytes; bool protects; };
    const Case cases[] = {
        {"good.docx", good, true},
        {"broken-xml.docx", brokenXml.toBytes(), false},
        {"no-body.docx", noBody.toBytes(), false},
    };
    for (const Case &c : cases) {
        const QString in = write(QString::fromLatin1(c.name), c.bytes);
        const QString out = dir.filePath(QStringLiteral("protected-") + QString::fromLatin1(c.name));
        // The engine's own call …
        try {
            // On refusal, ProtectFile throws a TBidError naming the input file and must leave no
            // output file. The exists check after the try verifies this.
            WordProtection::ProtectFile(in, out, QStringLiteral("secret"));
            EXPECT_TRUE(c.protects) << c.name << " was protected";
        } catch (const TBidError &e) {
            EXPECT_FALSE(c.protects) << c.name << " " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.name))) << e.message().toStdString();
        }
        EXPECT_EQ(QFile::exists(out), c.protects) << c.name;
        // The engine's output is removed first, so an output file after the CLI run can only come
        // from the CLI.
        QFile::remove(out);
        // … and the command line's.
        QProcess p;
        p.start(cli, {QStringLiteral("docx"), QStringLiteral("protect"), in, out, QStringLiteral("--password-file"), password});
        ASSERT_TRUE(p.waitForFinished(60000)) << c.name;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The CLI must exit with 0 for exactly the cases that the engine call protects.
        EXPECT_EQ(p.exitCode() == 0, c.protects) << c.name << " " << err.toStdString();
        EXPECT_EQ(QFile::exists(out), c.protects) << c.name;
        if (c.protects) {
            // The CLI's output must open with the password read from the file, and it must keep
            // the document's text.
            TWordDocumentPtr doc = word.Documents().Open(out, QStringLiteral("secret"));
            EXPECT_TRUE(doc->Range()->Text().startsWith(QStringLiteral(u"第一章 工程概况")));
            doc->Close();
        } else {
            EXPECT_TRUE(err.contains(QStringLiteral(u"不能设置打开密码"))) << err.toStdString();
        }
    }
}

} // namespace
