// The data box's clipboard operations (copy, cut, paste, copying nodes with
// their files between boxes and libraries) and sharing.
#include "TBidDataBox.h"

#include "BidLibGlobals.h"
#include "BidNodeKinds.h"
#include "TBidClipboard.h"
#include "TBidNode.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"
#include "TBidTreeStream.h"
#include "TBidXMLWriter.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/db/Database.h"

#include <QBuffer>
#include <QHash>
#include <QScopeGuard>

#include <optional>

namespace {

// Writes the nodes of a copy: the NodeIDs of the copy's new file rows and
// no share marks; the source nodes stay as they are.
class TCopyWriter final : public TBidXMLWriter
{
public:
    // Only a reference to `ids` is kept, so the hash must outlive the writer; CopyMarkup's local
    // hash does.
    TCopyWriter(QIODevice *stream, const QHash<const TBidNode *, int> &ids) : TBidXMLWriter(stream), m_ids(ids) {}

    // Nodes missing from `ids` keep the tags FillNodeTag gave them. Nodes in it get their NodeID
    // replaced by the copy's new row id, and Shared forced to false. All other attributes keep
    // their order and values.
    void FillTag(const TBidNode *node, TTagNode &tag) override
    {
        FillNodeTag(node, tag);
        const auto it = m_ids.constFind(node);
        if (it == m_ids.cend())
            return; // the parent element keeps what it has
        // The attributes are copied out first because ClearAttributes drops them and the tag is
        // then rebuilt in the same order.
        std::vector<std::pair<QByteArray, QByteArray>> attributes;
        for (int i = 0; i < tag.AttributeCount(); ++i)
            attributes.emplace_back(tag.AttributeName(i), tag.AttributeValue(i));
        tag.ClearAttributes();
        for (auto &[name, value] : attributes) {
            if (name == "NodeID")
                tag.AddIntAttribute(name, *it);
            else if (name == "Shared")
                tag.AddBoolAttribute(name, false);
            else
                tag.AddAttribute(name, value);
        }
    }

private:
    const QHash<const TBidNode *, int> &m_ids;
};

// `node` with its subtree under its parent (the sharing and copying form),
// with the ids of `ids`.
QByteArray CopyMarkup(const TBidNode *node, const QHash<const TBidNode *, int> &ids)
{
    // The writer sits in an inner scope so it is destroyed before `markup` is returned.
    QByteArray markup;
    QBuffer buffer(&markup);
    buffer.open(QIODevice::WriteOnly);
    const TBidTreeStream header(TBidSingleTree::TreeOf(node));
    {
        TCopyWriter w(&buffer, ids);
        w.WriteRootStart("SubTree", header.HeaderLibIDToWrite(), header.HeaderBoxIDToWrite());
        // A node with a parent is wrapped in a ParentNode element for that parent, written with
        // WriteNodeStart, so it is never closed by a WriteEnd("ParentNode").
        if (const TBidNode *parent = node->Parent()) {
            w.WriteNodeStart(parent, "ParentNode");
            w.WriteNode(node, true);
            w.WriteEnd("ParentNode");
        } else {
            w.WriteNode(node, true);
        }
        w.WriteEnd("SubTree");
    }
    return markup;
}

// Nodes whose files live in a row of the library's node-file table.
bool HasFileRow(const TBidNode *node)
{
    // Title nodes and nodes with NodeID 0 never have a row, whatever else they hold.
    return node->NodeID() > 0 && (node->NodeType() == ntFile || node->NodeType() == ntProject);
}

const QString kAdminOnly = QStringLiteral(u"只有系统管理员才能修改系统标书库。");

} // namespace

// Null when the node's tree is not a TBidTree or its owner is not a data box, for example a node
// already removed from its tree.
TBidDataBox *TBidDataBox::BoxOfNode(const TBidNode *node)
{
    auto *tree = qobject_cast<TBidTree *>(TBidSingleTree::TreeOf(node));
    return tree ? dynamic_cast<TBidDataBox *>(tree->Owner()) : nullptr;
}

