#include "BidMainFrm.h"

void TBidMainForm::WireProjectCommands()
{
}
