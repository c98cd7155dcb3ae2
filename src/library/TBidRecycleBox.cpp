/*
 * Keeps deleted nodes of one library so they can be put back or removed for good. Each top-level
 * entry is a subtree loaded from a serialized node stream, and that stream is also stored as a row
 * of the library's recycle table; the row's StreamID is kept on the entry as its data. SaveTree
 * writes each entry with its StreamID in place of its NodeID and LoadTree turns it back, reading
 * the real NodeID from the table. Removing entries counts references to node-file rows across the
 * library's boxes and deletes only rows no box still uses. Restoring parses a stream's header to
 * find its box, restores there, saves that box and then drops the row.
 */
#include "TBidRecycleBox.h"

#include "BidLibGlobals.h"
#include "TBidCommands.h"
#include "TBidLib.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"
#include "TBidTreeStream.h"

#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>

TBidRecycleBox::TBidRecycleBox(int libKind, int boxId, QObject *parent) : TBidDataBox(libKind, boxId, parent)
{
    // Edits are not saved, one node is selected at a time, the tree is locked and nothing is
    // dragged; the methods below unlock the tree only for the length of their own changes.
    SetSaveEdits(false);
    Tree()->SetMultiSelect(false);
    Tree()->SetBidLocked(true);
    SetDragEnabled(false);
}

QString TBidRecycleBox::RecycleTable() const
{
    // Library kind 1 keeps its deleted nodes in Sys_UserRecycleBox, any other in Res_RecycleBox.
    return LibKind() == 1 ? QStringLiteral("Sys_UserRecycleBox") : QStringLiteral("Res_RecycleBox");
}

TBidNode *TBidRecycleBox::EntryOf(TBidNode *node)
{
    // Walks up to the top level: whatever node inside an entry is selected, the whole entry is
    // acted on.
    while (node && node->Parent())
        node = node->Parent();
    return node;
}

int TBidRecycleBox::StreamIDOf(const TBidNode *entry)
{
    // Entries without a stored stream, and null, give 0, which the callers read as no handle.
    if (!entry || entry->Data().metaType() != QMetaType::fromType<TStreamID>())
        return 0;
    return entry->Data().value<TStreamID>().StreamID;
}

void TBidRecycleBox::SetStreamID(TBidNode *entry, int streamId)
{
    // A non-positive id clears the data, so StreamIDOf then returns 0.
    entry->SetData(streamId > 0 ? QVariant::fromValue(TStreamID{streamId}) : QVariant());
}

std::optional<QByteArray> TBidRecycleBox::ReadStream(int streamId) const
{
    if (streamId <= 0)
        return std::nullopt;
    QSqlQuery q = Db::Exec(Database(),
                           QStringLiteral("SELECT NodeStream FROM ") + RecycleTable()
                               + QStringLiteral(" WHERE StreamID = ?"),
                           {streamId});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toByteArray();
}

// --- storing deleted nodes ------------------------------------------------------

bool TBidRecycleBox::StoreDeleted(const QList<QByteArray> &streams, TBidDataBox *sourceBox)
{
    // Nodes of another library cannot be kept here, because restoring only targets boxes of this
    // library.
    if (streams.isEmpty() || !sourceBox || sourceBox->LibKind() != LibKind())
        return false;
    TBidTree *tree = Tree();
    TBidTreeModel *model = tree->Model();
    TBidLockGuard unlocked(tree, false);
    // Each LoadNodes call appends after the current last top node, so the new entry is the sibling
    // after the previous last: with two tops, stream A gives top 3 and stream B then gives top 4.
    TBidNode *last = model->LastTop();
    QList<TBidNode *> entries;
    QList<QByteArray> stored;
    try {
        for (const QByteArray &stream : streams) {
            LoadNodes(stream, nullptr);
            TBidNode *entry = last ? last->NextSibling() : model->First();
            if (!entry)
                continue; // nothing in this stream to keep
            entries.append(entry);
            stored.append(stream);
            last = entry;
        }
        // Only streams that produced a node get a row; when none did, nothing is written.
        if (entries.isEmpty())
            return false;
        const QSqlDatabase db = Database();
        Db::TWriteTransaction transaction(db);
        QList<int> ids;
        for (int i = 0; i < entries.size(); ++i) {
            // All rows go in one transaction; the StreamIDs are set on the entries only after it
            // commits.
            ids.append(int(Db::InsertReturningKey(db,
                                                  QStringLiteral("INSERT INTO ") + RecycleTable()
                                                      + QStringLiteral(" (NodeID, UserID, NodeStream) VALUES (?, ?, ?)"),
                                                  {entries[i]->NodeID(), CurrentUserID(), stored[i]},
                                                  QStringLiteral("StreamID"))));
        }
        transaction.commit();
        for (int i = 0; i < entries.size(); ++i)
            SetStreamID(entries[i], ids[i]);
    } catch (...) {
        // The entries go again: the source box keeps its nodes.
        for (TBidNode *entry : std::as_const(entries))
            model->Delete(entry);
        // Rethrown after the new entries are taken out, so the caller sees the failure with the
        // tree as it was.
        throw;
    }
    tree->MarkModified(bcChildAdded);
    SaveTree();
    return true;
}

