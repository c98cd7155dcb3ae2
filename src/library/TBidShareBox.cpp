/*
 * Builds the read-only share box from the database. The constructor turns off saved edits and
 * dragging and locks the tree. LoadTree reads the box's caption and tab flag for the current user,
 * then fills the tree through LoadShares. LoadShares groups the other users' share rows by owner,
 * makes one title per owner who still has a user row (holding the owner's id as data) and decodes
 * each share's stream under it. FileOwnerOf reads that id back from the top-level ancestor, so
 * file lookups go to the sharing user's rows; UpdateActions turns on only copying and node info.
 */
#include "TBidShareBox.h"

#include "TBidCommands.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"
#include "TBidTreeStream.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/db/Database.h"

#include <QHash>

TBidShareBox::TBidShareBox(int boxId, QObject *parent) : TBidDataBox(1, boxId, parent)
{
    SetSaveEdits(false);
    Tree()->SetBidLocked(true);
    SetDragEnabled(false);
}

void TBidShareBox::LoadShares(TBidSingleTree *tree, const QSqlDatabase &db, int userId, QStringList *damaged)
{
    QHash<int, QString> users;
    // User names are loaded into a map once, so the share rows below need no query of their own.
    QSqlQuery u = Db::Exec(db, QStringLiteral("SELECT UserID, UserName FROM SYS_BidUser"));
    while (u.next())
        users.insert(u.value(0).toInt(), u.value(1).toString());

    // Sorted by owner and then by rowid, so each user's shares come together in the order they
    // were stored. The current user's own rows are left out.
    QSqlQuery shares = Db::Exec(db,
                                QStringLiteral("SELECT UserID, NodeStream FROM Sys_UserRight WHERE UserID <> ? "
                                               "ORDER BY UserID, rowid"),
                                {userId});
    int lastUser = 0;
    TBidNode *userNode = nullptr;
    while (shares.next()) {
        const int owner = shares.value(0).toInt();
        // A new title starts when the owner changes. For an owner with no user row, userNode stays
        // null, so each of that owner's rows repeats the lookup and is skipped.
        if (owner != lastUser || !userNode) {
            lastUser = owner;
            userNode = nullptr;
            const auto it = users.constFind(owner);
            if (it != users.cend()) {
                userNode = tree->AppendNode(nullptr, *it);
                userNode->SetNodeType(ntTitle);
                userNode->SetData(owner);
            }
        }
        if (!userNode || shares.value(1).isNull())
            continue; // a user who no longer exists shares nothing
        try {
            // Each stream is decoded under its owner's title. A TBidError from one row is caught,
            // and the owner's name goes into `damaged` only once.
            TBidTreeStream(tree).LoadBytes(shares.value(1).toByteArray(), userNode, false);
        } catch (const TBidError &) {
            // One damaged share does not hide the others.
            if (damaged && !damaged->contains(userNode->Text()))
                damaged->append(userNode->Text());
        }
    }
}

bool TBidShareBox::LoadTree()
{
    // The constructor locked the tree; the guard unlocks it so the tree can be cleared and
    // refilled.
    TBidLockGuard unlocked(Tree(), false);
    const QSqlDatabase db = Database();
    QSqlQuery row = Db::Exec(db, QStringLiteral("SELECT Name, Show FROM Sys_UserBox WHERE BoxID = ? AND UserID = ?"),
                             {BoxID(), CurrentUserID()});
    // When this user has no row for the box, the tree is left untouched and loading reports
    // failure.
    if (!row.next())
        return false;
    SetCaption(row.value(0).toString());
    SetTabVisible(row.value(1).toBool());

    Tree()->ClearNodes();
    QStringList damaged;
    LoadShares(Tree(), db, CurrentUserID(), &damaged);
    if (!damaged.isEmpty())
        ShowMessage(QStringLiteral(u"提示"),
                    QStringLiteral(u"以下用户共享的节点数据已损坏，不能在共享箱中显示：\n") + damaged.join(u'\n'),
                    TMsgIcon::Warning);
    return true;
}

int TBidShareBox::FileOwnerOf(const TBidNode *node) const
{
    while (node && node->Parent())
        node = node->Parent();
    // A node without a sharing user reads nobody's rows.
    return node && node->Data().typeId() == QMetaType::Int ? node->Data().toInt() : -1;
}

void TBidShareBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    SetAll(c,
           {"actHangup", "actNewWordFile", "actNewExcelFile", "actHangDir", "actSplitDocFile", "actImportOld",
            "actPaste", "actNewTitle"},
           false);
    // With nothing selected, the commands keep the states that the base class and the call above
    // gave them.
    if (!Tree()->Selected())
        return;
    SetAll(c, {"actCopy", "actNodeInfo"}, true);
    SetAll(c,
           {"actCut", "actDelete", "actShare", "actNoShare", "actMoveUp", "actMoveDown", "actUpgrade", "actDegrade",
            "actRenameTitle", "actNewChildTitle", "actRevert", "actClearBox", "actSortByTime", "actSortByPrjLX",
            "actSaveAsTemp"},
           false);
    DisableProjectCommands(c);
}
