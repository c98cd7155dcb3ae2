/*
 * Binds a box's tree to its row in Res_BoxLX (system library) or in Sys_UserBox for the current
 * user (user library). LoadTree reads the caption, visibility, markup and RowVer. SaveBox writes
 * the markup only while RowVer still matches, and on a conflict KeepWorkAfterConflict saves the
 * in-memory tree as a new box with its own copies of the file rows. The tree's permission
 * questions combine MayChange with CommandAllowed, which runs the virtual UpdateActions on a
 * scratch command table. Deleting first stores the nodes into the library's recycle box.
 */
#include "TBidDataBox.h"

#include "BidLibGlobals.h"
#include "BidNodeKinds.h"
#include "TBidBoxRows.h"
#include "TBidCommands.h"
#include "TBidLib.h"
#include "TBidNode.h"
#include "TBidProjectRows.h"
#include "TBidRecycleBox.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"
#include "TBidTreeStream.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/db/Database.h"
#include "users/BidUserManage.h"

#include <QBuffer>
#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

namespace {

const QString kNewTitle = QStringLiteral(u"新的标题");

// Collects everything `write` puts into an in-memory buffer and returns it as bytes.
QByteArray WriteWith(const std::function<void(QIODevice *)> &write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(&buffer);
    return bytes;
}

} // namespace

TBidDataBox::TBidDataBox(int libKind, int boxId, QObject *parent) : TBidBox(libKind, boxId, parent)
{
    // Renaming in place is a change like any other: refused where the user may not change the box.
    Tree()->SetEditEndHandler([this](TBidNode *node, const QString &text) {
        if (MayChange())
            Tree()->DefaultEditEnd(node, text);
    });
    // Double-clicking opens the selected node's file only when CanOpenNodeFile allows it.
    Tree()->OnItemDblClick = [this](TBidTree *tree) {
        if (CanOpenNodeFile())
            OpenNodeFile(tree->Selected());
    };
}

// --- database ------------------------------------------------------------------

QSqlDatabase TBidDataBox::DatabaseOf(int libKind)
{
    if (!BidData())
        throw TBidError(QStringLiteral(u"标书库没有打开。"));
    return BidData()->Connection(libKind);
}

QSqlDatabase TBidDataBox::Database() const
{
    return DatabaseOf(LibKind());
}

int TBidDataBox::CurrentUserID()
{
    return BidUserManage().UserID;
}

bool TBidDataBox::CurrentUserIsAdmin()
{
    return BidUserManage().IsSys;
}

// The user library is always changeable; the system library only by an administrator.
bool TBidDataBox::MayChange() const
{
    return LibKind() == 1 || CurrentUserIsAdmin();
}

QString TBidDataBox::RowTable() const
{
    return LibKind() == 1 ? QStringLiteral("Sys_UserBox") : QStringLiteral("Res_BoxLX");
}

QString TBidDataBox::RowCondition() const
{
    return LibKind() == 1 ? QStringLiteral("BoxID = ? AND UserID = ?") : QStringLiteral("BoxID = ?");
}

// The order matches RowCondition: BoxID, then UserID for the user library.
QVariantList TBidDataBox::RowKey() const
{
    if (LibKind() == 1)
        return {BoxID(), CurrentUserID()};
    return {BoxID()};
}

// --- loading and saving --------------------------------------------------------------

bool TBidDataBox::LoadTree()
{
    // The guard built with false covers every node added while loading.
    TBidLockGuard unlocked(Tree(), false);
    QSqlQuery row = Db::Exec(Database(),
                             QStringLiteral("SELECT Name, Show, StructData, RowVer FROM ") + RowTable()
                                 + QStringLiteral(" WHERE ") + RowCondition(),
                             RowKey());
    // Without a row, nothing about the box changes and false is returned.
    if (!row.next())
        return false;
    SetCaption(row.value(0).toString());
    SetTabVisible(row.value(1).toBool());
    // The version is kept for WriteStructData's check, and the markup so that SaveBox can skip
    // writing a tree that is unchanged; a NULL StructData is kept as an empty array, the same
    // markup SaveBox computes for an empty tree.
    m_rowVersion = row.value(3).toLongLong();
    m_storedMarkup = row.value(2).isNull() ? QByteArray() : row.value(2).toByteArray();
    m_storedKnown = true;
    // Existing nodes are not cleared here; a reload must clear the tree first, as
    // KeepWorkAfterConflict does.
    if (!row.value(2).isNull()) {
        QByteArray markup = row.value(2).toByteArray();
        QBuffer buffer(&markup);
        buffer.open(QIODevice::ReadOnly);
        // A load failure is only shown as a message, and the caption, visibility and version read
        // above stay applied.
        LoadStructure(&buffer);
    }
    return true;
}

