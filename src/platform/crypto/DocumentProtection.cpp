/*
 * Reads a whole office package, checks it and passes it to AgileEncryption for encryption or
 * decryption, writing each result through CommonProc::WriteFileAtomically. Every input is read
 * fully into memory before anything is written, which is why source and target may be one file.
 * Errors from the lower layers are raised again with the file's name in the message.
 */
#include "DocumentProtection.h"

#include "AgileEncryption.h"
#include "CompoundFileReader.h"
#include "CryptoError.h"
#include "PackageCheck.h"

#include "platform/core/CommonProc.h"

#include <QFile>
#include <QFileInfo>

namespace DocumentProtection {

namespace {

// 2^31 bytes (2 GiB); larger files are refused before they are read.
constexpr qint64 MaxFileBytes = qint64(1) << 31;

QString nameOf(const QString &path) { return QFileInfo(path).fileName(); }

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    // Checked apart from open, so that a missing file gets its own message rather than an open
    // error.
    if (!file.exists())
        throw TBidError(QStringLiteral(u"文件“%1”不存在。").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"无法读取文件“%1”：%2").arg(path, file.errorString()));
    if (file.size() > MaxFileBytes)
        throw TBidError(QStringLiteral(u"文件“%1”过大。").arg(path));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TBidError(QStringLiteral(u"无法读取文件“%1”：%2").arg(path, file.errorString()));
    return bytes;
}

} // namespace

bool IsEncryptedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes)
        return false;
    // peek leaves the read position at the start, so readAll below still returns the whole file.
    // Any open failure, oversized file or non-compound file answers false.
    if (!TCompoundFileReader::HasSignature(file.peek(8)))
        return false;
    return AgileEncryption::IsEncrypted(file.readAll());
}

void EncryptFile(const QString &source, const QString &target, const QString &password,
                 const std::function<void(const QByteArray &)> &opens)
{
    const QByteArray package = readWhole(source);
    // Tested before the compound-file signature, because an encrypted package is itself a compound
    // file and would otherwise be reported as a legacy format.
    if (AgileEncryption::IsEncrypted(package))
        throw TBidError(QStringLiteral(u"文档“%1”已经设置了打开密码。").arg(nameOf(source)));
    if (TCompoundFileReader::HasSignature(package))
        throw TBidError(QStringLiteral(u"文档“%1”是旧版格式（.doc/.xls），只能为DOCX或XLSX格式的文档设置打开密码。").arg(nameOf(source)));
    if (!PackageCheck::IsPackage(package))
        throw TBidError(QStringLiteral(u"文件“%1”不是Word或Excel文档（DOCX/XLSX），或已损坏，无法设置打开密码。").arg(nameOf(source)));
    // The callback's error is raised again with the document's name, and nothing is written.
    if (opens) {
        try {
            opens(package);
        } catch (const TBidError &e) {
            throw TBidError(QStringLiteral(u"文档“%1”无法正常打开，不能设置打开密码：%2").arg(nameOf(source), e.message()));
        }
    }
    CommonProc::WriteFileAtomically(target, AgileEncryption::Encrypt(package, password));
}

QByteArray DecryptFile(const QString &path, const QString &password)
{
    const QByteArray bytes = readWhole(path);
    if (!AgileEncryption::IsEncrypted(bytes))
        throw TEncryptedFileError(QStringLiteral(u"文档“%1”没有设置打开密码，或已损坏。").arg(nameOf(path)));
    try {
        return AgileEncryption::Decrypt(bytes, password);
    } catch (const TWrongPasswordError &) {
        throw TWrongPasswordError(QStringLiteral(u"密码不正确，无法打开文档“%1”。").arg(nameOf(path)));
    } catch (const TEncryptedFileError &e) {
        throw TEncryptedFileError(QStringLiteral(u"无法打开文档“%1”：%2").arg(nameOf(path), e.message()));
    }
}

void DecryptFile(const QString &source, const QString &target, const QString &password)
{
    CommonProc::WriteFileAtomically(target, DecryptFile(source, password));
}

} // namespace DocumentProtection

bool ProtectDocument(const QString &path, const QString &password)
{
    // A directory or a missing path gives false without raising.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // An empty password would leave the document open to anyone while the
    // caller believes it protected.
    if (password.isEmpty())
        throw TBidError(QStringLiteral(u"没有设置加密密码，文档“%1”未能加密。请到【系统设置】中输入导出标书时使用的加密密码。")
                            .arg(QFileInfo(path).fileName()));
    // Source and target are the same path, so the document is replaced by its encrypted form.
    DocumentProtection::EncryptFile(path, path, password);
    return true;
}
