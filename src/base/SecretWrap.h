#pragma once

#include <QString>

#include <optional>

// Secrets the program must give back later (the password given to exported
// bid documents) are never stored in clear: they are sealed with a key derived
// from the user's login password (Argon2id) and bound to the user's id
// (authenticated encryption). Only the same user with the same login password
// opens them again.
namespace SecretWrap {

// An empty secret stays empty. Otherwise "sw1:" followed by base64 text.
QString Wrap(const QString &secret, const QString &loginPassword, int userId);
// nullopt when the text is not a sealed secret of this user and password.
std::optional<QString> Unwrap(const QString &wrapped, const QString &loginPassword, int userId);
bool IsWrapped(const QString &text);

} // namespace SecretWrap