bool TBidDataBox::LoadStructure(QIODevice *stream)
{
    TBidTreeStream reader(Tree());
    try {
        reader.Load(stream, nullptr, true);
    } catch (const TBidError &) {
        // Only TBidError is caught; other exceptions reach the caller.
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"BidTreeStream.AddNodesFromStream Excpetion!"),
                    TMsgIcon::Error);
        return false;
    }
    return true;
}

void TBidDataBox::LoadNodes(QIODevice *stream, TBidNode *parentNode)
{
    TBidTreeStream reader(Tree());
    // Unlike LoadStructure, nothing is caught here, so a load error reaches the caller.
    reader.Load(stream, parentNode, false);
}

void TBidDataBox::LoadNodes(const QByteArray &markup, TBidNode *parentNode)
{
    TBidTreeStream reader(Tree());
    reader.LoadBytes(markup, parentNode, false);
}

void TBidDataBox::WriteTree(QIODevice *stream)
{
    TBidTreeStream(Tree()).WriteTree(stream);
}

void TBidDataBox::WriteSubtree(QIODevice *stream, const TBidNode *node)
{
    TBidTreeStream(Tree()).WriteSubtree(stream, node);
}

bool TBidDataBox::WriteNodeWithAncestors(QIODevice *stream, TBidNode *node)
{
    // A null node writes nothing and gives false.
    if (!node)
        return false;
    TBidTreeStream(Tree()).WriteWithAncestors(stream, node, false);
    return true;
}

QByteArray TBidDataBox::TreeMarkup()
{
    return WriteWith([this](QIODevice *d) { WriteTree(d); });
}

bool TBidDataBox::WriteStructData(const QByteArray *data)
{
    if (!MayChange())
        throw TBidError(QStringLiteral(u"只有系统管理员才能修改系统标书库。"));
    const QString savedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // A null data pointer writes an SQL NULL typed as a byte array.
    QVariantList values{data ? QVariant(*data) : QVariant(QMetaType(QMetaType::QByteArray)),
                        BidUserManage().UserName, savedAt};
    values += RowKey();
    // The final placeholder is the version read at load: loaded at 7, the update matches only
    // while RowVer is still 7, so a save by someone else that raised it to 8 makes this update
    // match no rows.
    values += m_rowVersion;
    const QSqlDatabase db = Database();
    QSqlQuery q = Db::Exec(db,
                           QStringLiteral("UPDATE ") + RowTable()
                               + QStringLiteral(" SET StructData = ?, RowVer = RowVer + 1, SavedBy = ?, SavedAt = ? WHERE ")
                               + RowCondition() + QStringLiteral(" AND RowVer = ?"),
                           values);
    if (q.numRowsAffected() > 0) {
        // The local version follows the RowVer + 1 just written, so the next save from this box
        // matches again.
        ++m_rowVersion;
        m_storedMarkup = data ? *data : QByteArray();
        m_storedKnown = true;
        return true;
    }
    QSqlQuery row = Db::Exec(db,
                             QStringLiteral("SELECT SavedBy, SavedAt FROM ") + RowTable() + QStringLiteral(" WHERE ")
                                 + RowCondition(),
                             RowKey());
    // A row that is gone gives false; a row that exists was saved by someone else and raises the
    // conflict.
    if (!row.next())
        return false;
    const QString by = row.value(0).toString();
    const QString at = row.value(1).toString();
    const QString news = QStringLiteral(u"标书箱“%1”已由用户“%2”于 %3 保存过，您的修改没有写入，以免覆盖对方保存的内容。")
                             .arg(Caption(), TSaveConflict::Who(by), TSaveConflict::When(at));
    // The exception carries the long text with the advice, the short text as News, and who saved
    // and when.
    throw TSaveConflict(news + QStringLiteral(u"\n您的修改仍在，保存标书箱时将另存为新的标书箱。"), news, by, at);
}