// --- copy, cut, paste --------------------------------------------------------------

void TBidDataBox::Copy()
{
    // Copying only records the selected nodes on the shared clipboard. No file rows are touched
    // until a paste.
    if (!CommandAllowed("actCopy"))
        return;
    const TBidMultipleTree::NodeList nodes = Tree()->GetSelectedNodes();
    if (nodes.isEmpty())
        return;
    BidClipboard().SetCopied(nodes);
}

// The nodes stay in place. Only a later paste removes them, through RemoveCutNodes on their own
// box.
void TBidDataBox::Cut()
{
    if (!CommandAllowed("actCut"))
        return;
    const TBidMultipleTree::NodeList nodes = Tree()->GetSelectedNodes();
    if (nodes.isEmpty())
        return;
    TBidClipboard &clipboard = BidClipboard();
    clipboard.SetCopied(nodes);
    clipboard.MarkCut();
}

void TBidDataBox::Paste()
{
    if (!CommandAllowed("actPaste"))
        return;
    TBidNode *target = Tree()->Selected();
    // A file node cannot hold children, so pasting on one pastes into its parent; a file node at
    // the top level yields a top-level paste.
    if (target && target->IsFileNode())
        target = target->Parent();
    emit Tree()->busyChanged(true);
    // The scope guard clears the busy state even when PasteNodes throws.
    const auto idle = qScopeGuard([this] { emit Tree()->busyChanged(false); });
    PasteNodes(target);
}

TBidNode *TBidDataBox::PasteNodes(TBidNode *target)
{
    TBidClipboard &clipboard = BidClipboard();
    // Clipboard entries whose nodes were deleted since the copy are dropped; the user is warned
    // once if any were.
    if (clipboard.PurgeDeleted() > 0)
        ShowMessage(QStringLiteral(u"警告"), QStringLiteral(u"有些正在复制的节点可能已经被删除,因此不会被粘贴!"),
                    TMsgIcon::Warning);
    if (!clipboard.HasNodes()) {
        clipboard.Clear();
        return nullptr;
    }
    if (!MayChange())
        throw TBidError(kAdminOnly);
    // A target that is no longer in this box's model falls back to the top level.
    if (target && !Tree()->Model()->Contains(target))
        target = nullptr;

    const QList<TBidNode *> entries = clipboard.Nodes();
    const bool cut = clipboard.Mode() == TBidClipboard::cmCut;
    // With several entries, each is copied alone by CopyNodeTo, without its children. A single
    // entry is copied with its whole subtree by CopySubtreeTo.
    const bool several = entries.size() > 1;
    TBidDataBox *source = BoxOfNode(entries.first());
    // A node cut and pasted onto itself or below itself would go with its own copy.
    if (cut && !several && target && (target == entries.first() || target->HasAsAncestor(entries.first()))) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"不能把剪切的节点粘贴到它自己或它的下级节点中。"),
                    TMsgIcon::Warning);
        return nullptr;
    }

    // The copies and their new rows come first, in one transaction with the
    // tree that refers to them; nothing of the source goes before they are stored.
    m_lostFiles.clear();
    QList<TBidNode *> copies;
    {
        Db::TWriteTransaction transaction(Database());
        // While this flag is set, CopySubtreeTo does not open its own transaction and relies on
        // this one.
        m_inPaste = true;
        try {
            if (several) {
                for (TBidNode *entry : entries)
                    if (TBidNode *copy = CopyNodeTo(entry, target))
                        copies.append(copy);
            } else {
                // The cut marks are cleared before the subtree is copied; the catch below puts
                // them back with MarkCut if the paste fails.
                if (cut)
                    clipboard.ClearCutMarks();
                if (TBidNode *copy = CopySubtreeTo(entries.first(), target))
                    copies.append(copy);
            }
            // SaveTree runs inside the transaction, so the new rows and the tree that refers to
            // them are committed together.
            SaveTree();
            transaction.commit();
        } catch (...) {
            // On failure the copies leave the model and the exception goes on. The uncommitted
            // transaction takes the new rows with it, and the source is untouched.
            m_inPaste = false;
            for (TBidNode *copy : std::as_const(copies))
                Tree()->Model()->Delete(copy);
            if (cut)
                clipboard.MarkCut();
            throw;
        }
        m_inPaste = false;
    }

    // Only after the commit are the source nodes removed. When the source box cannot be found,
    // nothing is removed and the clipboard keeps its cut entries.
    if (cut && source) {
        source->RemoveCutNodes(entries);
        clipboard.Clear();
    }
    // Lost files are collected during the copy and reported once, after the paste has been stored.
    if (!m_lostFiles.isEmpty()) {
        QString text;
        for (const QString &caption : std::as_const(m_lostFiles))
            text += caption + QStringLiteral(u"节点挂接文件记录丢失\n");
        text += QStringLiteral(u"这些节点已粘贴，但没有挂接文件。");
        ShowMessage(QStringLiteral(u"提示"), text, TMsgIcon::Warning);
    }
    return copies.isEmpty() ? nullptr : copies.first();
}

