/*
 * Runs the project box, a tree whose top-level nodes are projects. Each project has a database row
 * handled through `ProjectRows` and a Word document stored under its `NodeID`. New projects come
 * from a dialog and may have a template applied. Renames and info edits keep the row's name in
 * step with the caption. Export writes the inflated document, optionally cleaned and
 * password-protected, and packing moves a project to the archive box. The box's rules keep
 * top-level nodes from being added outside `CreateProject`, and keep projects out of dragging,
 * copying and templates.
 */
#include "TBidProjectBox.h"

#include "BidLibDialogs.h"
#include "BidLibGlobals.h"
#include "TBidArchiversBox.h"
#include "TBidCommands.h"
#include "TBidProjectRows.h"
#include "TBidTemplateBox.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"
#include "TUserBidLib.h"
#include "TBidClipboard.h"
#include "TemplateNodeCopy.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/crypto/DocumentProtection.h"

#include <QFile>

namespace {

const QString kRecordNotFound = QStringLiteral(u"数据库记录没有找到，请整理数据库");

} // namespace

TBidProjectBox::TBidProjectBox(int boxId, QObject *parent) : TBidDataBox(1, boxId, parent)
{
    // Every finished caption edit goes through `RenameProject`, so a project's row follows its new
    // name.
    Tree()->SetEditEndHandler([this](TBidNode *node, const QString &text) { RenameProject(node, text); });
}

TBidNode *TBidProjectBox::ProjectOf(TBidNode *node)
{
    // Climbs to the top-level ancestor, which is the project. A null node stays null.
    while (node && node->Parent())
        node = node->Parent();
    return node;
}

// --- projects ----------------------------------------------------------------------

TBidNode *TBidProjectBox::NewProject()
{
    const auto &dialog = BidLibDialogs().ProjectInfo;
    // Without a registered dialog, no project can be made.
    if (!dialog)
        return nullptr;
    TProjectInfo info;
    info.CreateDate = QDateTime::currentDateTime();
    // The template comes back as a weak handle. If that node is freed while the dialog is open,
    // `Get` returns null and the project is made without a template.
    TBidNodeHandle chosen;
    // While the dialog is open the user may add a top-level node through it only.
    {
        TBidLockGuard unlocked(Tree(), false);
        if (!dialog(1, info, &chosen))
            return nullptr;
    }
    return CreateProject(info, chosen.Get());
}

TBidNode *TBidProjectBox::CreateProject(const TProjectInfo &info, TBidNode *templ)
{
    TBidLockGuard unlocked(Tree(), false);
    // The flag is set for this call and reset on every exit, including a throw. `CanAddNode` reads
    // it to let a top-level node in.
    struct Adding
    {
        bool &flag;
        explicit Adding(bool &f) : flag(f) { flag = true; }
        ~Adding() { flag = false; }
    } adding(m_addingProject);

    TBidNode *node = NewResourceFile(nullptr, fkWord);
    if (!node)
        return nullptr;
    node->SetNodeType(ntProject);
    node->SetText(info.PrjName);
    node->SetFinished(false);
    node->SetShared(false);
    try {
        ProjectRows::Insert(node->NodeID(), CurrentUserID(), info);
    } catch (...) {
        // Without its row the project cannot stay: its node and document go again.
        DeleteNodeFile(node);
        Tree()->DeleteNode(node);
        SaveTree();
        throw;
    }
    if (templ) {
        // A template is applied only when the box holding it is a template box.
        if (auto *templates = dynamic_cast<TBidTemplateBox *>(TemplateNodeCopy::BoxOf(templ)))
            templates->ApplyTemplate(templ, node);
    }
    Tree()->SetSelected(node);
    // The stored tree knows the node as a project from now on.
    SaveTree();
    return node;
}

void TBidProjectBox::EditProjectInfo()
{
    TBidNode *project = ProjectOf(Tree()->Selected());
    if (!project)
        return;
    std::optional<TProjectInfo> info = ProjectRows::Read(project->NodeID());
    // A project with no row shows the record-not-found warning and opens no dialog.
    if (!info) {
        ShowMessage(QStringLiteral(u"警告"), kRecordNotFound, TMsgIcon::Warning);
        return;
    }
    if (!BidLibDialogs().ProjectInfo || !BidLibDialogs().ProjectInfo(2, *info, nullptr))
        return;
    // A failed update also shows that warning, and the caption is left unchanged.
    if (!ProjectRows::Update(project->NodeID(), *info)) {
        ShowMessage(QStringLiteral(u"警告"), kRecordNotFound, TMsgIcon::Warning);
        return;
    }
    project->SetText(info->PrjName);
    Tree()->MarkModified(0);
}

