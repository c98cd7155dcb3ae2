// Data boxes without a window: command rules per kind and user, the tree's
// questions, the stored form of a box, its share rows.
#include "BoxTestRoot.h"

#include "library/TBidRecycleBox.h"
#include "library/BidText.h"
#include "library/TBidShareBox.h"
#include "platform/core/BidError.h"

#include <QBuffer>

namespace {

// One row of the command table: a box, a user and a selection, with the commands that must be
// enabled and those that must be set disabled.
struct CommandCase
{
    const char *name;
    // Selects UserBox (by BoxID) or SysBox (by index) for `box`.
    int lib;           // 0 system, 1 user
    int box;           // user BoxID, or system box index
    bool admin;
    const char *select; // path of the selected node, "" for none
    // Each must be enabled after UpdateActions.
    QStringList on;
    // Each must be set by UpdateActions and be disabled.
    QStringList off;
};

// Builds a QStringList from Latin-1 literals, so the table rows stay short.
QStringList L(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *n : names)
        list << QString::fromLatin1(n);
    return list;
}

} // namespace

class CommandRules : public BoxTest, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(CommandRules, EachKindSetsTheCommandsItsTableGives)
{
    const CommandCase &c = GetParam();
    // Non-administrator cases create a user and log in as them, which reloads both libraries.
    if (!c.admin) {
        AddUser(QStringLiteral(u"王工"));
        LoginAs(QStringLiteral(u"王工"));
    }
    TBidDataBox *box = c.lib == 1 ? UserBox(c.box) : SysBox(c.box);
    ASSERT_TRUE(box);
    // Empty boxes get a fixed tree: title A at 0, file F at 0/0 (NodeID 5) and title B at 0/1, so
    // the paths in the table exist in every box.
    if (box->Tree()->Model()->IsEmpty()) {
        // The guard covers only the load below.
        TBidLockGuard unlocked(box->Tree(), false);
        box->LoadNodes(QByteArray("<Tree><Node name=\"A\" NodeType=\"0\"><Node name=\"F\" NodeType=\"1\" NodeID=\"5\">"
                                  "</Node><Node name=\"B\" NodeType=\"0\"></Node></Node></Tree>"),
                       nullptr);
    }
    // An empty `select` means no selection.
    box->Tree()->SetSelected(*c.select ? At(box, QString::fromLatin1(c.select)) : nullptr);
    // Cleared so that WasSet reflects only this call.
    commands.Clear();
    box->UpdateActions(commands);
    for (const QString &name : c.on)
        EXPECT_TRUE(commands.Enabled(name.toLatin1().constData())) << c.name << " " << name.toStdString();
    for (const QString &name : c.off) {
        // An off command must be set explicitly, so a command the box never touches cannot pass as
        // disabled.
        EXPECT_TRUE(commands.WasSet(name.toLatin1().constData())) << c.name << " " << name.toStdString();
        EXPECT_FALSE(commands.Enabled(name.toLatin1().constData())) << c.name << " " << name.toStdString();
    }
}