void TBidDataBox::RemoveCutNodes(const QList<TBidNode *> &entries)
{
    TBidTree *tree = Tree();
    const bool several = entries.size() > 1;
    {
        // With several entries, only each entry's own row goes. A single entry takes the rows of
        // its whole subtree, matching what the paste copied.
        Db::TWriteTransaction transaction(Database());
        for (TBidNode *entry : entries) {
            if (several) {
                if (HasFileRow(entry))
                    DeleteFileRecord(LibKind(), entry->NodeID());
            } else {
                entry->ForEachInSubtree([this](TBidNode *n) {
                    if (HasFileRow(n))
                        DeleteFileRecord(LibKind(), n->NodeID());
                });
            }
        }
        transaction.commit();
    }
    if (several) {
        TBidTreeModel *model = tree->Model();
        for (TBidNode *entry : entries) {
            // The children stand, in their order, just before the entry.
            while (TBidNode *child = entry->FirstChild())
                model->Move(child, entry->Parent(), entry->Index());
            model->Delete(entry);
        }
        tree->MarkModified(bcDeleted);
    } else {
        tree->DeleteNode(entries.first());
    }
    // The stored tree no longer refers to the rows that went.
    if (MayChange())
        SaveTree();
}

// A failed copy is skipped; `first` is the first copy that succeeded, or null.
TBidNode *TBidDataBox::CopyNodesTo(const QList<TBidNode *> &nodes, TBidNode *target)
{
    TBidNode *first = nullptr;
    for (TBidNode *node : nodes) {
        TBidNode *copy = CopyNodeTo(node, target);
        if (!first)
            first = copy;
    }
    return first;
}

TBidNode *TBidDataBox::CopyNodeTo(TBidNode *node, TBidNode *target)
{
    if (!node)
        return nullptr;
    // The copy goes to the box that owns `target`, which may be another box or library, and is
    // null when no box owns it.
    TBidDataBox *box = target ? BoxOfNode(target) : this;
    if (!box)
        return nullptr;
    TBidTree *tree = box->Tree();
    TBidNode *copy = tree->AppendNode(target, node->Text());
    if (!copy)
        return nullptr;
    if (box != this)
        box->m_lostFiles.clear();
    try {
        box->CopyNodeWithFile(node, copy);
    } catch (...) {
        tree->Model()->Delete(copy);
        throw;
    }
    if (box != this)
        m_lostFiles += box->m_lostFiles;
    // Assign copied the source's share mark, so it is turned off explicitly.
    copy->SetShared(false);
    tree->MarkModified(bcSiblingAdded);
    return copy;
}

