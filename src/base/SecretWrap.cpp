/*
 * Seals a short secret with XChaCha20-Poly1305 under a key stretched from the login password by
 * Argon2id, and opens it again. Wrap draws a fresh salt and nonce on every call and stores both in
 * front of the ciphertext, so sealing the same secret twice gives two different texts. The user's
 * id goes in as authenticated but unencrypted data. Unwrap reads the same layout back and reports
 * every failure as nullopt.
 */
#include "SecretWrap.h"

#include "platform/core/BidError.h"

#include <QByteArray>

#include <sodium.h>

namespace SecretWrap {

namespace {

const QString kPrefix = QStringLiteral("sw1:");

// For user 7 the bound data is "tendrix-secret-user:7"; opening with any other id fails
// authentication.
QByteArray additionalData(int userId)
{
    return QByteArrayLiteral("tendrix-secret-user:") + QByteArray::number(userId);
}

// Turns the UTF-8 password and the 16-byte salt into a 32-byte key at libsodium's interactive
// limits; false only when the derivation itself fails, chiefly for lack of memory.
bool deriveKey(unsigned char *key, const QString &password, const unsigned char *salt)
{
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash(key, crypto_aead_xchacha20poly1305_ietf_KEYBYTES, pw.constData(),
                         quint64(pw.size()), salt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                         crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        == 0;
}

void ensureSodium()
{
    // sodium_init returns 1 when it has already run, so only a negative result counts as failure
    // and repeated calls do no harm.
    if (sodium_init() < 0)
        throw TBidError(QStringLiteral(u"加密组件初始化失败"));
}

} // namespace

bool IsWrapped(const QString &text)
{
    return text.startsWith(kPrefix);
}

QString Wrap(const QString &secret, const QString &loginPassword, int userId)
{
    if (secret.isEmpty())
        return {};
    ensureSodium();
    unsigned char salt[crypto_pwhash_SALTBYTES];
    unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    randombytes_buf(salt, sizeof salt);
    randombytes_buf(nonce, sizeof nonce);
    if (!deriveKey(key, loginPassword, salt))
        throw TBidError(QStringLiteral(u"加密组件内存不足"));

    const QByteArray plain = secret.toUtf8();
    const QByteArray ad = additionalData(userId);
    QByteArray sealed(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, Qt::Uninitialized);
    unsigned long long sealedLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char *>(sealed.data()), &sealedLength,
        reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
        reinterpret_cast<const unsigned char *>(ad.constData()), quint64(ad.size()), nullptr, nonce, key);
    sodium_memzero(key, sizeof key);
    sealed.truncate(qsizetype(sealedLength));

    QByteArray all;
    all.append(reinterpret_cast<const char *>(salt), sizeof salt);
    all.append(reinterpret_cast<const char *>(nonce), sizeof nonce);
    all.append(sealed);
    // The layout is a 16-byte salt, a 24-byte nonce, then the ciphertext with its 16-byte tag, all
    // in base64. An 8-byte secret gives 16+24+8+16 = 64 bytes, which is 88 base64 characters, or
    // 92 with the prefix.
    return kPrefix + QString::fromLatin1(all.toBase64());
}

std::optional<QString> Unwrap(const QString &wrapped, const QString &loginPassword, int userId)
{
    // An empty stored value opens as an empty secret, mirroring Wrap's empty result.
    if (wrapped.isEmpty())
        return QString();
    if (!IsWrapped(wrapped))
        return std::nullopt;
    ensureSodium();
    const QByteArray all = QByteArray::fromBase64(wrapped.mid(kPrefix.size()).toLatin1());
    constexpr qsizetype head = crypto_pwhash_SALTBYTES + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // head is 16+24 = 40 bytes; anything shorter than 40 plus the 16-byte tag, that is 56, cannot
    // hold a sealed text.
    if (all.size() < head + qsizetype(crypto_aead_xchacha20poly1305_ietf_ABYTES))
        return std::nullopt;
    const auto *salt = reinterpret_cast<const unsigned char *>(all.constData());
    const auto *nonce = salt + crypto_pwhash_SALTBYTES;
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    if (!deriveKey(key, loginPassword, salt))
        return std::nullopt;

    const QByteArray ad = additionalData(userId);
    const QByteArray sealed = all.mid(head);
    QByteArray plain(sealed.size(), Qt::Uninitialized);
    unsigned long long plainLength = 0;
    const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char *>(plain.data()), &plainLength, nullptr,
        reinterpret_cast<const unsigned char *>(sealed.constData()), quint64(sealed.size()),
        reinterpret_cast<const unsigned char *>(ad.constData()), quint64(ad.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    // A wrong password, a wrong user id or altered bytes all end here as nullopt.
    if (rc != 0)
        return std::nullopt;
    plain.truncate(qsizetype(plainLength));
    return QString::fromUtf8(plain);
}

} // namespace SecretWrap
