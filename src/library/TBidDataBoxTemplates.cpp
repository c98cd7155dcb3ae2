// The data box's node information and its saving of nodes as templates;
// both open dialogs of the library's forms (BidLibDialogs).
#include "TBidDataBox.h"

#include "BidLibDialogs.h"
#include "TBidTree.h"

void TBidDataBox::NodeInfo()
{
    TBidNode *node = Tree()->Selected();
    if (!node || !BidLibDialogs().NodeInfo)
        return;
    BidLibDialogs().NodeInfo(this, node, true);
    Tree()->MarkModified(0);
}

bool TBidDataBox::SaveAsTemp()
{
    TBidTree *tree = Tree();
    if (!tree->Selected())
        return false;
    if (tree->MultiSelecting())
        return SaveNodesAsTemplate(tree->GetSelectedNodes());
    return SaveNodeAsTemplate(tree->Selected());
}

bool TBidDataBox::SaveNodeAsTemplate(TBidNode *node)
{
    return node && BidLibDialogs().AddAsTemplate && BidLibDialogs().AddAsTemplate(node);
}

bool TBidDataBox::SaveNodesAsTemplate(QList<TBidNode *> nodes)
{
    return !nodes.isEmpty() && BidLibDialogs().AddNodesAsTemplate && BidLibDialogs().AddNodesAsTemplate(nodes);
}
