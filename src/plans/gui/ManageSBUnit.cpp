/*
 * Runs the machinery plan tool. It shows a dialog over a machine data module opened at the
 * installation's data path. Only when that dialog is accepted does it build a document from the
 * machinery form, whose table is filled from the module's machinery rows.
 */
#include "ManageSBUnit.h"

#include "ManageSBMainFrm.h"
#include "PlanToolDocument.h"

#include "plans/MachineDM.h"
#include "plans/PlanDocuments.h"
#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QApplication>

void TManageSB::Execute()
{
    TMachDataModule data(PlanDataPath());
    TManageSBMainForm form(data, Container ? Container->window() : QApplication::activeWindow());
    // RunMainForm, when set, replaces exec so the dialog's result can be supplied without showing
    // it; any result other than Accepted ends the tool without a document.
    const int result = RunMainForm ? RunMainForm(form) : form.exec();
    if (result != QDialog::Accepted)
        return;
    try {
        // The fill callback captures the data module by reference; it runs inside
        // MakePlanDocument, before Execute returns and the module is destroyed.
        MakePlanDocument(*this, PlanDocuments::MachineryForm(), PlanDocuments::MachineryDocument(), [&data](TWordDocument &doc) {
            PlanDocuments::FillMachineryTable(doc, PlanDocuments::MachineryRows(data));
        });
    } catch (const TBidError &e) {
        // A missing form says so; any other failure with the tool's message and its cause.
        if (e.message().startsWith(QStringLiteral(u"系统文件丢失")))
            ShowMessage(QString(), e.message(), TMsgIcon::None);
        else
            ShowMessage(QString(), QStringLiteral(u"生成机械施工表文档失败") + u'\n' + e.message(), TMsgIcon::None);
    }
}
