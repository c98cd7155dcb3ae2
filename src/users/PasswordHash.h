#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// How a user's password is kept in SYS_BidUser.UserPW.
//
// An empty value means the user has no password. Every other value written by
// this system is an Argon2id hash string ("$argon2id$..."): the password itself
// is never stored. Values left by an earlier installation hold the password
// scrambled byte by byte (EncodePassword); they are still accepted at login and
// replaced by a hash at that user's next successful login.
namespace PasswordHash {

// The stored form of `password`: empty text (not null) for an empty password, otherwise a new
// Argon2id hash string. Raises TBidError when the hash cannot be computed.
QString StoredForm(const QString &password);

// True when `stored` is a hash string (as opposed to empty or a legacy value).
bool IsHash(const QString &stored);
// True when `password`, exactly as typed, is the password behind the hash.
bool Verify(const QString &hash, const QString &password);
// True when the hash was made with other parameters than StoredForm uses now.
bool NeedsRehash(const QString &hash);

// True when `password`, exactly as typed, matches the stored value in any of
// its forms (null and empty: no password; hash; legacy scrambled text).
bool Matches(const QVariant &stored, const QString &password);
// True when the stored value is neither empty nor a current hash, so that a
// successful login should replace it.
bool NeedsUpgrade(const QVariant &stored);

} // namespace PasswordHash

// The scrambling of the earlier installation, kept only to read its values:
// on the password's GB18030 bytes, the byte at 1-based position p becomes
// (byte - p) modulo 256; DecodePassword adds p back. The length is unchanged
// and an empty password stays empty.
QByteArray EncodePassword(const QString &password);
QString DecodePassword(const QByteArray &scrambled);
// The scrambled bytes of a stored legacy value (a blob as it is, text as its GB18030 bytes).
QByteArray LegacyPasswordBytes(const QVariant &stored);
