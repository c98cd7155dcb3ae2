/*
 * Keeps secret bytes in a QByteArray that is overwritten with OPENSSL_cleanse before its memory is
 * released or replaced, whether by destruction, move assignment, clear or resize. TSecretText
 * stores its text through FromPassword and reads it back by reversing that encoding.
 */
#include "SecretBytes.h"

#include <openssl/crypto.h>

#include <cstring>

TSecretBytes::TSecretBytes(qsizetype size) : m_bytes(size, '\0') {}

TSecretBytes::~TSecretBytes() { clear(); }

TSecretBytes::TSecretBytes(TSecretBytes &&other) noexcept : m_bytes(std::move(other.m_bytes)) {}

TSecretBytes &TSecretBytes::operator=(TSecretBytes &&other) noexcept
{
    if (this != &other) {
        clear();
        m_bytes = std::move(other.m_bytes);
    }
    return *this;
}

void TSecretBytes::clear()
{
    if (!m_bytes.isEmpty())
        OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size()));
    m_bytes.clear();
}

TSecretBytes TSecretBytes::FromPassword(const QString &password)
{
    // Each UTF-16 code unit becomes two bytes, low byte first: "A" (0x0041) gives 41 00.
    TSecretBytes out(password.size() * 2);
    for (qsizetype i = 0; i < password.size(); ++i) {
        const char16_t c = password.at(i).unicode();
        out.m_bytes[2 * i] = char(c & 0xFF);
        out.m_bytes[2 * i + 1] = char(c >> 8);
    }
    return out;
}

void TSecretBytes::resize(qsizetype size, char fill)
{
    if (size == m_bytes.size())
        return;
    // A fresh buffer, so that no copy of the secret is left behind by a reallocation.
    QByteArray fresh(size, fill);
    // Only the overlapping bytes are copied. The old buffer is wiped by clear before the fresh one
    // takes its place.
    std::memcpy(fresh.data(), m_bytes.constData(), size_t(qMin(size, m_bytes.size())));
    clear();
    m_bytes = std::move(fresh);
}

void TSecretBytes::append(const unsigned char *bytes, qsizetype count)
{
    const qsizetype old = m_bytes.size();
    // resize first moves the contents into a new buffer, so the appended bytes are copied into
    // that buffer.
    resize(old + count);
    std::memcpy(m_bytes.data() + old, bytes, size_t(count));
}

void TSecretText::set(const QString &text)
{
    m_bytes = TSecretBytes::FromPassword(text);
}

QString TSecretText::text() const
{
    QString out;
    out.resize(m_bytes.size() / 2);
    const unsigned char *b = m_bytes.data();
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(char16_t(b[2 * i] | (b[2 * i + 1] << 8)));
    return out;
}
