#pragma once

#include "platform/core/BidError.h"

// LibreOffice (or its Python bridge, python3-uno) is not installed; the
// message names the feature that needs it.
class TOfficeUnavailableError : public TBidError
{
public:
    using TBidError::TBidError;
};

// A LibreOffice job failed: the input could not be read, the output was not
// made, LibreOffice hung (and was ended) or crashed. The message names the file.
class TOfficeError : public TBidError
{
public:
    using TBidError::TBidError;
};
