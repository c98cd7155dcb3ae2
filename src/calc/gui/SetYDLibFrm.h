#pragma once

#include "CalcWidgets.h"

#include "calc/YDData.h"

// "设置并选择用电对象": a device or lighting library of the electricity tool.
class TfmSetYDLib : public TCalcLibraryDialog
{
    Q_OBJECT

public:
    TfmSetYDLib(TYDDataModule &dm, TYDDataModule::TList list, QWidget *parent = nullptr)
        : TCalcLibraryDialog(QStringLiteral(u"设置并选择用电对象"), TYDDataModule::LibraryColumns(list), dm.Library(list),
                             [&dm, list](const QList<TCalcRow> &rows) { dm.SaveLibrary(list, rows); }, parent)
    {
    }
};
