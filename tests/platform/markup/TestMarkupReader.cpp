/*
 * Holds the markup reader to its accepted and refused forms. Malformed texts must fail with one
 * exact message each, through both the string reader and a reader that forwards every call through
 * the virtual interface. Accepted texts must give one element under the "Document" root with the
 * expected name, attribute count and child count. Further cases cover the declaration node,
 * ordered and duplicate attributes, entity decoding, bytes above 0x7F, the nesting limit and
 * reading back the writer's output.
 */
#include "MarkupTestUtil.h"

#include "platform/markup/TXMLStreamWriter.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Runs the parser over the virtual character-source interface, so that the
// generic instantiation is held to the same results as the string reader's.
class TForwardingReader final : public TXMLTagReader
{
public:
    explicit TForwardingReader(QByteArray text) : m_inner(std::move(text)) {}
    bool Match(QByteArrayView literal) override { return m_inner.Match(literal); }
    bool AtEnd() const override { return m_inner.AtEnd(); }
    void DropState(const TReaderState &state) override { m_inner.DropState(state); }
    void Advance() override { m_inner.Advance(); }
    void Next() override { m_inner.Next(); }
    void RestoreState(const TReaderState &state) override { m_inner.RestoreState(state); }
    TReaderState SaveState() const override { return m_inner.SaveState(); }
    uchar Current() const override { return m_inner.Current(); }
private:
    TXMLTagStringReader m_inner;
};

// One refused text, the exact message it must raise, and a label for failure output.
struct ErrorCase
{
    const char *label;
    QByteArray text;
    QString message;
};

// Messages shared by several cases below.
const QString E1 = QStringLiteral(u"Unexpected end of data");
const QString E3 = QStringLiteral(u"Missing element");
const QString E7 = QStringLiteral(u"Tag not terminated properly");

std::vector<ErrorCase> errorCases()
{
    // Every text must fail. Text cut off before the element closes gives the end-of-data message,
    // even inside a quoted value or an entity. Text with content but no element gives the
    // missing-element message. Digits and hyphens in a name, and numeric or unknown entities, are
    // refused.
    return {
        {"empty text", "", E1},
        {"whitespace only", " \t\r\n ", E3},
        {"character data only", "text", E3},
        {"declaration not closed", "<?xml version=\"1.0\"><A/>",
         QStringLiteral(u"XML declaration not terminated with \"?>\"")},
        {"attribute without equals", "<A x \"1\"/>", QStringLiteral(u"Equals sign missing in attribute")},
        {"unquoted value", "<A x=1/>", QStringLiteral(u"Attribute \"x\" missing value")},
        {"less-than in value", "<A x=\"a<b\"/>", QStringLiteral(u"Invalid character \"<\" in attribute value")},
        {"digit ends the name", "<Node1 x=\"1\"/>", E7},
        {"hyphen in name", "<A-B/>", E7},
        {"slash not followed by >", "<A/ >", E7},
        {"character data in element", "<A>text</A>", QStringLiteral(u"No ending tag for A")},
        {"comment in element", "<A><!-- c --></A>", QStringLiteral(u"No ending tag for A")},
        {"end tag without name", "<A></>", QStringLiteral(u"No ending tag for A")},
        {"end tag case differs", "<A></a>",
         QStringLiteral(u"End tag name \"a\" does not match start tag name \"A\"")},
        {"end tag of another element", "<A><B></A></B>",
         QStringLiteral(u"End tag name \"A\" does not match start tag name \"B\"")},
        {"end tag with attribute", "<A></A x>", QStringLiteral(u"End tag missing \">\"")},
        {"numeric reference", "<A x=\"&#65;\"/>", QStringLiteral(u"UnKnown special character")},
        {"unknown entity", "<A x=\"&nbsp;\"/>", QStringLiteral(u"UnKnown special character")},
        {"entity never closed", "<A x=\"&amp\"/>", E1},
        {"value never closed", "<A x=\"1/>", E1},
        {"ends after value", "<A x=\"1\"", E1},
        {"ends in empty tag", "<A/", E1},
        {"ends after start tag", "<A>", E1},
        {"ends in end tag name", "<A></A", E1},
        {"ends in nested element", "<A><B>", E1},
    };
}

} // namespace

