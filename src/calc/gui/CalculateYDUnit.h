#pragma once

#include "calc/TBidTool.h"
#include "calc/YDCalc.h"

#include <functional>

class TCalcYDMain;

// "施工临时用电计算...": the electricity tool. Its dialog edits and checks
// the scheme; the tool computes it and writes the document "施工用电量计算"
// into the current bid box.
class TCalculateYD : public TBidTool
{
public:
    void Execute() override;

    // The loads of the scheme (kept for the document) and the summary text.
    QString Calculate(const TYDScheme &scheme);
    // Writes the document of `scheme` and hands it to AddDocument; "数据错误"
    // when it cannot be written. Returns whether a document was made.
    bool GenerateDocument(const TYDScheme &scheme);

    const TYDResult &Result() const { return m_result; }
    // Runs the dialog modally (by default exec()); tests drive it instead.
    std::function<int(TCalcYDMain &)> RunDialog;

private:
    TYDResult m_result;
};
