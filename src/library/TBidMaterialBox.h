#pragma once

#include "TBidDataBox.h"

// The material box (素材箱, BoxID 2) of the user library: the user's own
// reusable material, freely changed.
class TBidMaterialBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidMaterialBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Material; }
    const char *MenuName() const override { return "pmDataBox"; }
    void UpdateActions(TBidCommands &commands) override;

    // The commands of a user box with free structure (material and extension boxes).
    static void UpdateFreeBoxActions(TBidDataBox &box, TBidCommands &commands);
};
