#pragma once

#include "TBidDataBox.h"

// The share box (共享箱, BoxID 4) of the user library: what the other users
// share, one top-level node per sharing user, read at start-up. Read-only:
// its nodes can be copied and looked at, never changed, and it is never saved.
class TBidShareBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidShareBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Share; }
    const char *MenuName() const override { return "pmShareBox"; }

    // The box's row (caption, tab) and the shares of every other user.
    bool LoadTree() override;
    bool SaveBox() override { return true; }
    // The user who shares the node: its files are read from that user's rows.
    int FileOwnerOf(const TBidNode *node) const override;
    void UpdateActions(TBidCommands &commands) override;
};
