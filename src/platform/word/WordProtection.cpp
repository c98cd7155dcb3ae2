/*
 * Links the document model with the crypto library. It detects encrypted compound files and
 * decrypts them into a model, turning crypto failures into errors that name the file. It encrypts
 * a file only after checking that the engine can load it, and it encrypts the saved package when a
 * document has a password. TWordDocument keeps that password in a TSecretText that is created on
 * first use.
 */
#include "WordProtection.h"

#include "DocxDocument.h"
#include "WordDocument.h"
#include "WordError.h"

#include "platform/crypto/AgileEncryption.h"
#include "platform/crypto/CompoundFileReader.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/DocumentProtection.h"
#include "platform/crypto/SecretBytes.h"

#include <QIODevice>

namespace WordProtection {

bool IsEncrypted(QIODevice *device)
{
    // peek does not consume, and only files with the compound-file signature are read further.
    if (!TCompoundFileReader::HasSignature(device->peek(8)))
        return false;
    // readAll consumes the device, so its position is restored afterwards.
    const qint64 at = device->pos();
    const bool encrypted = AgileEncryption::IsEncrypted(device->readAll());
    device->seek(at);
    return encrypted;
}

void LoadEncrypted(TDocxDocument &model, QIODevice *device, const QString &name, const QString &password)
{
    // An empty password fails before any bytes are read.
    if (password.isEmpty())
        throw TWrongPasswordError(QStringLiteral(u"文档“%1”设有打开密码，请输入密码后再打开。").arg(name));
    QByteArray package;
    try {
        package = AgileEncryption::Decrypt(device->readAll(), password);
    } catch (const TWrongPasswordError &) {
        throw TWrongPasswordError(QStringLiteral(u"密码不正确，无法打开文档“%1”。").arg(name));
    } catch (const TBidError &e) {
        throw TDocxFormatError(QStringLiteral(u"无法打开文档“%1”：%2").arg(name, e.message()));
    }
    try {
        // Failures to load the decrypted package are reported the same way.
        model.loadBytes(package);
    } catch (const TBidError &e) {
        throw TDocxFormatError(QStringLiteral(u"无法打开文档“%1”：%2").arg(name, e.message()));
    }
}

void ProtectFile(const QString &source, const QString &target, const QString &password)
{
    // The callback loads the source package into a throwaway model, so any load error propagates
    // out of EncryptFile.
    DocumentProtection::EncryptFile(source, target, password, [](const QByteArray &package) {
        TDocxDocument model;
        model.loadBytes(package);
    });
}

QByteArray Protect(const QByteArray &package, const TSecretText &password)
{
    // An empty password leaves the package as it is.
    return password.isEmpty() ? package : AgileEncryption::Encrypt(package, password.text());
}

} // namespace WordProtection

// The document's password to open (declared in WordDocument.h).

QString TWordDocument::Password() const { return m_password ? m_password->text() : QString(); }

void TWordDocument::SetPassword(const QString &password)
{
    // Lengths over the crypto library's limit raise TWordError.
    if (password.size() > AgileEncryption::MaxPasswordLength)
        throw TWordError(QStringLiteral(u"打开密码不能超过%1个字符。").arg(AgileEncryption::MaxPasswordLength));
    // The secret holder is created on first use.
    if (!m_password)
        m_password = std::make_unique<TSecretText>();
    m_password->set(password);
}

QByteArray TWordDocument::protectedBytes(const QByteArray &package) const
{
    // With no password object, or an empty password, the package is returned unchanged.
    return m_password ? WordProtection::Protect(package, *m_password) : package;
}
