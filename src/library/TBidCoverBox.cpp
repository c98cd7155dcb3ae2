/*
 * Cover box of the system library. It layers administrator-only rules on top of the data box's
 * command states, and it copies a selected picture node's file to a temporary path, inserts it
 * into an editor document and removes that file afterwards.
 */
#include "TBidCoverBox.h"

#include "BidLibGlobals.h"
#include "BidNodeKinds.h"
#include "TBidCommands.h"
#include "TBidTree.h"

#include "platform/core/Prompt.h"

#include <QFile>
#include <QScopeGuard>

TBidCoverBox::TBidCoverBox(int boxId, QObject *parent) : TBidDataBox(0, boxId, parent)
{
    // Dragging is decided once, by the user signed in when the box is built.
    SetDragEnabled(CurrentUserIsAdmin());
}

void TBidCoverBox::UpdateActions(TBidCommands &c)
{
    // The base states come first; every state set below overrides them.
    TBidDataBox::UpdateActions(c);
    const bool admin = CurrentUserIsAdmin();
    const TBidTree *tree = Tree();
    const bool clipboard = ClipboardHasNodesHook() && ClipboardHasNodesHook()();
    SetAll(c, {"actHangup", "actNewWordFile", "actNewExcelFile", "actHangDir", "actSplitDocFile", "actImportOld"},
           admin);
    // Paste needs an administrator, a single selection, an installed clipboard hook and a
    // clipboard that holds nodes.
    c.SetEnabled("actPaste", admin && !tree->MultiSelecting() && clipboard);
    c.SetEnabled("actNewTitle", admin);
    const TBidNode *n = tree->Selected();
    // With nothing selected, the selection-dependent commands keep the states the base update gave
    // them.
    if (!n)
        return;
    SetAll(c, {"actCopy", "actNodeInfo", "actSaveAsTemp"}, true);
    SetAll(c, {"actCut", "actDelete", "actMoveUp", "actMoveDown", "actUpgrade", "actRenameTitle"}, admin);
    // Degrading needs a previous sibling that is not a file node.
    c.SetEnabled("actDegrade", admin && SelectedHasTitleBefore());
    c.SetEnabled("actNewChildTitle", admin && !n->IsFileNode());
    c.SetEnabled("actInsertPicToFile", n->IsFileNode() && BidNodeKinds::IsPictureKind(n->FileKind()));
    SetAll(c,
           {"actShare", "actNoShare", "actRevert", "actClearBox", "actSortByTime", "actSortByPrjLX", "actCreateBidDoc",
            "actPackBid", "actCalculateYS", "actCalculateYD", "actRSManage", "actSBManage", "actImportQuarix",
            "actImportTPrj"},
           false);
}

void TBidCoverBox::InsertCoverPicture(TCoverPictureTarget *target)
{
    if (!target || !target->IsActive())
        return;
    const TBidNode *node = Tree()->Selected();
    if (!node || !node->IsFileNode() || !BidNodeKinds::IsPictureKind(node->FileKind()))
        return;
    // The guard removes whatever path m_picturePath holds when the method leaves, whether
    // InsertPicture returned or threw; on the empty-path return it removes nothing.
    const auto removeFile = qScopeGuard([this] {
        if (!m_picturePath.isEmpty())
            QFile::remove(m_picturePath);
    });
    m_picturePath.clear();
    // ExtractNodeFile writes the node's stored file to a temporary path and returns it, or returns
    // empty when the node has no file row.
    m_picturePath = ExtractNodeFile(node, QString());
    // Without its file row the node gives no file, and nothing is inserted.
    if (m_picturePath.isEmpty()) {
        ShowMessage(QStringLiteral(u"提示"), node->Text() + QStringLiteral(u"节点挂接文件记录丢失"), TMsgIcon::Warning);
        return;
    }
    target->InsertPicture(m_picturePath);
}
