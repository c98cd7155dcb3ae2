#include "TBidProjectBox.h"

#include "BidLibGlobals.h"
#include "TBidCommands.h"
#include "TBidTree.h"

TBidProjectBox::TBidProjectBox(int boxId, QObject *parent) : TBidDataBox(1, boxId, parent)
{
}

void TBidProjectBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    const TBidTree *tree = Tree();
    const TBidNode *n = tree->Selected();
    const int level = n ? n->Depth() : -1;
    const bool clipboard = ClipboardHasNodesHook() && ClipboardHasNodesHook()();
    SetAll(c, {"actHangup", "actNewWordFile", "actNewExcelFile", "actHangDir", "actSplitDocFile", "actImportOld"},
           n != nullptr);
    c.SetEnabled("actPaste", n && clipboard && !tree->MultiSelecting());
    c.SetEnabled("actNewTitle", n && level > 0);
    if (!n)
        return;
    SetAll(c,
           {"actDelete", "actShare", "actNoShare", "actMoveUp", "actMoveDown", "actRenameTitle", "actSaveAsTemp"},
           true);
    SetAll(c, {"actRevert", "actSortByTime", "actSortByPrjLX", "actClearBox", "actInsertPicToFile"}, false);
    SetAll(c, {"actCut", "actCopy"}, level > 0);
    c.SetEnabled("actNewChildTitle", !n->IsFileNode() && level <= 7);
    c.SetEnabled("actUpgrade", level > 1);
    const TBidNode *before = n->PrevSibling();
    c.SetEnabled("actDegrade", n->NodeType() != ntProject && before && !before->IsFileNode());
    SetAll(c,
           {"actCalculateYS", "actCalculateYD", "actRSManage", "actSBManage", "actImportQuarix", "actImportTPrj",
            "actCreateBidDoc", "actPackBid"},
           true);
}
