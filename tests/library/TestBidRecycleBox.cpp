// The recycle boxes: what deleting stores, putting entries back, removing
// them for good, and the failures on the way.
#include "BoxTestRoot.h"

#include "library/TBidRecycleBox.h"
#include "library/TBidTreeStream.h"
#include "platform/core/BidError.h"
#include "platform/db/Dialect.h"

#include <QBuffer>

// Deleting title B (path 0/0) from user box 2 shows B with its files F1 and F2 in the recycle box,
// and stores one Sys_UserRecycleBox row whose stream header names library 1 and box 2 and lists
// the ancestor A as a ParentNode line. The row's NodeID column is 0 and its UserID is the
// signed-in user.
TEST_F(BoxTest, DeletingATitleStoresItWithItsSubtreeAndAncestors)
{
    TBidDataBox *box = UserBox(2);
    Fill(box, "<Tree><Node name=\"A\" NodeType=\"0\"><Node name=\"B\" NodeType=\"0\">"
              "<Node name=\"F1\" NodeType=\"1\" NodeID=\"11\"></Node><Node name=\"F2\" NodeType=\"1\" NodeID=\"12\">"
              "</Node></Node></Node></Tree>");
    box->Tree()->SetSelected(At(box, QStringLiteral("0/0")));
    // The answer is queued before Delete, because Delete asks for confirmation and only goes on
    // after Yes.
    prompt.nextAnswer(TMsgAnswer::Yes);
    box->Delete();
    EXPECT_EQ(Outline(box), QStringLiteral("A\n"));
    TBidRecycleBox *recycle = userLib->RecycleBox();
    EXPECT_EQ(Outline(recycle), QStringLiteral("B\n  F1\n  F2\n"));
    QSqlQuery row = Db::Exec(UserDb(), QStringLiteral("SELECT StreamID, NodeID, UserID, NodeStream FROM Sys_UserRecycleBox"));
    ASSERT_TRUE(row.next());
    // The recycle entry's node carries the key of its stored row, and StreamIDOf reads that key
    // back.
    EXPECT_EQ(TBidRecycleBox::StreamIDOf(recycle->Tree()->Model()->First()), row.value(0).toInt());
    EXPECT_EQ(row.value(1).toInt(), 0);
    EXPECT_EQ(row.value(2).toInt(), BidUserManage().UserID);
    const QByteArray stream = row.value(3).toByteArray();
    EXPECT_TRUE(stream.startsWith("\r\n<SubTree BidLibID=\"1\" BidBoxID=\"2\">\r\n  <ParentNode name=\"A\""));
    EXPECT_TRUE(stream.contains("F2"));
    // The entry list is stored at once, with the StreamID in place of the NodeID.
    const QByteArray list =
        Db::Scalar(UserDb(), QStringLiteral("SELECT StructData FROM Sys_UserBox WHERE BoxID = 3 AND UserID = ?"),
                   {BidUserManage().UserID})
            .toByteArray();
    // With a StreamID of 5, the fragment expected in the list is name="B" NodeID="5".
    const QByteArray expected = QByteArray("name=\"B\" NodeID=\"") + QByteArray::number(row.value(0).toInt()) + '"';
    EXPECT_TRUE(list.contains(expected));
}

// The selection is P, its child C1 and the top-level Q, with P's other child C2 left out. Each
// selected node becomes its own entry with no children (three rows), and C2 stays in the box and
// ends up at its top level.
TEST_F(BoxTest, AMultipleSelectionGoesAsOneEntryPerNodeAndTheChildrenStay)
{
    TBidDataBox *box = UserBox(2);
    Fill(box, "<Tree><Node name=\"P\" NodeType=\"0\"><Node name=\"C1\" NodeType=\"0\"></Node>"
              "<Node name=\"C2\" NodeType=\"0\"></Node></Node><Node name=\"Q\" NodeType=\"0\"></Node></Tree>");
    TBidTree *tree = box->Tree();
    tree->SetSelected(At(box, QStringLiteral("0")));
    // CtrlClick adds a node to the selection, so after the two calls the tree is in multi-select
    // mode.
    CtrlClick(tree, At(box, QStringLiteral("0/0")));
    CtrlClick(tree, At(box, QStringLiteral("1")));
    ASSERT_TRUE(tree->MultiSelecting());
    prompt.nextAnswer(TMsgAnswer::Yes);
    box->Delete();
    EXPECT_EQ(Outline(box), QStringLiteral("C2\n"));
    EXPECT_EQ(Outline(userLib->RecycleBox()), QStringLiteral("P\nC1\nQ\n"));
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserRecycleBox")), 3);
}