bool TBidDataBox::StoredTreeIsCurrent(const QByteArray &markup) const
{
    // Always false before the first load or write.
    return m_storedKnown && markup == m_storedMarkup;
}

bool TBidDataBox::SaveTree()
{
    // A conflict found here reaches the caller; the changes stay in memory
    // and SaveBox keeps them as a copy.
    if (Tree()->Model()->IsEmpty())
        return WriteStructData(nullptr);
    const QByteArray markup = TreeMarkup();
    return WriteStructData(&markup);
}

void TBidDataBox::KeepWorkAfterConflict(const TSaveConflict &conflict)
{
    const QSqlDatabase db = Database();
    // The stored tree's file and project nodes: rows the copy must not share with it.
    QSet<int> storedIds;
    {
        // This reads the other user's stored tree, and its NodeIDs name the file and project rows
        // that tree uses.
        QSqlQuery row = Db::Exec(db,
                                 QStringLiteral("SELECT StructData FROM ") + RowTable() + QStringLiteral(" WHERE ")
                                     + RowCondition(),
                                 RowKey());
        if (row.next()) {
            static const QRegularExpression nodeId(QStringLiteral("NodeID=\"(\\d+)\""));
            // Only the digits of the NodeID attributes are used, so Latin-1 decoding is enough.
            const QString text = QString::fromLatin1(row.value(0).toByteArray());
            for (auto it = nodeId.globalMatch(text); it.hasNext();)
                storedIds.insert(it.next().captured(1).toInt());
        }
    }

    const QString user = BidUserManage().UserName;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("MM-dd HH:mm"));
    TBidBoxRows rows(LibKind());
    QString name = QStringLiteral(u"%1（%2的修改 %3）").arg(Caption(), user, stamp);
    // The first name taken is retried with a counter: "…之2", then "…之3", until no row has the
    // name.
    for (int n = 2; rows.NameTaken(name); ++n)
        name = QStringLiteral(u"%1（%2的修改 %3 之%4）").arg(Caption(), user, stamp).arg(n);

    TBoxRow added;
    {
        Db::TWriteTransaction transaction(db);
        QList<std::pair<TBidNode *, int>> swapped;
        // The original NodeIDs come back when the block ends, also on an exception, after the
        // markup with the copies' IDs has been written.
        const auto restore = qScopeGuard([&swapped] {
            for (auto &[node, id] : swapped)
                node->SetNodeID(id);
        });
        for (TBidNode *node = Tree()->Model()->First(); node; node = node->NextInTreeOrder()) {
            // Project nodes count only in the user library.
            const bool project = node->NodeType() == ntProject && LibKind() == 1;
            // Nodes absent from the stored tree already own their rows and keep their IDs.
            if ((node->NodeType() != ntFile && !project) || !storedIds.contains(node->NodeID()))
                continue;
            const int copy = DuplicateNodeFile(LibKind(), LibKind(), node->NodeID(), FileOwnerOf(node));
            // A project of the current bid box takes its information along:
            // the copy's project is one of its own, not the stored one's.
            if (project && copy > 0)
                if (const std::optional<TProjectInfo> info = ProjectRows::Read(node->NodeID()))
                    ProjectRows::Insert(copy, CurrentUserID(), *info);
            swapped.append({node, node->NodeID()});
            // A failed duplicate leaves the node with NodeID 0 in the copy's markup.
            node->SetNodeID(copy > 0 ? copy : 0);
        }
        added = rows.Append(name, QStringLiteral(u"保存时与用户“%1”的修改冲突，另存的内容").arg(conflict.SavedBy));
        // The new row is addressed by its own key from Append, not by RowKey, which would name
        // this box.
        Db::Exec(db,
                 QStringLiteral("UPDATE ") + RowTable()
                     + QStringLiteral(" SET StructData = ?, RowVer = RowVer + 1, SavedBy = ?, SavedAt = ? WHERE ")
                     + RowCondition(),
                 LibKind() == 1 ? QVariantList{TreeMarkup(), user, QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                                               added.BoxID, added.UserID}
                                : QVariantList{TreeMarkup(), user, QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                                               added.BoxID});
        transaction.commit();
    }
    m_conflictCopy = name;

    // This box shows what is stored now; the copy joins the library.
    {
        TBidLockGuard unlocked(Tree(), false);
        Tree()->ClearNodes();
    }
    // Reloading shows the other user's contents and also refreshes the version and stored markup,
    // so the next save starts from the current row.
    LoadTree();
    if (TBidLib *library = Library()) {
        std::unique_ptr<TBidDataBox> created = library->CreateBox(added);
        TBidDataBox *box = created.get();
        // The box that was active before the copy was added is made active again.
        TBidBox *active = library->ActiveBox();
        library->AddBox(std::move(created));
        box->SetCaption(added.Name);
        box->LoadTree();
        box->SetTabVisible(true);
        if (active)
            library->SetActiveBox(active);
    }
    ShowMessage(QStringLiteral(u"提示"),
                conflict.News + QStringLiteral(u"\n您的修改已另存为标书箱“%1”；标书箱“%2”现在显示的是最新保存的内容。")
                                         .arg(name, Caption()),
                TMsgIcon::Warning);
}

