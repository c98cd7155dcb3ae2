#pragma once

#include <QByteArray>
#include <QString>

// Bytes of a secret (a password, a key) that are wiped with OPENSSL_cleanse
// when replaced or destroyed. Copies are not offered; move it instead.
class TSecretBytes
{
public:
    TSecretBytes() = default;
    explicit TSecretBytes(qsizetype size);
    ~TSecretBytes();
    TSecretBytes(TSecretBytes &&other) noexcept;
    TSecretBytes &operator=(TSecretBytes &&other) noexcept;
    TSecretBytes(const TSecretBytes &) = delete;
    TSecretBytes &operator=(const TSecretBytes &) = delete;

    // A password as the documents' key derivation takes it: UTF-16LE code units.
    static TSecretBytes FromPassword(const QString &password);

    void clear();
    bool isEmpty() const { return m_bytes.isEmpty(); }
    qsizetype size() const { return m_bytes.size(); }
    unsigned char *data() { return reinterpret_cast<unsigned char *>(m_bytes.data()); }
    const unsigned char *data() const { return reinterpret_cast<const unsigned char *>(m_bytes.constData()); }
    // Keeps the first `size` bytes (wiping the rest) or pads with `fill`.
    void resize(qsizetype size, char fill = '\0');
    void append(const unsigned char *bytes, qsizetype count);

private:
    QByteArray m_bytes; // never shared: every operation works on its own buffer
};

// A password kept by a document until it is saved: held as UTF-16 code
// units and wiped when replaced or destroyed.
class TSecretText
{
public:
    TSecretText() = default;
    explicit TSecretText(const QString &text) { set(text); }
    TSecretText(const TSecretText &) = delete;
    TSecretText &operator=(const TSecretText &) = delete;

    void set(const QString &text);
    void clear() { m_bytes.clear(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    QString text() const;

private:
    TSecretBytes m_bytes;
};
