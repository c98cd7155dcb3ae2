// The main window's project commands: new projects, export and archiving of
// bids, the archive's grouping, templates, and the dialogs the boxes open.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainCommands.h"

#include "check/BidPdfExport.h"
#include "check/gui/CleanExportDialog.h"
#include "editing/BidEditor.h"
#include "library/BidLibGlobals.h"
#include "library/TBidArchiversBox.h"
#include "library/TBidProjectBox.h"
#include "library/TBidTree.h"
#include "library/TUserBidLib.h"
#include "library/gui/BidTemplateManageFrm.h"
#include "library/gui/LibraryDialogs.h"
#include "library/gui/TBidLibFrame.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/office/OfficeService.h"

#include <QAction>
#include <QApplication>

void TBidMainForm::WireProjectCommands()
{
    // The library dialogs are installed before any project command can run.
    InstallLibraryDialogs(this);
    TBidActions &a = Actions();
    const auto wire = [this, &a](const char *name, std::function<void()> work) {
        m_commands->SetWired(QString::fromLatin1(name));
        connect(a[name], &QAction::triggered, this, [this, work = std::move(work)] {
            try {
                work();
            } catch (const TBidError &e) {
                // Actions such as the export set a wait cursor before steps that can throw. The
                // cursor is restored here so it is not left behind.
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
        // The user frame shows the project box only when a project was actually made.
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
        // Cancelling the export dialog leaves nothing exported.
        const std::optional<CleanExport::TOptions> clean = AskCleanExport(this, QStringLiteral(u"导出标书"));
        if (!clean)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        box->ExportBid(*clean);
        QApplication::restoreOverrideCursor();
    });
    wire("actExportPdf", [this] {
        auto *box = qobject_cast<TBidProjectBox *>(SelectedBox());
        TBidNode *project = box ? TBidProjectBox::ProjectOf(box->Tree()->Selected()) : nullptr;
        if (!project)
            return;
        if (!TOfficeService::Shared().IsInstalled()) {
            TBidApplication::ShowError(QStringLiteral(u"导出PDF需要LibreOffice，本机没有安装。请安装LibreOffice后再导出，"
                                                      u"或用“导出标书...”导出Word文件。"));
            return;
        }
        // Edited files are saved first, so the stored record read next holds the latest document.
        if (m_editor)
            m_editor->SaveEditedFiles();
        QByteArray stream;
        // A negative result or an empty stream means the bid document is missing, and the user is
        // warned.
        if (TBidDataBox::ReadFileRecord(1, project->NodeID(), &stream, nullptr) < 0 || stream.isEmpty()) {
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"标书文档已丢失"), TMsgIcon::Warning);
            return;
        }
        const std::optional<CleanExport::TOptions> clean = AskCleanExport(this, QStringLiteral(u"导出PDF"));
        if (!clean)
            return;
        TFileDialogRequest request;
        request.caption = QStringLiteral(u"请选择PDF的存放路径");
        request.filter = QStringLiteral(u"PDF文件 (*.pdf)");
        request.defaultSuffix = QStringLiteral("pdf");
        // The project's name plus ".pdf" is proposed as the file name.
        request.proposedName = project->Text() + QStringLiteral(".pdf");
        const QString path = Prompt().saveFile(request);
        if (path.isEmpty())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // The stored stream is inflated before it is exported.
            ExportBidPdf(CommonProc::Inflate(stream), *clean, path);
            QApplication::restoreOverrideCursor();
        } catch (const TBidError &e) {
            QApplication::restoreOverrideCursor();
            ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"导出PDF失败") + u'\n' + e.message(), TMsgIcon::Error);
        }
    });
    wireBox("actPackBid", [](TBidDataBox &box) {
        // Packing applies only to a project box. Other boxes are ignored.
        if (auto *project = qobject_cast<TBidProjectBox *>(&box))
            project->PackBid();
    });
    wire("actSortByTime", [] {
        // Both sorts do nothing when there is no archive box.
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
    // The export, check and PDF commands are enabled only while a project box is selected. The
    // handlers still check for a selected node.
    Actions()["actExportBid"]->setEnabled(qobject_cast<TBidProjectBox *>(SelectedBox()) != nullptr);
    Actions()["actCheckBid"]->setEnabled(qobject_cast<TBidProjectBox *>(SelectedBox()) != nullptr);
    Actions()["actExportPdf"]->setEnabled(qobject_cast<TBidProjectBox *>(SelectedBox()) != nullptr);
}
