/*
 * Encrypts and decrypts a package with a password in the agile scheme, stored in a compound file
 * with an EncryptionInfo stream (an 8-byte header, then XML) and an EncryptedPackage stream. A
 * random secret key encrypts the package in 4096-byte segments, each with an IV hashed from the
 * data salt and the segment index. The password, salted and hashed spinCount times, yields three
 * derived keys that encrypt a verifier input, its hash and the secret key. Decrypt checks the
 * verifier to spot a wrong password, recovers the secret key, and checks an HMAC of the encrypted
 * stream before decrypting anything.
 */
#include "AgileEncryption.h"

#include "CompoundFileReader.h"
#include "CompoundFileWriter.h"
#include "CryptoError.h"
#include "CryptoPrimitives.h"
#include "DataSpaces.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QtEndian>

namespace AgileEncryption {

namespace {

const QString EncryptionInfoStream = QStringLiteral("EncryptionInfo");
const QString EncryptedPackageStream = QStringLiteral("EncryptedPackage");
const QString NsEncryption = QStringLiteral("http://schemas.microsoft.com/office/2006/encryption");
const QString NsPassword = QStringLiteral("http://schemas.microsoft.com/office/2006/keyEncryptor/password");

// Each segment gets its own IV from its index, so both directions must cut the stream at this same
// size.
constexpr int SegmentSize = 4096;

// Block keys that make the several keys and IVs derived from one hash differ.
const QByteArray BlockVerifierInput = QByteArray::fromHex("fea7d2763b4b9e79");
const QByteArray BlockVerifierValue = QByteArray::fromHex("d7aa0f6d3061344e");
const QByteArray BlockKeyValue = QByteArray::fromHex("146e0be7abacd0d6");
const QByteArray BlockIntegrityKey = QByteArray::fromHex("5fb2ad010cb9e1f6");
const QByteArray BlockIntegrityValue = QByteArray::fromHex("a0677f02b22c8433");

// Cipher parameters as the XML states them (keyData and the password's encryptedKey).
struct CipherParams
{
    int saltSize = 0;
    int blockSize = 0;
    int keyBits = 0;
    int hashSize = 0;
    QString cipher;
    QString chaining;
    QString hashName;
    QByteArray salt;
    // Null when hashName names no digest the crypto layer knows; checkParams refuses such
    // parameters.
    const EVP_MD *md = nullptr;
};

// `key` holds the first password encryptedKey only. Other key encryptors in the XML leave
// hasPasswordKey false.
struct EncryptionInfo
{
    CipherParams keyData;
    QByteArray encryptedHmacKey;
    QByteArray encryptedHmacValue;
    bool hasPasswordKey = false;
    CipherParams key;
    int spinCount = 0;
    QByteArray encryptedVerifierHashInput;
    QByteArray encryptedVerifierHashValue;
    QByteArray encryptedKeyValue;
};

// Every structural problem becomes a TEncryptedFileError with `why` inside one fixed sentence.
[[noreturn]] void damaged(const QString &why)
{
    throw TEncryptedFileError(QStringLiteral(u"加密文档已损坏或无法识别：%1。").arg(why));
}

// Used as the block key for segment IVs: segment 2 becomes the bytes 02 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// `bytes` cut to `size`, or padded with 0x36 (the format's rule for keys and IVs).
QByteArray fitted(QByteArray bytes, int size)
{
    // A 64-byte SHA-512 hash becomes a 16-byte IV by truncation, and a 16-byte salt is used as it
    // stands.
    if (bytes.size() >= size)
        bytes.truncate(size);
    else
        bytes.append(QByteArray(size - bytes.size(), '\x36'));
    return bytes;
}

// The password hash after salting and `spinCount` rounds.
TSecretBytes passwordHash(const EVP_MD *md, const QString &password, const QByteArray &salt, int spinCount)
{
    TSecretBytes pw = TSecretBytes::FromPassword(password);
    TSecretBytes h = Crypto::SecretHash(md, {salt, Crypto::View(pw)});
    // The password's bytes are wiped as soon as the salted hash exists.
    pw.clear();
    const int size = Crypto::DigestSize(md);
    // One buffer holds the round number and the previous hash; it is hashed in place.
    TSecretBytes buffer(4 + size);
    // The buffer is the 4-byte round counter followed by the current hash. Round i writes i
    // little-endian in front and rehashes, so round 0 hashes 00 00 00 00 plus the salted hash.
    std::memcpy(buffer.data() + 4, h.data(), size_t(size));
    // With spinCount 0 the result is just the salted hash.
    for (int i = 0; i < spinCount; ++i) {
        qToLittleEndian(quint32(i), buffer.data());
        TSecretBytes next = Crypto::SecretHash(md, {Crypto::View(buffer)});
        std::memcpy(buffer.data() + 4, next.data(), size_t(size));
    }
    std::memcpy(h.data(), buffer.data() + 4, size_t(size));
    return h;
}

TSecretBytes derivedKey(const EVP_MD *md, const TSecretBytes &hash, const QByteArray &blockKey, int keyBytes)
{
    TSecretBytes key = Crypto::SecretHash(md, {Crypto::View(hash), blockKey});
    // Fits the hash to the key size: SHA-512's 64 bytes become 32 for AES-256. A shorter hash
    // would be padded with 0x36.
    key.resize(keyBytes, '\x36');
    return key;
}

// No padding is added, so `size` must be a whole number of 16-byte blocks. The callers pass 16, 32
// or 64 bytes.
QByteArray encryptBlock(const unsigned char *key, int keyBytes, const QByteArray &iv, const unsigned char *data, qsizetype size)
{
    QByteArray out(size, '\0');
    Crypto::AesCbc(true, key, keyBytes, reinterpret_cast<const unsigned char *>(iv.constData()), data, size,
                   reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

TSecretBytes decryptBlock(const unsigned char *key, int keyBytes, const QByteArray &iv, const QByteArray &data, int keep)
{
    // `keep` drops trailing block padding after decryption. The stored data must be block-aligned
    // and at least that long.
    if (data.isEmpty() || data.size() % 16 != 0 || data.size() < keep)
        damaged(QStringLiteral(u"密钥数据长度不正确"));
    TSecretBytes out(data.size());
    Crypto::AesCbc(false, key, keyBytes, reinterpret_cast<const unsigned char *>(iv.constData()),
                   reinterpret_cast<const unsigned char *>(data.constData()), data.size(), out.data());
    out.resize(keep);
    return out;
}

// IV = hash(salt ‖ blockKey) fitted to the block size. Integrity IVs use a block key, and segment
// IVs use the index from le32.
QByteArray ivFor(const CipherParams &p, const QByteArray &blockKey)
{
    return fitted(Crypto::Hash(p.md, {p.salt, blockKey}), p.blockSize);
}

QByteArray encryptSegments(const QByteArray &package, const TSecretBytes &secretKey, const CipherParams &p)
{
    // The first 8 bytes hold the package length, so Decrypt can drop the zero padding of the last
    // segment.
    QByteArray out(8, '\0');
    qToLittleEndian(quint64(package.size()), out.data());
    out.reserve(8 + package.size() + 16);
    QByteArray segment;
    // Example: a 5000-byte package gives a segment of 4096 and one of 904 padded to 912, so the
    // stream is 8 + 4096 + 912 = 5016 bytes. An empty package gives only the header.
    for (qsizetype at = 0, index = 0; at < package.size(); at += SegmentSize, ++index) {
        segment = package.mid(at, SegmentSize);
        if (segment.size() % p.blockSize)
            segment.append(QByteArray(p.blockSize - segment.size() % p.blockSize, '\0'));
        out.append(encryptBlock(secretKey.data(), int(secretKey.size()), ivFor(p, le32(quint32(index))),
                                reinterpret_cast<const unsigned char *>(segment.constData()), segment.size()));
    }
    return out;
}

QByteArray decryptSegments(const QByteArray &stream, const TSecretBytes &secretKey, const CipherParams &p)
{
    if (stream.size() < 8)
        damaged(QStringLiteral(u"加密数据过短"));
    const quint64 size = qFromLittleEndian<quint64>(stream.constData());
    const qsizetype data = stream.size() - 8;
    // The recorded length cannot exceed the bytes present, which bounds the allocation below.
    if (size > quint64(data))
        damaged(QStringLiteral(u"加密数据的长度与记录不符"));
    QByteArray out(qsizetype(size), '\0');
    QByteArray plain(SegmentSize, '\0');
    for (qsizetype at = 0, index = 0; quint64(at) < size; at += SegmentSize, ++index) {
        // Example with size 5000 and 5008 data bytes: at 4096, chunk = min(4096, 912) = 912 and
        // need = 904, so 912 bytes are decrypted and 904 are kept.
        qsizetype chunk = qMin<qsizetype>(SegmentSize, data - at);
        chunk -= chunk % p.blockSize; // a trailing partial block carries nothing of the package
        const qsizetype need = qMin<qsizetype>(SegmentSize, qsizetype(size) - at);
        if (chunk < need)
            damaged(QStringLiteral(u"加密数据不完整"));
        // The whole aligned chunk is decrypted into `plain`; only its first `need` bytes go to
        // `out`, dropping the padding.
        Crypto::AesCbc(false, secretKey.data(), int(secretKey.size()),
                       reinterpret_cast<const unsigned char *>(ivFor(p, le32(quint32(index))).constData()),
                       reinterpret_cast<const unsigned char *>(stream.constData() + 8 + at), chunk,
                       reinterpret_cast<unsigned char *>(plain.data()));
        std::memcpy(out.data() + at, plain.constData(), size_t(need));
    }
    return out;
}

QString paramsXml(const CipherParams &p)
{
    // The algorithm names are fixed text matching what Encrypt builds; only the sizes and the salt
    // come from `p`.
    return QStringLiteral(R"(saltSize="%1" blockSize="%2" keyBits="%3" hashSize="%4" cipherAlgorithm="AES" cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512" saltValue="%5")")
        .arg(p.saltSize).arg(p.blockSize).arg(p.keyBits).arg(p.hashSize).arg(QString::fromLatin1(p.salt.toBase64()));
}

CipherParams readParams(const QXmlStreamAttributes &a)
{
    CipherParams p;
    p.saltSize = a.value(QLatin1StringView("saltSize")).toInt();
    p.blockSize = a.value(QLatin1StringView("blockSize")).toInt();
    p.keyBits = a.value(QLatin1StringView("keyBits")).toInt();
    p.hashSize = a.value(QLatin1StringView("hashSize")).toInt();
    p.cipher = a.value(QLatin1StringView("cipherAlgorithm")).toString();
    p.chaining = a.value(QLatin1StringView("cipherChaining")).toString();
    p.hashName = a.value(QLatin1StringView("hashAlgorithm")).toString();
    // The salt is only decoded here; checkParams compares its length with saltSize.
    p.salt = QByteArray::fromBase64(a.value(QLatin1StringView("saltValue")).toLatin1());
    p.md = Crypto::DigestByName(p.hashName);
    return p;
}

void checkParams(const CipherParams &p)
{
    if (p.cipher != u"AES" || p.chaining != u"ChainingModeCBC")
        throw TEncryptedFileError(QStringLiteral(u"文档使用了系统不支持的加密算法（%1 %2）。").arg(p.cipher, p.chaining));
    if (!p.md)
        throw TEncryptedFileError(QStringLiteral(u"文档使用了系统不支持的散列算法（%1）。").arg(p.hashName));
    // The hash size must equal the digest's, and the salt must be 1 to 65536 bytes and exactly
    // saltSize long.
    if ((p.keyBits != 128 && p.keyBits != 192 && p.keyBits != 256) || p.blockSize != 16
        || p.hashSize != Crypto::DigestSize(p.md) || p.saltSize < 1 || p.saltSize > 65536 || p.salt.size() != p.saltSize)
        damaged(QStringLiteral(u"加密参数不正确"));
}

EncryptionInfo parseInfo(const QByteArray &stream)
{
    if (stream.size() < 8)
        damaged(QStringLiteral(u"加密信息过短"));
    // The first two 16-bit little-endian fields are the major and minor version; only 4.4 goes on
    // to the XML.
    const quint16 major = qFromLittleEndian<quint16>(stream.constData());
    const quint16 minor = qFromLittleEndian<quint16>(stream.constData() + 2);
    if (major == 4 && minor == 4) {
        // agile: the XML description follows
    } else if ((major == 3 || major == 4) && minor == 2) {
        throw TEncryptedFileError(QStringLiteral(u"文档使用旧式的标准加密（Office 2007），系统无法打开。请在原程序中去掉打开密码后再试。"));
    } else {
        throw TEncryptedFileError(QStringLiteral(u"文档使用了系统不支持的加密方式（版本 %1.%2）。").arg(major).arg(minor));
    }

    EncryptionInfo info;
    bool haveKeyData = false;
    // The XML starts after the 8-byte header; bytes 4 to 7 are not read.
    QXmlStreamReader xml(stream.mid(8));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attrs = xml.attributes();
        // Elements are matched by namespace URI and local name, so any prefix the file uses works.
        if (xml.namespaceUri() == NsEncryption && xml.name() == u"keyData") {
            info.keyData = readParams(attrs);
            haveKeyData = true;
        } else if (xml.namespaceUri() == NsEncryption && xml.name() == u"dataIntegrity") {
            info.encryptedHmacKey = QByteArray::fromBase64(attrs.value(QLatin1StringView("encryptedHmacKey")).toLatin1());
            info.encryptedHmacValue = QByteArray::fromBase64(attrs.value(QLatin1StringView("encryptedHmacValue")).toLatin1());
        } else if (xml.namespaceUri() == NsPassword && xml.name() == u"encryptedKey" && !info.hasPasswordKey) {
            info.hasPasswordKey = true;
            info.key = readParams(attrs);
            bool ok = false;
            info.spinCount = attrs.value(QLatin1StringView("spinCount")).toInt(&ok);
            // A spin count that does not parse or is negative counts as damage. Counts above
            // MaxSpinCount are refused separately, which keeps the loop in passwordHash bounded.
            if (!ok || info.spinCount < 0)
                damaged(QStringLiteral(u"迭代次数不正确"));
            if (info.spinCount > MaxSpinCount)
                throw TEncryptedFileError(QStringLiteral(u"文档要求的密钥迭代次数（%1）超过系统允许的上限（%2），无法打开。")
                                              .arg(info.spinCount).arg(MaxSpinCount));
            info.encryptedVerifierHashInput = QByteArray::fromBase64(attrs.value(QLatin1StringView("encryptedVerifierHashInput")).toLatin1());
            info.encryptedVerifierHashValue = QByteArray::fromBase64(attrs.value(QLatin1StringView("encryptedVerifierHashValue")).toLatin1());
            info.encryptedKeyValue = QByteArray::fromBase64(attrs.value(QLatin1StringView("encryptedKeyValue")).toLatin1());
        }
    }
    if (xml.hasError())
        damaged(QStringLiteral(u"加密信息的XML不正确"));
    if (!haveKeyData)
        damaged(QStringLiteral(u"缺少密钥数据"));
    if (!info.hasPasswordKey)
        throw TEncryptedFileError(QStringLiteral(u"文档不是用密码加密的（可能使用了证书），系统无法打开。"));
    // Both integrity values are required because Decrypt always checks the HMAC.
    if (info.encryptedHmacKey.isEmpty() || info.encryptedHmacValue.isEmpty())
        damaged(QStringLiteral(u"缺少完整性校验数据"));
    checkParams(info.keyData);
    checkParams(info.key);
    return info;
}

} // namespace

bool IsEncrypted(const QByteArray &bytes)
{
    // The signature test avoids building a reader for other bytes. Any reader error means "not
    // encrypted" rather than an exception.
    if (!TCompoundFileReader::HasSignature(bytes))
        return false;
    try {
        const TCompoundFileReader reader(bytes);
        return reader.hasStream(EncryptionInfoStream) && reader.hasStream(EncryptedPackageStream);
    } catch (const TBidError &) {
        return false;
    }
}

QByteArray Encrypt(const QByteArray &package, const QString &password, int spinCount)
{
    if (password.isEmpty())
        throw TBidError(QStringLiteral(u"打开密码不能为空。"));
    if (password.size() > MaxPasswordLength)
        throw TBidError(QStringLiteral(u"打开密码不能超过%1个字符。").arg(MaxPasswordLength));
    if (spinCount < 1 || spinCount > MaxSpinCount)
        throw TBidError(QStringLiteral(u"加密迭代次数不正确（应在1到%1之间）。").arg(MaxSpinCount));

    CipherParams data;
    data.saltSize = 16;
    data.blockSize = 16;
    data.keyBits = 256;
    data.hashSize = 64;
    data.md = Crypto::DigestByName(QStringLiteral("SHA512"));
    data.salt = Crypto::RandomBytes(16);
    // The data and key parameters are the same except for their separate random salts.
    CipherParams key = data;
    key.salt = Crypto::RandomBytes(16);
    const int keyBytes = key.keyBits / 8;

    const TSecretBytes secretKey = Crypto::RandomSecret(keyBytes);
    // The verifier input is saltSize (16) bytes, one AES block, and the HMAC key is hashSize (64)
    // bytes.
    const TSecretBytes verifierInput = Crypto::RandomSecret(key.saltSize);
    const TSecretBytes hmacKey = Crypto::RandomSecret(data.hashSize);

    QByteArray encVerifierInput, encVerifierValue, encKeyValue;
    {
        const TSecretBytes hash = passwordHash(key.md, password, key.salt, spinCount);
        const QByteArray iv = fitted(key.salt, key.blockSize);
        const TSecretBytes k1 = derivedKey(key.md, hash, BlockVerifierInput, keyBytes);
        encVerifierInput = encryptBlock(k1.data(), keyBytes, iv, verifierInput.data(), verifierInput.size());
        const TSecretBytes verifierHash = Crypto::SecretHash(key.md, {Crypto::View(verifierInput)});
        const TSecretBytes k2 = derivedKey(key.md, hash, BlockVerifierValue, keyBytes);
        // The 64-byte verifier hash is encrypted as four blocks with the second derived key. All
        // three derived-key encryptions share the IV fitted from the key salt.
        encVerifierValue = encryptBlock(k2.data(), keyBytes, iv, verifierHash.data(), verifierHash.size());
        const TSecretBytes k3 = derivedKey(key.md, hash, BlockKeyValue, keyBytes);
        encKeyValue = encryptBlock(k3.data(), keyBytes, iv, secretKey.data(), secretKey.size());
    }

    const QByteArray encryptedPackage = encryptSegments(package, secretKey, data);
    // The HMAC covers the whole encrypted stream, its 8-byte length header included, exactly as
    // Decrypt reads it back.
    const QByteArray hmac = Crypto::Hmac(data.md, hmacKey.data(), int(hmacKey.size()), encryptedPackage);
    const QByteArray encHmacKey = encryptBlock(secretKey.data(), keyBytes, ivFor(data, BlockIntegrityKey),
                                               hmacKey.data(), hmacKey.size());
    const QByteArray encHmacValue = encryptBlock(secretKey.data(), keyBytes, ivFor(data, BlockIntegrityValue),
                                                 reinterpret_cast<const unsigned char *>(hmac.constData()), hmac.size());

    // %2 appears twice and both places take the password namespace. %10 is filled by the second
    // arg call after the first has replaced %1 to %9.
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<encryption xmlns=\"%1\" xmlns:p=\"%2\" "
                       "xmlns:c=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">"
                       "<keyData %3/><dataIntegrity encryptedHmacKey=\"%4\" encryptedHmacValue=\"%5\"/>"
                       "<keyEncryptors><keyEncryptor uri=\"%2\"><p:encryptedKey spinCount=\"%6\" %7 "
                       "encryptedVerifierHashInput=\"%8\" encryptedVerifierHashValue=\"%9\" encryptedKeyValue=\"%10\"/>"
                       "</keyEncryptor></keyEncryptors></encryption>")
            .arg(NsEncryption, NsPassword, paramsXml(data), QString::fromLatin1(encHmacKey.toBase64()),
                 QString::fromLatin1(encHmacValue.toBase64()), QString::number(spinCount), paramsXml(key),
                 QString::fromLatin1(encVerifierInput.toBase64()), QString::fromLatin1(encVerifierValue.toBase64()))
            .arg(QString::fromLatin1(encKeyValue.toBase64()));

