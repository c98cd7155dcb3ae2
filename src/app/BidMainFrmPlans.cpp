#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidMainCommands.h"

#include "calc/TBidTool.h"
#include "plans/gui/ManageRYUnit.h"
#include "plans/gui/ManageSBUnit.h"

#include <QAction>

// The resource plans: key personnel and construction machinery. Both run as
// tools and need the current bid box, which receives their documents.
void TBidMainForm::WirePlanCommands()
{
    TBidActions &a = Actions();
    m_commands->SetWired(QStringLiteral("actRSManage"));
    connect(a["actRSManage"], &QAction::triggered, this, [this] { RunToolCommand(std::make_unique<TManageRY>()); });
    m_commands->SetWired(QStringLiteral("actSBManage"));
    connect(a["actSBManage"], &QAction::triggered, this, [this] { RunToolCommand(std::make_unique<TManageSB>()); });
}
