#pragma once

#include "platform/core/BidError.h"

// The password given does not open the encrypted document.
class TWrongPasswordError : public TBidError
{
public:
    using TBidError::TBidError;
};

// An encrypted document that is damaged, altered, or encrypted in a way the
// system cannot read.
class TEncryptedFileError : public TBidError
{
public:
    using TBidError::TBidError;
};
