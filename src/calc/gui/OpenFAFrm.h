/*
 * Lists every saved electricity scheme by FAName and EditDate and deletes through the data module;
 * both lambdas hold dm by reference, so it must outlive the chooser.
 */
#pragma once

#include "CalcWidgets.h"

#include "calc/YDData.h"

// "请选择计算方案" of the electricity tool: every saved scheme.
class TOpenFAForm : public TCalcSchemeChooser
{
    Q_OBJECT

public:
    TOpenFAForm(TYDDataModule &dm, QWidget *parent = nullptr)
        : TCalcSchemeChooser(YDColumns::Head(), {QStringLiteral("FAName"), QStringLiteral("EditDate")},
                             [&dm] { return dm.Schemes(); }, [&dm](int faid) { dm.DeleteScheme(faid); }, parent)
    {
    }
};
