#pragma once

#include "YSCalc.h"

class TWordApplication;

// The document "施工用水计算": the whole calculation typed through the word
// processor's selection into its active document, tables for the two lists
// and each formula as an EQ field (saved as Office Math).
namespace YSDocument {

// The document's name and the caption the word processor shows meanwhile.
QString DocumentName(); // "施工用水计算"
QString WindowCaption(); // "施工用水投标书结构"

// Types the calculation into `word`'s active document at the selection,
// then goes back to the start of the document.
void Write(TWordApplication &word, const TYSScheme &scheme, const TYSResult &result);

// The sentence of item 11 that says why Q is what it is, as plain text
// (subscripts written as ordinary digits): "因为 (q1+q2+q3+q4) > q5，...".
QString QReason(const TYSResult &result);

} // namespace YSDocument
