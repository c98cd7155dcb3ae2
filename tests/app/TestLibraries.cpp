// The libraries as the user meets them: both libraries loaded at start-up,
// the node commands, the recycle box across restarts, the rights of users
// who are not administrators.
#include "LibraryAppFixture.h"

#include "library/BidText.h"
#include "library/TBidRecycleBox.h"
#include "library/TBidResBox.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

TEST_F(LibraryAppTest, BothLibrariesLoadFromAFreshRootWithTheirBoxesAndSampleMaterial)
{
    ASSERT_TRUE(Start());
    // The system library: every row in InOrder, kinds by name, the first visible box active.
    QStringList sysTabs;
    // Collects the tab captions in the order the system library holds its boxes.
    for (int i = 0; i < SysLib().BoxCount(); ++i)
        sysTabs << SysLib().Box(i)->Caption();
    EXPECT_EQ(sysTabs, (QStringList{QStringLiteral(u"技术标"), QStringLiteral(u"商务标"), QStringLiteral(u"资格审查"),
                                    QStringLiteral(u"封面箱"), QStringLiteral(u"回收箱")}));
    EXPECT_EQ(SysLib().Box(0)->Kind(), TBidBoxKind::Resource);
    EXPECT_EQ(SysLib().Box(3)->Kind(), TBidBoxKind::Cover);
    EXPECT_EQ(SysLib().Box(4)->Kind(), TBidBoxKind::Recycle);
    // The box of recycle kind is the one the library reports as its recycle box.
    EXPECT_EQ(SysLib().RecycleBox(), SysLib().Box(4));
    EXPECT_EQ(SysLib().ActiveBox(), SysLib().Box(0));

    // The sample chapters a contractor starts from.
    const QString technical = Outline(SysBox(QStringLiteral(u"技术标"))->Tree()->Model());
    EXPECT_TRUE(technical.startsWith(QStringLiteral(u"施工组织设计\n  编制说明与依据\n    编制说明\n")));
    for (const char16_t *section : {u"  工程概况\n", u"  施工部署\n", u"  施工进度计划\n", u"  主要施工方法\n",
                                    u"  质量保证措施\n", u"  安全文明施工措施\n", u"  工期保证措施\n",
                                    u"  环境保护措施\n", u"  冬雨季施工措施\n", u"  拟投入主要人员与机械\n",
                                    u"  平面布置\n"})
        EXPECT_TRUE(technical.contains(QString::fromUtf16(section))) << QString::fromUtf16(section).toStdString();
    const QString commercial = Outline(SysBox(QStringLiteral(u"商务标"))->Tree()->Model());
    EXPECT_TRUE(commercial.startsWith(QStringLiteral(u"投标函及附录\n  投标函\n  投标函附录\n法定代表人身份证明\n授权委托书\n")));
    EXPECT_TRUE(Outline(SysBox(QStringLiteral(u"资格审查"))->Tree()->Model()).contains(QStringLiteral(u"类似工程业绩")));
    const TBidNode *chapter = SysBox(QStringLiteral(u"技术标"))->Tree()->Model()->First();
    // Node levels start at 1 for top-level nodes.
    EXPECT_EQ(chapter->NodeLevel(), 1);
    EXPECT_EQ(chapter->Child(0)->NodeLevel(), 2);

    // The user library: kinds by BoxID, boxes 4 to 6 hidden, the current bid box active.
    const TBidBoxKind kinds[] = {TBidBoxKind::Project, TBidBoxKind::Material, TBidBoxKind::Recycle,
                                 TBidBoxKind::Share, TBidBoxKind::Archivers, TBidBoxKind::Template};
    for (int id = 1; id <= 6; ++id) {
        ASSERT_TRUE(UserBox(id));
        EXPECT_EQ(UserBox(id)->Kind(), kinds[id - 1]);
        EXPECT_EQ(UserBox(id)->TabVisible(), id <= 3);
        // The tab page at index id - 1 is checked as well, so tab order follows BoxID and both
        // views agree on visibility.
        EXPECT_EQ(system->UserLibFrame()->PageControl()->isTabVisible(id - 1), id <= 3);
    }
    EXPECT_EQ(UserLib().ActiveBox(), UserBox(1));
    // The recycle box is locked against editing and allows one selection only.
    EXPECT_TRUE(UserBox(3)->Tree()->BidLocked());
    EXPECT_FALSE(UserBox(3)->Tree()->MultiSelect());
    EXPECT_TRUE(UserBox(4)->Tree()->BidLocked());

    EXPECT_EQ(system->SysLibFrame()->statusTip(), QStringLiteral(u"系统标书库（双击标题栏可自动调整大小）"));
    EXPECT_EQ(system->UserLibFrame()->statusTip(), QStringLiteral(u"用户标书库（双击标题栏可最大化）"));
    // A clean start-up shows no message.
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_F(LibraryAppTest, TitlesAreCreatedRenamedMovedAndSavedThroughTheCommands)
{
    ASSERT_TRUE(Start());
    TBidDataBox *box = UserBox(2);
    TBidTree *tree = box->Tree();
    Focus(box);
    // Focusing the box makes it the one the commands act on.
    ASSERT_EQ(Form().SelectedBox(), box);
    EXPECT_EQ(Form().StatusText(2), QStringLiteral(u"用户标书： 保存"));

    // Nothing selected: a top-level title; then a child and two siblings.
    ASSERT_TRUE(Trigger("actNewTitle"));
    TBidNode *first = tree->Selected();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Text(), QStringLiteral(u"新的标题"));
    EXPECT_EQ(first->NodeLevel(), 1);
    ASSERT_TRUE(Trigger("actNewChildTitle"));
    TBidNode *child = tree->Selected();
    EXPECT_EQ(child->Parent(), first);
    EXPECT_EQ(child->NodeLevel(), 2);
    // With the child selected, each new title becomes a sibling after it, leaving three children
    // under the first title.
    ASSERT_TRUE(Trigger("actNewTitle"));
    ASSERT_TRUE(Trigger("actNewTitle"));
    EXPECT_EQ(first->ChildCount(), 3);

    // Renaming in place: the caption is trimmed.
    ASSERT_TRUE(Trigger("actRenameTitle"));
    // The in-place editor is a line edit that the view creates as its child.
    auto *editor = ViewOf(box)->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral(u"  第三节  "));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view closes its editor through a queued call
    Focus(box);                        // (the test window is never active, so the focus does not come back by itself)
    TBidNode *third = tree->Selected();
    // The leading and trailing spaces typed into the editor are trimmed from the caption.
    EXPECT_EQ(third->Text(), QStringLiteral(u"第三节"));

    // Up, down, lower, raise.
    ASSERT_TRUE(Trigger("actMoveUp"));
    EXPECT_EQ(third->Index(), 1);
    ASSERT_TRUE(Trigger("actMoveDown"));
    EXPECT_EQ(third->Index(), 2);
    // Lowering makes it a child of the sibling just before it, first->Child(1).
    ASSERT_TRUE(Trigger("actDegrade"));
    EXPECT_EQ(third->Parent(), first->Child(1));
    // Raising takes it back up to its former parent.
    ASSERT_TRUE(Trigger("actUpgrade"));
    EXPECT_EQ(third->Parent(), first);
    // A top-level node has no parent to be raised above, so the command is disabled there.
    tree->SetSelected(first);
    Form().UpdateCommands();
    EXPECT_FALSE(Form().Actions()["actUpgrade"]->isEnabled()); // top level

    ASSERT_TRUE(Trigger("actSaveBox"));
    const QByteArray stored = UserStructData(2).toByteArray();
    // The stored tree begins with a line break and a root tag that carries the library and box
    // ids.
    EXPECT_TRUE(stored.startsWith("\r\n<Tree BidLibID=\"1\" BidBoxID=\"2\">"));
    // The current bid box was never changed: saving it writes nothing (a
    // mark put in place of its stored tree stays there).
    const QByteArray stored1 = UserStructData(1).toByteArray();
    // Writes raw bytes into box 1's stored tree for the current user, bypassing the program.
    const auto putTree = [this](const QByteArray &bytes) {
        Db::Exec(UserDb(), QStringLiteral("UPDATE Sys_UserBox SET StructData = ? WHERE BoxID = 1 AND UserID = ?"),
                 {bytes, BidUserManage().UserID});
    };
    putTree("unchanged");
    Focus(UserBox(1));
    ASSERT_TRUE(Trigger("actSaveBox"));
    EXPECT_EQ(UserStructData(1).toByteArray(), QByteArray("unchanged"));
    // Puts the real tree back so the restart below reads a valid box 1.
    putTree(stored1);

    const QString before = Outline(tree->Model());
    EXPECT_EQ(before, QStringLiteral(u"新的标题\n  新的标题\n  新的标题\n  第三节\n"));
    ASSERT_TRUE(Restart());
    EXPECT_EQ(Outline(UserBox(2)->Tree()->Model()), before);
}

