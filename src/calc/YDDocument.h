#pragma once

#include "YDCalc.h"

class TWordDocument;

// The document "施工用电量计算": the main loads as tables, the formula and
// the transformer capacity, appended to the end of a word-processor document.
namespace YDDocument {

QString DocumentName();  // "施工用电量计算"
QString WindowCaption(); // "施工用电投标书结构"

// Appends the calculation to `document` (an empty one).
void Write(TWordDocument &document, const TYDScheme &scheme, const TYDResult &result);

} // namespace YDDocument