bool TBidDataBox::SaveBox()
{
    // Files being edited are saved before the tree, whether or not the tree itself is then
    // written.
    if (auto &saveEdited = SaveEditedFilesHook())
        saveEdited();
    // A box that was never changed is not written; nor is a system box by
    // anyone but an administrator (whose changes alone are kept).
    if (Tree()->LastChange() == bcNoChange || !MayChange())
        return false;
    // These are snapshots, so a failed save can put back what the box knew of its row.
    const qint64 version = m_rowVersion;
    const QByteArray stored = m_storedMarkup;
    try {
        Db::TWriteTransaction transaction(Database());
        // While this is set, SaveSharedNodes joins this transaction instead of opening its own.
        m_inSave = true;
        const QByteArray markup = Tree()->Model()->IsEmpty() ? QByteArray() : TreeMarkup();
        // A tree already stored as it is needs no write (and cannot conflict
        // with a later save of someone else); its row must still be there.
        if (StoredTreeIsCurrent(markup)) {
            // Even with nothing to write, a row that has vanished is reported, so the content is
            // not thought saved.
            if (!Db::Scalar(Database(),
                            QStringLiteral("SELECT count(*) FROM ") + RowTable() + QStringLiteral(" WHERE ") + RowCondition(),
                            RowKey())
                     .toInt())
                throw TBidError(QStringLiteral(u"标书箱“%1”在数据库中的记录已不存在，其中的内容没有保存。").arg(Caption()));
        } else if (!SaveTree()) {
            // Without its row the tree was written nowhere: say so, and keep it.
            throw TBidError(QStringLiteral(u"标书箱“%1”在数据库中的记录已不存在，其中的内容没有保存。").arg(Caption()));
        }
        SaveSharedNodes();
        m_inSave = false;
        transaction.commit();
    } catch (const TSaveConflict &conflict) {
        // The try block's transaction is already destroyed when a handler runs; the copy is
        // written by KeepWorkAfterConflict on its own.
        m_inSave = false;
        m_rowVersion = version;
        m_storedMarkup = stored;
        KeepWorkAfterConflict(conflict);
    } catch (...) {
        // Nothing of this save was written: what the box knows of its row stays.
        m_inSave = false;
        m_rowVersion = version;
        m_storedMarkup = stored;
        throw;
    }
    // Also true after a conflict, when the work went to a new box.
    return true;
}

bool TBidDataBox::SaveSharedNodes()
{
    // Only user boxes share; an unchanged tree leaves the share rows as they are.
    if (LibKind() != 1 || Tree()->LastChange() == bcNoChange)
        return true;
    const QSqlDatabase db = Database();
    std::optional<Db::TWriteTransaction> transaction;
    if (!m_inSave)
        transaction.emplace(db);
    const int userId = CurrentUserID();
    // All of this box's share rows are replaced: the old ones are deleted and each shared node is
    // written anew.
    Db::Exec(db, QStringLiteral("DELETE FROM Sys_UserRight WHERE UserID = ? AND BoxID = ?"), {userId, BoxID()});
    TBidTreeModel *model = Tree()->Model();
    // Every node is visited, so a shared node inside a shared subtree gets its own row as well.
    for (TBidNode *node = model->First(); node; node = node->NextInTreeOrder()) {
        if (!node->Shared())
            continue;
        const QByteArray stream = WriteWith([&](QIODevice *d) { WriteSubtree(d, node); });
        Db::Exec(db,
                 QStringLiteral("INSERT INTO Sys_UserRight (UserID, NodeID, BoxID, NodeStream) VALUES (?, ?, ?, ?)"),
                 {userId, node->NodeID(), BoxID(), stream});
    }
    if (transaction)
        transaction->commit();
    return true;
}