TEST_F(LibraryAppTest, DeletedNodesWaitInTheRecycleBoxAndComeBackAfterARestart)
{
    ASSERT_TRUE(Start());
    TBidDataBox *box = UserBox(2);
    // Loaded straight from XML, so the tree is A containing B containing C, with D at the top
    // level.
    box->LoadNodes(QByteArray("<Tree><Node name=\"A\" NodeType=\"0\"><Node name=\"B\" NodeType=\"0\">"
                              "<Node name=\"C\" NodeType=\"0\"></Node></Node></Node>"
                              "<Node name=\"D\" NodeType=\"0\"></Node></Tree>"),
                   nullptr);
    Focus(box);
    TBidNode *b = box->Tree()->Model()->First()->Child(0);
    box->Tree()->SetSelected(b);
    prompt.nextAnswer(TMsgAnswer::Yes);
    ASSERT_TRUE(Trigger("actDelete"));
    // Deleting asks exactly one question, a warning with Yes and No buttons.
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"警告"));
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral(u"确实要执行删除操作吗？"));
    EXPECT_EQ(prompt.shown()[0].buttons, TMsgButtons::YesNo);
    EXPECT_EQ(Outline(box->Tree()->Model()), QStringLiteral(u"A\nD\n"));
    TBidRecycleBox *recycle = UserLib().RecycleBox();
    // The recycle entry holds the whole deleted subtree, child included.
    EXPECT_EQ(Outline(recycle->Tree()->Model()), QStringLiteral(u"B\n  C\n"));
    // The whole subtree is stored as one recycle row.
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserRecycleBox")).toInt(), 1);

    // Answering No leaves everything as it is.
    box->Tree()->SetSelected(box->Tree()->Model()->Top(1));
    prompt.nextAnswer(TMsgAnswer::No);
    ASSERT_TRUE(Trigger("actDelete"));
    EXPECT_EQ(Outline(box->Tree()->Model()), QStringLiteral(u"A\nD\n"));

    // After a restart the entry is still there and goes back below its former parent.
    ASSERT_TRUE(Restart());
    // The box objects are rebuilt by the restart, so the pointers are fetched again.
    recycle = UserLib().RecycleBox();
    ASSERT_EQ(recycle->Tree()->Model()->TopCount(), 1);
    TBidNode *entry = recycle->Tree()->Model()->First();
    // A restored entry is identified by its stream id, not by a node id of its own.
    EXPECT_GT(TBidRecycleBox::StreamIDOf(entry), 0);
    EXPECT_EQ(entry->NodeID(), 0);
    Focus(recycle);
    // Selecting a node inside the entry is enough to enable revert, which restores the whole
    // entry.
    recycle->Tree()->SetSelected(entry->Child(0));
    Form().UpdateCommands();
    EXPECT_TRUE(Form().Actions()["actRevert"]->isEnabled());
    ASSERT_TRUE(Trigger("actRevert"));
    // B comes back below A, in its former place before nothing else changed.
    EXPECT_EQ(Outline(UserBox(2)->Tree()->Model()), QStringLiteral(u"A\n  B\n    C\nD\n"));
    EXPECT_TRUE(recycle->Tree()->Model()->IsEmpty());
    // Reverting also removes the entry's recycle row.
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserRecycleBox")).toInt(), 0);
    // The restored nodes are stored with their box at once.
    ASSERT_TRUE(Restart());
    EXPECT_EQ(Outline(UserBox(2)->Tree()->Model()), QStringLiteral(u"A\n  B\n    C\nD\n"));
    EXPECT_TRUE(UserLib().RecycleBox()->Tree()->Model()->IsEmpty());
}