// Dropping the table makes the stored insert fail. Delete then throws TBidError, the box still
// shows A, and the recycle box gets no entry.
TEST_F(BoxTest, ADatabaseErrorWhileStoringKeepsTheNodesInTheirBox)
{
    TBidDataBox *box = UserBox(2);
    Fill(box, "<Tree><Node name=\"A\" NodeType=\"0\"></Node></Tree>");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    Db::Exec(UserDb(), QStringLiteral("DROP TABLE Sys_UserRecycleBox"));
    prompt.nextAnswer(TMsgAnswer::Yes);
    EXPECT_THROW(box->Delete(), TBidError);
    EXPECT_EQ(Outline(box), QStringLiteral("A\n"));
    EXPECT_TRUE(userLib->RecycleBox()->Tree()->Model()->IsEmpty());
}

// X is deleted from A/B/X, and the stored entry records A and B as its ancestors.
TEST_F(BoxTest, RestoringRebuildsMissingAncestorsAndMatchesTitlesByPosition)
{
    TBidDataBox *box = UserBox(2);
    Fill(box, "<Tree><Node name=\"A\" NodeType=\"0\"><Node name=\"B\" NodeType=\"0\"><Node name=\"X\" NodeType=\"0\">"
              "</Node></Node></Node></Tree>");
    box->Tree()->SetSelected(At(box, QStringLiteral("0/0/0")));
    prompt.nextAnswer(TMsgAnswer::Yes);
    box->Delete();
    // Meanwhile the parent's title got another caption and the grandparent went.
    At(box, QStringLiteral("0"))->SetText(QStringLiteral(u"甲"));
    box->Tree()->DeleteNode(At(box, QStringLiteral("0/0")));
    TBidRecycleBox *recycle = userLib->RecycleBox();
    recycle->Tree()->SetSelected(recycle->Tree()->Model()->First());
    recycle->RevertEntry();
    EXPECT_EQ(Outline(box), QStringLiteral(u"甲\n  B\n    X\n"));
    EXPECT_TRUE(recycle->Tree()->Model()->IsEmpty());
}

// The stored row is deleted and the program restarts, so the recycle box is rebuilt from its saved
// entry list alone. The entry's NodeID then reads -1 because its row is gone.
TEST_F(BoxTest, AnEntryWhoseRowIsGoneIsDeletedWithAMessage)
{
    TBidDataBox *box = UserBox(2);
    Fill(box, "<Tree><Node name=\"A\" NodeType=\"0\"></Node></Tree>");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    prompt.nextAnswer(TMsgAnswer::Yes);
    box->Delete();
    Db::Exec(UserDb(), QStringLiteral("DELETE FROM Sys_UserRecycleBox"));
    Restart();
    TBidRecycleBox *recycle = userLib->RecycleBox();
    ASSERT_EQ(recycle->Tree()->Model()->TopCount(), 1);
    EXPECT_EQ(recycle->Tree()->Model()->First()->NodeID(), -1);
    recycle->Tree()->SetSelected(recycle->Tree()->Model()->First());
    // Restoring the orphaned entry shows the lost-data message and deletes the entry. Box 2 stays
    // empty because nothing could be put back.
    recycle->RevertEntry();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"您要还原的节点数据已丢失，将删除这几个节点。"));
    EXPECT_TRUE(recycle->Tree()->Model()->IsEmpty());
    EXPECT_TRUE(UserBox(2)->Tree()->Model()->IsEmpty());
}

