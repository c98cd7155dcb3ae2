#include "BidMainFrm.h"

// Imports of data from other programs.
void TBidMainForm::WireImportCommands()
{
}