void TBidProjectBox::RenameProject(TBidNode *node, const QString &text)
{
    TBidTree *tree = Tree();
    // The default edit runs first, so `Text()` holds the accepted caption. The row is renamed only
    // for a project still in the model.
    tree->DefaultEditEnd(node, text);
    if (node && tree->Model()->Contains(node) && node->NodeType() == ntProject)
        ProjectRows::Rename(node->NodeID(), node->Text());
}

void TBidProjectBox::ExportBid(const CleanExport::TOptions &clean)
{
    TBidNode *project = ProjectOf(Tree()->Selected());
    if (!project)
        return;
    // Files open in the editor are saved first, so the export reads their latest content.
    if (auto &saveEdited = SaveEditedFilesHook())
        saveEdited();
    // The document is read first: its format decides the file's extension,
    // and a lost document needs no place to go.
    QByteArray data;
    try {
        QByteArray stream;
        // A negative result means the document is missing, and the export stops before asking for
        // a path.
        if (ReadFileRecord(LibKind(), project->NodeID(), &stream, nullptr) < 0) {
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"标书文档已丢失"), TMsgIcon::Warning);
            return;
        }
        data = CommonProc::Inflate(stream);
        // What the bid should not carry out of the office is taken off the copy written.
        if (clean.Any()) {
            // A DOCX is a ZIP package, which begins with the `PK\x03\x04` signature. Cleaning
            // needs that format, so any other content stops the export with an error.
            if (!data.startsWith("PK\x03\x04"))
                throw TBidError(QStringLiteral(u"标书文档不是DOCX格式，不能清除文档属性、批注和修订。请先重新生成标书。"));
            data = CleanExport::Clean(data, clean);
        }
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"导出标书失败") + u'\n' + e.message(), TMsgIcon::Error);
        return;
    }
    // The first eight bytes of the document decide its extension.
    const QString suffix = FileExtensionOf(fkWord, data.left(8));
    TFileDialogRequest request;
    request.caption = QStringLiteral(u"请选择标书的存放路径");
    request.filter = QStringLiteral(u"Word文件 (*.%1)").arg(suffix);
    request.defaultSuffix = suffix;
    request.proposedName = project->Text() + u'.' + suffix;
    const QString path = Prompt().saveFile(request);
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    try {
        const TBidSysInfo *settings = BidSysInfo();
        if (settings && settings->AddPassword) {
            // The document is protected on its way out: no unprotected copy
            // is ever left at the chosen place.
            if (settings->WordPassword.isEmpty())
                throw TBidError(QStringLiteral(u"没有设置导出标书的密码（请在【系统设置】中设置）。"));
            const QString plain = MakeTempFileName(QStringLiteral("BidExport.") + suffix);
            if (plain.isEmpty())
                throw TBidError(QStringLiteral(u"无法创建临时文件。"));
            // The temporary plain copy is deleted on every way out of this block, including a
            // throw from writing or encrypting.
            struct Remove
            {
                QString path;
                ~Remove() { QFile::remove(path); }
            } remove{plain};
            CommonProc::WriteFileAtomically(plain, data);
            // Only the encrypted file is written at the chosen path.
            DocumentProtection::EncryptFile(plain, path, settings->WordPassword);
        } else {
            CommonProc::WriteFileAtomically(path, data);
        }
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"导出标书失败") + u'\n' + e.message(), TMsgIcon::Error);
    }
}

bool TBidProjectBox::PackBid()
{
    TBidNode *project = ProjectOf(Tree()->Selected());
    if (!project)
        return false;
    if (!AskOkCancel(QStringLiteral(u"操作提示"),
                     QStringLiteral(u"请确认是否已完成标书编写，需要将当前标书项目转移到【存档箱】归档？"),
                     TMsgIcon::Information))
        return false;
    TUserBidLib *lib = UserBidLib();
    TBidArchiversBox *archive = lib ? lib->ArchiversBox() : nullptr;
    if (!archive) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"用户标书库中没有存档箱，标书项目不能存档。"), TMsgIcon::Warning);
        return false;
    }
    // What is open in the editor is written back before its node moves.
    if (auto &saveEdited = SaveEditedFilesHook())
        saveEdited();
    // The archive box takes the project before its node is deleted here. The tree is held unlocked
    // so the top-level node can go.
    archive->FileProject(this, project);
    TBidLockGuard unlocked(Tree(), false);
    Tree()->DeleteNode(project);
    return true;
}