// Each header names a target that this user cannot restore into: box 99, library 0, or an empty
// box id. StoreDeleted still accepts each entry, restoring shows the target-missing message, and
// all three entries stay, giving a count of 3.
TEST_F(BoxTest, AnEntryWhoseBoxIsGoneStaysInTheRecycleBox)
{
    // An entry that names a box this user does not have (or another library).
    TBidRecycleBox *recycle = userLib->RecycleBox();
    for (const char *header : {"BidLibID=\"1\" BidBoxID=\"99\"", "BidLibID=\"0\" BidBoxID=\"1\"",
                               "BidLibID=\"1\" BidBoxID=\"\""}) {
        const QByteArray stream = QByteArray("<SubTree ") + header + "><Node name=\"Z\" NodeType=\"0\"></Node></SubTree>";
        TBidDataBox *material = UserBox(2);
        ASSERT_TRUE(recycle->StoreDeleted({stream}, material));
        // LastTop is the entry StoreDeleted just appended, so each pass restores its own entry.
        recycle->Tree()->SetSelected(recycle->Tree()->Model()->LastTop());
        // Clearing the prompt first makes lastText reflect only this restore.
        prompt.clear();
        recycle->RevertEntry();
        EXPECT_EQ(prompt.lastText(), QStringLiteral(u"无法恢复。还原的目标树不在。")) << header;
    }
    EXPECT_EQ(recycle->Tree()->Model()->TopCount(), 3);
    // The library-0 entry must not have been restored into system box 0 either.
    EXPECT_TRUE(SysBox(0)->Tree()->Model()->First()->Text() != u"Z");
}

// Two file rows are inserted, one owned by the current user and one by another user, and the box
// is loaded with title T holding file M on the first row and file O on the second.
TEST_F(BoxTest, RemovingAnEntryForGoodDeletesOnlyTheUsersOwnFileRows)
{
    const int other = AddUser(QStringLiteral(u"孙工"));
    const QString insert = QStringLiteral("INSERT INTO Sys_UserBidLib (UserID, FileData) VALUES (?, ?)");
    const int mine = int(Db::InsertReturningKey(UserDb(), insert, {BidUserManage().UserID, QByteArray(1, 0)},
                                                QStringLiteral("NodeID")));
    const int theirs = int(Db::InsertReturningKey(UserDb(), insert, {other, QByteArray(1, 0)}, QStringLiteral("NodeID")));
    TBidDataBox *box = UserBox(2);
    box->LoadNodes(QStringLiteral("<Tree><Node name=\"T\" NodeType=\"0\"><Node name=\"M\" NodeType=\"1\" NodeID=\"%1\">"
                                  "</Node><Node name=\"O\" NodeType=\"1\" NodeID=\"%2\"></Node></Node></Tree>")
                       .arg(mine)
                       .arg(theirs)
                       .toUtf8(),
                   nullptr);
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    prompt.nextAnswer(TMsgAnswer::Yes);
    box->Delete();
    TBidRecycleBox *recycle = userLib->RecycleBox();
    // Selecting the child O (path 0/1) and deleting it still removes the whole entry after the
    // permanent-delete prompt. Only the current user's row (mine) is deleted; the other user's row
    // (theirs) and the recycle row go away or stay as the assertions below show.
    recycle->Tree()->SetSelected(At(recycle, QStringLiteral("0/1")));
    prompt.nextAnswer(TMsgAnswer::Yes);
    recycle->Delete();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"您将永久删除该内容，继续删除吗？"));
    EXPECT_TRUE(recycle->Tree()->Model()->IsEmpty()); // the whole entry, whichever node was selected
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBidLib WHERE NodeID = ?"), {mine}).toInt(), 0);
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBidLib WHERE NodeID = ?"), {theirs}).toInt(), 1);
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserRecycleBox")), 0);
}

// Deleting from system box 0 writes one row to Res_RecycleBox in the system database. The restart
// checks that the entry is loaded again from storage.
TEST_F(BoxTest, OnlyAnAdministratorEmptiesOrRestoresTheSystemRecycleBox)
{
    TBidDataBox *box = SysBox(0);
    box->Tree()->SetSelected(At(box, QStringLiteral("0/0")));
    prompt.nextAnswer(TMsgAnswer::Yes);
    box->Delete();
    TBidRecycleBox *recycle = sysLib->RecycleBox();
    ASSERT_EQ(recycle->Tree()->Model()->TopCount(), 1);
    EXPECT_EQ(Count(SysDb(), QStringLiteral("Res_RecycleBox")), 1);
    Restart();

    AddUser(QStringLiteral(u"周工"));
    // Signed in as the new user 周工, RevertEntry, ClearRecycleBox and Delete each do nothing and
    // show no prompt. CanDeleteNode is false, and both the entry and its row remain.
    LoginAs(QStringLiteral(u"周工"));
    recycle = sysLib->RecycleBox();
    recycle->Tree()->SetSelected(recycle->Tree()->Model()->First());
    prompt.clear();
    recycle->RevertEntry();
    recycle->ClearRecycleBox();
    recycle->Delete();
    EXPECT_FALSE(recycle->CanDeleteNode(recycle->Tree()->Model()->First()));
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_EQ(recycle->Tree()->Model()->TopCount(), 1);
    EXPECT_EQ(Count(SysDb(), QStringLiteral("Res_RecycleBox")), 1);

    // After signing in again with an empty name, ClearRecycleBox asks, then empties both the tree
    // and Res_RecycleBox.
    LoginAs(QString());
    recycle = sysLib->RecycleBox();
    recycle->Tree()->SetSelected(recycle->Tree()->Model()->First());
    prompt.nextAnswer(TMsgAnswer::Yes);
    recycle->ClearRecycleBox();
    EXPECT_TRUE(recycle->Tree()->Model()->IsEmpty());
    EXPECT_EQ(Count(SysDb(), QStringLiteral("Res_RecycleBox")), 0);
}

