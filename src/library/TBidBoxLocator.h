#pragma once

class TBidSingleTree;

// Finds the tree of a box from the header of stored node markup, for
// restoring deleted nodes into the box they came from. The libraries
// implement it.
class TBidBoxLocator
{
public:
    virtual ~TBidBoxLocator() = default;
    // The tree of box `boxId` in library `libKind` (0 system, 1 user), or null.
    virtual TBidSingleTree *FindBoxTree(int libKind, int boxId) = 0;
};
