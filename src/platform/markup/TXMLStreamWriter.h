#pragma once

#include "TXMLWriter.h"

#include <QString>

class QIODevice;

// Kinds of tag for TXMLStreamWriter::WriteTag.
enum TXMLTagKind : int {
    xtkStart = 0,      // new line, then "<name", one level deeper
    xtkEnd = 1,        // one level up, new line, then "</name"
    xtkEmpty = 2,      // new line, then "<name" (closed with "/>")
    xtkInlineEnd = 3,  // one level up, "</name" on the same line
};

// Writes markup to a QIODevice: elements with attributes, one tag per line,
// indented two spaces per depth, with the five markup escapes. A written
// document starts with CR LF and has no line break after its last tag.
class TXMLStreamWriter : public TXMLWriter
{
public:
    // The writer frees `stream` on destruction only when `ownsStream` is set.
    explicit TXMLStreamWriter(QIODevice *stream, bool ownsStream = false, bool buffered = false);
    ~TXMLStreamWriter() override;

    void WriteBytes(const char *data, qsizetype count) override;

    // Escapes < > ' " & and writes the rest unchanged (bytes >= 0x80 too).
    void WriteText(QByteArrayView text);
    // CR LF and two spaces per depth.
    void NewLine();
    void WriteTag(QByteArrayView name, int kind, bool leaveOpen = false);
    // "/>" for an empty tag, ">" otherwise.
    void CloseTag(int kind);
    void WriteAttribute(QByteArrayView name, QByteArrayView value);
    void WriteIntAttribute(QByteArrayView name, qint64 value);
    // The value as GB18030 bytes.
    void WriteTextAttribute(QByteArrayView name, const QString &value);

    QIODevice *Stream() const { return m_stream; }

    // The escaped form of `text`, as WriteText writes it.
    static QByteArray Escape(QByteArrayView text);
    static void AppendEscaped(QByteArray &out, QByteArrayView text);

private:
    QIODevice *m_stream;
    bool m_ownsStream;
    QByteArray m_piece;  // reused for each attribute
    QByteArray m_tag;    // reused for each tag
};
