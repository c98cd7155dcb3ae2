/*
 * Copies a node, and with withChildren its subtree, from the data box that holds it into another
 * box's tree, making for each file or project node a fresh copy of its file row in the target
 * library. All rows are written under one write transaction; if anything throws, the partly made
 * copy is deleted from the tree and the error is thrown again.
 */
#include "TemplateNodeCopy.h"

#include "BidNodeKinds.h"
#include "TBidDataBox.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"

#include "platform/db/Database.h"

#include <utility>
#include <vector>

namespace TemplateNodeCopy {

TBidDataBox *BoxOf(const TBidNode *node)
{
    // A node whose tree is not a TBidTree, or whose tree's owner is not a data box, gives null.
    auto *tree = qobject_cast<TBidTree *>(TBidSingleTree::TreeOf(node));
    return tree ? dynamic_cast<TBidDataBox *>(tree->Owner()) : nullptr;
}

namespace {

// A copy of the file row of `node` (of `source`) in library `targetLib`; 0 without a row.
int DuplicateRow(TBidDataBox *source, const TBidNode *node, int targetLib)
{
    // Only file and project nodes have a file row; any other node gets NodeID 0.
    if (node->NodeType() != ntFile && node->NodeType() != ntProject)
        return 0;
    QByteArray stream;
    QString keywords;
    // A negative result from the read means the row could not be read, and the copy gets NodeID 0.
    if (TBidDataBox::ReadFileRecord(source->LibKind(), node->NodeID(), &stream, &keywords, source->FileOwnerOf(node)) < 0)
        return 0;
    const int id = TBidDataBox::InsertFileRecord(targetLib, stream, keywords);
    return id > 0 ? id : 0;
}

} // namespace

TBidNode *CopyNodeTree(TBidDataBox *target, TBidNode *node, TBidNode *parent, bool withChildren)
{
    TBidDataBox *source = BoxOf(node);
    if (!target || !source)
        return nullptr;
    TBidTree *tree = target->Tree();
    Db::TWriteTransaction transaction(target->Database());
    TBidNode *copy = nullptr;
    try {
        // Pairs of (source node, parent of its copy), in tree order.
        std::vector<std::pair<TBidNode *, TBidNode *>> pending{{node, parent}};
        while (!pending.empty()) {
            auto [from, under] = pending.back();
            pending.pop_back();
            TBidNode *made = tree->AppendNode(under, from->Text());
            // The first node made is the root copy: the one returned, and the one deleted with its
            // subtree on failure.
            if (!copy)
                copy = made;
            // Assign comes first because it would also bring over the source's NodeID and shared
            // flag, which the next two lines overwrite.
            made->Assign(*from);
            made->SetNodeID(DuplicateRow(source, from, target->LibKind()));
            made->SetShared(false);
            if (withChildren)
                for (int i = from->ChildCount() - 1; i >= 0; --i)
                    pending.emplace_back(from->Child(i), made);
        }
        // Nothing is committed unless every node of the subtree was copied.
        transaction.commit();
    } catch (...) {
        if (copy)
            tree->Model()->Delete(copy);
        throw;
    }
    tree->MarkModified(2);
    return copy;
}

} // namespace TemplateNodeCopy
