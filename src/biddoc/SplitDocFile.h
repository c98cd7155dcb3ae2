#pragma once

#include "platform/word/WordDocument.h"
#include "platform/word/WordRange.h"

#include <QString>

#include <functional>

class TBidDataBox;
class TBidNode;
class TBidSingleTree;

// Splitting a word-processor document at its headings into nodes: every
// heading becomes a title node placed by its outline level, and the text
// between a heading and the next one becomes a file node under that title,
// holding that text as a document of its own (with its formatting, tables
// and pictures). The chosen file is never changed.
namespace DocSplit {

// --- the word-processor routines of the split -------------------------------
// The paragraph of the next heading after the range's start; null when there
// is none (or the range is null, or anything fails).
TWordRangePtr NextHeading(const TWordRangePtr &range);
// A new document of the range's application holding a copy of the range;
// null when the range is null or the copy fails.
TWordDocumentPtr CopyToNewDocument(const TWordRangePtr &range);
// Copies `source` and pastes it at `target`; false when either is null or a call fails.
bool CopyRange(const TWordRangePtr &source, const TWordRangePtr &target);

// Where a split puts what it makes: the tree that gets the nodes, and the
// store that takes each body document (saved at `path`) and answers the
// NodeID of the stored file (0 or less: nothing was stored).
struct TSplitTarget
{
    TBidSingleTree *tree = nullptr;
    std::function<int(const QString &path, const QString &caption)> storeBody;
};

// Splits the document at `path` (a DOCX, or a legacy .doc converted first)
// under the anchor that `node` gives: the node itself, its parent for a file
// node, the top level for none. Returns the first title node made, or null
// when the file is missing or the document has no heading. Raises TBidError
// with the user's message when the document cannot be read or a piece cannot
// be made; the nodes and pieces made until then stay.
TBidNode *SplitInto(const TSplitTarget &target, const QString &path, TBidNode *node);

// The box operation: splits under `node` of the box's tree, storing each body
// as a new node file of the box's library with the heading as its keywords,
// then writes the box's tree. Null when nothing was made.
TBidNode *SplitDocument(TBidDataBox &box, const QString &path, TBidNode *node);

// The command "拆分Word文档...": asks for the document and splits it under the
// box's selected node. A document of the earlier version is split without its
// edition marker. What stops the split is told to the user.
void SplitDocFile(TBidDataBox &box);

// A heading's text as a node caption: without its paragraph mark, other
// control characters (line and page breaks, tabs) as blanks, trimmed.
QString CaptionOf(const QString &headingText);

} // namespace DocSplit