// --- the box's own rules -----------------------------------------------------------

bool TBidProjectBox::CanAddNode(TBidNode *node)
{
    // A top-level node is allowed only while `CreateProject` runs. Any other node needs a parent,
    // and the base rules must also agree.
    return (m_addingProject || (node && node->Parent())) && TBidDataBox::CanAddNode(node);
}

void TBidProjectBox::Copy()
{
    TBidDataBox::Copy();
    // Projects are taken off the clipboard after the base copy, so they are never pasted.
    BidClipboard().RemoveProjects();
}

bool TBidProjectBox::CanDragNode(TBidNode *node, TBidNode *target)
{
    TBidTree *tree = Tree();
    // With a multiple selection, projects are dropped from it. The drag fails if nothing is left.
    // The loop runs over a copy, so removing entries while it runs is sound.
    if (tree->MultiSelecting()) {
        for (TBidNode *selected : tree->GetSelectedNodes())
            if (selected->NodeType() == ntProject)
                tree->RemoveFromSelection(selected);
        if (tree->SelectedNodes().isEmpty())
            return false;
    } else if (node && node->NodeType() == ntProject) {
        return false;
    }
    return TBidDataBox::CanDragNode(node, target);
}

bool TBidProjectBox::WriteNodeWithAncestors(QIODevice *stream, TBidNode *node)
{
    // While a multiple selection is active, a project node is not written.
    if (node && node->NodeType() == ntProject && Tree()->MultiSelecting())
        return false;
    return TBidDataBox::WriteNodeWithAncestors(stream, node);
}

bool TBidProjectBox::SaveNodesAsTemplate(QList<TBidNode *> nodes)
{
    // Null entries and projects are filtered out before the base saves the rest as a template.
    nodes.removeIf([](const TBidNode *n) { return !n || n->NodeType() == ntProject; });
    return TBidDataBox::SaveNodesAsTemplate(nodes);
}

void TBidProjectBox::NodeInfo()
{
    TBidNode *n = Tree()->Selected();
    if (!n)
        return;
    if (n->NodeType() == ntProject)
        EditProjectInfo();
    else
        TBidDataBox::NodeInfo();
}

void TBidProjectBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    const TBidTree *tree = Tree();
    const TBidNode *n = tree->Selected();
    // The depth is 0 for a project and −1 when nothing is focused.
    const int level = n ? n->Depth() : -1;
    const bool clipboard = ClipboardHasNodesHook() && ClipboardHasNodesHook()();
    SetAll(c, {"actHangup", "actNewWordFile", "actNewExcelFile", "actHangDir", "actSplitDocFile", "actImportOld"},
           n != nullptr);
    c.SetEnabled("actPaste", n && clipboard && !tree->MultiSelecting());
    // A new title is offered only below a project, never beside one at the top level.
    c.SetEnabled("actNewTitle", n && level > 0);
    if (!n)
        return;
    SetAll(c,
           {"actDelete", "actShare", "actNoShare", "actMoveUp", "actMoveDown", "actRenameTitle", "actSaveAsTemp"},
           true);
    SetAll(c, {"actRevert", "actSortByTime", "actSortByPrjLX", "actClearBox", "actInsertPicToFile"}, false);
    // Cut and copy are offered for nodes inside a project, not for projects.
    SetAll(c, {"actCut", "actCopy"}, level > 0);
    c.SetEnabled("actNewChildTitle", !n->IsFileNode() && level <= 7);
    // Upgrading needs depth 2 or more, so no node is raised to the project level.
    c.SetEnabled("actUpgrade", level > 1);
    const TBidNode *before = n->PrevSibling();
    // Degrading needs a preceding sibling that is not a file, and is refused for projects.
    c.SetEnabled("actDegrade", n->NodeType() != ntProject && before && !before->IsFileNode());
    SetAll(c,
           {"actCalculateYS", "actCalculateYD", "actRSManage", "actSBManage", "actImportQuarix", "actImportTPrj",
            "actCreateBidDoc", "actPackBid"},
           true);
}
