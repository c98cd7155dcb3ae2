#include "BidMainFrm.h"

void TBidMainForm::WireStyleCommands()
{
}
