/*
 * Wires the main window's style command: it marks actSetBidStyle as wired, and each trigger opens
 * the format dialog with BidSysInfo()->ExePath(); a TBidError from the dialog is shown as an error
 * message instead of leaving the handler.
 */
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainCommands.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "biddoc/gui/SetFormatFrm.h"
#include "platform/core/BidError.h"

#include <QAction>

void TBidMainForm::WireStyleCommands()
{
    TBidActions &a = Actions();
    m_commands->SetWired(QStringLiteral("actSetBidStyle"));
    connect(a["actSetBidStyle"], &QAction::triggered, this, [this] {
        try {
            TSetFormatForm::Execute(BidSysInfo()->ExePath(), this);
        } catch (const TBidError &e) {
            TBidApplication::ShowError(e.message());
        }
    });
}