// `name` appears in every failure message to tell the cases apart.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CommandRules,
    ::testing::Values(
        CommandCase{"resource, admin", 0, 0, true, "0/0",
                    L({"actNewTitle", "actCut", "actDelete", "actMoveUp", "actUpgrade", "actRenameTitle", "actCopy",
                       "actNodeInfo", "actSaveAsTemp", "actNewChildTitle", "actHangup"}),
                    L({"actShare", "actNoShare", "actRevert", "actClearBox", "actPaste", "actCreateBidDoc"})},
        CommandCase{"resource, user", 0, 0, false, "0/0", L({"actCopy", "actNodeInfo", "actSaveAsTemp"}),
                    L({"actNewTitle", "actCut", "actDelete", "actMoveUp", "actMoveDown", "actUpgrade", "actDegrade",
                       "actRenameTitle", "actNewChildTitle", "actHangup", "actNewWordFile", "actPaste"})},
        CommandCase{"material, top-level node", 1, 2, false, "0",
                    L({"actNewTitle", "actCopy", "actCut", "actDelete", "actShare", "actNoShare", "actNewChildTitle",
                       "actHangup"}),
                    L({"actUpgrade", "actDegrade", "actRevert", "actClearBox", "actCalculateYS"})},
        CommandCase{"material, file node after nothing", 1, 2, true, "0/0", L({"actUpgrade"}),
                    L({"actNewChildTitle", "actDegrade"})},
        CommandCase{"material, title after a file node", 1, 2, true, "0/1", L({"actUpgrade"}),
                    L({"actDegrade"})},
        CommandCase{"material, nothing selected", 1, 2, true, "", L({"actNewTitle", "actSaveAsTemp", "actHangup",
                                                                     "actSplitDocFile"}),
                    L({"actCopy", "actDelete", "actUpgrade", "actRenameTitle", "actNewChildTitle", "actRevert"})},
        CommandCase{"user recycle box", 1, 3, false, "0", L({"actCopy", "actDelete", "actRevert", "actClearBox",
                                                            "actNodeInfo"}),
                    L({"actNewTitle", "actCut", "actPaste", "actMoveUp", "actRenameTitle", "actSaveAsTemp", "actHangup"})},
        CommandCase{"system recycle box, user", 0, 4, false, "0", L({"actCopy", "actNodeInfo"}),
                    L({"actDelete", "actRevert", "actClearBox", "actNewTitle"})},
        CommandCase{"system recycle box, admin", 0, 4, true, "0", L({"actDelete", "actRevert", "actClearBox"}),
                    L({"actNewTitle"})},
        CommandCase{"share box", 1, 4, true, "0", L({"actCopy", "actNodeInfo"}),
                    L({"actCut", "actDelete", "actShare", "actNewTitle", "actPaste", "actHangup", "actSaveAsTemp"})},
        CommandCase{"cover box, picture", 0, 3, true, "0/0", L({"actCopy", "actDelete"}), L({"actInsertPicToFile"})},
        CommandCase{"current bid box, project level", 1, 1, true, "0",
                    L({"actHangup", "actDelete", "actCreateBidDoc", "actCalculateYS"}),
                    L({"actNewTitle", "actCut", "actCopy", "actUpgrade", "actRevert"})}));

TEST_F(BoxTest, TheStatusBarTellsWhetherTheBoxesAreSaved)
{
    UserBox(2)->UpdateActions(commands);
    EXPECT_FALSE(commands.UserLibNotSaved);
    // After the recycle box the flag reads true; the test expects a recycle box not to write files
    // back.
    UserBox(3)->UpdateActions(commands); // a recycle box does not write files back
    EXPECT_TRUE(commands.UserLibNotSaved);
    SysBox(0)->UpdateActions(commands);
    EXPECT_FALSE(commands.SysLibNotSaved);
    AddUser(QStringLiteral(u"赵工"));
    LoginAs(QStringLiteral(u"赵工"));
    SysBox(0)->UpdateActions(commands);
    // For a non-administrator the system library counts as not saved; CloseLibraries likewise
    // saves it only when IsSys is set.
    EXPECT_TRUE(commands.SysLibNotSaved);
    // While a caption is edited the edit commands lose their shortcuts.
    TBidDataBox *box = UserBox(2);
    Fill(box, "<Tree><Node name=\"A\" NodeType=\"0\"></Node></Tree>");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    // With a caption being edited, the edit commands lose their shortcuts; they come back when
    // editing ends.
    box->Tree()->SetEditing(true);
    box->UpdateActions(commands);
    EXPECT_FALSE(commands.EditShortcuts);
    box->Tree()->SetEditing(false);
    box->UpdateActions(commands);
    EXPECT_TRUE(commands.EditShortcuts);
}

