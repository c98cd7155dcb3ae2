/*
 * Opens the water tool's data module and TSetFAInfoForm, giving the form the container and this
 * tool so it can add its own document; RunDialog replaces RunCalculation.
 */
#include "CalculateYSUnit.h"

#include "SetFAInfoFrm.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "calc/YSData.h"
#include "platform/core/BidError.h"

#include <QApplication>

void TCalculateYS::Execute()
{
    if (!BidSysInfo())
        throw TBidError(QStringLiteral(u"系统设置没有载入。"));
    TdmYS dm(BidSysInfo()->DataPath());
    TSetFAInfoForm form(dm, QApplication::activeWindow());
    form.Container = Container;
    form.Tool = this;
    if (RunDialog)
        RunDialog(form);
    else
        form.RunCalculation();
}
