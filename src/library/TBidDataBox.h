#pragma once

#include "TBidBox.h"

#include "platform/core/BidError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>

class QIODevice;
class TBidNode;
class TBidRecycleBox;

// A save that found the box's row saved by someone else since it was read:
// writing would throw their work away. Carries who saved and when.
class TSaveConflict : public TBidError
{
public:
    TSaveConflict(const QString &message, QString news, QString savedBy, QString savedAt)
        : TBidError(message), News(std::move(news)), SavedBy(std::move(savedBy)), SavedAt(std::move(savedAt))
    {
    }
    QString News; // who saved the box when, in one sentence
    QString SavedBy;
    QString SavedAt; // ISO 8601, UTC

    // Who saved and when, as messages give them: the user's name ("（未知）"
    // when the row does not say) and the local time.
    static QString Who(const QString &savedBy) { return savedBy.isEmpty() ? QStringLiteral(u"（未知）") : savedBy; }
    static QString When(const QString &savedAt)
    {
        return QDateTime::fromString(savedAt, Qt::ISODate).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
};

// A box whose tree is stored in the library database: the box's row in
// Res_BoxLX (system library) or Sys_UserBox (user library) holds the tree as
// node markup in StructData; file nodes refer by NodeID to the library's
// node-file table. Tree changes stay in memory until SaveBox.
//
// Every node command checks for itself what the main window's command for it
// would allow (the same rules UpdateActions applies), so a command that is
// disabled for this box and user is refused also when it is called directly;
// in the system library only an administrator changes anything.
class TBidDataBox : public TBidBox
{
    Q_OBJECT

public:
    TBidDataBox(int libKind, int boxId, QObject *parent = nullptr);

    // --- persistence ---------------------------------------------------------
    // Reads the box's row: caption, tab visibility and the tree. False when
    // there is no row (the tree stays as it was).
    virtual bool LoadTree();
    // Writes the tree to StructData (null for an empty tree). False when there is no row.
    virtual bool SaveTree();
    // Saves the node files open in the editor; then, when the tree was ever
    // changed, the tree and the box's share rows (answer true).
    virtual bool SaveBox();
    // Rewrites this box's rows in Sys_UserRight from the nodes marked shared
    // (user-library boxes whose tree was changed; others do nothing).
    virtual bool SaveSharedNodes();
    // Stores `data` as the row's StructData; null stores null. False without a
    // row. The row must still have the version this box read or last wrote;
    // when someone else saved it in between, raises TSaveConflict and writes nothing.
    bool WriteStructData(const QByteArray *data);
    // The version of the box's row as this box last read or wrote it.
    qint64 RowVersion() const { return m_rowVersion; }
    // The name of the box that KeepWorkAfterConflict made last (empty: none).
    const QString &ConflictCopyName() const { return m_conflictCopy; }

    // Adds the nodes of `stream` below `parentNode` (or at the top level).
    void LoadNodes(QIODevice *stream, TBidNode *parentNode);
    void LoadNodes(const QByteArray &markup, TBidNode *parentNode);
    // Replaces the tree by the nodes of `stream`; on a text that cannot be
    // read the user is told and the tree stays as far as it was built.
    bool LoadStructure(QIODevice *stream);
    void WriteTree(QIODevice *stream);
    void WriteSubtree(QIODevice *stream, const TBidNode *node);
    // The node alone under its chain of ancestors (a recycle entry of a multiple deletion).
    virtual bool WriteNodeWithAncestors(QIODevice *stream, TBidNode *node);
    QByteArray TreeMarkup();

    virtual bool CanOpenNodeFile() { return true; }
    // Opens the node's file in the editor (offering to save what was open
    // there); ShowNodeFile shows it without that offer and without the
    // recent lists. Nothing without an editor.
    void OpenNodeFile(TBidNode *node);
    void ShowNodeFile(TBidNode *node);