TEST(MarkupReader, MalformedTextRaisesTheReadersMessage)
{
    for (const ErrorCase &c : errorCases()) {
        // The string reader is checked first, then the same text through the forwarding reader
        // must give the identical message.
        const TParseResult r = ParseText(c.text);
        EXPECT_FALSE(r.ok()) << c.label;
        EXPECT_EQ(r.error, c.message) << c.label;
        TForwardingReader generic(c.text);
        EXPECT_EQ(ParseWith(generic).error, c.message) << c.label << " (generic reader)";
    }
}

TEST(MarkupReader, AcceptedForms)
{
    struct Case { const char *label; QByteArray text; QByteArray firstName; int attributes; int children; };
    // Both quote kinds are accepted, blanks are allowed around "=" and before ">" in an end tag,
    // and a name may begin with "_" or ":".
    const Case cases[] = {
        {"empty element at the very end", "<Tree A=\"1\" a=\"2\"/>", "Tree", 2, 0},
        {"apostrophes", "<A x='1'/>", "A", 1, 0},
        {"quote of the other kind inside", "<A x='say \"hi\"' y=\"it's\"/>", "A", 2, 0},
        {"blanks around equals and in end tag", "<A x = \"1\" ></A >", "A", 1, 0},
        {"name starting with colon and underscore", "<_a :b=\"1\"><:c/></_a>", "_a", 1, 1},
        {"leading and trailing whitespace", "\r\n\t <A/> \r\n", "A", 0, 0},
        {"whatever follows the element is not examined", "<A/><B garbage", "A", 0, 0},
        {"stored form with CR LF and indentation", "\r\n<Tree>\r\n  <Node/>\r\n  <Node/>\r\n</Tree>", "Tree", 0, 2},
    };
    for (const Case &c : cases) {
        const TParseResult r = ParseText(c.text);
        ASSERT_TRUE(r.ok()) << c.label << ": " << r.error.toStdString();
        // Only the first element is read, so trailing text such as "<B garbage" adds no second
        // child.
        ASSERT_EQ(r.root->ChildCount(), 1) << c.label;
        const TTagNode *e = r.root->Child(0);
        EXPECT_EQ(e->Name(), c.firstName) << c.label;
        EXPECT_EQ(e->AttributeCount(), c.attributes) << c.label;
        EXPECT_EQ(e->ChildCount(), c.children) << c.label;
        // Each element's parent link must point at the root it was parsed into.
        EXPECT_EQ(e->Parent(), r.root.get());
    }
}

TEST(MarkupReader, DeclarationBecomesItsOwnNode)
{
    const TParseResult r = ParseText("<?xml version=\"1.0\" encoding='GBK'?>\r\n<UISet ShowToolBar=\"1\"/>");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // The declaration is a separate first child named "?xml" whose pseudo-attributes are read like
    // ordinary ones, so the root holds two children.
    ASSERT_EQ(r.root->ChildCount(), 2);
    EXPECT_EQ(r.root->Child(0)->Name(), QByteArray("?xml"));
    EXPECT_EQ(r.root->Child(0)->GetAttribute("encoding"), QByteArray("GBK"));
    EXPECT_EQ(r.root->Child(1)->Name(), QByteArray("UISet"));
}

TEST(MarkupReader, AttributesKeepOrderDuplicatesAndDecodedEntities)
{
    const TParseResult r = ParseText("<Tree A=\"1\" a=\"2\" e=\"&lt;&gt;&apos;&quot;&amp;x\"/>");
    ASSERT_TRUE(r.ok());
    const TTagNode *t = r.root->Child(0);
    // Lookup ignores case, so "a" matches "A" first and "a" second. The second argument picks the
    // occurrence, and index 2 finds none and yields an empty value.
    EXPECT_EQ(t->GetAttribute("a", 0), QByteArray("1"));
    EXPECT_EQ(t->GetAttribute("a", 1), QByteArray("2"));
    EXPECT_EQ(t->GetAttribute("a", 2), QByteArray());
    // Stored names keep the case they were written in.
    EXPECT_EQ(t->AttributeName(0), QByteArray("A"));
    // The five named entities are decoded in place, giving <>'"& before the literal x.
    EXPECT_EQ(t->GetAttribute("E"), QByteArray("<>'\"&x"));
}

