// The data box's part of the main window's command update.
#include "TBidDataBox.h"

#include "TBidCommands.h"
#include "TBidTree.h"

// Applies one enabled state to every named command. The names are passed as a brace list, so
// callers switch off a whole group in one call.
void TBidDataBox::SetAll(TBidCommands &commands, std::initializer_list<const char *> names, bool enabled)
{
    for (const char *name : names)
        commands.SetEnabled(name, enabled);
}

void TBidDataBox::DisableProjectCommands(TBidCommands &commands)
{
    SetAll(commands,
           {"actInsertPicToFile", "actCreateBidDoc", "actPackBid", "actCalculateYS", "actCalculateYD", "actRSManage",
            "actSBManage", "actImportQuarix", "actImportTPrj"},
           false);
}

// Runs first, ahead of any kind-specific settings. With no node selected it also switches off the
// node, tool and bid-document commands.
void TBidDataBox::UpdateActions(TBidCommands &commands)
{
    // LibKind 1 is the user library; its save state is shown from SaveEdits. The system library's
    // save state is shown from whether the user is an administrator.
    if (LibKind() == 1)
        commands.ShowUserLibSaveState(!SaveEdits());
    else
        commands.ShowSysLibSaveState(!CurrentUserIsAdmin());

    const TBidTree *tree = Tree();
    if (tree->Selected()) {
        // While a caption is being edited in place, the edit shortcuts stay off so the editor gets
        // those keys.
        commands.SetEditShortcuts(!tree->IsEditing());
        commands.SetEnabled("actNodeInfo", true);
        return;
    }
    SetAll(commands,
           {"actCopy", "actCut", "actDelete", "actShare", "actNoShare", "actMoveUp", "actMoveDown", "actUpgrade",
            "actDegrade", "actRenameTitle", "actNewChildTitle", "actRevert", "actSortByTime", "actSortByPrjLX",
            "actClearBox", "actInsertPicToFile", "actCalculateYS", "actCalculateYD", "actRSManage", "actSBManage",
            "actImportQuarix", "actImportTPrj", "actCreateBidDoc", "actPackBid"},
           false);
    // Split-document is offered exactly when Hangup already is, so whatever decided Hangup must
    // run before this line.
    commands.SetEnabled("actSplitDocFile", commands.Enabled("actHangup"));
    commands.SetEnabled("actSaveAsTemp", true);
}