// --- removing entries -----------------------------------------------------------

namespace {

// Nodes whose NodeID names a row of the library's node-file table.
bool HasFileRow(const TBidNode *node)
{
    // Title nodes carry no file, so their NodeID is not counted as a file row.
    return node->NodeType() != ntTitle && node->NodeID() > 0;
}

} // namespace

QHash<int, int> TBidRecycleBox::FileRowUses() const
{
    QList<const TBidBox *> boxes;
    if (TBidLib *lib = Library()) {
        for (int i = 0; i < lib->BoxCount(); ++i)
            boxes.append(lib->Box(i));
    }
    // This box is counted even when the library does not list it, so its own entries still hold
    // their rows.
    if (!boxes.contains(this))
        boxes.append(this);
    QHash<int, int> uses;
    for (const TBidBox *box : std::as_const(boxes)) {
        const auto *dataBox = qobject_cast<const TBidDataBox *>(box);
        // The share box shows other users' rows, never this user's.
        if (!dataBox || box->Kind() == TBidBoxKind::Share)
            continue;
        for (TBidNode *n = dataBox->Tree()->Model()->First(); n; n = n->NextInTreeOrder()) {
            if (HasFileRow(n))
                ++uses[n->NodeID()];
        }
    }
    return uses;
}

// With `uses` given, the counts are shared and decremented across calls, so ClearRecycleBox counts
// the library once for all entries.
void TBidRecycleBox::RemoveEntry(TBidNode *node, QHash<int, int> *uses)
{
    TBidNode *entry = EntryOf(node);
    // A node not in this box's tree is ignored.
    if (!entry || !Tree()->Model()->Contains(entry))
        return;
    QHash<int, int> counted;
    if (!uses) {
        counted = FileRowUses();
        uses = &counted;
    }
    // The entry's own references go first; a row still used afterwards is
    // someone else's as well and stays.
    QList<int> rows;
    entry->ForEachInSubtree([&](TBidNode *n) {
        if (!HasFileRow(n))
            return;
        int &left = (*uses)[n->NodeID()];
        // A count never drops below zero, even for a row the count did not find; such a row is
        // then deleted.
        if (left > 0)
            --left;
        // A row may be listed twice when the entry refers to it twice; with a count of 2 both
        // references bring it to 0, and `done` deletes it once.
        rows.append(n->NodeID());
    });
    TBidLockGuard unlocked(Tree(), false);
    const QSqlDatabase db = Database();
    {
        // File rows and the entry's stream row go in one transaction; the tree node is deleted
        // only after it commits.
        Db::TWriteTransaction transaction(db);
        QSet<int> done;
        for (const int row : std::as_const(rows)) {
            if (uses->value(row) == 0 && !done.contains(row)) {
                DeleteFileRecord(LibKind(), row);
                done.insert(row);
            }
        }
        if (const int streamId = StreamIDOf(entry))
            Db::Exec(db, QStringLiteral("DELETE FROM ") + RecycleTable() + QStringLiteral(" WHERE StreamID = ?"),
                     {streamId});
        transaction.commit();
    }
    Tree()->DeleteNode(entry);
}