TEST(MarkupReader, HighBytesAreValueBytesNeverNameBytes)
{
    // 标书 and a GBK pair whose trail byte is 0x5C.
    const QByteArray value("\xB1\xEA\xCA\xE9\x95\x5C");
    // The value bytes are embedded verbatim between the quotes.
    const TParseResult r = ParseText("<Node name=\"" + value + "\"/>");
    ASSERT_TRUE(r.ok());
    // Bytes above 0x7F come back unchanged, including a trail byte equal to a backslash.
    EXPECT_EQ(r.root->Child(0)->GetAttribute("name"), value);
    EXPECT_TRUE(r.root->Child(0)->GetTextAttribute("name").startsWith(QStringLiteral(u"标书")));
    // A high byte cannot start or continue a name.
    EXPECT_EQ(ParseText("<\xB1\xEA/>").error, QStringLiteral(u"Missing element"));
    // Once a name has started, the same bytes give the termination message instead of the
    // missing-element message.
    EXPECT_EQ(ParseText("<A\xB1\xEA/>").error, QStringLiteral(u"Tag not terminated properly"));
}

TEST(MarkupReader, NestingDeeperThanTheLimitIsRefused)
{
    // Builds depth <A> tags around an empty <B/> and closes them again, so B sits depth levels
    // below the document element's parent.
    const auto nested = [](int depth) {
        QByteArray text;
        for (int i = 0; i < depth; ++i)
            text += "<A>";
        text += "<B/>";
        for (int i = 0; i < depth; ++i)
            text += "</A>";
        return text;
    };
    const QString refused = QStringLiteral(u"标记嵌套超过%1层，数据已损坏，不能读入。").arg(TXMLTagReader::MaxDepth);
    // The innermost <B/> has no content, so MaxDepth open elements around it are still fine.
    TParseResult r = ParseText(nested(TXMLTagReader::MaxDepth));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // FindTag ignores case, so "b" finds the innermost B.
    EXPECT_EQ(r.root->FindTag("b")->Name(), QByteArray("B"));
    // One more layer than MaxDepth is enough for the refusal.
    EXPECT_EQ(ParseText(nested(TXMLTagReader::MaxDepth + 1)).error, refused);
    // A hostile row is refused as soon as the limit is passed, whatever follows.
    QByteArray hostile = nested(300000);
    EXPECT_EQ(ParseText(hostile).error, refused);
    // Removing the last "</A>" still gives the depth message, because the limit is hit before the
    // end of the text is reached.
    hostile.chop(4);
    EXPECT_EQ(ParseText(hostile).error, refused);

    // One hundred levels stay within the limit here, so the missing end tag is what gets reported.
    QByteArray text = nested(100);
    text.chop(4); // one end tag missing
    EXPECT_EQ(ParseText(text).error, QStringLiteral(u"No ending tag for A"));
}

TEST(MarkupReader, ReadsBackWhatTheWriterWrote)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TXMLStreamWriter w(&buffer);
    // Holds every character the writer has to escape, plus a literal "&amp;", which must come back
    // as those five characters and not as "&".
    const QByteArray awkward("\xB1\xEA <&>\"' \t\r\n;&amp;");
    // Passing true leaves the start tag open for attributes until CloseTag(xtkStart) writes ">".
    w.WriteTag("Tree", xtkStart, true);
    w.WriteAttribute("BidLibID", "1");
    w.CloseTag(xtkStart);
    for (int i = 0; i < 3; ++i) {
        w.WriteTag("Node", xtkStart, true);
        w.WriteAttribute("name", awkward);
        w.WriteIntAttribute("NodeID", i);
        w.CloseTag(xtkStart);
        w.WriteTag("Leaf", xtkEmpty);
        w.WriteTag("Node", xtkEnd);
    }
    w.WriteTag("Tree", xtkEnd);
    const TParseResult r = ParseText(buffer.data());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const TTagNode *tree = r.root->Child(0);
    ASSERT_EQ(tree->ChildCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tree->Child(i)->GetAttribute("name"), awkward);
        // The number written by WriteIntAttribute must be read back as the same int.
        EXPECT_EQ(tree->Child(i)->GetIntAttribute("NodeID"), i);
        EXPECT_EQ(tree->Child(i)->Child(0)->Name(), QByteArray("Leaf"));
    }
}
