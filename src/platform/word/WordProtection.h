#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
class TDocxDocument;
class TSecretText;

// Password to open for the engine's documents, through the document
// encryption of platform/crypto: reading an encrypted file with its password,
// and encrypting what a document with a password saves.
namespace WordProtection {

// True when the file behind `device` is an encrypted package (it is not read past its start).
bool IsEncrypted(QIODevice *device);

// Decrypts the encrypted file in `device` with `password` and loads the
// package into `model`. No password or a wrong one raises TWrongPasswordError,
// a damaged file TDocxFormatError; `name` is the file name for messages.
void LoadEncrypted(TDocxDocument &model, QIODevice *device, const QString &name, const QString &password);

// Encrypts the DOCX file `source` into `target` (they may be the same file)
// after reading it with the engine: a document the engine cannot open is
// refused with the reason, and `target` is left as it was.
void ProtectFile(const QString &source, const QString &target, const QString &password);

// `package` encrypted with `password`, or unchanged when the password is empty.
QByteArray Protect(const QByteArray &package, const TSecretText &password);

} // namespace WordProtection