    // --- node files ------------------------------------------------------------
    // The rows of the node-file table of library `libKind` (0 Res_ResNode,
    // 1 Sys_UserBidLib). `stream` is a file in its stored (zlib) form.
    // A new row; the new NodeID, -1 for any other library.
    static int InsertFileRecord(int libKind, const QByteArray &stream, const QString &keywords);
    // Compresses the file at `path` into a new row; raises when it cannot be read.
    static int StoreFile(int libKind, const QString &path, const QString &keywords);
    // The stored data and keywords of a row; -1 when there is none. In the
    // user library only a row of `ownerId` (0: the current user; negative:
    // nobody) counts, as for updates and deletions.
    static int ReadFileRecord(int libKind, int nodeId, QByteArray *stream, QString *keywords, int ownerId = 0);
    // The user whose row a file node of this box refers to: the current user,
    // except for the nodes other users share.
    virtual int FileOwnerOf(const TBidNode *node) const;
    // Replaces a row's data; in the user library only a row of the current
    // user. False when there is no such row. Every write raises the row's
    // version and records who wrote it when. With `expectedVersion` (not
    // negative) the row must still have that version: when someone else
    // wrote it since, raises TSaveConflict naming them and writes nothing.
    // `newVersion` receives the version the row has after this write.
    static bool UpdateFileRecord(int libKind, int nodeId, const QByteArray &stream, qint64 expectedVersion = -1,
                                 qint64 *newVersion = nullptr);
    // The version of a row as UpdateFileRecord keeps it; -1 without a row
    // (`ownerId` as for ReadFileRecord).
    static qint64 FileRecordVersion(int libKind, int nodeId, int ownerId = 0);
    // Keeps the user's edit of `original`'s file that a conflict kept from
    // being written: `stream` becomes a new row, and a node "caption（user的修改
    // MM-dd HH:mm）" of the same kind refers to it right after `original`.
    // The tree is changed, not saved. The new node.
    TBidNode *KeepFileAfterConflict(TBidNode *original, const QByteArray &stream);
    // The keywords of a file node's row; without a row the user is told
    // caption + "节点挂接文件记录丢失" and the answer is empty.
    QString GetNodeKeywords(const TBidNode *node);
    // Stores the keywords of the selected file node; raises
    // "节点挂接文件记录丢失" without a row.
    void SetNodeKeywords(const QString &keywords);

    // Stores the file at `path` as a new node file and adds its node after
    // (or, below a title, as the last child of) the selected node. A ".txt"
    // file is stored as a document. Null when nothing was added.
    TBidNode *AddFileNode(const QString &path, int fileKind, const QString &keywords);
    // Lets the user choose files and attaches each; the last node added.
    TBidNode *Hangup();
    // A new file node "新的资源文件" from the shipped blank document (kind 0)
    // or spreadsheet template (kind 1), as the last child of `node` (of its
    // parent for a file node).
    TBidNode *NewResourceFile(TBidNode *node, int kind);
    // Writes the node's file to `targetPath`, or to a new temporary file
    // "BidTempDoc." + extension; the path, empty without a node or a row.
    virtual QString ExtractNodeFile(const TBidNode *node, const QString &targetPath);
    // A new registered temporary file `name` ("Bid3Temp" when empty) in the
    // temporary folder, made unique. Empty when the folder cannot be made.
    static QString MakeTempFileName(const QString &name);
    // The extension a node file of `fileKind` gets when written out, from
    // the first bytes of its data: "docx"/"doc", "xlsx"/"xls", "dwg", ...
    static QString FileExtensionOf(int fileKind, const QByteArray &head);

    // --- node commands -------------------------------------------------------
    // A title "新的标题" after the selected node (or at the end of the top level).
    TBidNode *NewTitle();
    // A title "新的标题" as the last child of the selected node (not of a file node).
    TBidNode *NewChildTitle();
    // Starts editing the selected node's caption in place.
    void RenameTitle();
    virtual void Upgrade();
    virtual void Degrade();
    void MoveUp();
    void MoveDown();
    // Asks "确实要执行删除操作吗？" and deletes the selected node(s) into the
    // recycle box of this box's library.
    virtual void Delete();
    // Deletes the file rows of every file node of the box (before the box is removed).
    void DeleteAllNodeFiles();

    // --- node information and templates (TBidDataBoxTemplates.cpp) -----------
    // The node information dialog for the selected node; the tree counts as
    // changed afterwards.
    virtual void NodeInfo();
    // "存为标书模板...": the selection as a new template of the template box
    // (several nodes during a multiple selection); false when nothing was saved.
    virtual bool SaveAsTemp();
    virtual bool SaveNodeAsTemplate(TBidNode *node);
    virtual bool SaveNodesAsTemplate(QList<TBidNode *> nodes);
    // Deletes one node-file row of library `libKind` (user library: only the current user's).
    static void DeleteFileRecord(int libKind, int nodeId);
    void DeleteNodeFile(const TBidNode *node);

