/*
 * Holds the one process-wide dialog table, built on first use.
 */
#include "BidLibDialogs.h"

TBidLibDialogs &BidLibDialogs()
{
    static TBidLibDialogs dialogs;
    return dialogs;
}
