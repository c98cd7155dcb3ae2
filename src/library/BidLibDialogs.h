#pragma once

#include "TBidNodeHandle.h"

#include <QList>

#include <functional>

class TBidDataBox;
class TBidNode;
struct TProjectInfo;

// The dialogs the boxes open, installed by the library's forms when the
// program (or a test) starts them; without them the commands that need a
// dialog do nothing.
struct TBidLibDialogs
{
    // The node information dialog "节点属性" for `node` of `box`; with
    // `shareEnabled` false its "共享" check box is disabled.
    std::function<void(TBidDataBox *box, TBidNode *node, bool shareEnabled)> NodeInfo;
    // The project information dialog in `mode` (1 new, 2 edit, 3 view) over
    // `info`; true after "确定", with the fields in `info` and, for a new
    // project, the template chosen in `chosenTemplate` (empty when none).
    std::function<bool(int mode, TProjectInfo &info, TBidNodeHandle *chosenTemplate)> ProjectInfo;
    // The template manager: saving one node or several nodes as a new template.
    std::function<bool(TBidNode *node)> AddAsTemplate;
    std::function<bool(const QList<TBidNode *> &nodes)> AddNodesAsTemplate;
};

TBidLibDialogs &BidLibDialogs();
