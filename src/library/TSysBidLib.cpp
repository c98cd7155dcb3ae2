/*
 * Builds the system library's boxes from the SysBoxes rows, choosing each box's class by the row's
 * name. Each boxAdded signal runs Remember, which keeps the first cover box and the first recycle
 * box, and Forget clears whichever of the two is the box let go.
 */
#include "TSysBidLib.h"

#include "TBidCoverBox.h"
#include "TBidRecycleBox.h"
#include "TBidResBox.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "platform/core/BidError.h"

const QString TSysBidLib::CoverBoxName = QStringLiteral(u"封面箱");
const QString TSysBidLib::RecycleBoxName = QStringLiteral(u"回收箱");

TSysBidLib::TSysBidLib(QObject *parent) : TBidLib(0, parent)
{
    // Connected before any loading, so the pointers are set while LoadFromRows adds the boxes.
    connect(this, &TBidLib::boxAdded, this, [this](TBidBox *box, int) { Remember(box); });
}

std::unique_ptr<TBidDataBox> TSysBidLib::CreateBox(const TBoxRow &row) const
{
    if (row.Name == CoverBoxName)
        return std::make_unique<TBidCoverBox>(row.BoxID);
    // The recycle box gets 0, the same library kind this class passes to TBidLib.
    if (row.Name == RecycleBoxName)
        return std::make_unique<TBidRecycleBox>(0, row.BoxID);
    return std::make_unique<TBidResBox>(row.BoxID);
}

// Boxes added later are always resource boxes, whatever their name.
std::unique_ptr<TBidDataBox> TSysBidLib::CreateAddedBox(int boxId) const
{
    return std::make_unique<TBidResBox>(boxId);
}

void TSysBidLib::LoadBoxes()
{
    if (!BidData())
        throw TBidError(QStringLiteral(u"标书库没有打开。"));
    LoadFromRows(BidData()->SysBoxes(), false);
}

void TSysBidLib::Remember(TBidBox *box)
{
    // A later box of the same kind does not replace the one already kept.
    if (box->Kind() == TBidBoxKind::Cover && !m_coverBox)
        m_coverBox = static_cast<TBidCoverBox *>(box);
    else if (box->Kind() == TBidBoxKind::Recycle && !m_recycleBox)
        m_recycleBox = static_cast<TBidRecycleBox *>(box);
}

void TSysBidLib::Forget(TBidBox *box)
{
    if (box == m_coverBox)
        m_coverBox = nullptr;
    if (box == m_recycleBox)
        m_recycleBox = nullptr;
}