TEST_F(LibraryAppTest, EmptyingTheRecycleBoxRemovesEntriesRowsAndTheirFiles)
{
    ASSERT_TRUE(Start());
    const int userId = BidUserManage().UserID;
    // A file row is inserted directly so the file node F can refer to it by id.
    QSqlQuery insert = Db::Exec(UserDb(), QStringLiteral("INSERT INTO Sys_UserBidLib (UserID, FileData) VALUES (?, x'00')"),
                                {userId});
    const int fileId = insert.lastInsertId().toInt();
    TBidDataBox *box = UserBox(2);
    box->LoadNodes(QStringLiteral("<Tree><Node name=\"T\" NodeType=\"0\"><Node name=\"F\" NodeType=\"1\" NodeID=\"%1\">"
                                  "</Node></Node><Node name=\"U\" NodeType=\"0\"></Node></Tree>")
                       .arg(fileId)
                       .toUtf8(),
                   nullptr);
    Focus(box);
    // Deleting the first top node twice sends T, with F below it, and then U to the recycle box as
    // two entries.
    for (int i = 0; i < 2; ++i) {
        box->Tree()->SetSelected(box->Tree()->Model()->First());
        prompt.nextAnswer(TMsgAnswer::Yes);
        ASSERT_TRUE(Trigger("actDelete"));
    }
    TBidRecycleBox *recycle = UserLib().RecycleBox();
    ASSERT_EQ(recycle->Tree()->Model()->TopCount(), 2);
    // The file row stays while the node waits in the recycle box.
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBidLib WHERE NodeID = ?"), {fileId}).toInt(), 1);

    Focus(recycle);
    recycle->Tree()->SetSelected(recycle->Tree()->Model()->First());
    // The prompt history is cleared so lastText refers to the clear confirmation.
    prompt.clear();
    prompt.nextAnswer(TMsgAnswer::Yes);
    ASSERT_TRUE(Trigger("actClearBox"));
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"您将永久删除回收箱所有内容，继续清空吗？"));
    EXPECT_TRUE(recycle->Tree()->Model()->IsEmpty());
    // The recycle box stays locked once it is emptied.
    EXPECT_TRUE(recycle->Tree()->BidLocked());
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserRecycleBox")).toInt(), 0);
    // Emptying the box removes the file row that the deleted node F referred to.
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBidLib WHERE NodeID = ?"), {fileId}).toInt(), 0);
    ASSERT_TRUE(Restart());
    EXPECT_TRUE(UserLib().RecycleBox()->Tree()->Model()->IsEmpty());
}