void TBidRecycleBox::Delete()
{
    TBidTree *tree = Tree();
    TBidNode *selected = tree->Selected();
    if (!selected || !CommandAllowed("actDelete"))
        return;
    if (!AskYesNo(QStringLiteral(u"警告"), QStringLiteral(u"您将永久删除该内容，继续删除吗？"), TMsgIcon::Warning))
        return;
    TBidLockGuard unlocked(tree, false);
    // In library kind 1 a deleted project also drops its project row, but only the current user's.
    if (selected->NodeType() == ntProject && LibKind() == 1)
        Db::Exec(Database(), QStringLiteral("DELETE FROM Sys_BidProject WHERE NodeID = ? AND UserID = ?"),
                 {selected->NodeID(), CurrentUserID()});
    // `uses` is left null here, so RemoveEntry counts the library's references itself.
    RemoveEntry(selected);
    tree->MarkModified(bcInserted);
    SaveTree();
}

void TBidRecycleBox::ClearRecycleBox()
{
    // Only an administrator empties the system library's recycle box.
    if (!MayChange())
        return;
    if (!AskYesNo(QStringLiteral(u"警告"), QStringLiteral(u"您将永久删除回收箱所有内容，继续清空吗？"),
                  TMsgIcon::Warning))
        return;
    TBidTree *tree = Tree();
    {
        TBidLockGuard unlocked(tree, false);
        QHash<int, int> uses = FileRowUses();
        // RemoveEntry deletes the entry it is given, so First moves on each turn until the tree is
        // empty.
        while (TBidNode *first = tree->Model()->First())
            RemoveEntry(first, &uses);
    }
    // Marked and saved after the lock guard's scope has ended.
    tree->MarkModified(bcInserted);
    SaveTree();
}

bool TBidRecycleBox::CanDeleteNode(TBidNode *node)
{
    // The tree never deletes here by itself: the entry goes for good instead.
    if (node && MayChange()) {
        // Returning false keeps the tree from deleting the node itself; RemoveEntry removes the
        // entry and its rows instead, and nothing happens without MayChange.
        RemoveEntry(node);
        SaveTree();
    }
    return false;
}

// --- putting entries back -------------------------------------------------------

void TBidRecycleBox::RevertEntry()
{
    TBidTree *tree = Tree();
    TBidNode *entry = EntryOf(tree->Selected());
    if (!entry || !MayChange())
        return;
    TBidLockGuard unlocked(tree, false);
    const int streamId = StreamIDOf(entry);
    std::optional<QByteArray> stream = ReadStream(streamId);
    // Without its stored stream an entry cannot be restored, so it is only taken out of the tree.
    if (!stream) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"您要还原的节点数据已丢失，将删除这几个节点。"),
                    TMsgIcon::Warning);
        tree->DeleteNode(entry);
        SaveTree();
        return;
    }

    // The nodes go back only into a box of this library.
    TBidTreeStream restorer(tree);
    QBuffer buffer(&*stream);
    buffer.open(QIODevice::ReadOnly);
    // Parse reads the header first, giving the library and box the nodes came from before anything
    // is restored.
    if (!restorer.Parse(&buffer)) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"还原的节点数据格式有误，不能还原。"), TMsgIcon::Warning);
        return;
    }
    const int headerLib = restorer.HeaderLibID();
    TBidBox *target = Library() && headerLib == LibKind() ? Library()->FindBox(restorer.HeaderBoxID()) : nullptr;
    if (!target) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"无法恢复。还原的目标树不在。"));
        return;
    }
    TBidLibraryLocator locator;
    // On a failed restore the entry and its row stay, so it can be tried again.
    if (!restorer.Restore(&buffer, locator))
        return;
    // The restored nodes are stored with their box before the row that kept them goes.
    if (auto *targetBox = qobject_cast<TBidDataBox *>(target))
        targetBox->SaveTree();
    // Done after the target box was saved, so a failure before this point leaves the stream in
    // place.
    Db::Exec(Database(), QStringLiteral("DELETE FROM ") + RecycleTable() + QStringLiteral(" WHERE StreamID = ?"),
             {streamId});
    tree->DeleteNode(entry);
    tree->MarkModified(bcInserted);
    SaveTree();
}

