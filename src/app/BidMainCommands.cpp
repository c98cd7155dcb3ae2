// The node and box commands of the main window and their update.
#include "BidMainCommands.h"

#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainFrm.h"

#include "library/BidLibGlobals.h"
#include "library/TBidDataBox.h"
#include "library/TBidLib.h"
#include "library/TBidRecycleBox.h"
#include "library/TBidTree.h"
#include "library/gui/TBidLibFrame.h"
#include "library/gui/TBidTreeView.h"
#include "platform/core/BidError.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

// Keeps a reference to the form, which owns this object through m_commands, so the form outlives
// it.
TBidMainCommands::TBidMainCommands(TBidMainForm &form) : m_form(form)
{
}

bool TBidMainCommands::Enabled(const char *name) const
{
    // A name with no action reads as disabled.
    const QAction *action = m_form.Actions()[name];
    return action && action->isEnabled();
}

void TBidMainCommands::SetEnabled(const char *name, bool enabled)
{
    // An action is enabled only if its name was recorded by SetWired, as the wire helper in
    // WireLibraryCommands does; otherwise it stays disabled whatever the box asks.
    if (QAction *action = m_form.Actions()[name])
        action->setEnabled(enabled && IsWired(name));
}

void TBidMainCommands::SetEditShortcuts(bool on)
{
    // Nothing changes when the state is the same. m_editShortcuts starts true, matching the keys
    // the command table gives these four actions.
    if (m_editShortcuts == on)
        return;
    m_editShortcuts = on;
    const struct
    {
        const char *name;
        const char *key;
    } keys[] = {{"actDelete", "Del"}, {"actCut", "Ctrl+X"}, {"actPaste", "Ctrl+V"}, {"actCopy", "Ctrl+C"}};
    for (const auto &k : keys)
        if (QAction *action = m_form.Actions()[k.name])
            action->setShortcut(on ? QKeySequence(QString::fromLatin1(k.key)) : QKeySequence());
}

void TBidMainCommands::ShowSysLibSaveState(bool notSaved)
{
    m_form.ShowSysLibSaveState(notSaved);
}

void TBidMainCommands::ShowUserLibSaveState(bool notSaved)
{
    m_form.ShowUserLibSaveState(notSaved);
}

// --- the main window's side ------------------------------------------------------

TBidBox *TBidMainForm::SelectedBox() const
{
    // Walks from the focus widget up through its parents, stopping at the window. The first tree
    // view whose tree is owned by a box gives that box. Reaching the system or user library frame
    // gives that library's active box. No focus, or focus elsewhere, gives null.
    for (QWidget *w = focusWidget(); w && w != this; w = w->parentWidget()) {
        if (auto *view = qobject_cast<TBidTreeView *>(w)) {
            auto *tree = qobject_cast<TBidTree *>(view->Tree());
            if (auto *box = tree ? dynamic_cast<TBidBox *>(tree->Owner()) : nullptr)
                return box;
        }
        if (w == m_sysFrame || w == m_userFrame)
            return static_cast<TBidLibFrame *>(w)->Library()->ActiveBox();
    }
    return nullptr;
}

void TBidMainForm::UpdateCommands()
{
    UpdateEditorCommands();
    UpdateProjectCommands();
    // Editor and project commands are refreshed first; then the selected box, if any, sets the
    // commands through m_commands.
    if (TBidBox *box = SelectedBox())
        box->UpdateActions(*m_commands);
}

void TBidMainForm::RunOnSelectedBox(const std::function<void(TBidDataBox &)> &work)
{
    // Only a data box runs `work`. With any other box or none, nothing happens, and the commands
    // are not refreshed.
    auto *box = qobject_cast<TBidDataBox *>(SelectedBox());
    if (!box)
        return;
    // Only TBidError is caught here; other exceptions go on to TBidApplication::notify. After a
    // TBidError is shown, the commands are still refreshed.
    try {
        work(*box);
    } catch (const TBidError &e) {
        TBidApplication::ShowError(e.message());
    }
    UpdateCommands();
}

void TBidMainForm::WireLibraryCommands()
{
    TBidActions &a = Actions();
    // Marks the name as wired, so SetEnabled may enable it, and connects the action's trigger to
    // RunOnSelectedBox. The connected lambda owns `work`, moved in.
    const auto wire = [this, &a](const char *name, std::function<void(TBidDataBox &)> work) {
        m_commands->SetWired(QString::fromLatin1(name));
        connect(a[name], &QAction::triggered, this, [this, work = std::move(work)] { RunOnSelectedBox(work); });
    };
    wire("actNewTitle", [](TBidDataBox &box) { box.NewTitle(); });
    wire("actNewChildTitle", [](TBidDataBox &box) { box.NewChildTitle(); });
    wire("actRenameTitle", [this](TBidDataBox &box) {
        // The delete command is disabled before the rename starts.
        Actions()["actDelete"]->setEnabled(false);
        box.RenameTitle();
    });
    wire("actUpgrade", [](TBidDataBox &box) { box.Upgrade(); });
    wire("actDegrade", [](TBidDataBox &box) { box.Degrade(); });
    wire("actMoveUp", [](TBidDataBox &box) { box.MoveUp(); });
    wire("actMoveDown", [](TBidDataBox &box) { box.MoveDown(); });
    wire("actDelete", [](TBidDataBox &box) { box.Delete(); });
    // The recycle box of the selected box's library.
    wire("actRevert", [](TBidDataBox &box) {
        // Does nothing when the box's library has no recycle box; the same holds for clearing
        // below.
        if (TBidRecycleBox *recycle = box.LibraryRecycleBox())
            recycle->RevertEntry();
    });
    wire("actClearBox", [](TBidDataBox &box) {
        if (TBidRecycleBox *recycle = box.LibraryRecycleBox())
            recycle->ClearRecycleBox();
    });
    connect(a["actSaveBox"], &QAction::triggered, this, &TBidMainForm::SaveBoxCommand);
    connect(a["actSetSystem"], &QAction::triggered, this, [this] { OpenSettings(0); });

    m_updateTimer = new QTimer(this);
    // The commands are refreshed every 200 ms and on every focus change, but only while the window
    // is visible.
    m_updateTimer->setInterval(200);
    connect(m_updateTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateCommands();
    });
    m_updateTimer->start();
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (isVisible())
            UpdateCommands();
    });
}
