/*
 * Runs a tool against the user library: PrepareTool checks the selected box and fills the tool's
 * fields. RunTool then releases the user page and calls Execute. AddDocument stores an output file
 * in the target box and deletes the file.
 */
#include "TBidTool.h"

#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"
#include "platform/core/Prompt.h"

#include <QFile>
#include <QFileInfo>

TBidNode *TBidTool::AddDocument(const QString &path, int fileKind, const QString &keywords)
{
    if (!CanAddToBox || !TargetBox)
        return nullptr;
    TBidNode *node = nullptr;
    // The file goes whether the box took it or not (also when storing raises).
    struct Remove
    {
        // Refers to the caller's path, which outlives this guard.
        const QString &path;
        ~Remove() { QFile::remove(path); }
    } remove{path};
    node = TargetBox->AddFileNode(path, fileKind, keywords);
    // A refused file is reported only if it still exists after AddFileNode.
    if (node)
        node->SetPageBreak(true);
    else if (QFileInfo::exists(path))
        // The box did not take it (the current bid box holds files only below its projects).
        ShowMessage(QStringLiteral(u"操作提示"),
                    QStringLiteral(u"“%1”没有加入当前标书箱：请先选中一个标书项目或项目中的节点，再运行本工具。")
                        .arg(QFileInfo(path).completeBaseName()),
                    TMsgIcon::Warning);
    return node;
}

bool PrepareTool(TBidTool &tool, const TToolContext &context)
{
    tool.Container = context.UserContainer;
    // Adding is allowed only when the selected box is a project box.
    tool.CanAddToBox = qobject_cast<TBidProjectBox *>(context.SelectedBox) != nullptr;
    if (!tool.CanAddToBox) {
        ShowMessage(QStringLiteral(u"操作提示"), QStringLiteral(u"选中当前标书箱才能生成文件."), TMsgIcon::Information);
        return false;
    }
    tool.TargetBox = context.CurrentBidBox;
    // The user page is activated here, before RunTool releases it.
    if (context.ActivateUserPage)
        context.ActivateUserPage();
    return true;
}

void RunTool(std::unique_ptr<TBidTool> tool, const TToolContext &context)
{
    if (!PrepareTool(*tool, context))
        return;
    if (context.ReleaseUserPage)
        context.ReleaseUserPage();
    // The unique_ptr frees the tool on return, also when Execute throws.
    tool->Execute();
}
