/*
 * Writes markup through the base writer's WriteRaw, with WriteBytes as the device end. Tags,
 * attributes and text are assembled in reused buffers and escaped with the five entities; m_depth,
 * raised by a start tag and lowered by an end tag, sets the indentation of each new line. A tag
 * written with leaveOpen must be finished with CloseTag after its attributes.
 */
#include "TXMLStreamWriter.h"

#include "platform/core/BidError.h"
#include "platform/core/TextCodec.h"

#include <QIODevice>

namespace {

inline const char *escapeFor(char c)
{
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\'': return "&apos;";
    case '"': return "&quot;";
    case '&': return "&amp;";
    default: return nullptr;
    }
}

} // namespace

TXMLStreamWriter::TXMLStreamWriter(QIODevice *stream, bool ownsStream, bool buffered)
    : TXMLWriter(buffered), m_stream(stream), m_ownsStream(ownsStream)
{
}

TXMLStreamWriter::~TXMLStreamWriter()
{
    if (m_ownsStream)
        delete m_stream;
}

void TXMLStreamWriter::WriteBytes(const char *data, qsizetype count)
{
    if (count <= 0)
        return;
    // A short write counts as failure; a null stream gives the message with no reason appended.
    if (!m_stream || m_stream->write(data, count) != count) {
        const QString reason = m_stream ? m_stream->errorString() : QString();
        throw TBidError(QStringLiteral(u"写入标记文本失败。") + reason);
    }
}

void TXMLStreamWriter::AppendEscaped(QByteArray &out, QByteArrayView text)
{
    const char *p = text.data();
    const char *end = p + text.size();
    const char *run = p;
    for (; p != end; ++p) {
        if (const char *esc = escapeFor(*p)) {
            // Unescaped runs go out in one append each: "a<b" appends "a", "&lt;", then "b".
            out.append(run, p - run);
            out.append(esc);
            run = p + 1;
        }
    }
    out.append(run, end - run);
}

QByteArray TXMLStreamWriter::Escape(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    AppendEscaped(out, text);
    return out;
}

void TXMLStreamWriter::WriteText(QByteArrayView text)
{
    // Common case first: nothing to escape.
    for (const char c : text) {
        if (escapeFor(c)) {
            WriteRaw(Escape(text));
            return;
        }
    }
    WriteRaw(text);
}

void TXMLStreamWriter::NewLine()
{
    // CR LF and the indentation in one piece (none of it needs escaping).
    static const QByteArray line = QByteArray("\r\n") + QByteArray(254, ' ');
    // CR LF plus two spaces per level, a negative depth counting as 0; at depth 3 that is 8 bytes,
    // one slice of the 256-byte line.
    qsizetype width = 2 + 2 * qsizetype(qMax(m_depth, 0));
    WriteRaw(QByteArrayView(line.constData(), qMin(width, line.size())));
    // Beyond depth 127 the width outgrows the line, and the rest follows in slices of up to 254
    // spaces that skip the CR LF.
    for (width -= line.size(); width > 0; width -= line.size() - 2)
        WriteRaw(QByteArrayView(line.constData() + 2, qMin(width, line.size() - 2)));
}

void TXMLStreamWriter::WriteTag(QByteArrayView name, int kind, bool leaveOpen)
{
    m_tag.resize(0);
    m_tag += '<';
    QByteArray &tag = m_tag;
    switch (kind) {
    case xtkStart:
        NewLine();
        // Depth rises after a start tag's new line but falls before an end tag's, so both tags of
        // an element share one indentation.
        ++m_depth;
        break;
    case xtkEnd:
        tag += '/';
        --m_depth;
        NewLine();
        break;
    case xtkEmpty:
        NewLine();
        break;
    case xtkInlineEnd:
        tag += '/';
        --m_depth;
        break;
    default:
        break;
    }
    tag += name;
    WriteRaw(tag);
    if (!leaveOpen)
        CloseTag(kind);
}

void TXMLStreamWriter::CloseTag(int kind)
{
    WriteRaw(kind == xtkEmpty ? QByteArrayView("/>") : QByteArrayView(">"));
}

void TXMLStreamWriter::WriteAttribute(QByteArrayView name, QByteArrayView value)
{
    // One piece per attribute, built in a reused buffer.
    m_piece.resize(0);
    m_piece += ' ';
    m_piece += name;
    m_piece += "=\"";
    AppendEscaped(m_piece, value);
    m_piece += '"';
    WriteRaw(m_piece);
}

void TXMLStreamWriter::WriteIntAttribute(QByteArrayView name, qint64 value)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    // Unsigned arithmetic converts even the smallest qint64 without overflow; 24 bytes hold its 19
    // digits and sign.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = '-';
    WriteAttribute(name, QByteArrayView(p, end - p));
}

void TXMLStreamWriter::WriteTextAttribute(QByteArrayView name, const QString &value)
{
    WriteAttribute(name, TextCodec::toGb18030(value));
}
