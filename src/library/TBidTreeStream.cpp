/*
 * Converts between a tree's nodes and node markup. Reading goes through Parse, which keeps the
 * parsed document. LoadInto then builds the nodes off the tree and hands them to the model in one
 * InsertMany. Restore reuses the same document to find the header's box and rebuild a chain of
 * ancestors before loading. Writing goes through TBidXMLWriter, with a root element whose header
 * comes from SetHeader or else from the tree's owning box. The parsed document and last error
 * persist between calls, so HeaderBoxID and HeaderLibID describe whatever Parse read last.
 */
#include "TBidTreeStream.h"

#include "BidText.h"
#include "TBidBoxLocator.h"
#include "TBidNode.h"
#include "TBidSingleTree.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"
#include "TBidTreeOwner.h"
#include "TBidXMLWriter.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/markup/TXMLTagStringReader.h"

#include <QBuffer>
#include <QIODevice>

#include <vector>

namespace {

// A byte-sized field (NodeType, FileKind); anything else is a malformed node.
int ByteValue(const TTagNode &tag, QByteArrayView name)
{
    // GetIntAttribute throws TBidError on a non-number, and the range check throws the same type
    // for values outside a byte, so FillNode's single catch handles both; for example
    // NodeType="300" ends up as the error caption.
    const int value = tag.GetIntAttribute(name);
    if (value < 0 || value > 255)
        throw TBidError(QStringLiteral(u"Param [") + QString::fromLatin1(name)
                        + QStringLiteral(u"] does not contain a valide integer"));
    return value;
}

} // namespace

TBidTreeStream::TBidTreeStream(TBidSingleTree *tree) : m_tree(tree)
{
}

TBidTreeStream::~TBidTreeStream() = default;

TTagNode *TBidTreeStream::Parse(QIODevice *stream)
{
    // The earlier document and error are dropped first, so a failed parse leaves Document() null
    // rather than stale, and the header getters then return MissingID.
    m_document.reset();
    m_lastError.clear();
    if (!stream || !stream->isReadable()) {
        m_lastError = QStringLiteral(u"无法读取节点数据。");
        return nullptr;
    }
    // A random-access device is rewound so that a stream already read or just written is parsed
    // from its start; a sequential device is read from where it stands.
    if (!stream->isSequential())
        stream->seek(0);
    const QByteArray bytes = stream->readAll();
    auto document = std::make_unique<TTagNode>(QByteArray("Document"));
    try {
        // The document is kept only when the reader finishes without throwing, so a partly parsed
        // tree never replaces m_document.
        TXMLTagStringReader(bytes).Parse(*document);
    } catch (const TBidError &e) {
        m_lastError = e.message();
        return nullptr;
    }
    m_document = std::move(document);
    return m_document.get();
}

void TBidTreeStream::Load(QIODevice *stream, TBidNode *parentNode, bool clearFirst)
{
    const TTagNode *document = Parse(stream);
    // The target tree follows the given parent; a parent that belongs to no tree falls back to the
    // bound tree at the top level.
    TBidSingleTree *tree = parentNode ? TBidSingleTree::TreeOf(parentNode) : m_tree;
    if (!tree) {
        tree = m_tree;
        parentNode = nullptr;
    }
    if (clearFirst) {
        tree->ClearNodes();
        parentNode = nullptr;
    }
    if (!document)
        throw TBidError(m_lastError);
    LoadInto(tree, parentNode);
}

void TBidTreeStream::LoadBytes(const QByteArray &bytes, TBidNode *parentNode, bool clearFirst)
{
    // QBuffer takes a non-const QByteArray pointer, so the bytes are copied; the buffer lives only
    // for the Load call.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    Load(&buffer, parentNode, clearFirst);
}

