#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Base of the markup writers: delivers bytes to an output, either at once or
// collected in a buffer until Flush. Markup text is bytes (the GB18030 form of
// the text); nothing here looks at bytes 0x80 and above.
class TXMLWriter
{
public:
    explicit TXMLWriter(bool buffered = false) : m_buffered(buffered) {}
    virtual ~TXMLWriter() = default;
    TXMLWriter(const TXMLWriter &) = delete;
    TXMLWriter &operator=(const TXMLWriter &) = delete;

    // Delivers bytes to the output; raises TBidError when the output refuses them.
    virtual void WriteBytes(const char *data, qsizetype count) = 0;
    // Buffered mode: delivers the collected text and empties the buffer.
    virtual void Flush();
    // Drops the collected text and returns to depth 0.
    virtual void Reset();
    // Buffered: appends to the buffer; otherwise delivers at once.
    virtual void WriteRaw(QByteArrayView text);

    bool Buffered() const { return m_buffered; }
    const QByteArray &Buffer() const { return m_buffer; }
    int Depth() const { return m_depth; }

protected:
    bool m_buffered;
    QByteArray m_buffer;
    int m_depth = 0;
};
