// Imports of data from other programs: the earlier version's files, folders
// of documents, cost-data reports and project-management charts.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainCommands.h"

#include "import/ImportFolder.h"
#include "import/ImportOld.h"
#include "import/TGetPMData.h"
#include "import/TQuarix.h"
#include "import/gui/LoadProjFrm.h"
#include "import/gui/QuarixMainFrm.h"
#include "library/BidLibGlobals.h"
#include "library/TBidDataBox.h"
#include "library/TBidTree.h"
#include "library/TSysBidLib.h"
#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProgressDialog>

// Wires the import commands, some through the selected box and some as tools.
void TBidMainForm::WireImportCommands()
{
    // A marked document of the earlier version attached to a node loses its marker.
    InstallEditionMarkerCheck();
    TBidActions &a = Actions();

    m_commands->SetWired(QStringLiteral("actImportOld"));
    connect(a["actImportOld"], &QAction::triggered, this, [this] {
        // Old files are imported into the selected box, and RunOnSelectedBox handles having no
        // box.
        RunOnSelectedBox([](TBidDataBox &box) { ImportOldFiles(box); });
    });

    m_commands->SetWired(QStringLiteral("actHangDir"));
    connect(a["actHangDir"], &QAction::triggered, this, [this] {
        // Attaching a folder works on the system library's active box, not on the selected box. It
        // returns silently when that box is missing or is not a data box.
        auto *box = SysBidLib() ? qobject_cast<TBidDataBox *>(SysBidLib()->ActiveBox()) : nullptr;
        if (!box)
            return;
        const QString folder = Prompt().chooseFolder(QStringLiteral(u"选择要挂接的文件夹"), QString());
        // An empty folder path means the user cancelled the folder choice.
        if (folder.isEmpty())
            return;
        // The range 0 to 0 shows a busy bar until the first callback sets the total. The dialog
        // appears only if the work takes longer than 500 ms.
        QProgressDialog progress(QStringLiteral(u"正在挂接文件夹“%1”…").arg(QDir::toNativeSeparators(folder)),
                                 QStringLiteral(u"取消"), 0, 0, this);
        progress.setWindowTitle(QStringLiteral(u"挂接目录结构和文件"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        try {
            ImportFolder(*box, folder, box->Tree()->Selected(), [&](int done, int total, const QString &file) {
                progress.setMaximum(total);
                progress.setValue(done);
                progress.setLabelText(QDir::toNativeSeparators(file));
                // Events are processed on each callback so the Cancel button can be pressed. The
                // callback returns false once Cancel has been pressed.
                QApplication::processEvents();
                return !progress.wasCanceled();
            });
        } catch (const TBidError &e) {
            TBidApplication::ShowError(e.message());
        }
        UpdateCommands();
    });

    m_commands->SetWired(QStringLiteral("actImportQuarix"));
    connect(a["actImportQuarix"], &QAction::triggered, this, [this] {
        RunToolCommand(std::make_unique<TQuarix>([this](TQuarix &tool) {
            // The callback holds a reference to the tool, which lives for the whole run. A
            // document path is loaded only when the tool has a container.
            tool.ShowDocument = [&tool](const QString &path) {
                if (tool.Container)
                    tool.Container->LoadFile(path);
            };
            return TQuarixMainForm::Run(tool, this);
        }));
    });

    m_commands->SetWired(QStringLiteral("actImportTPrj"));
    connect(a["actImportTPrj"], &QAction::triggered, this, [this] {
        // The project-management import runs its load dialog with this window as parent.
        RunToolCommand(std::make_unique<TGetPMData>([this](TGetPMData &tool) { TLoadProjForm::Run(tool, this); }));
    });
}
