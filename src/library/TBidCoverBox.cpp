#include "TBidCoverBox.h"

#include "BidLibGlobals.h"
#include "BidNodeKinds.h"
#include "TBidCommands.h"
#include "TBidTree.h"

TBidCoverBox::TBidCoverBox(int boxId, QObject *parent) : TBidDataBox(0, boxId, parent)
{
    SetDragEnabled(CurrentUserIsAdmin());
}

void TBidCoverBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    const bool admin = CurrentUserIsAdmin();
    const TBidTree *tree = Tree();
    const bool clipboard = ClipboardHasNodesHook() && ClipboardHasNodesHook()();
    SetAll(c, {"actHangup", "actNewWordFile", "actNewExcelFile", "actHangDir", "actSplitDocFile", "actImportOld"},
           admin);
    c.SetEnabled("actPaste", admin && !tree->MultiSelecting() && clipboard);
    c.SetEnabled("actNewTitle", admin);
    const TBidNode *n = tree->Selected();
    if (!n)
        return;
    SetAll(c, {"actCopy", "actNodeInfo", "actSaveAsTemp"}, true);
    SetAll(c, {"actCut", "actDelete", "actMoveUp", "actMoveDown", "actUpgrade", "actRenameTitle"}, admin);
    c.SetEnabled("actDegrade", admin && SelectedHasTitleBefore());
    c.SetEnabled("actNewChildTitle", admin && !n->IsFileNode());
    c.SetEnabled("actInsertPicToFile", n->IsFileNode() && BidNodeKinds::IsPictureKind(n->FileKind()));
    SetAll(c,
           {"actShare", "actNoShare", "actRevert", "actClearBox", "actSortByTime", "actSortByPrjLX", "actCreateBidDoc",
            "actPackBid", "actCalculateYS", "actCalculateYD", "actRSManage", "actSBManage", "actImportQuarix",
            "actImportTPrj"},
           false);
}