// --- node files --------------------------------------------------------------

void TBidDataBox::DeleteFileRecord(int libKind, int nodeId)
{
    if (libKind == 0) {
        if (!CurrentUserIsAdmin())
            throw TBidError(QStringLiteral(u"只有系统管理员才能修改系统标书库。"));
        // System file rows are keyed by NodeID alone; user rows are keyed by NodeID and the
        // current user.
        Db::Exec(DatabaseOf(0), QStringLiteral("DELETE FROM Res_ResNode WHERE NodeID = ?"), {nodeId});
    } else if (libKind == 1) {
        // Any libKind other than 0 or 1 deletes nothing.
        Db::Exec(DatabaseOf(1), QStringLiteral("DELETE FROM Sys_UserBidLib WHERE NodeID = ? AND UserID = ?"),
                 {nodeId, CurrentUserID()});
    }
}

void TBidDataBox::DeleteNodeFile(const TBidNode *node)
{
    if (node)
        DeleteFileRecord(LibKind(), node->NodeID());
}

void TBidDataBox::DeleteAllNodeFiles()
{
    TBidTreeModel *model = Tree()->Model();
    // An empty tree returns before the permission check, so even a non-administrator gets no
    // error.
    if (model->IsEmpty())
        return;
    if (!MayChange())
        throw TBidError(QStringLiteral(u"只有系统管理员才能修改系统标书库。"));
    Db::TWriteTransaction transaction(Database());
    for (TBidNode *node = model->First(); node; node = node->NextInTreeOrder()) {
        // Only file nodes have their records deleted; title and project nodes keep theirs.
        if (node->NodeType() == ntFile)
            DeleteFileRecord(LibKind(), node->NodeID());
    }
    transaction.commit();
}

// --- node commands -------------------------------------------------------------

TBidNode *TBidDataBox::NewTitle()
{
    TBidTree *tree = Tree();
    // CommandAllowed applies the same rules that enable the menu command, including a subclass's
    // rules.
    if (tree->MultiSelecting() || !CommandAllowed("actNewTitle"))
        return nullptr;
    TBidLockGuard unlocked(tree, false);
    TBidNode *node = tree->AddNode(tree->Selected());
    if (node) {
        node->SetNodeType(ntTitle);
        node->SetText(kNewTitle);
    }
    return node;
}

TBidNode *TBidDataBox::NewChildTitle()
{
    TBidTree *tree = Tree();
    TBidNode *selected = tree->Selected();
    // A file node cannot take children, so a child title needs a selected node that is not a file.
    if (tree->MultiSelecting() || !selected || selected->IsFileNode() || !CommandAllowed("actNewChildTitle"))
        return nullptr;
    TBidLockGuard unlocked(tree, false);
    TBidNode *node = tree->AddChildNode(selected);
    if (node) {
        node->SetNodeType(ntTitle);
        node->SetText(kNewTitle);
    }
    return node;
}

void TBidDataBox::RenameTitle()
{
    TBidTree *tree = Tree();
    if (tree->MultiSelecting() || !tree->Selected() || !CommandAllowed("actRenameTitle"))
        return;
    // The rename ends in the edit-end handler set in the constructor, which keeps the text only
    // when MayChange holds.
    tree->StartEdit(tree->Selected());
}

void TBidDataBox::Upgrade()
{
    if (TBidNode *selected = Tree()->Selected())
        Tree()->UpgradeNode(selected);
}

void TBidDataBox::Degrade()
{
    // Without a previous sibling that is a title, nothing happens.
    if (SelectedHasTitleBefore())
        Tree()->DegradeNode(Tree()->Selected());
}

void TBidDataBox::MoveUp()
{
    if (TBidNode *selected = Tree()->Selected())
        Tree()->MoveNodeUp(selected);
}

void TBidDataBox::MoveDown()
{
    if (TBidNode *selected = Tree()->Selected())
        Tree()->MoveNodeDown(selected);
}

void TBidDataBox::Delete()
{
    TBidTree *tree = Tree();
    if (!tree->Selected() || !CommandAllowed("actDelete"))
        return;
    if (!AskYesNo(QStringLiteral(u"警告"), QStringLiteral(u"确实要执行删除操作吗？"), TMsgIcon::Warning))
        return;
    // RemoveNode asks CanDeleteNode, which stores the nodes in the recycle box before the tree
    // deletes them.
    tree->RemoveNode(tree->Selected());
}