TEST_F(LibraryAppTest, AUserWhoIsNotAnAdministratorIsRefusedInSystemBoxesByTheOperations)
{
    AddUser(QStringLiteral(u"张工"));
    // Logs in as a user who is not an administrator before start-up.
    login.userName = QStringLiteral(u"张工");
    ASSERT_TRUE(Start());
    // Status field 1 reports that the system library is not saved for this user.
    EXPECT_EQ(Form().StatusText(1), QStringLiteral(u"系统标书： 不保存"));
    TBidDataBox *box = SysBox(QStringLiteral(u"技术标"));
    TBidTree *tree = box->Tree();
    const QString before = Outline(tree->Model());
    TBidNode *chapter = tree->Model()->First();
    TBidNode *section = chapter->Child(1);
    Focus(box);
    tree->SetSelected(section);

    // The commands are off ...
    Form().UpdateCommands();
    for (const char *name : {"actNewTitle", "actNewChildTitle", "actRenameTitle", "actDelete", "actUpgrade",
                             "actDegrade", "actMoveUp", "actMoveDown"})
        EXPECT_FALSE(Form().Actions()[name]->isEnabled()) << name;
    // Only copy and node information remain allowed in a system box.
    EXPECT_TRUE(box->CommandAllowed("actCopy"));
    EXPECT_TRUE(box->CommandAllowed("actNodeInfo"));

    // ... and the operations refuse by themselves, without a question.
    EXPECT_EQ(box->NewTitle(), nullptr);
    EXPECT_EQ(box->NewChildTitle(), nullptr);
    box->Delete();
    box->Upgrade();
    box->Degrade();
    box->MoveUp();
    box->MoveDown();
    // The tree refuses on its own as well: removing and raising return false, and adding a child
    // returns null.
    EXPECT_FALSE(tree->RemoveNode(section));
    EXPECT_FALSE(tree->UpgradeNode(section));
    EXPECT_EQ(tree->AddChildNode(section), nullptr);
    EXPECT_FALSE(box->CanDragNode(section, chapter->Child(0)));
    // Ending an edit with a new caption leaves the caption as it was.
    tree->EditEnded(section, QStringLiteral(u"改名"));
    EXPECT_EQ(Outline(tree->Model()), before);
    EXPECT_TRUE(prompt.shown().isEmpty());
    // Nothing reached either recycle box, because the delete never happened.
    EXPECT_TRUE(UserLib().RecycleBox()->Tree()->Model()->IsEmpty());
    EXPECT_TRUE(SysLib().RecycleBox()->Tree()->Model()->IsEmpty());
    // Saving the box returns false, while the lower-level save and file deletion throw TBidError.
    EXPECT_FALSE(box->SaveBox());
    EXPECT_THROW(box->SaveTree(), TBidError);
    EXPECT_THROW(box->DeleteFileRecord(0, 1), TBidError);

    // In the user's own boxes the same user may do everything.
    Focus(UserBox(2));
    EXPECT_TRUE(Trigger("actNewTitle"));
    EXPECT_EQ(UserBox(2)->Tree()->Model()->TopCount(), 1);
}

