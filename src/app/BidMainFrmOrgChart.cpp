// "绘制项目组织机构图": an organisation chart put in at the cursor of the
// document on the editor's user page.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidMainCommands.h"

#include "editing/BidEditor.h"
#include "editing/OrgChartCommands.h"
#include "platform/container/BidContainer.h"
#include "platform/container/WordEditor.h"
#include "platform/core/Prompt.h"

#include <QAction>

void TBidMainForm::WireOrgChartCommands()
{
    m_commands->SetWired(QStringLiteral("actOrgChart"));
    connect(Actions()["actOrgChart"], &QAction::triggered, this, [this] {
        // The user page is brought forward first, so the document that receives the chart is the
        // visible one.
        m_editor->setCurrentWidget(m_editor->UserPage());
        TBidContainer *container = m_editor->UserContainer();
        // The chart needs an active container of kind 0 with a Word document. Otherwise the user
        // is asked to set the insertion point.
        if (!container->IsActive() || container->DocumentKind() != 0 || !container->WordEditor()->document()) {
            ShowMessage(QStringLiteral(u"操作提示"), QStringLiteral(u"请指出“组织结构图”在文档（用户标书）中的插入位置!"));
            return;
        }
        OrgChartCommands::InsertNew(container->WordEditor(), this);
        UpdateCommands();
    });
}
