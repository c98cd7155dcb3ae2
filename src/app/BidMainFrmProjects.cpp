// The main window's project commands: new projects, export and archiving of
// bids, the archive's grouping, templates, and the dialogs the boxes open.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainCommands.h"

#include "library/BidLibGlobals.h"
#include "library/TBidArchiversBox.h"
#include "library/TBidProjectBox.h"
#include "library/TBidTree.h"
#include "library/TUserBidLib.h"
#include "library/gui/BidTemplateManageFrm.h"
#include "library/gui/LibraryDialogs.h"
#include "library/gui/TBidLibFrame.h"
#include "platform/core/BidError.h"

#include <QAction>
#include <QApplication>

void TBidMainForm::WireProjectCommands()
{
    InstallLibraryDialogs(this);
    TBidActions &a = Actions();
    const auto wire = [this, &a](const char *name, std::function<void()> work) {
        m_commands->SetWired(QString::fromLatin1(name));
        connect(a[name], &QAction::triggered, this, [this, work = std::move(work)] {
            try {
                work();
            } catch (const TBidError &e) {
                QApplication::restoreOverrideCursor();
                TBidApplication::ShowError(e.message());
            }
            UpdateCommands();
        });
    };
    const auto wireBox = [this, &a](const char *name, std::function<void(TBidDataBox &)> work) {
        m_commands->SetWired(QString::fromLatin1(name));
        connect(a[name], &QAction::triggered, this, [this, work = std::move(work)] { RunOnSelectedBox(work); });
    };

    wire("actNewBidPrj", [this] {
        TUserBidLib *lib = UserBidLib();
        TBidProjectBox *box = lib ? lib->ProjectBox() : nullptr;
        if (!box)
            return;
        if (box->NewProject()) {
            // The new project is shown where it was made.
            if (TBidLibFrame *frame = UserLibFrame())
                frame->ShowBox(box);
        }
    });
    wire("actExportBid", [this] {
        auto *box = qobject_cast<TBidProjectBox *>(SelectedBox());
        if (!box || !box->Tree()->Selected())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        box->ExportBid();
        QApplication::restoreOverrideCursor();
    });
    wireBox("actPackBid", [](TBidDataBox &box) {
        if (auto *project = qobject_cast<TBidProjectBox *>(&box))
            project->PackBid();
    });
    wire("actSortByTime", [] {
        if (TBidArchiversBox *archive = UserBidLib() ? UserBidLib()->ArchiversBox() : nullptr)
            archive->SortByTime();
    });
    wire("actSortByPrjLX", [] {
        if (TBidArchiversBox *archive = UserBidLib() ? UserBidLib()->ArchiversBox() : nullptr)
            archive->SortByProjectType();
    });
    wire("actTempManage", [this] { TBidTemplateManageForm::ManageTemplates(this); });
    wireBox("actSaveAsTemp", [](TBidDataBox &box) { box.SaveAsTemp(); });
}

void TBidMainForm::UpdateProjectCommands()
{
    // Commands of no box: a new project, the template manager; exporting
    // needs the current bid box.
    Actions()["actNewBidPrj"]->setEnabled(UserBidLib() && UserBidLib()->ProjectBox());
    Actions()["actTempManage"]->setEnabled(UserBidLib() && UserBidLib()->TemplateBox());
    Actions()["actExportBid"]->setEnabled(qobject_cast<TBidProjectBox *>(SelectedBox()) != nullptr);
    Actions()["actCheckBid"]->setEnabled(qobject_cast<TBidProjectBox *>(SelectedBox()) != nullptr);
}
