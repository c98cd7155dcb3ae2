#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidMainCommands.h"

#include "base/BidSysInfo.h"
#include "base/BidGlobals.h"
#include "pricing/gui/BestPlanMainFrm.h"

#include <QAction>

void TBidMainForm::WirePricingCommands()
{
    // The simulation keeps its own database and needs no box: it runs
    // whatever is selected.
    m_commands->SetWired(QStringLiteral("actCalcBestBid"));
    connect(Actions()["actCalcBestBid"], &QAction::triggered, this, [this] {
        if (BidSysInfo())
            TBestPlanMainForm::Execute(BidSysInfo()->DataPath(), this);
    });
}
