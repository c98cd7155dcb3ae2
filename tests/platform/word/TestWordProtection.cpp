// Password to open in the engine: a document with a password saves
// encrypted, opens only with that password and keeps it when saved again.
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/DocumentProtection.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
    const QString path = dir.filePath(QStringLiteral(u"投标文件.docx"));
    const QString password = QStringLiteral(u"投标2024");
    TWordApplication word;
    {
        TWordDocumentPtr doc = word.Documents().Add();
        doc->Range()->InsertAfter(QStringLiteral(u"第一章 工程概况"));
        doc->SetPassword(password);
        doc->SaveAs(path);
        doc->Close();
    }
    ASSERT_TRUE(DocumentProtection::IsEncryptedFile(path));

    EXPECT_EQ(messageOfOpen(word, path, QString()), QStringLiteral(u"文档“投标文件.docx”设有打开密码，请输入密码后再打开。"));
    EXPECT_EQ(messageOfOpen(word, path, QStringLiteral("wrong")), QStringLiteral(u"密码不正确，无法打开文档“投标文件.docx”。"));
    EXPECT_EQ(word.Documents().Count(), 0);

    // Opened with its password, the document keeps it when saved again.
    TWordDocumentPtr doc = word.Documents().Open(path, password);
    EXPECT_TRUE(doc->Range()->Text().startsWith(QStringLiteral(u"第一章 工程概况")));
    EXPECT_EQ(doc->Password(), password);
    doc->Range()->InsertAfter(QStringLiteral(u"补充"));
    doc->Save();
    EXPECT_TRUE(DocumentProtection::IsEncryptedFile(path));
    EXPECT_TRUE(DocumentProtection::DecryptFile(path, password).startsWith("PK"));

    // An empty password saves it open to all.
    doc->SetPassword(QString());
    doc->Save();
    doc->Close();
    EXPECT_FALSE(DocumentProtection::IsEncryptedFile(path));
    TWordDocumentPtr plain = word.Documents().Open(path);
    EXPECT_TRUE(plain->Range()->Text().contains(QStringLiteral(u"补充")));
    EXPECT_TRUE(plain->Password().isEmpty());
    plain->Close();

    // A damaged encrypted file is a format error naming the file.
    QFile f(path);
    ASSERT_TRUE(ProtectDocument(path, password));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    bytes.truncate(bytes.size() - 2000);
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

} // namespace
