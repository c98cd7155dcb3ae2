#pragma once

#include "calc/TBidTool.h"

#include <QString>

#include <functional>
#include <memory>

class TBidDocGenerator;
class TBidNode;

// How a run of the generation dialog ended.
struct TBidDocRun
{
    bool Success = false;
    bool SavePathGiven = false;
    QString OutputPath;
    TBidNode *ProjectNode = nullptr;
    std::shared_ptr<TBidDocGenerator> Generator; // its temporary files, removed after the run
};

// The tool of "生成标书文档...": checks that a project of the current bid
// box is selected, runs the generation dialog, and stores the finished bid
// as the project node's file (or tells where it was saved).
class TCreateBidDoc : public TBidTool
{
public:
    // Shows the generation dialog modally for the selected node.
    using TDialogRunner = std::function<TBidDocRun(TBidNode *selected)>;
    explicit TCreateBidDoc(TDialogRunner dialog) : m_dialog(std::move(dialog)) {}

    void Execute() override;
    // The active box of the user library is the current bid box and a node
    // of it is selected; the node, else null after telling the user.
    static TBidNode *CheckAndShow();
    // What follows a run of the dialog: the message, attaching, cleaning up.
    static void Finish(const TBidDocRun &run);

private:
    TDialogRunner m_dialog;
};
