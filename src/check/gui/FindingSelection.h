#pragma once

#include "check/CheckTypes.h"

class TWordEditor;

// Selects a finding's text in the editor showing its node's document: the
// paragraph it was found in (paragraphs counted in reading order, table
// cells included, as the check reads them), the text at its place in it, or
// else the finding's occurrence anywhere in the document. Returns whether
// the text was found; without it the cursor goes to the paragraph.
bool SelectFinding(TWordEditor *editor, const TCheckFinding &finding);
