#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Password to open for document files: encrypting a DOCX/XLSX file in place
// or into another file, recognising encrypted files, and reading them back.
// Files are replaced atomically; an error leaves the earlier file untouched.
// The password is never written anywhere and is wiped after use.
namespace DocumentProtection {

// True when the file (or its first bytes) is an encrypted package.
bool IsEncryptedFile(const QString &path);

// Encrypts the package file `source` into `target` (they may be the same
// file). Raises TBidError naming the file when `source` cannot be read, is
// not an office package (a legacy .doc, an already encrypted file, damaged
// data), or `target` cannot be written. `opens`, when given, reads the
// package as the program would and raises TBidError when it cannot: a
// package that could not be opened again is never encrypted.
void EncryptFile(const QString &source, const QString &target, const QString &password,
                 const std::function<void(const QByteArray &package)> &opens = {});

// The package inside the encrypted file `path`. A wrong password raises
// TWrongPasswordError ("密码不正确，无法打开文档“name”。"), a damaged file TEncryptedFileError.
QByteArray DecryptFile(const QString &path, const QString &password);
// Decrypts `source` into the file `target` (written atomically).
void DecryptFile(const QString &source, const QString &target, const QString &password);

} // namespace DocumentProtection

// Sets `password` as the password to open of the existing document `path`
// and saves it there (atomically). A missing file gives false; an empty
// password is refused with TBidError, as are all other failures.
bool ProtectDocument(const QString &path, const QString &password);