void TBidTreeStream::LoadInto(TBidSingleTree *tree, TBidNode *parentNode)
{
    // Whatever element holds the first "Node" found is taken as the container, and each of its
    // children is read as a node with its subtree.
    const TTagNode *first = m_document ? m_document->FindTag("Node") : nullptr;
    if (!first || !first->Parent())
        return;
    const TTagNode *container = first->Parent();
    // The nodes are built apart from the tree under a stand-in for the parent
    // (same level, so levels come out right) and join the tree in one step.
    TBidNode holder;
    holder.SetNodeLevel(parentNode ? parentNode->NodeLevel() : 0);
    std::vector<std::pair<const TTagNode *, TBidNode *>> pending;
    // Children are pushed in reverse so the stack pops them in document order. Each node's own
    // children are pushed in reverse after it is created, which gives a pre-order walk without
    // recursion where every child is appended after its earlier siblings.
    for (int i = container->ChildCount() - 1; i >= 0; --i)
        pending.emplace_back(container->Child(i), &holder);
    while (!pending.empty()) {
        auto [tag, parent] = pending.back();
        pending.pop_back();
        TBidNode *node = AddTagAsChild(*tag, parent);
        for (int i = tag->ChildCount() - 1; i >= 0; --i)
            pending.emplace_back(tag->Child(i), node);
    }
    // Row -1 appends the new nodes after parentNode's existing children, or after the existing
    // top-level nodes when parentNode is null.
    tree->Model()->InsertMany(parentNode, -1, holder.TakeDetachedChildren());
}

TBidNode *TBidTreeStream::AddTagAsChild(const TTagNode &tag, TBidNode *parentNode)
{
    // The node joins parentNode's detached children before FillNode runs, so a tag with a
    // malformed field still yields a node, carrying the error caption.
    TBidNode *node = parentNode->AppendDetached(std::make_unique<TBidNode>());
    FillNode(tag, node);
    return node;
}

void TBidTreeStream::FillTag(const TBidNode *node, TTagNode &tag)
{
    TBidXMLWriter::FillNodeTag(node, tag);
}

void TBidTreeStream::FillNode(const TTagNode &tag, TBidNode *node)
{
    // The caption is decoded outside the try, so it is always set; the catch replaces it only when
    // a later field fails.
    node->SetText(BidText::Decode(tag.GetAttribute("name")));
    try {
        node->SetNodeID(tag.GetIntAttribute("NodeID"));
        node->SetNodeLevel(tag.GetIntAttribute("NodeLevel"));
        node->SetFinished(tag.GetBoolAttribute("Finished"));
        node->SetPageBreak(tag.GetBoolAttribute("PageBreak"));
        node->SetShared(tag.GetBoolAttribute("Shared"));
        node->SetNodeType(ByteValue(tag, "NodeType"));
        node->SetFileKind(ByteValue(tag, "FileKind"));
    } catch (const TBidError &) {
        node->SetText(QStringLiteral(u"错误格式节点"));
    }
}

// --- writing -----------------------------------------------------------------

void TBidTreeStream::SetHeader(int libId, int boxId)
{
    // Once set, this header overrides the owning box for every later write from this stream.
    m_headerSet = true;
    m_headerLibId = libId;
    m_headerBoxId = boxId;
}

int TBidTreeStream::HeaderLibIDToWrite() const
{
    if (m_headerSet)
        return m_headerLibId;
    // Only a TBidTree has an owner here; any other TBidSingleTree, a tree without an owner, or a
    // LibKind other than 1 all write library 0.
    const auto *tree = qobject_cast<const TBidTree *>(m_tree);
    return tree && tree->Owner() && tree->Owner()->LibKind() == 1 ? 1 : 0;
}

int TBidTreeStream::HeaderBoxIDToWrite() const
{
    if (m_headerSet)
        return m_headerBoxId;
    const auto *tree = qobject_cast<const TBidTree *>(m_tree);
    return tree && tree->Owner() ? tree->Owner()->BoxID() : MissingID;
}

void TBidTreeStream::WriteTree(QIODevice *stream)
{
    // Each Write method emits one complete root element, and every start tag it opens is closed
    // before it returns.
    TBidXMLWriter w(stream);
    w.WriteRootStart("Tree", HeaderLibIDToWrite(), HeaderBoxIDToWrite());
    const TBidTreeModel *model = m_tree->Model();
    // Each top-level node goes out with its whole subtree, in model order, so the root holds the
    // full tree.
    for (int i = 0; i < model->TopCount(); ++i)
        w.WriteNode(model->Top(i), true);
    w.WriteEnd("Tree");
}

void TBidTreeStream::WriteSubtree(QIODevice *stream, const TBidNode *node)
{
    TBidXMLWriter w(stream);
    w.WriteRootStart("SubTree", HeaderLibIDToWrite(), HeaderBoxIDToWrite());
    // A top-level node has no parent to write, so its element sits directly under the SubTree
    // root.
    if (const TBidNode *parent = node->Parent()) {
        w.WriteNodeStart(parent, "ParentNode");
        w.WriteNode(node, true);
        w.WriteEnd("ParentNode");
    } else {
        w.WriteNode(node, true);
    }
    w.WriteEnd("SubTree");
}

