#pragma once

#include "CalcWidgets.h"

#include "calc/YSData.h"

// "设置并选择用水对象": a library of the water tool to edit and choose from.
class TfmSetYSLib : public TCalcLibraryDialog
{
    Q_OBJECT

public:
    TfmSetYSLib(TdmYS &dm, TdmYS::TLibrary library, QWidget *parent = nullptr)
        : TCalcLibraryDialog(QStringLiteral(u"设置并选择用水对象"),
                             library == TdmYS::SiteLibrary ? YSColumns::SiteLibrary() : YSColumns::MachineLibrary(),
                             dm.Library(library), [&dm, library](const QList<TCalcRow> &rows) { dm.SaveLibrary(library, rows); },
                             parent)
    {
    }
};
