#pragma once

#include "TBidDataBox.h"

// The template box (模板箱, BoxID 6) of the user library: template categories,
// templates and their content.
class TBidTemplateBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidTemplateBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Template; }
    const char *MenuName() const override { return "pmTemplateBox"; }
    void UpdateActions(TBidCommands &commands) override;
};
