#pragma once

#include "calc/TBidTool.h"

#include <functional>

class TManageSBMainForm;

// The machinery plan (编制拟投入机械设备计划表...): the register and the
// project's machines in their dialog; 生成文档 writes "施工机械表" into the
// current bid box.
class TManageSB : public TBidTool
{
public:
    void Execute() override;

    // How the main dialog is shown (tests answer it by script).
    std::function<int(TManageSBMainForm &)> RunMainForm;
};
