// The bid document commands, the bid check and the run protocol of every tool.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainCommands.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "biddoc/TCreateBidDoc.h"
#include "biddoc/gui/CreateBiaoShuFrm.h"
#include "calc/TBidTool.h"
#include "check/ProjectCheck.h"
#include "check/gui/CheckPanel.h"
#include "check/gui/FindingSelection.h"
#include "editing/BidEditor.h"
#include "library/BidLibGlobals.h"
#include "library/BidNodeKinds.h"
#include "library/TBidProjectBox.h"
#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "library/TUserBidLib.h"
#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"
#include "users/BidUserManage.h"

#include <QAction>
#include <QApplication>

// Collects the current selection, the editor's user container and the current bid box into a
// context and runs the tool with it. A TBidError or a standard exception is shown as an error
// dialog and is not passed on.
void TBidMainForm::RunToolCommand(std::unique_ptr<TBidTool> tool)
{
    TToolContext context;
    context.SelectedBox = SelectedBox();
    // The container and the current bid box are null when there is no editor or no user bid
    // library, so each tool has to handle null here.
    context.UserContainer = m_editor ? m_editor->UserContainer() : nullptr;
    context.CurrentBidBox = UserBidLib() ? UserBidLib()->ProjectBox() : nullptr;
    // This lets a tool bring the editor's user page forward without holding the editor. It does
    // nothing once the editor is gone.
    context.ActivateUserPage = [this] {
        if (m_editor)
            m_editor->setCurrentWidget(m_editor->UserPage());
    };
    context.ReleaseUserPage = [this] {
        if (!m_editor)
            return;
        // The edited file is saved before the user record is discarded, so edits reach the file
        // before the record is dropped.
        m_editor->SaveEditingFile();
        m_editor->DiscardUserRecord();
    };
    try {
        RunTool(std::move(tool), context);
    } catch (const TBidError &e) {
        TBidApplication::ShowError(e.message());
    } catch (const std::exception &e) {
        TBidApplication::ShowError(QString::fromUtf8(e.what()));
    }
    // This runs after success and after failure, so the enabled state matches whatever the tool
    // changed before it stopped.
    UpdateCommands();
}

void TBidMainForm::WireBidDocCommands()
{
    TBidActions &a = Actions();
    m_commands->SetWired(QStringLiteral("actCreateBidDoc"));
    connect(a["actCreateBidDoc"], &QAction::triggered, this, [this] {
        // The tool gets the creation dialog as a callback. The callback opens the dialog on the
        // node the tool passes in, with this window as its parent.
        RunToolCommand(std::make_unique<TCreateBidDoc>(
            [this](TBidNode *selected) { return TFrmCreateBiaoShu::Run(selected, this); }));
    });
    // The check commands are wired together with the bid document command.
    WireCheckCommands();
}

namespace {

// The project of the current bid box with this NodeID, and a node of it.
TBidNode *ProjectById(int projectId)
{
    // Without a user bid library or a project box no project can be found, and callers get null.
    TBidProjectBox *box = UserBidLib() ? UserBidLib()->ProjectBox() : nullptr;
    if (!box)
        return nullptr;
    TBidTreeModel *model = box->Tree()->Model();
    // Only top-level nodes are searched, and a node matches only when its ID is equal and it is of
    // type ntProject. A project deleted since the check gives null.
    for (int i = 0; i < model->TopCount(); ++i)
        if (model->Top(i)->NodeID() == projectId && model->Top(i)->NodeType() == ntProject)
            return model->Top(i);
    return nullptr;
}

TBidNode *NodeById(TBidNode *project, int nodeId)
{
    // A null project gives null. An ID equal to the project's own returns the project itself.
    if (!project || project->NodeID() == nodeId)
        return project;
    // The walk follows tree order from the first child and stops at the first node that no longer
    // descends from the project, so only that subtree is searched and the first match wins.
    for (TBidNode *n = project->FirstChild(); n && n->HasAsAncestor(project); n = n->NextInTreeOrder())
        if (n->NodeID() == nodeId)
            return n;
    return nullptr;
}

} // namespace

