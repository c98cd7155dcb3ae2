#include "BidMainFrm.h"

void TBidMainForm::WirePricingCommands()
{
}
