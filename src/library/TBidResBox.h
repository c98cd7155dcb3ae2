#pragma once

#include "TBidDataBox.h"

// A resource box of the system library: shared material that only an
// administrator changes; everybody may copy from it.
class TBidResBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidResBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Resource; }
    const char *MenuName() const override { return "pmDataBox"; }
    void UpdateActions(TBidCommands &commands) override;
};