void TBidMainForm::WireCheckCommands()
{
    m_commands->SetWired(QStringLiteral("actCheckBid"));
    // The panel is made on the first check and stays with the window.
    const auto panel = [this] {
        // An existing panel is reused, so its connections are made only once.
        auto *p = findChild<TCheckPanel *>();
        if (p)
            return p;
        p = new TCheckPanel(this);
        addDockWidget(Qt::BottomDockWidgetArea, p);
        // The new panel starts at one third of the window's height.
        resizeDocks({p}, {height() / 3}, Qt::Vertical);
        // The project is looked up again by its stored ID because the node may have been removed
        // since the last check. CheckProject reports a null project.
        connect(p, &TCheckPanel::recheckRequested, this, [this, p] { CheckProject(ProjectById(p->ProjectId())); });
        connect(p, &TCheckPanel::openRequested, this, [this, p](const TCheckFinding &f) {
            TBidNode *project = ProjectById(p->ProjectId());
            // If the project is gone, NodeById receives null and returns null, which leads to the
            // message below.
            TBidNode *node = NodeById(project, f.nodeId);
            if (!node) {
                TBidApplication::ShowError(QStringLiteral(u"这个节点已经不在项目中了，请重新检查。"));
                return;
            }
            // The node is shown and opened first, so the user container holds its document before
            // the finding is selected in it.
            ShowNode(node);
            TBidContainer *container = m_editor ? m_editor->UserContainer() : nullptr;
            if (container && container->WordEditor() && f.nodeId == node->NodeID())
                SelectFinding(container->WordEditor(), f);
        });
        connect(p, &TCheckPanel::acceptRequested, this, [p](const QList<TCheckFinding> &findings) {
            try {
                for (const TCheckFinding &f : findings) {
                    // Each acceptance is recorded for the panel's project and the current user
                    // through the user library connection. The finding leaves the panel only after
                    // that succeeds.
                    ProjectCheck::Accept(BidData()->conUserBidLib(), p->ProjectId(), BidUserManage().UserID, f);
                    p->RemoveFinding(f.Key());
                }
            } catch (const TBidError &e) {
                TBidApplication::ShowError(e.message());
            }
        });
        return p;
    };
    connect(Actions()["actCheckBid"], &QAction::triggered, this, [this, panel] {
        auto *box = qobject_cast<TBidProjectBox *>(SelectedBox());
        TBidNode *selected = box ? box->Tree()->Selected() : nullptr;
        // A check needs a node selected in a project box. Any other box gives null here and the
        // prompt.
        if (!selected) {
            TBidApplication::ShowError(QStringLiteral(u"请先在当前标书箱中选择要检查的项目。"));
            return;
        }
        // The panel is made before checking because CheckProject returns silently when there is no
        // panel.
        panel();
        // ProjectOf maps the selected node, at any depth, to its project.
        CheckProject(TBidProjectBox::ProjectOf(selected));
    });
}

void TBidMainForm::CheckProject(TBidNode *project)
{
    auto *p = findChild<TCheckPanel *>();
    // Without a panel there is nowhere to show results, so nothing is checked.
    if (!p)
        return;
    if (!project) {
        TBidApplication::ShowError(QStringLiteral(u"这个项目已经不在当前标书箱中了。"));
        return;
    }
    // What is being edited is written back first, so that the check reads it.
    if (m_editor)
        m_editor->SaveEditedFiles();
    // The wait cursor is restored on both the success path and the error path. On success it is
    // restored before the panel is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const ProjectCheck::TResult result =
            ProjectCheck::CheckProject(project, UserBidLib(), BidData()->conUserBidLib(), BidData()->conSysBidLib());
        QApplication::restoreOverrideCursor();
        // The project's ID goes to the panel so that recheck and open requests can find the
        // project again.
        p->ShowFindings(project->NodeID(), project->Text(), result.findings, result.accepted);
        p->show();
        p->raise();
    } catch (const TBidError &e) {
        QApplication::restoreOverrideCursor();
        TBidApplication::ShowError(QStringLiteral(u"标书检查没有完成：") + e.message());
    }
}
