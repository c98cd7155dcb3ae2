/*
 * Implements the template box, where top-level category nodes hold template nodes at depth 1 and
 * content sits below the templates. Categories and templates are added through AppendNode, which
 * asks no owner; each is then typed and reported with change code 2. Content is copied in and out
 * through TemplateNodeCopy, which gives each copied file its own row. Deletion first removes the
 * file records of the subtree's file and project nodes in one write transaction, then deletes the
 * nodes. The overridden box commands and UpdateActions gate the base-class commands by the depth
 * of the selected node.
 */
#include "TBidTemplateBox.h"

#include "BidLibDialogs.h"
#include "BidLibGlobals.h"
#include "TBidCommands.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"
#include "TemplateNodeCopy.h"

#include "platform/core/Prompt.h"
#include "platform/db/Database.h"

TBidTemplateBox::TBidTemplateBox(int boxId, QObject *parent) : TBidDataBox(1, boxId, parent)
{
    // Multiple selection is turned off, so the overridden commands below look only at
    // Tree()->Selected().
    Tree()->SetMultiSelect(false);
}

bool TBidTemplateBox::Owns(const TBidNode *node) const
{
    // IsCategory and IsTemplate both go through this check, so nodes of another box never count as
    // categories or templates.
    return node && Tree()->Model()->Contains(node);
}

bool TBidTemplateBox::IsCategory(const TBidNode *node) const
{
    // A category must also have no parent; a node of this type lower down does not count.
    return Owns(node) && node->NodeType() == ntTemplateCategory && !node->Parent();
}

bool TBidTemplateBox::IsTemplate(const TBidNode *node) const
{
    // A template sits at depth 1, directly under a top-level node; a node of this type deeper down
    // is not a template.
    return Owns(node) && node->NodeType() == ntTemplate && node->Depth() == 1;
}

// --- categories and templates ------------------------------------------------------

TBidNode *TBidTemplateBox::AddCategory(const QString &name)
{
    // A null parent appends at the end of the top level, and AppendNode asks no owner before
    // adding.
    TBidNode *node = Tree()->AppendNode(nullptr, name);
    node->SetNodeType(ntTemplateCategory);
    Tree()->MarkModified(2);
    return node;
}

TBidNode *TBidTemplateBox::AddTemplate(TBidNode *category, const QString &name)
{
    // Anything that is not a category of this box gets null, and nothing is added.
    if (!IsCategory(category))
        return nullptr;
    TBidNode *node = Tree()->AppendNode(category, name);
    node->SetNodeType(ntTemplate);
    Tree()->MarkModified(2);
    return node;
}

void TBidTemplateBox::DeleteWithFiles(TBidNode *node)
{
    {
        // The file records of every file and project node in the subtree are deleted in one write
        // transaction, which is committed before the tree is touched.
        Db::TWriteTransaction transaction(Database());
        node->ForEachInSubtree([this](TBidNode *n) {
            if (n->NodeType() == ntFile || n->NodeType() == ntProject)
                DeleteFileRecord(LibKind(), n->NodeID());
        });
        transaction.commit();
    }
    // DeleteNode runs with BidLocked cleared, and the guard restores the previous value when the
    // function returns.
    TBidLockGuard unlocked(Tree(), false);
    Tree()->DeleteNode(node);
}

void TBidTemplateBox::DeleteCategory(TBidNode *category)
{
    if (IsCategory(category))
        DeleteWithFiles(category);
}

void TBidTemplateBox::DeleteTemplate(TBidNode *templ)
{
    if (IsTemplate(templ))
        DeleteWithFiles(templ);
}

// --- copies --------------------------------------------------------------------------

TBidNode *TBidTemplateBox::CopyNodeTree(TBidNode *node, TBidNode *parent)
{
    // A non-null parent must belong to this box; a null parent puts the copy at the end of the top
    // level.
    if (!node || (parent && !Owns(parent)))
        return nullptr;
    return TemplateNodeCopy::CopyNodeTree(this, node, parent);
}

