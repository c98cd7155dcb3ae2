#pragma once

#include <QString>
#include <exception>

// The one error convention of the system: an operation that fails raises a
// TBidError carrying the message the user is to see (in the system's own
// words); the command that can report it catches it and shows it.
class TBidError : public std::exception
{
public:
    explicit TBidError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