void TBidTreeStream::WriteWithAncestors(QIODevice *stream, const TBidNode *node, bool withSubtree)
{
    std::vector<const TBidNode *> ancestors;
    // Ancestors are collected from the node upwards and then opened in reverse; for example C
    // under B under A gives [B, A], opened as A then B, and closed twice after C.
    for (const TBidNode *p = node->Parent(); p; p = p->Parent())
        ancestors.push_back(p);
    TBidXMLWriter w(stream);
    w.WriteRootStart("SubTree", HeaderLibIDToWrite(), HeaderBoxIDToWrite());
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        w.WriteNodeStart(*it, "ParentNode");
    w.WriteNode(node, withSubtree);
    // Each ancestor's start tag was left open, and one end tag per ancestor closes them innermost
    // first.
    for (size_t i = 0; i < ancestors.size(); ++i)
        w.WriteEnd("ParentNode");
    w.WriteEnd("SubTree");
}

// --- header and restoring ----------------------------------------------------

int TBidTreeStream::HeaderValue(QByteArrayView attribute) const
{
    // Without a parsed document every header value is MissingID.
    if (!m_document)
        return MissingID;
    // SubTree is looked up before Tree, so a document holding both uses the SubTree header.
    const TTagNode *header = m_document->FindTag("SubTree");
    if (!header)
        header = m_document->FindTag("Tree");
    if (!header)
        return MissingID;
    const QByteArray value = header->GetAttribute(attribute);
    // An empty attribute counts as missing without being parsed, and a non-number also becomes
    // MissingID; for example BidBoxID="abc" reads as -100.
    const std::optional<int> number = value.isEmpty() ? std::nullopt : ParseMarkupInt(value);
    return number ? *number : MissingID;
}

int TBidTreeStream::HeaderBoxID() const
{
    return HeaderValue("BidBoxID");
}

int TBidTreeStream::HeaderLibID() const
{
    return HeaderValue("BidLibID");
}

bool TBidTreeStream::Restore(QIODevice *stream, TBidBoxLocator &boxes)
{
    if (!Parse(stream))
        return false;
    const int libId = HeaderLibID();
    const int boxId = HeaderBoxID();
    // A library id other than 0 or 1, or a missing box id, skips the lookup and goes straight to
    // the message.
    TBidSingleTree *target =
        (libId == 0 || libId == 1) && boxId != MissingID ? boxes.FindBoxTree(libId, boxId) : nullptr;
    if (!target) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"无法恢复。还原的目标树不在。"));
        return false;
    }
    TBidLockGuard unlocked(target, false);

    // The chain of ancestors, outermost first.
    std::vector<const TTagNode *> chain;
    // The walk follows the first child of each ParentNode while that child is still a ParentNode,
    // so only the first chain is taken; the node elements below the innermost one are left for
    // LoadInto.
    for (const TTagNode *t = m_document->FindTag("ParentNode"); t && t->Name() == "ParentNode"; t = t->Child(0))
        chain.push_back(t);

    TBidTreeModel *model = target->Model();
    TBidNode *current = nullptr;
    // Each ancestor is matched by NodeID among the children of the one found before it, starting
    // at the top level while current is null; the first match wins.
    for (const TTagNode *tag : chain) {
        std::optional<int> id;
        try {
            id = tag->GetIntAttribute("NodeID");
        } catch (const TBidError &) {
            // A malformed id matches nothing: the ancestor is made anew.
        }
        TBidNode *found = nullptr;
        for (int i = 0; id && i < model->ChildCount(current); ++i) {
            TBidNode *candidate = model->ChildOf(current, i);
            if (candidate->NodeID() == *id) {
                found = candidate;
                break;
            }
        }
        if (!found) {
            // An unmatched ancestor is appended as a last child and filled from its tag. The next
            // search then runs among its empty children, so every deeper ancestor is made anew as
            // well.
            found = target->AppendNode(current, QString());
            FillNode(*tag, found);
        }
        current = found;
    }
    // current is the innermost ancestor, or null when the document has no ParentNode, in which
    // case the nodes load at the top level.
    LoadInto(target, current);
    target->MarkModified(bcInserted);
    return true;
}