TBidNode *TBidTemplateBox::ApplyTemplate(TBidNode *templ, TBidNode *target)
{
    if (!IsTemplate(templ) || !target)
        return nullptr;
    // The target may be in any data box; a target that BoxOf places in no box gives null.
    TBidDataBox *targetBox = TemplateNodeCopy::BoxOf(target);
    if (!targetBox)
        return nullptr;
    TBidNode *first = nullptr;
    // The children are taken first: a template applied below itself must not copy its copies.
    QList<TBidNode *> children;
    for (int i = 0; i < templ->ChildCount(); ++i)
        children.append(templ->Child(i));
    // Only a failure of the first copy aborts. For example, if three children are copied and the
    // second copy fails, the first and third copies exist and the first is returned.
    for (TBidNode *child : std::as_const(children)) {
        TBidNode *copy = TemplateNodeCopy::CopyNodeTree(targetBox, child, target);
        if (!first) {
            if (!copy)
                return nullptr;
            first = copy;
        }
    }
    return first;
}

void TBidTemplateBox::ClearNodeMarks(TBidNode *node, bool recursive)
{
    if (!node)
        return;
    // Finished is cleared only when it is set, so SetFinished is never called on an unfinished
    // node.
    const auto clear = [](TBidNode *n) {
        n->SetShared(false);
        if (n->Finished())
            n->SetFinished(false);
        n->SetCut(false);
    };
    if (recursive)
        node->ForEachInSubtree(clear);
    else
        clear(node);
}

TBidNode *TBidTemplateBox::CopyIntoTemplate(TBidNode *node, TBidNode *templ)
{
    if (!node || !IsTemplate(templ))
        return nullptr;
    // A failed copy is null, and ClearNodeMarks ignores null.
    TBidNode *copy = TemplateNodeCopy::CopyNodeTree(this, node, templ);
    ClearNodeMarks(copy, true);
    return copy;
}

TBidNode *TBidTemplateBox::SaveNodeIntoTemplate(TBidNode *node, TBidNode *templ)
{
    if (!node || !IsTemplate(templ))
        return nullptr;
    // Only titles, files and projects can be saved; any other kind gives null.
    switch (node->NodeType()) {
    case ntTitle:
        return CopyIntoTemplate(node, templ);
    case ntFile:
        // A file that has children is refused.
        return node->HasChildren() ? nullptr : CopyIntoTemplate(node, templ);
    case ntProject: {
        // The project node itself is not copied: its children are listed first and then copied one
        // by one, under the same first-failure rule as ApplyTemplate.
        QList<TBidNode *> children;
        for (int i = 0; i < node->ChildCount(); ++i)
            children.append(node->Child(i));
        TBidNode *first = nullptr;
        for (TBidNode *child : std::as_const(children)) {
            TBidNode *copy = CopyIntoTemplate(child, templ);
            if (!first) {
                if (!copy)
                    return nullptr;
                first = copy;
            }
        }
        return first;
    }
    default:
        return nullptr;
    }
}

TBidNode *TBidTemplateBox::SaveNodesIntoTemplate(const QList<TBidNode *> &nodes, TBidNode *templ)
{
    if (nodes.isEmpty() || !IsTemplate(templ))
        return nullptr;
    TBidNode *first = nullptr;
    for (TBidNode *node : nodes) {
        // Unlike the other save paths, a failed copy is skipped instead of ending the loop. The
        // result is the first copy that succeeded, or null when none did, and only that copy's own
        // marks are cleared.
        TBidNode *copy = TemplateNodeCopy::CopyNodeTree(this, node, templ, false);
        if (copy) {
            ClearNodeMarks(copy, false);
            if (!first)
                first = copy;
        }
    }
    return first;
}

// --- the box's own rules -----------------------------------------------------------

void TBidTemplateBox::Upgrade()
{
    TBidNode *selected = Tree()->Selected();
    // Categories are at depth 0, templates at 1 and content at 2 or more. Requiring depth above 2
    // keeps a raised node at depth 2 or more, inside a template.
    if (selected && selected->Depth() > 2)
        TBidDataBox::Upgrade();
}

