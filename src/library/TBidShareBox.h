#pragma once

#include "TBidDataBox.h"

class TBidSingleTree;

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

    // The box's row (caption, tab) and the shares of every other user. Shares
    // whose markup cannot be read are left out and the user is told whose they are.
    bool LoadTree() override;
    // Adds to `tree` what user `userId` sees in the share box: one title per
    // other user who shares something (its data: that user's id), the shared
    // nodes below it. The names of the users whose shares could not be read
    // go to `damaged`.
    static void LoadShares(TBidSingleTree *tree, const QSqlDatabase &db, int userId, QStringList *damaged);
    bool SaveBox() override { return true; }
    // The user who shares the node: its files are read from that user's rows.
    int FileOwnerOf(const TBidNode *node) const override;
    void UpdateActions(TBidCommands &commands) override;
};