TEST_F(LibraryAppTest, TheAdministratorsSystemBoxesAreSavedWhenHeLeaves)
{
    ASSERT_TRUE(Start());
    TBidDataBox *box = SysBox(QStringLiteral(u"商务标"));
    Focus(box);
    // With the last top node selected, the new title is added after it.
    box->Tree()->SetSelected(box->Tree()->Model()->LastTop());
    ASSERT_TRUE(Trigger("actNewTitle"));
    // The box id is kept to read this box's stored tree from the system database.
    const int boxId = box->BoxID();

    // Cancel keeps everything in memory; OK saves the system library before the window closes.
    prompt.nextAnswer(TMsgAnswer::Cancel);
    EXPECT_FALSE(Form().close());
    const auto stored = [&] {
        return Db::Scalar(SysDb(), QStringLiteral("SELECT StructData FROM Res_BoxLX WHERE BoxID = ?"), {boxId})
            .toByteArray();
    };
    // Captions are stored in the form BidText::Encode gives, so the raw bytes are searched for the
    // encoded text.
    EXPECT_FALSE(stored().contains(BidText::Encode(QStringLiteral(u"新的标题"))));
    prompt.nextAnswer(TMsgAnswer::Ok);
    // OK saves the system library and lets the window close.
    EXPECT_TRUE(Form().close());
    EXPECT_TRUE(stored().contains(BidText::Encode(QStringLiteral(u"新的标题"))));
}

TEST_F(LibraryAppTest, ClosingABoxFromItsTabMenuHidesTheClickedTabAndNoHiddenBoxStaysActive)
{
    ASSERT_TRUE(Start());
    TBidLibFrame *frame = system->UserLibFrame();
    QTabBar *bar = frame->PageControl()->tabBar();
    // Right-clicks the tab of `box` and chooses "关闭标书箱" in the menu that opens.
    const auto closeFromTab = [&](TBidBox *box) {
        // The close item is found by its object name inside the tab menu.
        QAction *close = frame->TabMenu()->findChild<QAction *>(QStringLiteral("actCloseBox"));
        ASSERT_TRUE(close);
        // Queued before the menu opens, this runs from the event loop the menu starts. It chooses
        // the item and closes the menu so the emit below returns.
        QTimer::singleShot(0, frame, [&] {
            close->trigger();
            frame->TabMenu()->close();
        });
        // IndexOf gives the box's tab index, whose centre is the point of the right-click.
        emit bar->customContextMenuRequested(bar->tabRect(UserLib().IndexOf(box)).center());
    };
    ASSERT_EQ(UserLib().ActiveBox(), UserBox(1));
    closeFromTab(UserBox(2));
    EXPECT_FALSE(UserBox(2)->TabVisible());
    EXPECT_TRUE(UserBox(1)->TabVisible());
    // Closing a box that is not active leaves the active box unchanged.
    EXPECT_EQ(UserLib().ActiveBox(), UserBox(1));

    // The active box closed: the next visible one becomes active and is the box commands act on.
    closeFromTab(UserBox(1));
    EXPECT_FALSE(UserBox(1)->TabVisible());
    // Box 2 is already hidden, so the next visible box after box 1 is box 3.
    EXPECT_EQ(UserLib().ActiveBox(), UserBox(3));
    EXPECT_EQ(frame->PageControl()->currentIndex(), UserLib().IndexOf(UserBox(3)));
    // Focusing the page control makes the box commands act on follow the current tab.
    frame->PageControl()->setFocus();
    EXPECT_EQ(Form().SelectedBox(), UserBox(3));
    // Both hidden boxes are stored with Show = 0 for this user.
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBox WHERE Show = 0 AND UserID = ? "
                                                  "AND BoxID IN (1, 2)"),
                         {BidUserManage().UserID})
                  .toInt(),
              2);
}
