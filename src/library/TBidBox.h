#pragma once

#include "TBidTreeOwner.h"

#include <QObject>
#include <QString>

class TBidCommands;
class TBidLib;
class TBidTree;

// The kinds of box, decided by the box's row (see TSysBidLib, TUserBidLib).
enum class TBidBoxKind {
    Resource,  // system library: any row but the two below
    Cover,     // system library: the row named "封面箱"
    Recycle,   // system row named "回收箱", user row with BoxID 3
    Project,   // user BoxID 1: the current bid box
    Material,  // user BoxID 2
    Share,     // user BoxID 4
    Archivers, // user BoxID 5
    Template,  // user BoxID 6
    Extension, // any other user row: a box the user added
};

// A box (标书箱) of a library: one tree of bid nodes shown on one tab. It
// owns its tree and answers the tree's questions before every change. The
// widgets (the tab and the tree view) live in the library's frame and
// follow this object.
class TBidBox : public QObject, public TBidTreeOwner
{
    Q_OBJECT

public:
    TBidBox(int libKind, int boxId, QObject *parent = nullptr);
    ~TBidBox() override;

    virtual TBidBoxKind Kind() const = 0;
    // The name of the box's pop-up menu ("pmDataBox", "pmRecycleBox", ...).
    virtual const char *MenuName() const = 0;

    TBidTree *Tree() const { return m_tree; }
    TBidLib *Library() const { return m_library; }
    void SetLibrary(TBidLib *library) { m_library = library; }

    int BoxID() const override { return m_boxId; }
    void SetBoxID(int boxId) { m_boxId = boxId; }
    int LibKind() const override { return m_libKind; }
    bool IsSystemLibrary() const { return m_libKind == 0; }

    // The tab caption.
    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    // Whether the box's tab is shown; a hidden box stays loaded.
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool visible);

    // Node files edited from this box are written back.
    bool SaveEdits() const { return m_saveEdits; }
    void SetSaveEdits(bool saveEdits) { m_saveEdits = saveEdits; }
    // Nodes may be dragged within the tree (never between boxes).
    bool DragEnabled() const;
    void SetDragEnabled(bool enabled);

    // --- what the tree asks (a base box: only that the tree is not locked) ---
    bool CanAddNode(TBidNode *node) override;
    bool CanAddChildNode(TBidNode *node) override;
    bool CanInsertNode(TBidNode *node) override;
    bool CanDeleteNode(TBidNode *node) override;
    bool CanUpgradeNode(TBidNode *node) override;
    bool CanDegradeNode(TBidNode *node) override;
    bool CanMoveNodeUp(TBidNode *node) override;
    bool CanMoveNodeDown(TBidNode *node) override;
    bool CanDragNode(TBidNode *node, TBidNode *target) override;
    bool CanDropNode(TBidNode *node, TBidNode *target, bool copy) override;
    // A box accepts a drag over its tree only from that same tree, and only
    // while dragging is enabled.
    bool AcceptsDragFrom(const TBidSingleTree *source) const override;

    // Sets the main window's commands for this box (run by the window's
    // periodic update while this box is the selected one).
    virtual void UpdateActions(TBidCommands &commands);
    // The same on the installed commands (nothing without a window).
    void UpdateActions();

signals:
    void captionChanged(const QString &caption);
    void tabVisibleChanged(bool visible);

protected:
    bool Locked() const;

private:
    TBidTree *m_tree;
    TBidLib *m_library = nullptr;
    int m_libKind;
    int m_boxId;
    QString m_caption;
    bool m_tabVisible = true;
    bool m_saveEdits = true;
};
