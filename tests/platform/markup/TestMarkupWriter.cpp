/*
 * Pins the exact bytes the stream writer emits. A fixture writes into a QBuffer the writer does
 * not own, optionally with buffering. Each start, end or empty tag begins a new line with CR LF
 * and two spaces per open level, which the depth counter tracks. Attribute values are escaped,
 * while bytes above 0x7F pass unchanged and QString values are stored as GB18030. Device failures
 * raise TBidError, and the stream is deleted only when ownership was passed.
 */
#include "platform/core/BidError.h"
#include "platform/markup/TXMLStreamWriter.h"

#include <QBuffer>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// The buffer is opened before the writer is created and is not owned by it (second argument
// false). The third argument chooses buffered output.
struct WriterFixture
{
    QBuffer buffer;
    std::unique_ptr<TXMLStreamWriter> writer;
    explicit WriterFixture(bool buffered = false)
    {
        buffer.open(QIODevice::WriteOnly);
        writer = std::make_unique<TXMLStreamWriter>(&buffer, false, buffered);
    }
    // Only what has actually reached the device, so text still pending in a buffered writer is
    // absent.
    QByteArray text() const { return buffer.data(); }
};

// A device that refuses every write, as a full disk would.
class TRefusingDevice final : public QIODevice
{
public:
    // Opened in the constructor so that writes reach writeData and fail there.
    TRefusingDevice() { open(QIODevice::WriteOnly); }
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override
    {
        setErrorString(QStringLiteral(u"磁盘已满"));
        return -1;
    }
};

} // namespace

TEST(MarkupWriter, ElementWithEscapedAttributeAndChild)
{
    WriterFixture f;
    TXMLStreamWriter &w = *f.writer;
    w.WriteTag("Node", xtkStart, true);
    w.WriteAttribute("name", "a<&\"'");
    w.CloseTag(xtkStart);
    w.WriteTag("Child", xtkStart, true);
    w.WriteIntAttribute("NodeID", -17);
    w.CloseTag(xtkStart);
    w.WriteTag("Child", xtkEnd);
    w.WriteTag("Node", xtkEnd);
    // Escapes follow the quoted order a<&"' and become a&lt;&amp;&quot;&apos;. Indentation is two
    // spaces for Child at level one.
    EXPECT_EQ(f.text(), QByteArray("\r\n<Node name=\"a&lt;&amp;&quot;&apos;\">"
                                   "\r\n  <Child NodeID=\"-17\">"
                                   "\r\n  </Child>"
                                   "\r\n</Node>"));
    EXPECT_EQ(w.Depth(), 0);
}

TEST(MarkupWriter, TagKinds)
{
    struct Case { int kind; bool leaveOpen; int depthBefore; QByteArray expected; int depthAfter; };
    // Trace the first row: one open "p" gives depth 1, then xtkStart writes CR LF, two spaces and
    // "<T>", and depth becomes 2. xtkInlineEnd writes no line break. Kind 4 writes a bare "<T>"
    // without changing depth. leaveOpen omits ">", and an empty tag left open does not raise
    // depth.
    const Case cases[] = {
        {xtkStart, false, 1, "\r\n  <T>", 2},
        {xtkEnd, false, 2, "\r\n  </T>", 1},
        {xtkEmpty, false, 1, "\r\n  <T/>", 1},
        {xtkInlineEnd, false, 2, "</T>", 1},
        {4, false, 1, "<T>", 1},
        {xtkStart, true, 0, "\r\n<T", 1},
        {xtkEmpty, true, 0, "\r\n<T", 0},
    };
    for (const Case &c : cases) {
        WriterFixture f;
        for (int i = 0; i < c.depthBefore; ++i)
            f.writer->WriteTag("p", xtkStart);
        // Measured after the prefix tags, so only T's output is compared.
        const qsizetype before = f.text().size();
        f.writer->WriteTag("T", c.kind, c.leaveOpen);
        EXPECT_EQ(f.text().mid(before), c.expected) << "kind " << c.kind;
        EXPECT_EQ(f.writer->Depth(), c.depthAfter) << "kind " << c.kind;
    }
}

TEST(MarkupWriter, HighBytesPassUnchanged)
{
    // GBK pairs, among them trail bytes in 0x40..0x7E ("\x81\x40", "\x95\x5C", "\xB1\x7E").
    const QByteArray gbk("\xB1\xEA\xCA\xE9\x81\x40\x95\x5C\xB1\x7E\xFF");
    WriterFixture f;
    f.writer->WriteText(gbk);
    f.writer->WriteAttribute("name", gbk);
    // WriteText copies the bytes raw, and WriteAttribute prefixes a space and quotes the value.
    EXPECT_EQ(f.text(), gbk + " name=\"" + gbk + '"');
}

TEST(MarkupWriter, TextAttributeIsGb18030)
{
    WriterFixture f;
    f.writer->WriteTextAttribute("name", QStringLiteral(u"标书&"));
    // The string is converted to GB18030 before "&" is escaped.
    EXPECT_EQ(f.text(), QByteArray(" name=\"\xB1\xEA\xCA\xE9&amp;\""));
}

TEST(MarkupWriter, BufferedWriterDeliversOnFlushAndResetDropsText)
{
    // Buffered: nothing reaches the device until Flush, and Buffer() exposes the pending bytes.
    WriterFixture f(true);
    f.writer->WriteTag("A", xtkStart);
    EXPECT_TRUE(f.text().isEmpty());
    EXPECT_EQ(f.writer->Buffer(), QByteArray("\r\n<A>"));
    f.writer->Flush();
    EXPECT_EQ(f.text(), QByteArray("\r\n<A>"));
    EXPECT_TRUE(f.writer->Buffer().isEmpty());
    f.writer->WriteTag("B", xtkStart);
    // Reset discards the pending "<B>" and the depth, so the second Flush adds nothing.
    f.writer->Reset();
    EXPECT_EQ(f.writer->Depth(), 0);
    f.writer->Flush();
    EXPECT_EQ(f.text(), QByteArray("\r\n<A>"));
}

TEST(MarkupWriter, RefusedWriteRaises)
{
    TRefusingDevice device;
    TXMLStreamWriter writer(&device);
    try {
        writer.WriteTag("A", xtkStart);
        FAIL() << "no error raised";
    } catch (const TBidError &e) {
        // The raised message carries the device's own error string.
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"磁盘已满")));
    }
}

TEST(MarkupWriter, FreesTheStreamOnlyWhenItOwnsIt)
{
    QPointer<QBuffer> owned = new QBuffer;
    QBuffer notOwned;
    {
        TXMLStreamWriter a(owned.data(), true);
        TXMLStreamWriter b(&notOwned, false);
    }
    // QPointer becomes null once the owning writer deleted the buffer it was given.
    EXPECT_TRUE(owned.isNull());
}

TEST(MarkupWriter, DeepIndentation)
{
    WriterFixture f;
    for (int i = 0; i < 200; ++i)
        f.writer->WriteTag("p", 4); // no output change of depth
    EXPECT_EQ(f.writer->Depth(), 0);
    for (int i = 0; i < 200; ++i)
        f.writer->WriteTag("p", xtkStart);
    const qsizetype before = f.text().size();
    f.writer->NewLine();
    // Two spaces per level with no cap, giving 400 spaces for 200 levels.
    EXPECT_EQ(f.text().mid(before), QByteArray("\r\n") + QByteArray(400, ' '));
}
