#include "BidMainFrm.h"

void TBidMainForm::WireClipboardCommands()
{
}
