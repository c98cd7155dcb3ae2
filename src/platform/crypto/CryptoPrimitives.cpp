/*
 * Wraps OpenSSL digests, random bytes, AES-CBC, HMAC and constant-time comparison for the document
 * encryption. Every library return is checked, and a failure becomes TBidError through
 * libraryFailed, whose message names the operation. Contexts sit in unique_ptr with the free
 * functors, so they are released when those throws happen. Hash and SecretHash both run hashInto
 * and differ only in whether the digest lands in a QByteArray or a wiped TSecretBytes.
 */
#include "CryptoPrimitives.h"

#include "platform/core/BidError.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

namespace Crypto {

namespace {

[[noreturn]] void libraryFailed(const char *what)
{
    throw TBidError(QStringLiteral(u"加密库调用失败（%1）。").arg(QString::fromLatin1(what)));
}

struct MdCtxFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

// Writes exactly EVP_MD_get_size(md) bytes to out, so callers size the buffer with DigestSize
// first. Parts are fed in order, so {a, b} hashes the concatenation of a and b.
void hashInto(const EVP_MD *md, std::initializer_list<QByteArrayView> parts, unsigned char *out)
{
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        libraryFailed("digest");
    for (QByteArrayView part : parts) {
        if (EVP_DigestUpdate(ctx.get(), part.data(), size_t(part.size())) != 1)
            libraryFailed("digest");
    }
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &size) != 1)
        libraryFailed("digest");
}

} // namespace

const EVP_MD *DigestByName(const QString &name)
{
    // Case and hyphens are ignored: "sha-256" becomes "SHA256" and selects EVP_sha256.
    const QString n = name.toUpper().remove(u'-');
    if (n == u"SHA512")
        return EVP_sha512();
    if (n == u"SHA384")
        return EVP_sha384();
    if (n == u"SHA256")
        return EVP_sha256();
    if (n == u"SHA1")
        return EVP_sha1();
    return nullptr;
}

int DigestSize(const EVP_MD *md) { return EVP_MD_get_size(md); }

QByteArray Hash(const EVP_MD *md, std::initializer_list<QByteArrayView> parts)
{
    QByteArray out(DigestSize(md), '\0');
    hashInto(md, parts, reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

TSecretBytes SecretHash(const EVP_MD *md, std::initializer_list<QByteArrayView> parts)
{
    TSecretBytes out(DigestSize(md));
    hashInto(md, parts, out.data());
    return out;
}

QByteArray RandomBytes(int count)
{
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        libraryFailed("random");
    return out;
}

TSecretBytes RandomSecret(int count)
{
    TSecretBytes out(count);
    if (RAND_bytes(out.data(), count) != 1)
        libraryFailed("random");
    return out;
}

void AesCbc(bool encrypt, const unsigned char *key, int keyBytes, const unsigned char *iv, const unsigned char *in,
            qsizetype size, unsigned char *out)
{
    // The key length picks the cipher: 16 bytes gives AES-128, 24 gives AES-192 and 32 gives
    // AES-256. Any other length gets null and fails below.
    const EVP_CIPHER *cipher = keyBytes == 16 ? EVP_aes_128_cbc() : keyBytes == 24 ? EVP_aes_192_cbc()
                             : keyBytes == 32 ? EVP_aes_256_cbc() : nullptr;
    if (!cipher || size % 16 != 0)
        libraryFailed("aes");
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1)
        libraryFailed("aes");
    // With padding off, the input must be whole 16-byte blocks and the output is exactly `size`
    // bytes, so the final call must produce no bytes.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    qsizetype done = 0;
    while (done < size) {
        // EVP_CipherUpdate takes an int length, so data is fed in pieces of at most 2^30 bytes.
        // That size is a multiple of 16, which keeps every piece block-aligned.
        const int chunk = int(qMin<qsizetype>(size - done, 1 << 30));
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), out + done, &written, in + done, chunk) != 1 || written != chunk)
            libraryFailed("aes");
        done += chunk;
    }
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out + done, &tail) != 1 || tail != 0)
        libraryFailed("aes");
}

QByteArray Hmac(const EVP_MD *md, const unsigned char *key, int keyBytes, QByteArrayView data)
{
    // Room for the largest digest. HMAC reports the real length, for example 32 for SHA-256, and
    // the array is cut to it.
    QByteArray out(EVP_MAX_MD_SIZE, '\0');
    unsigned int size = 0;
    if (!HMAC(md, key, keyBytes, reinterpret_cast<const unsigned char *>(data.data()), size_t(data.size()),
              reinterpret_cast<unsigned char *>(out.data()), &size))
        libraryFailed("hmac");
    out.truncate(int(size));
    return out;
}

bool EqualConstantTime(const unsigned char *a, qsizetype aSize, const unsigned char *b, qsizetype bSize)
{
    if (aSize != bSize)
        return false;
    return CRYPTO_memcmp(a, b, size_t(aSize)) == 0;
}

} // namespace Crypto
