#include "BidMainFrm.h"

// The resource plans: key personnel and construction machinery.
void TBidMainForm::WirePlanCommands()
{
}