    // --- clipboard and sharing (TBidDataBoxClipboard.cpp) -----------------------
    // The selected nodes onto the program's clipboard (copy mode).
    virtual void Copy();
    // Copy, then cut mode: the nodes are shown dimmed until they are pasted.
    virtual void Cut();
    // Pastes under the selected node (under its parent for a file node).
    virtual void Paste();
    // Pastes the clipboard's nodes under `target` (at the top level for
    // none); every pasted file node gets a new row of this box's library, and
    // after a cut the cut nodes and their rows go. The first copy, or null.
    TBidNode *PasteNodes(TBidNode *target);
    // A copy of `node` alone (no children, not shared) as the last child of
    // `target`, or at the end of the top level.
    TBidNode *CopyNodeTo(TBidNode *node, TBidNode *target);
    // A copy of `node` with its whole subtree as the last child of `target`
    // (or the last top-level node); the files get new rows, shares are not copied.
    TBidNode *CopySubtreeTo(TBidNode *node, TBidNode *target);
    // CopyNodeTo for each node; the first copy.
    TBidNode *CopyNodesTo(const QList<TBidNode *> &nodes, TBidNode *target);
    // `target` takes `source`'s fields and a new row with a copy of its file
    // (NodeID 0 when the source has no row).
    virtual void CopyNodeWithFile(const TBidNode *source, TBidNode *target);
    // A new row of library `targetLib` with the data and keywords of row
    // `nodeId` of `sourceLib` owned by `ownerId` (user library; 0 the current
    // user); the new NodeID, -1 when there is no such row.
    static int DuplicateNodeFile(int sourceLib, int targetLib, int nodeId, int ownerId = 0);
    // Marks the selected node shared with the other users, or not; the share
    // rows follow at the next save.
    void ShareNode();
    void UnshareNode();
    // The box a node belongs to, or null.
    static TBidDataBox *BoxOfNode(const TBidNode *node);

    // --- permissions -----------------------------------------------------------
    // The current user may change this box: anyone in the user library, only
    // an administrator in the system library.
    bool MayChange() const;
    // What the main window's command `name` is for this box just now.
    bool CommandAllowed(const char *name);
    // The recycle box of this box's library, or null.
    TBidRecycleBox *LibraryRecycleBox() const;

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

    // The settings every kind starts from: status bar, edit shortcuts, and
    // without a selected node the node commands off.
    void UpdateActions(TBidCommands &commands) override;

    // The connection of this box's library.
    QSqlDatabase Database() const;
    static QSqlDatabase DatabaseOf(int libKind);
    static int CurrentUserID();
    static bool CurrentUserIsAdmin();

protected:
    // The selected node has a previous sibling that is not a file node.
    bool SelectedHasTitleBefore() const;
    // Sets `names` to `enabled`.
    static void SetAll(TBidCommands &commands, std::initializer_list<const char *> names, bool enabled);
    // The tool and bid-document commands every kind but the current bid box switches off.
    static void DisableProjectCommands(TBidCommands &commands);
    // The statement parts that find this box's row.
    QString RowTable() const;
    QString RowCondition() const;
    QVariantList RowKey() const;

    bool m_inSave = false; // SaveBox holds a write transaction

    // After a save conflict: the tree as it is in memory becomes a new box of
    // this library (its file rows that the stored tree also refers to copied),
    // this box shows the stored tree again, and the user is told who saved
    // when and where the work went.
    void KeepWorkAfterConflict(const TSaveConflict &conflict);

private:
    // After a cut was pasted: the cut nodes and their file rows go, and the tree is stored.
    void RemoveCutNodes(const QList<TBidNode *> &entries);

    // The stored tree matches memory: nothing to write.
    bool StoredTreeIsCurrent(const QByteArray &markup) const;

    qint64 m_rowVersion = 0;
    QByteArray m_storedMarkup; // the markup last read from or written to the row
    bool m_storedKnown = false;
    QString m_conflictCopy;
    bool m_inPaste = false;  // PasteNodes holds a write transaction
    QStringList m_lostFiles; // captions of pasted nodes whose file row was missing
};
