/*
 * Keeps the process-wide library pointers and hooks behind plain accessor functions. The three
 * pointers are set from outside and start null. The recent lists and the hooks are function-local
 * statics created on first call, so they exist before anyone installs into them.
 */
#include "BidLibGlobals.h"

#include "TBidBox.h"
#include "TBidTree.h"
#include "TRecentNodes.h"
#include "TSysBidLib.h"
#include "TUserBidLib.h"

namespace {
TBidCommands *g_commands = nullptr;
TSysBidLib *g_sysLib = nullptr;
TUserBidLib *g_userLib = nullptr;
} // namespace

TBidCommands *BidCommands() { return g_commands; }
void SetBidCommands(TBidCommands *commands) { g_commands = commands; }
TSysBidLib *SysBidLib() { return g_sysLib; }
TUserBidLib *UserBidLib() { return g_userLib; }
void SetSysBidLib(TSysBidLib *lib) { g_sysLib = lib; }
void SetUserBidLib(TUserBidLib *lib) { g_userLib = lib; }

// Any kind other than 0 or 1 gives null.
TBidLib *BidLibOfKind(int libKind)
{
    if (libKind == 0)
        return g_sysLib;
    if (libKind == 1)
        return g_userLib;
    return nullptr;
}

TRecentNodes &RecentSysNodes()
{
    static TRecentNodes list(8);
    return list;
}

TRecentNodes &RecentUserNodes()
{
    static TRecentNodes list(8);
    return list;
}

// A box of kind 1 uses the user list; every other kind, unknown ones included, falls back to the
// system list.
TRecentNodes &RecentNodesOf(const TBidBox &box)
{
    return box.LibKind() == 1 ? RecentUserNodes() : RecentSysNodes();
}

std::function<void()> &SaveEditedFilesHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void(TBidNode *node, bool offerSave)> &OpenNodeFileHook()
{
    static std::function<void(TBidNode *, bool)> hook;
    return hook;
}

std::function<bool()> &ClipboardHasNodesHook()
{
    static std::function<bool()> hook;
    return hook;
}

std::function<bool(TBidDataBox &box, const QString &path, TBidNode **node)> &AttachFileHook()
{
    static std::function<bool(TBidDataBox &, const QString &, TBidNode **)> hook;
    return hook;
}

// Null when the library of that kind is not set or has no box with that id; otherwise the box's
// tree.
TBidSingleTree *TBidLibraryLocator::FindBoxTree(int libKind, int boxId)
{
    TBidLib *lib = BidLibOfKind(libKind);
    TBidBox *box = lib ? lib->FindBox(boxId) : nullptr;
    return box ? box->Tree() : nullptr;
}
