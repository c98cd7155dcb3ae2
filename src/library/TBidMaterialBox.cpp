/*
 * A user-library material box whose command states come from the free-structure rules that
 * extension boxes share.
 */
#include "TBidMaterialBox.h"

#include "BidLibGlobals.h"
#include "TBidCommands.h"
#include "TBidTree.h"

TBidMaterialBox::TBidMaterialBox(int boxId, QObject *parent) : TBidDataBox(1, boxId, parent)
{
}

void TBidMaterialBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    UpdateFreeBoxActions(*this, c);
}

// Creation commands and new heading are on whatever is selected. Paste also needs a single
// selection and nodes on the clipboard. The node commands need a selection. Revert, clearing,
// sorting and project commands are turned off.
void TBidMaterialBox::UpdateFreeBoxActions(TBidDataBox &box, TBidCommands &c)
{
    const TBidTree *tree = box.Tree();
    const bool clipboard = ClipboardHasNodesHook() && ClipboardHasNodesHook()();
    SetAll(c, {"actHangup", "actNewWordFile", "actNewExcelFile", "actHangDir", "actSplitDocFile", "actImportOld"},
           true);
    c.SetEnabled("actPaste", !tree->MultiSelecting() && clipboard);
    c.SetEnabled("actNewTitle", true);
    const TBidNode *n = tree->Selected();
    if (!n)
        return;
    SetAll(c,
           {"actCopy", "actCut", "actDelete", "actShare", "actNoShare", "actMoveUp", "actMoveDown", "actRenameTitle",
            "actNodeInfo", "actSaveAsTemp"},
           true);
    c.SetEnabled("actUpgrade", n->Parent() != nullptr);
    const TBidNode *before = n->PrevSibling();
    // Degrade is offered only when the previous sibling exists and is not a file node.
    c.SetEnabled("actDegrade", before && !before->IsFileNode());
    c.SetEnabled("actNewChildTitle", !n->IsFileNode());
    SetAll(c, {"actRevert", "actClearBox", "actSortByTime", "actSortByPrjLX"}, false);
    DisableProjectCommands(c);
}
