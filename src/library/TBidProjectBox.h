#pragma once

#include "TBidDataBox.h"

// The current bid box (当前标书箱, BoxID 1) of the user library: the user's bid
// projects, from which bid documents are generated and where the tools write.
class TBidProjectBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidProjectBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Project; }
    const char *MenuName() const override { return "pmProjectBox"; }
    void UpdateActions(TBidCommands &commands) override;
};
