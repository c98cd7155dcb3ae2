#pragma once

#include "TBidLibFrame.h"

class TUserBidLib;

// The panel of the user library (用户标书库).
class TBidUserLibFrame : public TBidLibFrame
{
    Q_OBJECT

public:
    explicit TBidUserLibFrame(QWidget *parent = nullptr);

    TUserBidLib *UserLib() const;

protected:
    void FillBoxMenus(const TActionLookup &actions) override;
};
