#pragma once

#include "TBidLibFrame.h"

class TSysBidLib;

// The panel of the system library (系统标书库).
class TBidSysLibFrame : public TBidLibFrame
{
    Q_OBJECT

public:
    explicit TBidSysLibFrame(QWidget *parent = nullptr);

    TSysBidLib *SysLib() const;

protected:
    void FillBoxMenus(const TActionLookup &actions) override;
};
