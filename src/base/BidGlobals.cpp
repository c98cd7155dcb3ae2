/*
 * Keeps the two process-wide objects as plain pointers, null until the setters run; setting one
 * only replaces the pointer and frees nothing.
 */
#include "BidGlobals.h"

namespace {
TBidSysInfo *g_sysInfo = nullptr;
TBidData *g_data = nullptr;
} // namespace

TBidSysInfo *BidSysInfo() { return g_sysInfo; }
TBidData *BidData() { return g_data; }
void SetBidSysInfo(TBidSysInfo *info) { g_sysInfo = info; }
void SetBidData(TBidData *data) { g_data = data; }
