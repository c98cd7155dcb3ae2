#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidMainCommands.h"

#include "calc/gui/CalculateYDUnit.h"
#include "calc/gui/CalculateYSUnit.h"

#include <QAction>

// The site calculations: temporary water and electricity. Both need the
// current bid box, which takes their documents.
void TBidMainForm::WireCalcCommands()
{
    TBidActions &a = Actions();
    m_commands->SetWired(QStringLiteral("actCalculateYS"));
    connect(a["actCalculateYS"], &QAction::triggered, this, [this] { RunToolCommand(std::make_unique<TCalculateYS>()); });
    m_commands->SetWired(QStringLiteral("actCalculateYD"));
    connect(a["actCalculateYD"], &QAction::triggered, this, [this] { RunToolCommand(std::make_unique<TCalculateYD>()); });
}
