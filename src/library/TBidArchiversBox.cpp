#include "TBidArchiversBox.h"

#include "TBidCommands.h"
#include "TBidTree.h"

TBidArchiversBox::TBidArchiversBox(int boxId, QObject *parent) : TBidDataBox(1, boxId, parent)
{
    SetSaveEdits(false);
    Tree()->SetBidLocked(true);
    SetDragEnabled(false);
}

void TBidArchiversBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    SetAll(c, {"actHangup", "actNewWordFile", "actNewExcelFile", "actPaste", "actNewTitle"}, false);
    const TBidNode *n = Tree()->Selected();
    if (!n)
        return;
    const int level = n->Depth();
    SetAll(c, {"actCopy", "actNodeInfo", "actSaveAsTemp"}, level > 0);
    SetAll(c, {"actDelete", "actSortByTime", "actSortByPrjLX"}, true);
    SetAll(c,
           {"actCut", "actShare", "actNoShare", "actMoveUp", "actMoveDown", "actUpgrade", "actDegrade",
            "actRenameTitle", "actNewChildTitle", "actRevert", "actClearBox"},
           false);
    DisableProjectCommands(c);
}
