#pragma once

#include "platform/core/BidError.h"

// Errors of the spreadsheet model: a workbook that cannot be read or written,
// or a change the workbook cannot take. The message is the user's.
class TSheetError : public TBidError
{
public:
    using TBidError::TBidError;
};

// The file is not a workbook the model can read (damaged, not a package, too
// large, encrypted, a legacy binary workbook).
class TSheetFormatError : public TSheetError
{
public:
    using TSheetError::TSheetError;
};
