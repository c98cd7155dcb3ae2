#include "BidMainFrm.h"

// The site calculations: temporary water and electricity.
void TBidMainForm::WireCalcCommands()
{
}
