// The bid document commands and the run protocol of every tool.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainCommands.h"

#include "biddoc/TCreateBidDoc.h"
#include "biddoc/gui/CreateBiaoShuFrm.h"
#include "calc/TBidTool.h"
#include "editing/BidEditor.h"
#include "library/BidLibGlobals.h"
#include "library/TUserBidLib.h"
#include "platform/core/BidError.h"

#include <QAction>
#include <QApplication>

void TBidMainForm::RunToolCommand(std::unique_ptr<TBidTool> tool)
{
    TToolContext context;
    context.SelectedBox = SelectedBox();
    context.UserContainer = m_editor ? m_editor->UserContainer() : nullptr;
    context.CurrentBidBox = UserBidLib() ? UserBidLib()->ProjectBox() : nullptr;
    context.ActivateUserPage = [this] {
        if (m_editor)
            m_editor->setCurrentWidget(m_editor->UserPage());
    };
    context.ReleaseUserPage = [this] {
        if (!m_editor)
            return;
        m_editor->SaveEditingFile();
        m_editor->DiscardUserRecord();
    };
    try {
        RunTool(std::move(tool), context);
    } catch (const TBidError &e) {
        TBidApplication::ShowError(e.message());
    } catch (const std::exception &e) {
        TBidApplication::ShowError(QString::fromUtf8(e.what()));
    }
    UpdateCommands();
}

void TBidMainForm::WireBidDocCommands()
{
    TBidActions &a = Actions();
    m_commands->SetWired(QStringLiteral("actCreateBidDoc"));
    connect(a["actCreateBidDoc"], &QAction::triggered, this, [this] {
        RunToolCommand(std::make_unique<TCreateBidDoc>(
            [this](TBidNode *selected) { return TFrmCreateBiaoShu::Run(selected, this); }));
    });
}
