/*
 * Delivers markup bytes either straight to WriteBytes or into a buffer that Flush hands over in
 * one call and Reset discards along with the depth.
 */
#include "TXMLWriter.h"

void TXMLWriter::Flush()
{
    if (!m_buffered || m_buffer.isEmpty())
        return;
    // The buffer is emptied before WriteBytes runs, so it stays empty even when the output raises.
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
    if (m_buffered) {
        // Grow geometrically: many small appends make a large buffer.
        const qsizetype needed = m_buffer.size() + text.size();
        if (m_buffer.capacity() < needed)
            m_buffer.reserve(qMax(needed, 2 * m_buffer.capacity()));
        m_buffer.append(text);
    }
    else
        WriteBytes(text.data(), text.size());
}
