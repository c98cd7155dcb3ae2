#pragma once

class TBidSysInfo;
class TBidData;

// Process-wide objects, created and freed only by the start-up and shutdown
// of the program (and by tests), reached by every part through these accessors.
TBidSysInfo *BidSysInfo();
TBidData *BidData();
void SetBidSysInfo(TBidSysInfo *info);
void SetBidData(TBidData *data);
