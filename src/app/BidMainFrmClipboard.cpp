// The clipboard and sharing commands of the main window, and the insertion
// of a cover picture into the document on the editor's user page.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainCommands.h"

#include "editing/BidEditor.h"
#include "library/BidLibGlobals.h"
#include "library/TBidCoverBox.h"
#include "library/TBidDataBox.h"
#include "library/TSysBidLib.h"
#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"

#include <QAction>

namespace {

// The document of the editor's user page as the cover box sees it.
class TUserPageTarget final : public TCoverPictureTarget
{
public:
    explicit TUserPageTarget(TBidContainer *container) : m_container(container) {}
    bool IsActive() const override { return m_container && m_container->IsActive(); }
    void InsertPicture(const QString &path) override { m_container->InsertPicture(path); }

private:
    TBidContainer *m_container;
};

} // namespace

void TBidMainForm::WireClipboardCommands()
{
    TBidActions &a = Actions();
    const auto wire = [this, &a](const char *name, std::function<void(TBidDataBox &)> work) {
        m_commands->SetWired(QString::fromLatin1(name));
        connect(a[name], &QAction::triggered, this, [this, work = std::move(work)] { RunOnSelectedBox(work); });
    };
    wire("actCut", [](TBidDataBox &box) { box.Cut(); });
    wire("actCopy", [](TBidDataBox &box) { box.Copy(); });
    wire("actPaste", [](TBidDataBox &box) { box.Paste(); });
    wire("actShare", [](TBidDataBox &box) { box.ShareNode(); });
    wire("actNoShare", [](TBidDataBox &box) { box.UnshareNode(); });

    // Enabled only by the cover box; it works on the cover box whatever has the focus.
    m_commands->SetWired(QStringLiteral("actInsertPicToFile"));
    connect(a["actInsertPicToFile"], &QAction::triggered, this, [this] {
        TBidCoverBox *cover = SysBidLib() ? SysBidLib()->CoverBox() : nullptr;
        if (!cover || !m_editor)
            return;
        TUserPageTarget target(m_editor->UserContainer());
        try {
            cover->InsertCoverPicture(&target);
        } catch (const TBidError &e) {
            TBidApplication::ShowError(e.message());
        }
        UpdateCommands();
    });
}
