// The main window's command that splits a word-processor document into nodes.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidMainCommands.h"

#include "biddoc/SplitDocFile.h"
#include "library/TBidDataBox.h"

#include <QAction>

void TBidMainForm::WireSplitCommands()
{
    m_commands->SetWired(QStringLiteral("actSplitDocFile"));
    connect(Actions()["actSplitDocFile"], &QAction::triggered, this,
            [this] { RunOnSelectedBox([](TBidDataBox &box) { DocSplit::SplitDocFile(box); }); });
}
