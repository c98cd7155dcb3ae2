#pragma once

#include <QString>

// Documents of the earlier version carry a five-byte edition marker in front
// of their word-processor bytes: "kavio" for this product line, "oivak" for
// the building edition.

// The marker of the file at `path`: "kavio", "oivak", or empty when the file
// is missing, shorter than five bytes or begins with anything else.
QString ReadEditionMarker(const QString &path);

// A new registered temporary file in the temporary folder holding the file
// from byte 5 on ("tmp.docx" or "tmp.doc" after what those bytes are, made
// unique); empty when the file carries no marker. Raises TBidError when the
// copy cannot be read or written.
QString StripEditionMarker(const QString &path);
