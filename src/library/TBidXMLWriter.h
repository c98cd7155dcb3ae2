#pragma once

#include "platform/markup/TTagNode.h"
#include "platform/markup/TXMLStreamWriter.h"

class TBidNode;

// Writes node markup: node elements with their attributes, one tag per line.
class TBidXMLWriter : public TXMLStreamWriter
{
public:
    explicit TBidXMLWriter(QIODevice *stream);

    // Names `tag` "Node" and gives it the node's attributes: name, NodeID,
    // NodeLevel, NodeType, FileKind, Finished, PageBreak, Shared.
    virtual void FillTag(const TBidNode *node, TTagNode &tag);
    // What FillTag does, for the tree stream's FillTag.
    static void FillNodeTag(const TBidNode *node, TTagNode &tag);

    // The root element's start tag with the header attributes.
    void WriteRootStart(QByteArrayView root, int libId, int boxId);
    // The start tag of `node`'s element under `elementName` ("Node" or "ParentNode").
    void WriteNodeStart(const TBidNode *node, QByteArrayView elementName);
    // `node`'s element, with its whole subtree or alone.
    void WriteNode(const TBidNode *node, bool withSubtree);
    void WriteEnd(QByteArrayView elementName) { WriteTag(elementName, xtkEnd); }

private:
    TTagNode m_tag; // reused for every node
};
