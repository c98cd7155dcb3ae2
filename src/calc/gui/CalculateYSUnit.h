#pragma once

#include "calc/TBidTool.h"

#include <functional>

class TSetFAInfoForm;

// "施工临时用水计算...": the water tool. Opens the tool's database and the
// dialog "设置方案"; the document it writes becomes a node of the current bid box.
class TCalculateYS : public TBidTool
{
public:
    void Execute() override;

    // Runs the dialog (by default RunCalculation); tests drive it instead.
    std::function<void(TSetFAInfoForm &)> RunDialog;
};
