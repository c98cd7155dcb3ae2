#pragma once

#include <QString>

#include <functional>
#include <memory>

class TBidBox;
class TBidContainer;
class TBidProjectBox;
class TBidNode;

// The base of every tool the main window runs (the calculations, plans,
// reports, imports and the bid document generator). The main window makes
// the tool for its command, fills its context with PrepareTool, calls Execute
// and frees it. A tool's documents enter the library only through AddDocument.
class TBidTool
{
public:
    TBidTool() = default;
    virtual ~TBidTool() = default;
    TBidTool(const TBidTool &) = delete;
    TBidTool &operator=(const TBidTool &) = delete;

    // The box selected when the tool started was the current bid box.
    bool CanAddToBox = false;
    // The container of the editor's "用户标书" page (not owned; may be null).
    TBidContainer *Container = nullptr;
    // The current bid box of the user library (not owned).
    TBidProjectBox *TargetBox = nullptr;

    virtual void Execute() = 0;

    // Stores the file at `path` as a new file node of TargetBox (with its
    // page-break flag set) and deletes the file. Nothing is stored unless
    // CanAddToBox. Returns the new node, or null.
    TBidNode *AddDocument(const QString &path, int fileKind, const QString &keywords);
};

// What the main window gives a tool run.
struct TToolContext
{
    TBidBox *SelectedBox = nullptr;          // the box the focused control belongs to
    TBidContainer *UserContainer = nullptr;  // the "用户标书" page's container
    TBidProjectBox *CurrentBidBox = nullptr; // the user library's current bid box
    std::function<void()> ActivateUserPage;  // makes "用户标书" the editor's active page
    // Writes back the node file open on the user page and stops tracking it.
    std::function<void()> ReleaseUserPage;
};

// Fills the tool's fields from the context. False (after the message
// "选中当前标书箱才能生成文件.") when the selected box is not the current bid box.
bool PrepareTool(TBidTool &tool, const TToolContext &context);

// The run protocol of every tool command: PrepareTool; when it agrees, the
// user page is released and Execute runs. The tool is freed in every case;
// an error of Execute goes on to the caller after that.
void RunTool(std::unique_ptr<TBidTool> tool, const TToolContext &context);
