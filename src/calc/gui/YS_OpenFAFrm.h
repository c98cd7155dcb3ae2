/*
 * Adapts the shared scheme chooser to the water tool: its rows come from the data module's list of
 * schemes without the open one, and deleting a row calls the data module's DeleteScheme with that
 * scheme's FAID.
 */
#pragma once

#include "CalcWidgets.h"

#include "calc/YSData.h"

// "请选择计算方案" of the water tool: the saved schemes except the open one.
class TfmOpenFA : public TCalcSchemeChooser
{
    Q_OBJECT

public:
    TfmOpenFA(TdmYS &dm, int openFAID, QWidget *parent = nullptr)
        : TCalcSchemeChooser(YSColumns::Head(), {QStringLiteral("EditDate"), QStringLiteral("FAName")},
                             [&dm, openFAID] {
                                 // Builds one row per scheme the data module returns for openFAID,
                                 // keeping FAID beside the date and the name.
                                 QList<TCalcRow> rows;
                                 for (const TdmYS::TSchemeInfo &s : dm.Schemes(openFAID))
                                     rows.append({{QStringLiteral("FAID"), s.FAID},
                                                  {QStringLiteral("EditDate"), s.EditDate},
                                                  {QStringLiteral("FAName"), s.FAName}});
                                 return rows;
                             },
                             [&dm](int faid) { dm.DeleteScheme(faid); }, parent)
    {
    }
};
