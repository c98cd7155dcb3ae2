#include "TBidShareBox.h"

#include "TBidCommands.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"

#include "platform/core/BidError.h"
#include "platform/db/Database.h"

#include <QHash>

TBidShareBox::TBidShareBox(int boxId, QObject *parent) : TBidDataBox(1, boxId, parent)
{
    SetSaveEdits(false);
    Tree()->SetBidLocked(true);
    SetDragEnabled(false);
}

bool TBidShareBox::LoadTree()
{
    TBidLockGuard unlocked(Tree(), false);
    const QSqlDatabase db = Database();
    QSqlQuery row = Db::Exec(db, QStringLiteral("SELECT Name, Show FROM Sys_UserBox WHERE BoxID = ? AND UserID = ?"),
                             {BoxID(), CurrentUserID()});
    if (!row.next())
        return false;
    SetCaption(row.value(0).toString());
    SetTabVisible(row.value(1).toBool());

    QHash<int, QString> users;
    QSqlQuery u = Db::Exec(db, QStringLiteral("SELECT UserID, UserName FROM SYS_BidUser"));
    while (u.next())
        users.insert(u.value(0).toInt(), u.value(1).toString());

    Tree()->ClearNodes();
    QSqlQuery shares = Db::Exec(db,
                                QStringLiteral("SELECT UserID, NodeStream FROM Sys_UserRight WHERE UserID <> ? "
                                               "ORDER BY UserID, rowid"),
                                {CurrentUserID()});
    int lastUser = 0;
    TBidNode *userNode = nullptr;
    while (shares.next()) {
        const int userId = shares.value(0).toInt();
        if (userId != lastUser || !userNode) {
            lastUser = userId;
            userNode = nullptr;
            const auto it = users.constFind(userId);
            if (it != users.cend()) {
                userNode = Tree()->AppendNode(nullptr, *it);
                userNode->SetNodeType(ntTitle);
                userNode->SetData(userId);
            }
        }
        if (!userNode || shares.value(1).isNull())
            continue; // a user who no longer exists shares nothing
        try {
            LoadNodes(shares.value(1).toByteArray(), userNode);
        } catch (const TBidError &) {
            // One damaged share does not hide the others.
        }
    }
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