void TBidDataBox::CopyNodeWithFile(const TBidNode *source, TBidNode *target)
{
    if (!source || !target)
        return;
    target->Assign(*source);
    // What a node's box keeps in its data (a recycle entry's stream, a
    // sharing user) and the cut mark belong to the source, not the copy.
    target->SetData(QVariant());
    target->SetCut(false);
    int nodeId = 0;
    // Title nodes never get a row. A failed duplicate leaves NodeID 0, but only file and project
    // nodes are reported as lost.
    if (source->NodeID() > 0 && source->NodeType() != ntTitle) {
        const TBidDataBox *sourceBox = BoxOfNode(source);
        const TBidDataBox *targetBox = BoxOfNode(target);
        const int sourceLib = sourceBox ? sourceBox->LibKind() : LibKind();
        const int targetLib = targetBox ? targetBox->LibKind() : LibKind();
        // The owner comes from the source's box, so a file another user shares is read from that
        // user's row; a node without a box uses 0.
        nodeId = DuplicateNodeFile(sourceLib, targetLib, source->NodeID(), sourceBox ? sourceBox->FileOwnerOf(source) : 0);
        if (nodeId < 0) {
            nodeId = 0;
            if (HasFileRow(source))
                m_lostFiles.append(source->Text());
        }
    }
    target->SetNodeID(nodeId);
}

TBidNode *TBidDataBox::CopySubtreeTo(TBidNode *node, TBidNode *target)
{
    if (!node)
        return nullptr;
    TBidDataBox *box = target ? BoxOfNode(target) : this;
    if (!box)
        return nullptr;
    const TBidDataBox *sourceBox = BoxOfNode(node);
    const int sourceLib = sourceBox ? sourceBox->LibKind() : LibKind();
    const int targetLib = box->LibKind();

    // Rows made before a failure go again with the transaction.
    std::optional<Db::TWriteTransaction> transaction;
    // The transaction is opened on the target library's connection, so rows made before a throw
    // are rolled back.
    if (!m_inPaste)
        transaction.emplace(DatabaseOf(targetLib));
    QHash<const TBidNode *, int> ids;
    // Every node in the subtree gets an entry, 0 for titles and lost files, so CopyMarkup rewrites
    // each NodeID.
    node->ForEachInSubtree([&](TBidNode *n) {
        int nodeId = 0;
        if (n->NodeID() > 0 && n->NodeType() != ntTitle) {
            nodeId = DuplicateNodeFile(sourceLib, targetLib, n->NodeID(), sourceBox ? sourceBox->FileOwnerOf(n) : 0);
            if (nodeId < 0) {
                nodeId = 0;
                if (HasFileRow(n))
                    m_lostFiles.append(n->Text());
            }
        }
        ids.insert(n, nodeId);
    });

    box->LoadNodes(CopyMarkup(node, ids), target);
    // LoadNodes appends the copy, so the new node is `target`'s last child, or the last top-level
    // node when there is no target.
    TBidNode *copy = target ? target->LastChild() : box->Tree()->Model()->LastTop();
    box->Tree()->MarkModified(bcSiblingAdded);
    if (transaction)
        transaction->commit();
    return copy;
}

int TBidDataBox::DuplicateNodeFile(int sourceLib, int targetLib, int nodeId, int ownerId)
{
    QByteArray stream;
    QString keywords;
    // The owner filter of ReadFileRecord applies, so a row of another user yields -1 unless its
    // owner is passed.
    if (ReadFileRecord(sourceLib, nodeId, &stream, &keywords, ownerId) < 0)
        return -1;
    return InsertFileRecord(targetLib, stream, keywords);
}

// --- sharing -------------------------------------------------------------------------

void TBidDataBox::ShareNode()
{
    TBidNode *node = Tree()->Selected();
    if (!node || !CommandAllowed("actShare"))
        return;
    node->SetShared(true);
    // Marking the tree modified makes the next SaveBox rewrite the share rows.
    Tree()->MarkModified(bcSiblingAdded);
}

void TBidDataBox::UnshareNode()
{
    TBidNode *node = Tree()->Selected();
    if (!node || !CommandAllowed("actNoShare"))
        return;
    // The share row goes only at the next save, like the share mark itself.
    node->SetShared(false);
    Tree()->MarkModified(bcSiblingAdded);
}