TEST_F(BoxTest, NewTitlesTakeTheirLevelFromTheirPlace)
{
    TBidDataBox *box = UserBox(2);
    Fill(box, "<Tree><Node name=\"T\" NodeType=\"0\"><Node name=\"F\" NodeType=\"1\" NodeID=\"3\"></Node></Node></Tree>");
    TBidNode *file = At(box, QStringLiteral("0/0"));
    ASSERT_EQ(file->NodeLevel(), 1);
    box->Tree()->SetSelected(file);
    // A new title next to a file node at level 1 is one below its parent title.
    TBidNode *title = box->NewTitle();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->NodeLevel(), 2);
    EXPECT_EQ(title->Parent(), At(box, QStringLiteral("0")));
    // Below a file node nothing is added.
    box->Tree()->SetSelected(file);
    EXPECT_EQ(box->NewChildTitle(), nullptr);
    // During a multiple selection neither command adds anything.
    CtrlClick(box->Tree(), At(box, QStringLiteral("0")));
    CtrlClick(box->Tree(), title);
    ASSERT_TRUE(box->Tree()->MultiSelecting());
    EXPECT_EQ(box->NewTitle(), nullptr);
    EXPECT_EQ(box->NewChildTitle(), nullptr);
}

TEST_F(BoxTest, AStoredBoxIsWrittenOnlyAfterAChangeAndAnEmptiedBoxIsNull)
{
    TBidDataBox *box = UserBox(2);
    // An unchanged box is not written: SaveBox returns false and StructData stays NULL.
    EXPECT_FALSE(box->SaveBox()); // never changed: nothing written
    EXPECT_TRUE(Db::Scalar(UserDb(), QStringLiteral("SELECT StructData FROM Sys_UserBox WHERE BoxID = 2")).isNull());
    ASSERT_TRUE(box->NewTitle());
    EXPECT_TRUE(box->SaveBox());
    const QByteArray stored =
        Db::Scalar(UserDb(), QStringLiteral("SELECT StructData FROM Sys_UserBox WHERE BoxID = 2 AND UserID = ?"),
                   {BidUserManage().UserID})
            .toByteArray();
    // The exact stored form: CRLF line ends, a header with library 1 and box 2, the caption
    // through BidText::Encode, and every attribute written in this fixed order.
    EXPECT_EQ(stored, QByteArray("\r\n<Tree BidLibID=\"1\" BidBoxID=\"2\">\r\n  <Node name=\"") + BidText::Encode(QStringLiteral(u"新的标题"))
                          + "\" NodeID=\"0\" NodeLevel=\"1\" NodeType=\"0\" FileKind=\"0\" Finished=\"false\" "
                            "PageBreak=\"false\" Shared=\"false\">\r\n  </Node>\r\n</Tree>");
    box->Tree()->DeleteNode(At(box, QStringLiteral("0")));
    EXPECT_TRUE(box->SaveBox());
    // Once the box is emptied and saved, StructData is NULL again rather than an empty tree.
    EXPECT_TRUE(Db::Scalar(UserDb(), QStringLiteral("SELECT StructData FROM Sys_UserBox WHERE BoxID = 2")).isNull());
}

TEST_F(BoxTest, SharedNodesAreRewrittenWithTheBoxAndShownToTheOtherUsers)
{
    TBidDataBox *box = UserBox(2);
    Fill(box, "<Tree><Node name=\"A\" NodeType=\"0\"><Node name=\"B\" NodeType=\"0\" Shared=\"true\"></Node></Node>"
              "<Node name=\"C\" NodeType=\"0\" Shared=\"true\"></Node></Tree>");
    // Marked modified so that SaveBox writes; one share row is expected per shared node, nested B
    // and top-level C alike.
    box->Tree()->MarkModified(bcSiblingAdded);
    ASSERT_TRUE(box->SaveBox());
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserRight")), 2);
    const QString admin = BidUserManage().UserName;

    AddUser(QStringLiteral(u"钱工"));
    LoginAs(QStringLiteral(u"钱工"));
    TBidDataBox *share = UserBox(4);
    // Both shares are shown directly under the sharing user's name, whatever their depth in the
    // source.
    EXPECT_EQ(Outline(share), admin + QStringLiteral("\n  B\n  C\n"));
    EXPECT_TRUE(share->Tree()->BidLocked());
    // For the share box SaveBox reports true, yet no StructData row is written for box 4.
    EXPECT_TRUE(share->SaveBox()); // never written
    EXPECT_TRUE(Db::Scalar(UserDb(), QStringLiteral("SELECT StructData FROM Sys_UserBox WHERE BoxID = 4 AND UserID = ?"),
                           {BidUserManage().UserID})
                    .isNull());

    // Withdrawing a share and saving again removes its row.
    LoginAs(QString());
    box = UserBox(2);
    // Withdrawing C's share and saving again leaves only B's row.
    At(box, QStringLiteral("1"))->SetShared(false);
    box->Tree()->MarkModified(bcSiblingAdded);
    ASSERT_TRUE(box->SaveBox());
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserRight")), 1);
}

