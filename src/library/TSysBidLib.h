#pragma once

#include "TBidLib.h"

class TBidCoverBox;

// The system library (系统标书库): the boxes of Res_BoxLX, shared by all users
// and changed only by an administrator.
class TSysBidLib : public TBidLib
{
    Q_OBJECT

public:
    explicit TSysBidLib(QObject *parent = nullptr);

    void LoadBoxes() override;
    // "封面箱" is the cover box and "回收箱" the recycle box; any other row a resource box.
    std::unique_ptr<TBidDataBox> CreateBox(const TBoxRow &row) const override;
    std::unique_ptr<TBidDataBox> CreateAddedBox(int boxId) const override;
    TBidRecycleBox *RecycleBox() const override { return m_recycleBox; }
    TBidCoverBox *CoverBox() const { return m_coverBox; }

    static const QString CoverBoxName;
    static const QString RecycleBoxName;

protected:
    void Forget(TBidBox *box) override;

private:
    void Remember(TBidBox *box);

    TBidCoverBox *m_coverBox = nullptr;
    TBidRecycleBox *m_recycleBox = nullptr;
};
