#pragma once

#include "TBidDataBox.h"

// A box the user added to the user library (any BoxID beyond the six standard ones).
class TBidExtBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidExtBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Extension; }
    const char *MenuName() const override { return "pmDataBox"; }
    void UpdateActions(TBidCommands &commands) override;
};
