#pragma once

#include "TBidBoxLocator.h"

#include <QString>

#include <functional>

class TBidBox;
class TBidCommands;
class TBidDataBox;
class TBidLib;
class TBidNode;
class TRecentNodes;
class TSysBidLib;
class TUserBidLib;

// Process-wide objects of the libraries, created and freed only by the
// start-up and shutdown of the program (and by tests), reached by every
// part through these accessors.

// The main window's commands; null while there is no window.
TBidCommands *BidCommands();
void SetBidCommands(TBidCommands *commands);

// The two libraries; null before the frames are created.
TSysBidLib *SysBidLib();
TUserBidLib *UserBidLib();
void SetSysBidLib(TSysBidLib *lib);
void SetUserBidLib(TUserBidLib *lib);
// The library of a kind: 0 system, 1 user.
TBidLib *BidLibOfKind(int libKind);

// The two lists of recently opened nodes (capacity 8 each), for the whole process.
TRecentNodes &RecentSysNodes();
TRecentNodes &RecentUserNodes();
// The list of the library a box belongs to.
TRecentNodes &RecentNodesOf(const TBidBox &box);

// Work of other parts that saving a box starts: writing back the node files
// open in the editor (installed by the editor; nothing to do without one).
std::function<void()> &SaveEditedFilesHook();
// Opening a node's file on its editor page (installed by the editor);
// `offerSave` false shows it without offering to save the document open there
// and without the recent lists.
std::function<void(TBidNode *node, bool offerSave)> &OpenNodeFileHook();
// Whether the node clipboard holds nodes (installed by the clipboard).
std::function<bool()> &ClipboardHasNodesHook();
// Attaching a file that the imports handle themselves (the earlier version's
// marked documents): true when the file was dealt with, `node` being what it
// added (null when it was refused). Installed by the imports.
std::function<bool(TBidDataBox &box, const QString &path, TBidNode **node)> &AttachFileHook();

// Finds a box's tree in the two libraries, for restoring deleted nodes.
class TBidLibraryLocator final : public TBidBoxLocator
{
public:
    TBidSingleTree *FindBoxTree(int libKind, int boxId) override;
};