void TBidTemplateBox::Copy()
{
    TBidNode *selected = Tree()->Selected();
    // Depths 0 and 1 are categories and templates, which are never copied; Cut below uses the same
    // rule.
    if (selected && selected->Depth() > 1)
        TBidDataBox::Copy();
}

void TBidTemplateBox::Cut()
{
    TBidNode *selected = Tree()->Selected();
    if (selected && selected->Depth() > 1)
        TBidDataBox::Cut();
}

void TBidTemplateBox::Paste()
{
    TBidNode *selected = Tree()->Selected();
    // Pasting onto a category is refused; templates and content accept it.
    if (selected && !IsCategory(selected))
        TBidDataBox::Paste();
}

void TBidTemplateBox::Degrade()
{
    TBidNode *selected = Tree()->Selected();
    // Only content can be lowered; categories and templates keep their level.
    if (selected && selected->Depth() > 1)
        TBidDataBox::Degrade();
}

void TBidTemplateBox::Delete()
{
    TBidNode *selected = Tree()->Selected();
    if (!selected)
        return;
    // Nothing is deleted unless the user confirms.
    if (!AskYesNo(QStringLiteral(u"警告"), QStringLiteral(u"确定删除吗？"), TMsgIcon::Warning))
        return;
    // Whatever its kind, the node goes for good with the files below it.
    DeleteWithFiles(selected);
}

void TBidTemplateBox::NodeInfo()
{
    TBidNode *n = Tree()->Selected();
    if (!n)
        return;
    // A content node opens the NodeInfo dialog when one is installed, and the tree is marked with
    // code 0 afterwards. A category or template only gets a message box with its name and kind.
    if (n->Depth() > 1) {
        if (BidLibDialogs().NodeInfo) {
            BidLibDialogs().NodeInfo(this, n, false);
            Tree()->MarkModified(0);
        }
        return;
    }
    const QString kind = n->Depth() == 0 ? QStringLiteral(u"模板类别") : QStringLiteral(u"模板");
    ShowMessage(QStringLiteral(u"提示"),
                QStringLiteral(u"节点名称：") + n->Text() + u'\n' + QStringLiteral(u"节点类型：") + kind);
}

bool TBidTemplateBox::CanDragNode(TBidNode *, TBidNode *target)
{
    // A drop is refused when there is no target, when the target is a file node, and when it is a
    // top-level category.
    return target && !target->IsFileNode() && !(target->NodeType() == ntTemplateCategory && !target->Parent());
}

void TBidTemplateBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    const TBidNode *n = Tree()->Selected();
    const int level = n ? n->Depth() : -1;
    // The clipboard counts as holding nodes only when the hook is installed and answers true.
    const bool clipboard = ClipboardHasNodesHook() && ClipboardHasNodesHook()();
    // With no selection, level is -1 and these three commands are disabled. Paste and hangup need
    // a template or content; a new title needs content.
    c.SetEnabled("actPaste", n && level > 0 && clipboard);
    c.SetEnabled("actNewTitle", n && level > 1);
    c.SetEnabled("actHangup", n && level > 0);
    if (!n)
        return;
    // Raise, lower, copy, cut and delete are enabled only for content at level 2 or more.
    SetAll(c, {"actUpgrade", "actDegrade", "actCopy", "actCut", "actDelete"}, level > 1);
    c.SetEnabled("actNewChildTitle", level > 0 && !n->IsFileNode());
    // New Word and Excel files are enabled everywhere except on a category.
    SetAll(c, {"actNewWordFile", "actNewExcelFile"}, level != 0);
    SetAll(c, {"actMoveUp", "actMoveDown", "actRenameTitle", "actNodeInfo"}, true);
    // These commands have no use in this box, so they are disabled whatever the base class set;
    // the project commands follow.
    SetAll(c,
           {"actShare", "actNoShare", "actRevert", "actSortByTime", "actSortByPrjLX", "actSaveAsTemp", "actClearBox"},
           false);
    DisableProjectCommands(c);
}
