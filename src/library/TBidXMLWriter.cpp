/*
 * Turns nodes into markup elements through the base stream writer. Every start tag is built by
 * filling the reused m_tag through the virtual FillTag and copying its attributes out in order. A
 * subclass that overrides FillTag therefore changes every Node and ParentNode element alike.
 * WriteNode emits a node, and when asked all its descendants, with start and end tags balanced.
 */
#include "TBidXMLWriter.h"

#include "BidText.h"
#include "TBidNode.h"

#include <vector>

TBidXMLWriter::TBidXMLWriter(QIODevice *stream) : TXMLStreamWriter(stream)
{
}

void TBidXMLWriter::FillTag(const TBidNode *node, TTagNode &tag)
{
    FillNodeTag(node, tag);
}

void TBidXMLWriter::FillNodeTag(const TBidNode *node, TTagNode &tag)
{
    tag.SetName(QByteArrayLiteral("Node"));
    tag.AddAttribute(QByteArrayLiteral("name"), BidText::Encode(node->Text()));
    tag.AddIntAttribute(QByteArrayLiteral("NodeID"), node->NodeID());
    tag.AddIntAttribute(QByteArrayLiteral("NodeLevel"), node->NodeLevel());
    tag.AddIntAttribute(QByteArrayLiteral("NodeType"), node->NodeType());
    tag.AddIntAttribute(QByteArrayLiteral("FileKind"), node->FileKind());
    tag.AddBoolAttribute(QByteArrayLiteral("Finished"), node->Finished());
    tag.AddBoolAttribute(QByteArrayLiteral("PageBreak"), node->PageBreak());
    tag.AddBoolAttribute(QByteArrayLiteral("Shared"), node->Shared());
}

void TBidXMLWriter::WriteRootStart(QByteArrayView root, int libId, int boxId)
{
    // The root start tag is closed but its element stays open; the caller ends it with WriteEnd
    // after the nodes.
    WriteTag(root, xtkStart, true);
    WriteIntAttribute("BidLibID", libId);
    WriteIntAttribute("BidBoxID", boxId);
    CloseTag(xtkStart);
}

void TBidXMLWriter::WriteNodeStart(const TBidNode *node, QByteArrayView elementName)
{
    // The previous node's attributes are cleared first, or they would be written again with this
    // node's.
    m_tag.ClearAttributes();
    FillTag(node, m_tag);
    WriteTag(elementName, xtkStart, true);
    for (int i = 0; i < m_tag.AttributeCount(); ++i)
        WriteAttribute(m_tag.AttributeName(i), m_tag.AttributeValue(i));
    CloseTag(xtkStart);
}

void TBidXMLWriter::WriteNode(const TBidNode *node, bool withSubtree)
{
    const QByteArrayView element("Node");
    if (!withSubtree) {
        WriteNodeStart(node, element);
        WriteEnd(element);
        return;
    }
    // Pre-order without recursion; each element's end tag after its children.
    std::vector<std::pair<const TBidNode *, int>> stack{{node, 0}};
    WriteNodeStart(node, element);
    while (!stack.empty()) {
        auto &[current, next] = stack.back();
        if (next < current->ChildCount()) {
            const TBidNode *child = current->Child(next++);
            WriteNodeStart(child, element);
            stack.emplace_back(child, 0);
        } else {
            WriteEnd(element);
            stack.pop_back();
        }
    }
}
