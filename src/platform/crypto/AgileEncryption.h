#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Password to open for office packages (DOCX, XLSX): agile encryption. The
// package is encrypted with AES-256-CBC in 4096-byte segments under a random
// key; that key is wrapped with a key derived from the password (SHA-512,
// 100000 rounds); an HMAC-SHA512 guards the encrypted data. Everything is kept
// in a compound file with the streams EncryptionInfo and EncryptedPackage and
// the \x06DataSpaces storage that names the transform.
//
// The password is used only while a call runs; every copy of it and of the
// keys is wiped before the call returns.
namespace AgileEncryption {

inline constexpr int DefaultSpinCount = 100000;
// The most rounds of password hashing a file may ask for. Each try of a
// password costs the rounds the file names; ten times what office programs
// write keeps a try well under a second, where a hostile file could otherwise
// make every try take many seconds.
inline constexpr int MaxSpinCount = 1000000;
inline constexpr int MaxPasswordLength = 255;

// True when `bytes` is a compound file holding an encrypted package.
bool IsEncrypted(const QByteArray &bytes);

// The encrypted file for `package`. Raises TBidError for an empty or too long password.
QByteArray Encrypt(const QByteArray &package, const QString &password, int spinCount = DefaultSpinCount);
void Encrypt(const QByteArray &package, const QString &password, QIODevice *target, int spinCount = DefaultSpinCount);

// The package inside an encrypted file. A wrong password raises
// TWrongPasswordError; a damaged, altered or unsupported file TEncryptedFileError,
// and so does a file without its data integrity record or one that asks for
// more than MaxSpinCount rounds.
QByteArray Decrypt(const QByteArray &file, const QString &password);
QByteArray Decrypt(QIODevice *source, const QString &password);

} // namespace AgileEncryption
