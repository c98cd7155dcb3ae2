#include "BidMainFrm.h"

void TBidMainForm::WireBidDocCommands()
{
}
