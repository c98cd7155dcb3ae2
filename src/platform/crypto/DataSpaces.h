#pragma once

class TCompoundFileWriter;

// The \x06DataSpaces storage of an encrypted package: it names the
// transform ("StrongEncryptionTransform") applied to the EncryptedPackage
// stream, as readers of encrypted packages expect to find it.
namespace DataSpaces {

void AddTo(TCompoundFileWriter &writer);

} // namespace DataSpaces
