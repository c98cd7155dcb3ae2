#pragma once

#include "TBidDataBox.h"

#include <QHash>
#include <QMetaType>

// The handle of a recycle entry: the StreamID of its row in the library's
// recycle table, kept as the entry node's user data (and freed with it).
struct TStreamID
{
    int StreamID = 0;
};
Q_DECLARE_METATYPE(TStreamID)

// The recycle box (回收箱) of a library: nodes deleted in any box of the
// library wait here as entries, each backed by a row of Res_RecycleBox or
// Sys_UserRecycleBox that holds the deleted nodes with their chain of
// ancestors, until they are put back or removed for good. Their file rows
// stay in the database meanwhile. The tree is locked and allows nothing else.
//
// The entry list is stored at once whenever it changes, like the rows behind
// it, so a later failure never leaves rows nobody can reach.
class TBidRecycleBox : public TBidDataBox
{
    Q_OBJECT

public:
    TBidRecycleBox(int libKind, int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Recycle; }
    const char *MenuName() const override { return "pmRecycleBox"; }

    // Stores each stream (the deleted nodes of `sourceBox` with their
    // ancestors) as a new entry with its row. Either every stream is stored
    // or, on a database error (raised), none.
    bool StoreDeleted(const QList<QByteArray> &streams, TBidDataBox *sourceBox);
    // Asks "您将永久删除该内容，继续删除吗？" and removes the selected node's whole entry for good.
    void Delete() override;
    // Removes the entry that holds `node`, with its file rows and its recycle
    // row. A file row that a node outside the entry still refers to (in any
    // box of the library, other entries included) is kept: it is not the
    // entry's alone. `uses` (FileRowUses) may be passed when many entries go.
    void RemoveEntry(TBidNode *node, QHash<int, int> *uses = nullptr);
    // How many nodes of the library's boxes refer to each file row (by NodeID).
    QHash<int, int> FileRowUses() const;
    // Asks "您将永久删除回收箱所有内容，继续清空吗？" and removes every entry.
    void ClearRecycleBox();
    // Puts the selected node's entry back into the box it came from.
    void RevertEntry();

    // The entry (top-level node) that holds `node`.
    static TBidNode *EntryOf(TBidNode *node);
    // The entry's StreamID, 0 when it has no handle.
    static int StreamIDOf(const TBidNode *entry);
    static void SetStreamID(TBidNode *entry, int streamId);

    // Files of deleted nodes can be looked at: a file node's file goes to a
    // new temporary file "TmpFile." + extension (titles have none).
    QString ExtractNodeFile(const TBidNode *node, const QString &targetPath) override;

    bool LoadTree() override;
    bool SaveTree() override;
    bool SaveSharedNodes() override { return true; }
    bool CanDeleteNode(TBidNode *node) override;
    void UpdateActions(TBidCommands &commands) override;

private:
    QString RecycleTable() const;
    // The stored form of the recycle row `streamId`, or nullopt when it is gone.
    std::optional<QByteArray> ReadStream(int streamId) const;
};
