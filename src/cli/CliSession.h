#pragma once

#include <QString>

#include <memory>

class QTextStream;
class TBidSysInfo;
class TBidData;
class TUserBidLib;

// An installation root opened from the command line, with a user logged in
// as at the program's start (a password is read from standard input) and the
// user's boxes loaded. The globals it sets are cleared when it goes.
struct TCliSession
{
    std::unique_ptr<TBidSysInfo> info;
    std::unique_ptr<TBidData> data;
    std::unique_ptr<TUserBidLib> lib;

    TCliSession() = default;
    TCliSession(const TCliSession &) = delete;
    TCliSession &operator=(const TCliSession &) = delete;
    ~TCliSession();

    // False, with the reason written to `err`, when `root` is no installation,
    // the user is unknown, or the password is missing or wrong. A verb that
    // reads no password says `noPassword` to a user who has one.
    bool Open(const QString &root, const QString &user, bool passwordStdin, QTextStream &err,
              const QString &noPassword = QString());
};
