/*
 * Generates the box-shaped markup that the library and markup benchmarks read and write: a Tree
 * element holding nested Node elements, where chapters contain titles and titles contain file
 * nodes, with names encoded in GB18030. WriteBenchDocument streams to any writer, and
 * BenchDocument wraps it to return the bytes from an in-memory buffer.
 */
#pragma once

#include "platform/core/TextCodec.h"
#include "platform/markup/TXMLStreamWriter.h"

#include <QBuffer>

// A box-shaped document of `nodes` node elements: chapters of titles, each
// title with three file nodes, written the way a box's structure is stored.
inline void WriteBenchNode(TXMLStreamWriter &w, const QByteArray &name, int id, int level, int type,
                           int kind, bool finished)
{
    // The start tag is closed here but the element is left open; the caller writes the matching
    // end tag after any children, which is how the nesting is built.
    w.WriteTag("Node", xtkStart, true);
    w.WriteAttribute("name", name);
    w.WriteIntAttribute("NodeID", id);
    w.WriteIntAttribute("NodeLevel", level);
    w.WriteIntAttribute("NodeType", type);
    w.WriteIntAttribute("FileKind", kind);
    w.WriteAttribute("Finished", finished ? "true" : "false");
    w.WriteAttribute("PageBreak", "false");
    w.WriteAttribute("Shared", "false");
    w.CloseTag(xtkStart);
}

inline void WriteBenchDocument(TXMLStreamWriter &w, int nodes)
{
    // The templates are converted once. Replacing "%1" on the encoded bytes works because GB18030
    // stores ASCII characters unchanged.
    static const QByteArray chapter = TextCodec::toGb18030(QStringLiteral(u"第%1章 施工组织设计"));
    static const QByteArray title = TextCodec::toGb18030(QStringLiteral(u"%1 主要施工方法及技术措施"));
    static const QByteArray file = TextCodec::toGb18030(QStringLiteral(u"施工方案&说明 %1"));
    w.WriteTag("Tree", xtkStart, true);
    w.WriteAttribute("BidLibID", "1");
    w.WriteAttribute("BidBoxID", "2");
    w.CloseTag(xtkStart);
    int written = 0;
    // Every Node counts toward `nodes`, and the loops stop as soon as the count is reached, even
    // partway through a chapter. A full chapter holds 1 + 24 × (1 + 3) = 97 nodes, so 10000 gives
    // 103 full chapters (9991 nodes) and then chapter 104 with its first two titles and their six
    // files. The end tags after each inner loop still close every open Node.
    for (int c = 1; written < nodes; ++c) {
        WriteBenchNode(w, QByteArray(chapter).replace("%1", QByteArray::number(c)), 0, 1, 0, 0, false);
        ++written;
        for (int t = 1; t <= 24 && written < nodes; ++t) {
            WriteBenchNode(w, QByteArray(title).replace("%1", QByteArray::number(t)), 0, 2, 0, 0, t % 3 == 0);
            ++written;
            for (int f = 0; f < 3 && written < nodes; ++f) {
                // Only file nodes carry a nonzero NodeID; it equals the running count, which also
                // numbers the name. FileKind alternates 0, 1, 0 across the three files.
                WriteBenchNode(w, QByteArray(file).replace("%1", QByteArray::number(written)), written, 2, 1,
                               f % 2, false);
                ++written;
                w.WriteTag("Node", xtkEnd);
            }
            w.WriteTag("Node", xtkEnd);
        }
        w.WriteTag("Node", xtkEnd);
    }
    w.WriteTag("Tree", xtkEnd);
}

inline QByteArray BenchDocument(int nodes)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The constructor arguments and the Flush that follows match BM_WriteMarkupBuffered.
    TXMLStreamWriter w(&buffer, false, true);
    WriteBenchDocument(w, nodes);
    w.Flush();
    return buffer.data();
}
