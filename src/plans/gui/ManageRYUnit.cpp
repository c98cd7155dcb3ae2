#include "ManageRYUnit.h"

#include "ManageRYMainFrm.h"
#include "PlanToolDocument.h"

#include "plans/PlanDocuments.h"
#include "plans/RYDM.h"
#include "platform/container/BidContainer.h"

#include <QApplication>

void TManageRY::Execute()
{
    TRYDataModule data(PlanDataPath());
    TManageRYMainForm form(data, Container ? Container->window() : QApplication::activeWindow());
    const int result = RunMainForm ? RunMainForm(form) : form.exec();
    if (result != QDialog::Accepted)
        return;
    // Both documents are made in the same container, one after the other; an
    // error reaches the main window's error box.
    MakePlanDocument(*this, PlanDocuments::PersonnelForm(), PlanDocuments::PersonnelDocument(), [&data](TWordDocument &doc) {
        PlanDocuments::FillPersonnelTable(doc, PlanDocuments::PersonnelRows(data));
    });
    MakePlanDocument(*this, PlanDocuments::CVForm(), PlanDocuments::CVDocument(), [&data](TWordDocument &doc) {
        PlanDocuments::FillCVDocument(doc, PlanDocuments::CVPeople(data));
    });
}
