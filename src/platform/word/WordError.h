#pragma once

#include "platform/core/BidError.h"

// Errors of the document engine: a document that cannot be read or written,
// or a call that the document cannot carry out. The message is the user's.
class TWordError : public TBidError
{
public:
    using TBidError::TBidError;
};

// The file is not a document the engine can read (damaged, not a package,
// too large, encrypted, a legacy binary document).
class TDocxFormatError : public TWordError
{
public:
    using TWordError::TWordError;
};

// The document would need more memory than one document may take (its
// parts, or its XML once read into the model): refused before it is taken.
class TDocxTooLargeError : public TDocxFormatError
{
public:
    using TDocxFormatError::TDocxFormatError;
};