TEST_F(BoxTest, ClosingABoxHidesItsTabAndClearsShowInItsRow)
{
    userLib->SetActiveBox(UserBox(2));
    // Closing hides the tab, and the next visible box, BoxID 3, becomes active.
    EXPECT_TRUE(userLib->CloseActiveBox());
    EXPECT_FALSE(UserBox(2)->TabVisible());
    // The next visible box takes over; a hidden box never stays or becomes active.
    EXPECT_EQ(userLib->ActiveBox(), UserBox(3));
    // Activating a hidden box is ignored; box 3 stays active.
    userLib->SetActiveBox(UserBox(2));
    EXPECT_EQ(userLib->ActiveBox(), UserBox(3));
    // Closing a box that is not the active one leaves the active one alone.
    EXPECT_TRUE(userLib->CloseBox(UserBox(1)));
    EXPECT_FALSE(UserBox(1)->TabVisible());
    EXPECT_EQ(userLib->ActiveBox(), UserBox(3));
    // The last visible box closed: no box is active.
    EXPECT_TRUE(userLib->CloseBox(UserBox(3)));
    EXPECT_EQ(userLib->ActiveBox(), nullptr);
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT Show FROM Sys_UserBox WHERE BoxID = 2 AND UserID = ?"),
                         {BidUserManage().UserID})
                  .toInt(),
              0);
    Restart();
    EXPECT_FALSE(UserBox(2)->TabVisible());
}

TEST_F(BoxTest, ASaveWhoseBoxRowIsGoneSaysSoAndKeepsTheTree)
{
    TBidDataBox *box = UserBox(2);
    Fill(box, "<Tree><Node name=\"A\" NodeType=\"0\" Shared=\"true\"></Node></Tree>");
    box->Tree()->MarkModified(bcSiblingAdded);
    // The first save writes a share row; the new title then adds an unsaved change.
    ASSERT_TRUE(box->SaveBox());
    ASSERT_TRUE(box->NewTitle());
    // With the box row gone, the save has nowhere to write.
    Db::Exec(UserDb(), QStringLiteral("DELETE FROM Sys_UserBox WHERE BoxID = 2"));
    try {
        box->SaveBox();
        // Reached only if SaveBox returned without throwing.
        ADD_FAILURE() << "a save that wrote nothing was reported as success";
    } catch (const TBidError &e) {
        // The message includes the box's caption.
        EXPECT_EQ(e.message(), QStringLiteral(u"标书箱“") + box->Caption() + QStringLiteral(u"”在数据库中的记录已不存在，其中的内容没有保存。"));
    }
    // The tree in memory keeps both the shared title and the new one.
    EXPECT_EQ(Outline(box), QStringLiteral(u"A\n新的标题\n"));
    // Nothing of the failed save was written: the share rows are the earlier ones.
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserRight")), 1);
    EXPECT_THROW(userLib->SaveAllBoxes(), TBidError);
    // Closed without saving, because TearDown's CloseLibraries saves and would throw again.
    CloseLibraries(false);
}
