#include "TXMLWriter.h"

void TXMLWriter::Flush()
{
    if (!m_buffered || m_buffer.isEmpty())
        return;
    const QByteArray pending = std::exchange(m_buffer, QByteArray());
    WriteBytes(pending.constData(), pending.size());
}

void TXMLWriter::Reset()
{
    m_buffer.clear();
    m_depth = 0;
}

void TXMLWriter::WriteRaw(QByteArrayView text)
{
    if (text.isEmpty())
        return;
    if (m_buffered)
        m_buffer.append(text);
    else
        WriteBytes(text.data(), text.size());
}
