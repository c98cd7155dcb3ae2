#pragma once

#include "TBidDataBox.h"

// The archive box (存档箱, BoxID 5) of the user library: finished bid projects,
// kept locked.
class TBidArchiversBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidArchiversBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Archivers; }
    const char *MenuName() const override { return "pmArchiversBox"; }
    void UpdateActions(TBidCommands &commands) override;
};