// --- the stored entry list ------------------------------------------------------

bool TBidRecycleBox::LoadTree()
{
    if (!TBidDataBox::LoadTree())
        return false;
    TBidTreeModel *model = Tree()->Model();
    if (model->IsEmpty())
        return true;
    // One prepared statement is rebound for each entry; finish releases the result before the next
    // exec.
    QSqlQuery q(Database());
    q.prepare(QStringLiteral("SELECT NodeID FROM ") + RecycleTable() + QStringLiteral(" WHERE StreamID = ?"));
    for (int i = 0; i < model->TopCount(); ++i) {
        TBidNode *entry = model->Top(i);
        // Stored entries carry their StreamID as NodeID, as SaveTree wrote them.
        const int streamId = entry->NodeID();
        q.bindValue(0, streamId);
        if (!q.exec())
            throw TBidError(q.lastError().text());
        if (q.next()) {
            SetStreamID(entry, streamId);
            // A found row gives back the entry's real NodeID and keeps the StreamID as its handle.
            entry->SetNodeID(q.value(0).toInt());
        } else {
            SetStreamID(entry, 0);
            // Without a row the entry has no stream and no node, so it cannot be restored.
            entry->SetNodeID(-1);
        }
        q.finish();
    }
    return true;
}

bool TBidRecycleBox::SaveTree()
{
    // Each entry with a handle is written with its StreamID as NodeID; the
    // entries in memory keep their real NodeIDs.
    TBidTreeModel *model = Tree()->Model();
    QList<std::pair<TBidNode *, int>> swapped;
    for (int i = 0; i < model->TopCount(); ++i) {
        TBidNode *entry = model->Top(i);
        if (const int streamId = StreamIDOf(entry)) {
            swapped.append({entry, entry->NodeID()});
            entry->SetNodeID(streamId);
        }
    }
    // The scope guard puts the real NodeIDs back even when the base SaveTree throws.
    const auto restore = qScopeGuard([&swapped] {
        for (auto &[entry, nodeId] : swapped)
            entry->SetNodeID(nodeId);
    });
    return TBidDataBox::SaveTree();
}

void TBidRecycleBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    // Nothing is created, pasted or imported into the recycle box; entries arrive only through
    // StoreDeleted.
    SetAll(c,
           {"actHangup", "actNewWordFile", "actNewExcelFile", "actHangDir", "actSplitDocFile", "actImportOld",
            "actPaste", "actNewTitle"},
           false);
    const TBidNode *n = Tree()->Selected();
    if (!n)
        return;
    // In library kind 1 every user may delete, restore and clear; in other libraries only an
    // administrator may.
    const bool allowed = LibKind() == 1 || CurrentUserIsAdmin();
    // Project nodes cannot be copied out of here.
    c.SetEnabled("actCopy", n->NodeType() != ntProject);
    SetAll(c, {"actDelete", "actRevert", "actClearBox"}, allowed);
    c.SetEnabled("actNodeInfo", true);
    SetAll(c,
           {"actCut", "actShare", "actNoShare", "actMoveUp", "actMoveDown", "actUpgrade", "actDegrade",
            "actRenameTitle", "actNewChildTitle", "actSortByTime", "actSortByPrjLX", "actSaveAsTemp"},
           false);
    DisableProjectCommands(c);
}

// The second parameter is not used; a missing node, a title or an unreadable file record gives an
// empty path.
QString TBidRecycleBox::ExtractNodeFile(const TBidNode *node, const QString &)
{
    if (!node || node->NodeType() == ntTitle)
        return QString();
    QByteArray stream;
    if (ReadFileRecord(LibKind(), node->NodeID(), &stream, nullptr) < 0)
        return QString();
    const QByteArray data = CommonProc::Inflate(stream);
    // The extension comes from the node's file kind and the first 8 bytes of the inflated data.
    const QString path = MakeTempFileName(QStringLiteral("TmpFile.") + FileExtensionOf(node->FileKind(), data.left(8)));
    if (path.isEmpty())
        throw TBidError(QStringLiteral(u"无法创建临时文件。"));
    // The file is written in one step, so the returned path never names a half-written file.
    CommonProc::WriteFileAtomically(path, data);
    return path;
}
