#pragma once

class TBidDataBox;
class TBidNode;

// Copies of nodes with copies of their node files, for the templates: a
// template's content and a project made from a template never share a file
// row with the nodes they came from. (The clipboard's node copies do the
// same work for pasting; these routines give way to them once both exist.)
namespace TemplateNodeCopy {

// The data box whose tree holds `node`, or null.
TBidDataBox *BoxOf(const TBidNode *node);

// A copy of `node` as the last child of `parent` (a node of `target`'s
// tree; null: at the end of its top level), with the node's fields and a
// new copy of its file row in `target`'s library (NodeID 0 when the row is
// missing); with `withChildren`, the same for its whole subtree. The copy is
// not shared. All rows are made in one transaction: on an error nothing is
// added and the error goes on. Returns the copy, null when `node` is not in
// a data box.
TBidNode *CopyNodeTree(TBidDataBox *target, TBidNode *node, TBidNode *parent, bool withChildren = true);

} // namespace TemplateNodeCopy
