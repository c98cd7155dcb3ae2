/*
 * Builds the current user's boxes from the UserBoxes rows, choosing each box's class by its BoxID
 * alone. Each boxAdded signal runs Remember, which keeps one pointer per built-in kind, and Forget
 * clears every pointer equal to the box let go. LoadBoxes throws a TBidError when no database is
 * open.
 */
#include "TUserBidLib.h"

#include "TBidArchiversBox.h"
#include "TBidExtBox.h"
#include "TBidMaterialBox.h"
#include "TBidProjectBox.h"
#include "TBidRecycleBox.h"
#include "TBidShareBox.h"
#include "TBidTemplateBox.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "platform/core/BidError.h"

TUserBidLib::TUserBidLib(QObject *parent) : TBidLib(1, parent)
{
    connect(this, &TBidLib::boxAdded, this, [this](TBidBox *box, int) { Remember(box); });
}

std::unique_ptr<TBidDataBox> TUserBidLib::CreateBox(const TBoxRow &row) const
{
    // Only the BoxID counts here, unlike the system library, which goes by the row's name.
    switch (row.BoxID) {
    case 1:
        return std::make_unique<TBidProjectBox>(row.BoxID);
    case 2:
        return std::make_unique<TBidMaterialBox>(row.BoxID);
    case 3:
        // The recycle box gets 1, the same library kind this class passes to TBidLib.
        return std::make_unique<TBidRecycleBox>(1, row.BoxID);
    case 4:
        return std::make_unique<TBidShareBox>(row.BoxID);
    case 5:
        return std::make_unique<TBidArchiversBox>(row.BoxID);
    case 6:
        return std::make_unique<TBidTemplateBox>(row.BoxID);
    default:
        return std::make_unique<TBidExtBox>(row.BoxID);
    }
}

// A box added later is always an extension box; boxId is only passed on.
std::unique_ptr<TBidDataBox> TUserBidLib::CreateAddedBox(int boxId) const
{
    return std::make_unique<TBidExtBox>(boxId);
}

void TUserBidLib::LoadBoxes()
{
    if (!BidData())
        throw TBidError(QStringLiteral(u"标书库没有打开。"));
    LoadFromRows(BidData()->UserBoxes(), true);
}

void TUserBidLib::Remember(TBidBox *box)
{
    // Unlike the system library, a later box of a kind replaces the pointer kept before; an
    // extension box falls to the default and is not kept.
    switch (box->Kind()) {
    case TBidBoxKind::Project:
        m_projectBox = static_cast<TBidProjectBox *>(box);
        break;
    case TBidBoxKind::Material:
        m_materialBox = static_cast<TBidMaterialBox *>(box);
        break;
    case TBidBoxKind::Recycle:
        m_recycleBox = static_cast<TBidRecycleBox *>(box);
        break;
    case TBidBoxKind::Share:
        m_shareBox = static_cast<TBidShareBox *>(box);
        break;
    case TBidBoxKind::Archivers:
        m_archiversBox = static_cast<TBidArchiversBox *>(box);
        break;
    case TBidBoxKind::Template:
        m_templateBox = static_cast<TBidTemplateBox *>(box);
        break;
    default:
        break;
    }
}

void TUserBidLib::Forget(TBidBox *box)
{
    // Each pointer is tested on its own, so a box is let go from every field that points to it.
    if (box == m_projectBox)
        m_projectBox = nullptr;
    if (box == m_materialBox)
        m_materialBox = nullptr;
    if (box == m_recycleBox)
        m_recycleBox = nullptr;
    if (box == m_shareBox)
        m_shareBox = nullptr;
    if (box == m_archiversBox)
        m_archiversBox = nullptr;
    if (box == m_templateBox)
        m_templateBox = nullptr;
}
