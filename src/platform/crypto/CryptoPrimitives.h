#pragma once

#include "SecretBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>

typedef struct evp_md_st EVP_MD;

// Thin wrappers over OpenSSL's libcrypto for the document encryption: hashes,
// AES in CBC mode without padding, HMAC, random bytes, constant-time
// comparison. Failures of the library raise TBidError.
namespace Crypto {

// The hash named in an encryption description ("SHA512", "SHA-256", "SHA1"…); null when unknown.
const EVP_MD *DigestByName(const QString &name);
int DigestSize(const EVP_MD *md);

QByteArray Hash(const EVP_MD *md, std::initializer_list<QByteArrayView> parts);
// Same, into secret storage.
TSecretBytes SecretHash(const EVP_MD *md, std::initializer_list<QByteArrayView> parts);

QByteArray RandomBytes(int count);
TSecretBytes RandomSecret(int count);

// AES-CBC over `size` bytes (a multiple of 16) with a key of 16, 24 or 32 bytes
// and a 16-byte IV; writes `size` bytes to `out`.
void AesCbc(bool encrypt, const unsigned char *key, int keyBytes, const unsigned char *iv, const unsigned char *in,
            qsizetype size, unsigned char *out);

QByteArray Hmac(const EVP_MD *md, const unsigned char *key, int keyBytes, QByteArrayView data);

// Equal sizes and equal bytes, in time independent of where they differ.
bool EqualConstantTime(const unsigned char *a, qsizetype aSize, const unsigned char *b, qsizetype bSize);

inline QByteArrayView View(const TSecretBytes &s) { return QByteArrayView(s.data(), s.size()); }

} // namespace Crypto
