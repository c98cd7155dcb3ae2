#pragma once

#include "TBidLib.h"

class TBidArchiversBox;
class TBidMaterialBox;
class TBidProjectBox;
class TBidShareBox;
class TBidTemplateBox;

// The user library (用户标书库): the current user's boxes of Sys_UserBox. The
// BoxID decides the kind: 1 current bid box, 2 material, 3 recycle, 4 share,
// 5 archive, 6 template; any other a box the user added.
class TUserBidLib : public TBidLib
{
    Q_OBJECT

public:
    explicit TUserBidLib(QObject *parent = nullptr);

    void LoadBoxes() override;
    std::unique_ptr<TBidDataBox> CreateBox(const TBoxRow &row) const override;
    std::unique_ptr<TBidDataBox> CreateAddedBox(int boxId) const override;
    TBidRecycleBox *RecycleBox() const override { return m_recycleBox; }

    TBidProjectBox *ProjectBox() const { return m_projectBox; }
    TBidMaterialBox *MaterialBox() const { return m_materialBox; }
    TBidShareBox *ShareBox() const { return m_shareBox; }
    TBidArchiversBox *ArchiversBox() const { return m_archiversBox; }
    TBidTemplateBox *TemplateBox() const { return m_templateBox; }

protected:
    void Forget(TBidBox *box) override;

private:
    void Remember(TBidBox *box);

    TBidProjectBox *m_projectBox = nullptr;
    TBidMaterialBox *m_materialBox = nullptr;
    TBidRecycleBox *m_recycleBox = nullptr;
    TBidShareBox *m_shareBox = nullptr;
    TBidArchiversBox *m_archiversBox = nullptr;
    TBidTemplateBox *m_templateBox = nullptr;
};