// --- what the tree asks ----------------------------------------------------------

TBidRecycleBox *TBidDataBox::LibraryRecycleBox() const
{
    return Library() ? Library()->RecycleBox() : nullptr;
}

bool TBidDataBox::SelectedHasTitleBefore() const
{
    const TBidNode *selected = Tree()->Selected();
    const TBidNode *before = selected ? selected->PrevSibling() : nullptr;
    return before && !before->IsFileNode();
}

bool TBidDataBox::CanAddNode(TBidNode *node)
{
    return TBidBox::CanAddNode(node) && MayChange();
}

bool TBidDataBox::CanAddChildNode(TBidNode *node)
{
    return TBidBox::CanAddChildNode(node) && MayChange();
}

bool TBidDataBox::CanInsertNode(TBidNode *node)
{
    return TBidBox::CanInsertNode(node) && MayChange();
}

bool TBidDataBox::CanDeleteNode(TBidNode *node)
{
    // Nothing goes to the recycle box unless the tree will really delete.
    TBidTree *tree = Tree();
    // These checks come before anything is written, so nodes reach the recycle box only when the
    // delete can go ahead.
    if (Locked() || tree->IsEditing() || !MayChange())
        return false;
    TBidMultipleTree::NodeList nodes = tree->GetSelectedNodes();
    if (nodes.isEmpty())
        return false;
    TBidRecycleBox *recycle = LibraryRecycleBox();
    // Without a recycle box nothing can be deleted.
    if (!recycle) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"标书库中没有回收箱，节点不能删除。"), TMsgIcon::Warning);
        return false;
    }
    QList<QByteArray> streams;
    if (tree->MultiSelecting()) {
        for (TBidNode *selected : std::as_const(nodes)) {
            QByteArray stream;
            QBuffer buffer(&stream);
            buffer.open(QIODevice::WriteOnly);
            bool written = false;
            try {
                // A node that cannot be written is dropped from the selection, so the tree deletes
                // only the nodes that were kept.
                written = WriteNodeWithAncestors(&buffer, selected);
            } catch (const TBidError &) {
                written = false;
            }
            if (written)
                streams.append(stream);
            else
                tree->RemoveFromSelection(selected);
        }
    } else {
        // The node the tree is about to delete is the one that is kept.
        TBidNode *deleted = node && tree->Model()->Contains(node) ? node : nodes.first();
        streams.append(WriteWith([&](QIODevice *d) { TBidTreeStream(tree).WriteWithAncestors(d, deleted); }));
    }
    // The recycle box has the final say; its refusal stops the delete.
    return recycle->StoreDeleted(streams, this);
}

bool TBidDataBox::CanUpgradeNode(TBidNode *node)
{
    // The command check runs before the base box's lock check.
    return Tree()->Selected() && CommandAllowed("actUpgrade") && TBidBox::CanUpgradeNode(node);
}

bool TBidDataBox::CanDegradeNode(TBidNode *node)
{
    return SelectedHasTitleBefore() && CommandAllowed("actDegrade") && TBidBox::CanDegradeNode(node);
}

bool TBidDataBox::CanMoveNodeUp(TBidNode *node)
{
    return Tree()->Selected() && CommandAllowed("actMoveUp") && TBidBox::CanMoveNodeUp(node);
}

bool TBidDataBox::CanMoveNodeDown(TBidNode *node)
{
    return Tree()->Selected() && CommandAllowed("actMoveDown") && TBidBox::CanMoveNodeDown(node);
}

bool TBidDataBox::CanDragNode(TBidNode *, TBidNode *target)
{
    // The target must be a node other than a file node, in an unlocked tree the user may change.
    return !Locked() && target && !target->IsFileNode() && MayChange();
}

bool TBidDataBox::CanDropNode(TBidNode *, TBidNode *, bool)
{
    return false;
}

bool TBidDataBox::CommandAllowed(const char *name)
{
    // The update writes only into this table; commands it leaves unset read the real state, or
    // read as disabled when BidCommands gives none. For example, a non-administrator's cover box
    // sets actDelete off, so Delete returns early.
    TBidCommandTable table(BidCommands());
    UpdateActions(table);
    return table.Enabled(name);
}
