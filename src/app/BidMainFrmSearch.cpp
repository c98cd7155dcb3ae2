// The search command: one search dialog for the life of the main window.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidMainCommands.h"
#include "SearchFileFrm.h"

#include <QAction>

void TBidMainForm::WireSearchCommands()
{
    m_searchForm = new TSearchFileForm(this);
    m_commands->SetWired(QStringLiteral("actSearch"));
    connect(Actions()["actSearch"], &QAction::triggered, this, [this] {
        m_searchForm->ShowModal();
        UpdateCommands();
    });
}
