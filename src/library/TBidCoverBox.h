#pragma once

#include "TBidDataBox.h"

// The cover box of the system library (the row named "封面箱"): pictures for
// bid covers, changed only by an administrator.
class TBidCoverBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidCoverBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Cover; }
    const char *MenuName() const override { return "pmCoverBox"; }
    void UpdateActions(TBidCommands &commands) override;
};
