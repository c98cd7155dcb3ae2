#pragma once

#include <QList>
#include <QObject>

#include <memory>

class TBidBox;
class TBidDataBox;
class TBidRecycleBox;
struct TBoxRow;

// A library (标书库): its boxes in tab order and the active one. The
// library's frame shows one tab per box and follows this object's signals.
class TBidLib : public QObject
{
    Q_OBJECT

public:
    explicit TBidLib(int libKind, QObject *parent = nullptr);
    ~TBidLib() override;

    // 0 system library, 1 user library.
    int LibKind() const { return m_libKind; }

    // Builds the boxes from the library's box rows, in InOrder, loads their
    // trees and makes the first visible box the active one.
    virtual void LoadBoxes() = 0;
    // The box for a row of this library, of the kind the row decides.
    virtual std::unique_ptr<TBidDataBox> CreateBox(const TBoxRow &row) const = 0;
    // A box added by the user in the box settings (a resource box or an extension box).
    virtual std::unique_ptr<TBidDataBox> CreateAddedBox(int boxId) const = 0;
    // The recycle box of this library, or null.
    virtual TBidRecycleBox *RecycleBox() const = 0;

    // SaveBox of every box in tab order. A box that fails does not keep the
    // others from being saved; the first error is raised afterwards.
    void SaveAllBoxes();

    // Puts `box` in as the last tab and makes it the active box.
    TBidBox *AddBox(std::unique_ptr<TBidBox> box);
    // Closes and frees the box `boxId`.
    void RemoveBox(int boxId);
    TBidBox *FindBox(int boxId) const;
    int BoxCount() const { return int(m_boxes.size()); }
    TBidBox *Box(int index) const;
    int IndexOf(const TBidBox *box) const;
    // Moves `box` to tab position `index`.
    void MoveBox(TBidBox *box, int index);

    TBidBox *ActiveBox() const { return m_active; }
    void SetActiveBox(TBidBox *box);

    // "关闭标书箱": hides `box`'s tab and stores Show false in its row; the
    // active box, when it was this one, becomes the nearest visible box.
    // False when there is no such box or its row is gone.
    bool CloseBox(TBidBox *box);
    bool CloseActiveBox();
    // The visible box nearest to `box` in tab order (after it first), or null.
    TBidBox *NearestVisibleBox(const TBidBox *box) const;

signals:
    void boxAdded(TBidBox *box, int index);
    void boxAboutToBeRemoved(TBidBox *box);
    void boxMoved(TBidBox *box, int index);
    void activeBoxChanged(TBidBox *box);

protected:
    // Called for each box before it is freed (references to special boxes go).
    virtual void Forget(TBidBox *box);
    // Builds and loads one box per row; the first visible box becomes active.
    void LoadFromRows(const QList<TBoxRow> &rows, bool visibleBeforeLoad);

private:
    int m_libKind;
    QList<TBidBox *> m_boxes; // owned
    TBidBox *m_active = nullptr;
};
