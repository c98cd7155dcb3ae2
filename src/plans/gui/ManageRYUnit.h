#pragma once

#include "calc/TBidTool.h"

#include <functional>

class TManageRYMainForm;

// The personnel plan (编制项目主要人员计划表...): the register and the
// positions of the project in their dialog; 生成文档 writes "主要人员表" and
// then "主要人员简历表" into the current bid box.
class TManageRY : public TBidTool
{
public:
    void Execute() override;

    // How the main dialog is shown (tests answer it by script).
    std::function<int(TManageRYMainForm &)> RunMainForm;
};