// Three file rows belong to the current user. Live is still used by node L in box 2, own is used
// only by entry E1, and twice is shared by entries E2 and E3.
TEST_F(BoxTest, RemovingAnEntryForGoodKeepsFileRowsOthersStillReferTo)
{
    auto newRow = [&] {
        return int(Db::InsertReturningKey(UserDb(), QStringLiteral("INSERT INTO Sys_UserBidLib (UserID, FileData) VALUES (?, ?)"),
                                          {BidUserManage().UserID, QByteArray(1, 0)}, QStringLiteral("NodeID")));
    };
    auto rowExists = [&](int id) {
        return Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBidLib WHERE NodeID = ?"), {id}).toInt()
            == 1;
    };
    const int live = newRow(), twice = newRow(), own = newRow();
    TBidDataBox *box = UserBox(2);
    box->LoadNodes(QStringLiteral("<Tree><Node name=\"L\" NodeType=\"1\" NodeID=\"%1\"></Node></Tree>").arg(live).toUtf8(),
                   nullptr);
    // Damaged or older entries: one names the live node's row, two share a row.
    auto entry = [](const QString &inner) {
        return (QStringLiteral("<SubTree BidLibID=\"1\" BidBoxID=\"2\">") + inner + QStringLiteral("</SubTree>")).toUtf8();
    };
    TBidRecycleBox *recycle = userLib->RecycleBox();
    // The three streams become entries in the order given, so First is E1 and, once E1 is removed,
    // First is E2.
    ASSERT_TRUE(recycle->StoreDeleted(
        {entry(QStringLiteral("<Node name=\"E1\" NodeType=\"0\"><Node name=\"X\" NodeType=\"1\" NodeID=\"%1\"></Node>"
                              "<Node name=\"Y\" NodeType=\"1\" NodeID=\"%2\"></Node></Node>")
                   .arg(live)
                   .arg(own)),
         entry(QStringLiteral("<Node name=\"E2\" NodeType=\"1\" NodeID=\"%1\"></Node>").arg(twice)),
         entry(QStringLiteral("<Node name=\"E3\" NodeType=\"1\" NodeID=\"%1\"></Node>").arg(twice))},
        box));

    recycle->Tree()->SetSelected(recycle->Tree()->Model()->First());
    prompt.nextAnswer(TMsgAnswer::Yes);
    // Removing E1 deletes own's row but keeps live's row, because the box's node L still points at
    // it.
    recycle->Delete();
    EXPECT_TRUE(rowExists(live)); // the box's node L still opens its file
    EXPECT_FALSE(rowExists(own));
    recycle->Tree()->SetSelected(recycle->Tree()->Model()->First());
    prompt.nextAnswer(TMsgAnswer::Yes);
    // Removing E2 keeps twice's row, because E3 still refers to it. Clearing the box removes E3
    // and then deletes that row, while live's row survives.
    recycle->Delete();
    EXPECT_TRUE(rowExists(twice)); // E3 still needs it
    prompt.nextAnswer(TMsgAnswer::Yes);
    recycle->ClearRecycleBox();
    EXPECT_TRUE(recycle->Tree()->Model()->IsEmpty());
    EXPECT_FALSE(rowExists(twice));
    EXPECT_TRUE(rowExists(live));
}