    // An 8-byte header goes before the XML, matching the eight bytes parseInfo skips.
    QByteArray info = QByteArray::fromHex("0400040040000000");
    info.append(xml.toUtf8());

    TCompoundFileWriter writer;
    DataSpaces::AddTo(writer);
    writer.addStream(EncryptionInfoStream, info);
    writer.addStream(EncryptedPackageStream, encryptedPackage);
    return writer.toBytes();
}

void Encrypt(const QByteArray &package, const QString &password, QIODevice *target, int spinCount)
{
    const QByteArray bytes = Encrypt(package, password, spinCount);
    // A short write counts as a failure, with the device's own error text.
    if (target->write(bytes) != bytes.size())
        throw TBidError(QStringLiteral(u"加密文档无法写入：%1").arg(target->errorString()));
}

QByteArray Decrypt(const QByteArray &file, const QString &password)
{
    if (!TCompoundFileReader::HasSignature(file))
        damaged(QStringLiteral(u"不是加密文档"));
    QByteArray infoStream, packageStream;
    try {
        const TCompoundFileReader reader(file);
        if (!reader.hasStream(EncryptionInfoStream) || !reader.hasStream(EncryptedPackageStream))
            damaged(QStringLiteral(u"缺少加密信息或加密数据"));
        infoStream = reader.stream(EncryptionInfoStream);
        packageStream = reader.stream(EncryptedPackageStream);
    } catch (const TEncryptedFileError &) {
        throw;
    } catch (const TBidError &e) {
        throw TEncryptedFileError(e.message());
    }
    const EncryptionInfo info = parseInfo(infoStream);
    const CipherParams &key = info.key;
    const int keyBytes = key.keyBits / 8;

    TSecretBytes secretKey;
    {
        const TSecretBytes hash = passwordHash(key.md, password, key.salt, info.spinCount);
        const QByteArray iv = fitted(key.salt, key.blockSize);
        const TSecretBytes k1 = derivedKey(key.md, hash, BlockVerifierInput, keyBytes);
        // The verifier input is decrypted to saltSize bytes and its hash to hashSize bytes,
        // dropping block padding.
        const TSecretBytes input = decryptBlock(k1.data(), keyBytes, iv, info.encryptedVerifierHashInput, key.saltSize);
        const TSecretBytes k2 = derivedKey(key.md, hash, BlockVerifierValue, keyBytes);
        const TSecretBytes stored = decryptBlock(k2.data(), keyBytes, iv, info.encryptedVerifierHashValue, key.hashSize);
        const TSecretBytes computed = Crypto::SecretHash(key.md, {Crypto::View(input)});
        // The constant-time compare hides where the hashes differ. A mismatch is reported as a
        // wrong password, not as damage.
        if (!Crypto::EqualConstantTime(stored.data(), stored.size(), computed.data(), computed.size()))
            throw TWrongPasswordError(QStringLiteral(u"密码不正确。"));
        const TSecretBytes k3 = derivedKey(key.md, hash, BlockKeyValue, keyBytes);
        // The secret key's length comes from keyData's key size, since that key encrypts the data.
        secretKey = decryptBlock(k3.data(), keyBytes, iv, info.encryptedKeyValue, info.keyData.keyBits / 8);
    }

    // The integrity check is not optional: without it a changed byte of the
    // encrypted data would decrypt into silently corrupted text.
    const CipherParams &data = info.keyData;
    const int dataKeyBytes = data.keyBits / 8;
    {
        const TSecretBytes hmacKey = decryptBlock(secretKey.data(), dataKeyBytes, ivFor(data, BlockIntegrityKey),
                                                  info.encryptedHmacKey, data.hashSize);
        const TSecretBytes stored = decryptBlock(secretKey.data(), dataKeyBytes, ivFor(data, BlockIntegrityValue),
                                                 info.encryptedHmacValue, data.hashSize);
        // The HMAC is computed over the stream as stored, before any decryption, so a changed byte
        // is caught here.
        const QByteArray computed = Crypto::Hmac(data.md, hmacKey.data(), int(hmacKey.size()), packageStream);
        if (!Crypto::EqualConstantTime(stored.data(), stored.size(),
                                       reinterpret_cast<const unsigned char *>(computed.constData()), computed.size()))
            throw TEncryptedFileError(QStringLiteral(u"加密文档已损坏或被改动（完整性校验不符）。"));
    }
    // Only data that passed the integrity check is decrypted.
    return decryptSegments(packageStream, secretKey, data);
}

QByteArray Decrypt(QIODevice *source, const QString &password)
{
    // The whole device is read into memory before decrypting.
    return Decrypt(source->readAll(), password);
}

} // namespace AgileEncryption
