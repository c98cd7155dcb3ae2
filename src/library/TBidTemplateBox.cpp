#include "TBidTemplateBox.h"

#include "BidLibGlobals.h"
#include "TBidCommands.h"
#include "TBidTree.h"

TBidTemplateBox::TBidTemplateBox(int boxId, QObject *parent) : TBidDataBox(1, boxId, parent)
{
}

void TBidTemplateBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    const TBidNode *n = Tree()->Selected();
    const int level = n ? n->Depth() : -1;
    const bool clipboard = ClipboardHasNodesHook() && ClipboardHasNodesHook()();
    c.SetEnabled("actPaste", n && level > 0 && clipboard);
    c.SetEnabled("actNewTitle", n && level > 1);
    c.SetEnabled("actHangup", n && level > 0);
    if (!n)
        return;
    SetAll(c, {"actUpgrade", "actDegrade", "actCopy", "actCut", "actDelete"}, level > 1);
    c.SetEnabled("actNewChildTitle", level > 0 && !n->IsFileNode());
    SetAll(c, {"actNewWordFile", "actNewExcelFile"}, n->NodeType() != ntTemplateCategory);
    SetAll(c, {"actMoveUp", "actMoveDown", "actRenameTitle", "actNodeInfo"}, true);
    SetAll(c,
           {"actShare", "actNoShare", "actRevert", "actSortByTime", "actSortByPrjLX", "actSaveAsTemp", "actClearBox"},
           false);
    DisableProjectCommands(c);
}
