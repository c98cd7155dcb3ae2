/*
 * Fills the library's dialog hooks with lambdas that open the GUI forms, and clears them again.
 * Each lambda keeps the owner in a QPointer, so once the owner is deleted the forms get a null
 * parent instead of a dangling one.
 */
#include "LibraryDialogs.h"

#include "BidProjectInfoFrm.h"
#include "BidTemplateManageFrm.h"
#include "NodeInfoFrm.h"

#include "library/BidLibDialogs.h"

#include <QCheckBox>
#include <QPointer>

void InstallLibraryDialogs(QWidget *parent)
{
    const QPointer<QWidget> owner(parent);
    TBidLibDialogs &d = BidLibDialogs();
    d.NodeInfo = [owner](TBidDataBox *box, TBidNode *node, bool shareEnabled) {
        TNodeInfoForm form(box, node, owner.data());
        // The dialog still opens, but "共享" cannot be toggled.
        if (!shareEnabled)
            form.SharedBox()->setEnabled(false);
        form.exec();
    };
    d.ProjectInfo = [owner](int mode, TProjectInfo &info, TBidNodeHandle *chosen) {
        return TprojInfoForm::Execute(mode, info, chosen, owner.data());
    };
    d.AddAsTemplate = [owner](TBidNode *node) { return TBidTemplateManageForm::AddAsTemplate(node, owner.data()); };
    d.AddNodesAsTemplate = [owner](const QList<TBidNode *> &nodes) {
        return TBidTemplateManageForm::AddNodesAsTemplate(nodes, owner.data());
    };
}

void RemoveLibraryDialogs()
{
    // Assigning a default-constructed TBidLibDialogs resets every hook at once.
    BidLibDialogs() = TBidLibDialogs();
}
