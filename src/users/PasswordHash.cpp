/*
 * Turns passwords into values for SYS_BidUser.UserPW and checks typed passwords against them,
 * using libsodium's Argon2id strings, while still reading legacy scrambled values. Matches picks
 * the form from the stored text: empty, hash or legacy. NeedsUpgrade tells callers when a verified
 * value should be replaced through StoredForm. Every libsodium call is preceded by ensureSodium.
 */
#include "PasswordHash.h"

#include "platform/core/BidError.h"
#include "platform/core/TextCodec.h"

#include <sodium.h>

namespace PasswordHash {

namespace {

// libsodium's parameters for interactive logins: about a tenth of a second
// and 64 MiB per hash on an office PC.
const unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void ensureSodium()
{
    // sodium_init returns 0 on first initialisation and 1 when already done, so calling it before
    // each operation is harmless; only a negative result is a failure.
    if (sodium_init() < 0)
        throw TBidError(QStringLiteral(u"加密组件初始化失败"));
}

QByteArray hashBytes(const QString &hash)
{
    // crypto_pwhash_str_* read a terminated string of at most STRBYTES bytes.
    QByteArray bytes = hash.toLatin1();
    // Text of STRBYTES bytes or more cannot fit with its terminator, so it comes back empty.
    // Callers then treat it as no valid hash: Verify gives false and NeedsRehash gives true.
    if (bytes.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return {};
    return bytes;
}

QString storedText(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    // A blob holds GB18030 bytes and is decoded as such; any other type is read as a string.
    if (stored.typeId() == QMetaType::QByteArray)
        return TextCodec::fromGb18030(stored.toByteArray());
    return stored.toString();
}

} // namespace

QString StoredForm(const QString &password)
{
    if (password.isEmpty())
        return QStringLiteral(""); // empty text, never null: the column is NOT NULL
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    // libsodium writes a terminated string into out, and fromLatin1 reads it up to the terminator.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), quint64(pw.size()), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw TBidError(QStringLiteral(u"内存不足，不能保存密码。"));
    return QString::fromLatin1(out);
}

bool IsHash(const QString &stored)
{
    // A hash string is far longer than any scrambled password of at most ten characters.
    return stored.startsWith(QStringLiteral("$argon2")) && stored.size() > 40;
}

bool Verify(const QString &hash, const QString &password)
{
    const QByteArray str = hashBytes(hash);
    if (str.isEmpty())
        return false;
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(str.constData(), pw.constData(), quint64(pw.size())) == 0;
}

bool NeedsRehash(const QString &hash)
{
    const QByteArray str = hashBytes(hash);
    if (str.isEmpty())
        return true;
    ensureSodium();
    return crypto_pwhash_str_needs_rehash(str.constData(), kOpsLimit, kMemLimit) != 0;
}

bool Matches(const QVariant &stored, const QString &password)
{
    const QString text = storedText(stored);
    // A null or empty stored value matches only an empty password.
    if (text.isEmpty())
        return password.isEmpty();
    if (IsHash(text))
        return Verify(text, password);
    // A legacy value is unscrambled from its stored bytes and compared with the password exactly
    // as typed.
    return DecodePassword(LegacyPasswordBytes(stored)) == password;
}

bool NeedsUpgrade(const QVariant &stored)
{
    const QString text = storedText(stored);
    if (text.isEmpty())
        return false;
    // A legacy value is always upgraded; a hash is upgraded only when its parameters differ from
    // kOpsLimit and kMemLimit.
    return !IsHash(text) || NeedsRehash(text);
}

} // namespace PasswordHash

QByteArray EncodePassword(const QString &password)
{
    QByteArray bytes = TextCodec::toGb18030(password);
    // The arithmetic is on unsigned bytes and wraps. For example, 0x41 at position 1 becomes 0x40,
    // and 0x00 at position 1 becomes 0xFF.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(quint8(quint8(bytes[i]) - quint8(i + 1)));
    return bytes;
}

QString DecodePassword(const QByteArray &scrambled)
{
    QByteArray bytes = scrambled;
    // Adds the same positions back, so DecodePassword(EncodePassword(s)) gives s again.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(quint8(quint8(bytes[i]) + quint8(i + 1)));
    return TextCodec::fromGb18030(bytes);
}

QByteArray LegacyPasswordBytes(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray();
    return TextCodec::toGb18030(stored.toString());
}
