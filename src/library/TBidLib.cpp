/*
 * Keeps a library's boxes in tab order, owns them, and tracks the single active box, emitting
 * signals that a frame follows to mirror the tabs. Boxes enter through AddBox, which takes
 * ownership, wires a hide handler and tries to make the newcomer active. LoadFromRows runs AddBox
 * for each row and then picks the first visible box. SetActiveBox accepts only a listed, visible
 * box or null, and an active box whose tab is hidden is replaced by its nearest visible neighbour.
 * CloseBox writes Show 0 to the row before it hides the tab.
 */
#include "TBidLib.h"

#include "TBidBox.h"
#include "TBidDataBox.h"

#include "base/BidData.h"
#include "platform/core/BidError.h"
#include "platform/db/Database.h"

#include <exception>

TBidLib::TBidLib(int libKind, QObject *parent) : QObject(parent), m_libKind(libKind)
{
}

TBidLib::~TBidLib()
{
    // The list and the active pointer are cleared before any box is freed, so nothing reached
    // during a deletion finds a freed entry.
    const QList<TBidBox *> boxes = m_boxes;
    m_boxes.clear();
    m_active = nullptr;
    qDeleteAll(boxes);
}

TBidBox *TBidLib::AddBox(std::unique_ptr<TBidBox> box)
{
    TBidBox *raw = box.release();
    raw->setParent(this);
    raw->SetLibrary(this);
    m_boxes.append(raw);
    // A box whose tab is hidden while it is the active one stops being it:
    // commands must never act on a box the user cannot see.
    connect(raw, &TBidBox::tabVisibleChanged, this, [this, raw](bool visible) {
        if (!visible && m_active == raw)
            SetActiveBox(NearestVisibleBox(raw));
    });
    emit boxAdded(raw, int(m_boxes.size()) - 1);
    // A box added while its tab is hidden is refused here and leaves the active box as it was.
    SetActiveBox(raw);
    return raw;
}

void TBidLib::RemoveBox(int boxId)
{
    TBidBox *box = FindBox(boxId);
    if (!box)
        return;
    // The signal goes out while the box is still listed. Then Forget runs, and only afterwards is
    // the box unlisted. No other box is chosen to be active; null is announced instead.
    emit boxAboutToBeRemoved(box);
    Forget(box);
    const bool wasActive = m_active == box;
    m_boxes.removeOne(box);
    if (wasActive) {
        m_active = nullptr;
        emit activeBoxChanged(nullptr);
    }
    delete box;
}

void TBidLib::Forget(TBidBox *)
{
}

TBidBox *TBidLib::FindBox(int boxId) const
{
    for (TBidBox *box : m_boxes)
        if (box->BoxID() == boxId)
            return box;
    return nullptr;
}

TBidBox *TBidLib::Box(int index) const
{
    return index >= 0 && index < m_boxes.size() ? m_boxes[index] : nullptr;
}

int TBidLib::IndexOf(const TBidBox *box) const
{
    return m_boxes.indexOf(const_cast<TBidBox *>(box));
}

void TBidLib::MoveBox(TBidBox *box, int index)
{
    const int from = IndexOf(box);
    if (from < 0)
        return;
    // An out-of-range target is clamped. For example, with five boxes an index of 9 becomes 4.
    index = qBound(0, index, int(m_boxes.size()) - 1);
    if (from == index)
        return;
    m_boxes.move(from, index);
    emit boxMoved(box, index);
}

// Searches later tabs first, then earlier ones. With tabs A B C where B is active and C is hidden,
// the result is A.
TBidBox *TBidLib::NearestVisibleBox(const TBidBox *box) const
{
    const int from = IndexOf(box);
    for (int i = from + 1; i < m_boxes.size(); ++i)
        if (m_boxes[i]->TabVisible())
            return m_boxes[i];
    for (int i = from - 1; i >= 0; --i)
        if (m_boxes[i]->TabVisible())
            return m_boxes[i];
    return nullptr;
}

void TBidLib::SetActiveBox(TBidBox *box)
{
    // Only a box whose tab is shown can be the active one.
    if (box && (IndexOf(box) < 0 || !box->TabVisible()))
        return;
    if (m_active == box)
        return;
    m_active = box;
    emit activeBoxChanged(box);
}

void TBidLib::SaveAllBoxes()
{
    // Only the first exception is kept; later failures are dropped after their box has been tried.
    std::exception_ptr first;
    const QList<TBidBox *> boxes = m_boxes;
    for (TBidBox *box : boxes) {
        auto *dataBox = qobject_cast<TBidDataBox *>(box);
        if (!dataBox)
            continue;
        try {
            dataBox->SaveBox();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

bool TBidLib::CloseActiveBox()
{
    return CloseBox(m_active);
}

bool TBidLib::CloseBox(TBidBox *box)
{
    if (!box || IndexOf(box) < 0)
        return false;
    const QSqlDatabase db = TBidDataBox::DatabaseOf(m_libKind);
    QSqlQuery q = m_libKind == 1
        ? Db::Exec(db, QStringLiteral("UPDATE Sys_UserBox SET Show = 0 WHERE BoxID = ? AND UserID = ?"),
                   {box->BoxID(), TBidDataBox::CurrentUserID()})
        : Db::Exec(db, QStringLiteral("UPDATE Res_BoxLX SET Show = 0 WHERE BoxID = ?"), {box->BoxID()});
    // No matching row means the tab stays visible and the result is false.
    if (q.numRowsAffected() < 1)
        return false;
    box->SetTabVisible(false);
    return true;
}

// When visibleBeforeLoad is set, visibility is applied before LoadTree as well as after it. Only
// the post-load state decides the active box.
void TBidLib::LoadFromRows(const QList<TBoxRow> &rows, bool visibleBeforeLoad)
{
    TBidBox *firstVisible = nullptr;
    for (const TBoxRow &row : rows) {
        std::unique_ptr<TBidDataBox> created = CreateBox(row);
        TBidDataBox *box = created.get();
        AddBox(std::move(created));
        box->SetCaption(row.Name);
        if (visibleBeforeLoad)
            box->SetTabVisible(row.Show);
        box->LoadTree();
        box->SetTabVisible(row.Show);
        if (!firstVisible && box->TabVisible())
            firstVisible = box;
    }
    if (firstVisible)
        SetActiveBox(firstVisible);
}
