// The node clipboard and sharing: copy, cut and paste between boxes and
// libraries with the file rows behind the nodes, shares seen by other users,
// and inserting a cover picture.
#include "BoxTestRoot.h"

#include "library/BidNodeKinds.h"
#include "library/TBidClipboard.h"
#include "library/TBidCoverBox.h"
#include "library/TBidShareBox.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"

#include <QFileInfo>
#include <QStringEncoder>

namespace {

// The warning a paste is expected to give when some copied nodes were deleted before it; tests
// count it in prompt.texts() to check that it is shown exactly once per paste that drops nodes.
const QString kPurged = QStringLiteral(u"有些正在复制的节点可能已经被删除,因此不会被粘贴!");

} // namespace

// Adds a scratch directory that holds the source files for file nodes, and keeps the user box with
// BoxID 2 as `material`. The clipboard is global state, so it is cleared in TearDown.
class Clipboard : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        // The base SetUp can skip (a wanted database server is not available) or stop on a failed
        // assertion before the libraries are opened; UserBox would then dereference a null
        // userLib, so nothing more is done.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(files.isValid());
        // Looked up by BoxID, not by tab index; the assertion ends the test at once when the user
        // library has no such box.
        material = UserBox(2);
        ASSERT_TRUE(material);
    }

    void TearDown() override
    {
        // Cleared before the base tear-down frees the libraries, so nodes copied or cut in one
        // test never reach the next one.
        BidClipboard().Clear();
        BoxTest::TearDown();
    }

    // A new file node below `parent` (at the top level for none) with `bytes` as its file.
    TBidNode *AddFile(TBidDataBox *box, TBidNode *parent, const QString &name, const QByteArray &bytes,
                      int kind = fkWord)
    {
        // AddFileNode places the new node by the tree's selection, so selecting `parent` first
        // decides where the file goes; a null parent clears the selection and the file lands at
        // the top level.
        box->Tree()->SetSelected(parent);
        // The bytes go to a file named after the node in the scratch directory, and AddFileNode
        // reads them from that path.
        const QString path = WriteFile(files.path() + u'/' + name, bytes);
        TBidNode *node = box->AddFileNode(path, kind, name);
        // EXPECT rather than ASSERT because the helper returns a value; a failed add yields null
        // and the test carries on.
        EXPECT_TRUE(node) << name.toStdString();
        return node;
    }

    // Puts nodes written as markup (held as GB18030, as boxes store it) into a box.
    static void FillText(TBidDataBox *box, const QString &markup)
    {
        QStringEncoder gb18030("GB18030");
        // The null second argument is the same one Fill passes.
        box->LoadNodes(QByteArray(gb18030.encode(markup)), nullptr);
    }

    // The file of a row of library `libKind`, inflated; empty without a row.
    QByteArray RowData(int libKind, int nodeId)
    {
        // libKind 1 reads the user connection's Sys_UserBidLib; any other value reads the system
        // connection's Res_ResNode. Both tables are keyed by NodeID.
        const QVariant stream = Db::Scalar(libKind == 1 ? UserDb() : SysDb(),
                                           libKind == 1 ? QStringLiteral("SELECT FileData FROM Sys_UserBidLib WHERE NodeID = ?")
                                                        : QStringLiteral("SELECT FileData FROM Res_ResNode WHERE NodeID = ?"),
                                           {nodeId});
        // No row gives an invalid variant and so empty bytes; the tests rely on this and use
        // isEmpty() to check that a row is gone.
        return stream.isValid() ? CommonProc::Inflate(stream.toByteArray()) : QByteArray();
    }

    // 素材箱: title 方案 with two files and a subtitle holding a third.
    void FillMaterial()
    {
        // Two top-level titles: index 0 is the one the files go under, index 1 stays empty and
        // serves as the paste target.
        FillText(material, QStringLiteral(u"<Tree><Node name=\"方案\" NodeType=\"0\"></Node><Node name=\"目标\" NodeType=\"0\"></Node></Tree>"));
        // After this method: 0/0 and 0/1 are files, 0/2 is a subtitle whose only child 0/2/0 is a
        // file. That makes three file rows in the user library; titles have none.
        TBidNode *plan = At(material, QStringLiteral("0"));
        AddFile(material, plan, QStringLiteral(u"施工组织"), "doc one");
        AddFile(material, plan, QStringLiteral(u"进度表"), "sheet two", fkExcel);
        material->Tree()->SetSelected(plan);
        // NewChildTitle adds below the selected node, which is why the title is selected just
        // before.
        TBidNode *sub = material->NewChildTitle();
        sub->SetText(QStringLiteral(u"附件"));
        AddFile(material, sub, QStringLiteral(u"现场照片"), "\xFF\xD8\xFF photo", fkJpeg);
    }

    QTemporaryDir files;
    TBidDataBox *material = nullptr;
};

TEST_F(Clipboard, NodesDeletedAfterCopyingAreNotPastedAndTheUserIsWarnedOnce)
{
    FillMaterial();
    TBidTree *tree = material->Tree();
    // One copied node, deleted: a warning, nothing pasted.
    tree->SetSelected(At(material, QStringLiteral("0/2")));
    material->Copy();
    // Delete asks for confirmation; the queued answer makes the scripted prompt agree.
    prompt.nextAnswer(TMsgAnswer::Yes);
    material->Delete();
    tree->SetSelected(At(material, QStringLiteral("1")));
    const QString before = Outline(material);
    // Nothing is left to paste, so the paste returns null and the tree is unchanged.
    EXPECT_EQ(material->PasteNodes(At(material, QStringLiteral("1"))), nullptr);
    EXPECT_EQ(prompt.texts().count(kPurged), 1);
    EXPECT_EQ(Outline(material), before);
    // The purged entries are dropped, which empties the clipboard.
    EXPECT_FALSE(BidClipboard().HasNodes());
    // A second paste has nothing left to warn about.
    EXPECT_EQ(material->PasteNodes(nullptr), nullptr);
    EXPECT_EQ(prompt.texts().count(kPurged), 1);

    // Two copied nodes, one deleted: a warning, the other one pasted.
    prompt.clear();
    tree->SetSelected(At(material, QStringLiteral("0/0")));
    // Ctrl-click adds 0/1 to the selection started on 0/0, giving a two-entry copy; HasSeveral
    // confirms it.
    CtrlClick(tree, At(material, QStringLiteral("0/1")));
    material->Copy();
    ASSERT_TRUE(BidClipboard().HasSeveral());
    tree->SetSelected(At(material, QStringLiteral("0/1")));
    // Selecting 0/1 and ending the multiple selection makes Delete remove only that node.
    tree->EndMultiSelection();
    prompt.nextAnswer(TMsgAnswer::Yes);
    material->Delete();
    TBidNode *pasted = material->PasteNodes(At(material, QStringLiteral("1")));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(prompt.texts().count(kPurged), 1);
    // Only the surviving entry, the first file, is pasted under the second title.
    EXPECT_EQ(Outline(material), QStringLiteral(u"方案\n  施工组织\n目标\n  施工组织\n"));
}

TEST_F(Clipboard, PastingOneSubtreeTwiceGivesTwoCopiesWithRowsOfTheirOwn)
{
    FillMaterial();
    TBidNode *plan = At(material, QStringLiteral("0"));
    QList<int> sourceIds;
    // Collects IDs in subtree order, with 0 for the titles, so that the copies can be compared
    // entry by entry.
    plan->ForEachInSubtree([&](TBidNode *n) { sourceIds.append(n->NodeID()); });
    const int rowsBefore = Count(UserDb(), QStringLiteral("Sys_UserBidLib"));
    material->Tree()->SetSelected(plan);
    material->Copy();

    TBidNode *target = At(material, QStringLiteral("1"));
    TBidNode *first = material->PasteNodes(target);
    // Copy mode leaves the clipboard filled, so the same subtree can be pasted a second time.
    TBidNode *second = material->PasteNodes(target);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Outline(material), QStringLiteral(u"方案\n  施工组织\n  进度表\n  附件\n    现场照片\n"
                                                u"目标\n  方案\n    施工组织\n    进度表\n    附件\n      现场照片\n"
                                                u"  方案\n    施工组织\n    进度表\n    附件\n      现场照片\n"));
    // Each paste adds one row per file node, and titles add none: 3 files × 2 pastes = 6 rows.
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserBidLib")), rowsBefore + 6);
    QList<int> firstIds, secondIds;
    first->ForEachInSubtree([&](TBidNode *n) { firstIds.append(n->NodeID()); });
    second->ForEachInSubtree([&](TBidNode *n) { secondIds.append(n->NodeID()); });
    ASSERT_EQ(firstIds.size(), sourceIds.size());
    // Indexes line up because the copies keep the source's subtree order; the size assertion keeps
    // the indexing in range.
    for (int i = 0; i < sourceIds.size(); ++i) {
        if (sourceIds[i] == 0) {
            EXPECT_EQ(firstIds[i], 0); // titles have no row
            EXPECT_EQ(secondIds[i], 0);
            continue;
        }
        EXPECT_NE(firstIds[i], sourceIds[i]);
        EXPECT_NE(secondIds[i], sourceIds[i]);
        EXPECT_NE(firstIds[i], secondIds[i]);
        // Equal inflated row data shows that each copy got the file's bytes in its own row.
        EXPECT_EQ(RowData(1, firstIds[i]), RowData(1, sourceIds[i]));
        EXPECT_EQ(RowData(1, secondIds[i]), RowData(1, sourceIds[i]));
    }
    // Copy mode keeps the clipboard; the source is untouched and unmarked.
    EXPECT_TRUE(BidClipboard().HasNodes());
    EXPECT_FALSE(plan->Cut());
    // The copies were stored with their rows at once.
    CloseLibraries(false);
    OpenLibraries();
    // 3 = the original plus the two pasted copies.
    EXPECT_EQ(Outline(UserBox(2)).count(QStringLiteral(u"现场照片")), 3);
}

TEST_F(Clipboard, PastingOntoAFileNodePutsTheCopyUnderItsParent)
{
    FillMaterial();
    material->Tree()->SetSelected(At(material, QStringLiteral("1")));
    material->Copy();
    material->Tree()->SetSelected(At(material, QStringLiteral("0/1")));
    // The selected target is a file node; Paste uses the selection, and the expected copy becomes
    // the last child of the file's parent title.
    material->Paste();
    EXPECT_EQ(Outline(material),
              QStringLiteral(u"方案\n  施工组织\n  进度表\n  附件\n    现场照片\n  目标\n目标\n"));
}

TEST_F(Clipboard, CutTitleWithFilesMovesItsRowsFromTheUserLibraryToTheSystemLibrary)
{
    FillMaterial();
    TBidNode *plan = At(material, QStringLiteral("0"));
    QList<int> oldIds;
    // Only file nodes have a non-zero NodeID, so this collects the three row IDs.
    plan->ForEachInSubtree([&](TBidNode *n) {
        if (n->NodeID())
            oldIds.append(n->NodeID());
    });
    const int userRows = Count(UserDb(), QStringLiteral("Sys_UserBidLib"));
    const int sysRows = Count(SysDb(), QStringLiteral("Res_ResNode"));
    material->Tree()->SetSelected(plan);
    material->Cut();
    // A single-node cut marks the node and its whole subtree.
    plan->ForEachInSubtree([](TBidNode *n) { EXPECT_TRUE(n->Cut()) << n->Text().toStdString(); });

    TBidDataBox *technical = SysBox(0); // 技术标, with what it was shipped with
    const QString shipped = Outline(technical);
    const QString moved = QStringLiteral(u"方案\n  施工组织\n  进度表\n  附件\n    现场照片\n");
    // With no selection and a null target, the paste appends at the top level, after the box's
    // shipped content.
    technical->Tree()->SetSelected(nullptr);
    TBidNode *copy = technical->PasteNodes(nullptr);
    ASSERT_TRUE(copy);

    EXPECT_EQ(Outline(technical), shipped + moved);
    EXPECT_EQ(Outline(material), QStringLiteral(u"目标\n"));
    // The three file rows leave the user library and three new ones appear in the system library.
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserBidLib")), userRows - 3);
    EXPECT_EQ(Count(SysDb(), QStringLiteral("Res_ResNode")), sysRows + 3);
    for (int id : oldIds)
        EXPECT_TRUE(RowData(1, id).isEmpty()) << id;
    // Child 2 of the copy is the subtitle and its child 0 is the last file; its row is read from
    // the system library.
    EXPECT_EQ(RowData(0, copy->Child(2)->Child(0)->NodeID()), QByteArray("\xFF\xD8\xFF photo"));
    // A completed cut-paste empties the clipboard and leaves no cut mark on the new nodes.
    EXPECT_FALSE(BidClipboard().HasNodes());
    copy->ForEachInSubtree([](TBidNode *n) { EXPECT_FALSE(n->Cut()); });

    // Both trees were stored with the move: a run that ends without saving keeps it.
    CloseLibraries(false);
    OpenLibraries();
    EXPECT_EQ(Outline(SysBox(0)), shipped + moved);
    EXPECT_EQ(Outline(UserBox(2)), QStringLiteral(u"目标\n"));
    // LastTop is the moved title, and its first child holds the first file's bytes.
    EXPECT_EQ(RowData(0, SysBox(0)->Tree()->Model()->LastTop()->Child(0)->NodeID()), QByteArray("doc one"));
}

TEST_F(Clipboard, CuttingSeveralNodesMovesOnlyThoseAndLiftsTheirChildren)
{
    FillMaterial();
    TBidTree *tree = material->Tree();
    const int photoId = At(material, QStringLiteral("0/2/0"))->NodeID();
    const int sheetId = At(material, QStringLiteral("0/1"))->NodeID();
    tree->SetSelected(At(material, QStringLiteral("0/1")));
    // The second file and the subtitle are selected together; the cut then works entry by entry.
    CtrlClick(tree, At(material, QStringLiteral("0/2")));
    material->Cut();
    EXPECT_TRUE(At(material, QStringLiteral("0/2"))->Cut());
    // With several entries only the selected nodes are marked; the subtitle's file child is not.
    EXPECT_FALSE(At(material, QStringLiteral("0/2/0"))->Cut()); // several: each entry alone
    tree->SetSelected(At(material, QStringLiteral("1")));
    // The target is selected and the multiple selection ended before the paste.
    tree->EndMultiSelection();
    material->PasteNodes(At(material, QStringLiteral("1")));

    // The subtitle moves without its child: the file below it is lifted into the subtitle's old
    // place under the first title.
    EXPECT_EQ(Outline(material), QStringLiteral(u"方案\n  施工组织\n  现场照片\n目标\n  进度表\n  附件\n"));
    // The lifted node keeps its NodeID and its row; the moved file's old row is gone and its bytes
    // are in a new row.
    EXPECT_EQ(At(material, QStringLiteral("0/1"))->NodeID(), photoId); // lifted, still its own row
    EXPECT_FALSE(RowData(1, photoId).isEmpty());
    EXPECT_TRUE(RowData(1, sheetId).isEmpty());
    EXPECT_EQ(RowData(1, At(material, QStringLiteral("1/0"))->NodeID()), QByteArray("sheet two"));
}

TEST_F(Clipboard, ACutNodePastedIntoItsOwnSubtreeIsRefusedAndKept)
{
    FillMaterial();
    TBidNode *plan = At(material, QStringLiteral("0"));
    const QString before = Outline(material);
    material->Tree()->SetSelected(plan);
    material->Cut();
    // 0/2 lies inside the cut subtree, so the paste is refused with null and a message, and
    // nothing moves.
    EXPECT_EQ(material->PasteNodes(At(material, QStringLiteral("0/2"))), nullptr);
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"不能把剪切的节点粘贴到它自己或它的下级节点中。"));
    EXPECT_EQ(Outline(material), before);
    // The refused move also leaves the file row below the target in place.
    EXPECT_FALSE(RowData(1, At(material, QStringLiteral("0/2/0"))->NodeID()).isEmpty());
    // The cut is still pending and can go elsewhere.
    EXPECT_TRUE(material->PasteNodes(At(material, QStringLiteral("1"))));
    EXPECT_EQ(Outline(material), QStringLiteral(u"目标\n  方案\n    施工组织\n    进度表\n    附件\n      现场照片\n"));
}

TEST_F(Clipboard, AMissingFileRowIsToldAndTheCopyHasNoFile)
{
    FillMaterial();
    TBidNode *sheet = At(material, QStringLiteral("0/1"));
    // Removing the second file's row directly leaves a node whose file record is missing.
    Db::Exec(UserDb(), QStringLiteral("DELETE FROM Sys_UserBidLib WHERE NodeID = ?"), {sheet->NodeID()});
    material->Tree()->SetSelected(At(material, QStringLiteral("0")));
    material->Copy();
    TBidNode *copy = material->PasteNodes(At(material, QStringLiteral("1")));
    ASSERT_TRUE(copy);
    // The message names the node whose record is missing and says that the nodes were pasted
    // without files.
    EXPECT_EQ(prompt.lastText(),
              QStringLiteral(u"进度表节点挂接文件记录丢失\n这些节点已粘贴，但没有挂接文件。"));
    // The copy never refers to a row it does not own; the other files came along.
    EXPECT_EQ(copy->Child(1)->NodeID(), 0);
    EXPECT_EQ(RowData(1, copy->Child(0)->NodeID()), QByteArray("doc one"));
    // The node appears twice: the original and its file-less copy.
    EXPECT_EQ(Outline(material).count(QStringLiteral(u"进度表")), 2);
}

TEST_F(Clipboard, ANonAdministratorCannotPasteIntoTheSystemLibrary)
{
    AddUser(QStringLiteral(u"张工"));
    // LoginAs frees and recreates both libraries, so `material` is fetched again rather than
    // reused.
    LoginAs(QStringLiteral(u"张工"));
    material = UserBox(2);
    FillText(material, QStringLiteral(u"<Tree><Node name=\"标题\" NodeType=\"0\"></Node></Tree>"));
    material->Tree()->SetSelected(At(material, QStringLiteral("0")));
    material->Copy();
    TBidDataBox *technical = SysBox(0);
    const QString shipped = Outline(technical);
    // Paste goes through the command rules, which refuse it for this user without a message or an
    // exception.
    technical->Paste(); // the command is not allowed: nothing happens
    EXPECT_EQ(Outline(technical), shipped);
    // Calling PasteNodes directly throws instead, and the box still holds only its shipped
    // content.
    EXPECT_THROW(technical->PasteNodes(nullptr), TBidError);
    EXPECT_EQ(Outline(technical), shipped);
}

TEST_F(Clipboard, ASharedNodeIsSeenByOtherUsersOnlyInTheirShareBoxAndCopiedWithTheirOwnRows)
{
    FillMaterial();
    const int adminId = BidUserManage().UserID;
    material->Tree()->SetSelected(At(material, QStringLiteral("0")));
    material->ShareNode();
    EXPECT_TRUE(At(material, QStringLiteral("0"))->Shared());
    // Saving writes one share row for the administrator and BoxID 2.
    ASSERT_TRUE(material->SaveBox());
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserRight WHERE UserID = ? AND BoxID = 2"),
                         {adminId})
                  .toInt(),
              1);

    // The owner's own share box stays empty.
    Restart();
    // Box 4 is the share box; a user's own shares are not listed there.
    EXPECT_TRUE(UserBox(4)->Tree()->Model()->IsEmpty());

    AddUser(QStringLiteral(u"张工"));
    LoginAs(QStringLiteral(u"张工"));
    TBidDataBox *share = UserBox(4);
    // The other user sees the sharing user's name as a top-level node, with the shared subtree
    // below it.
    EXPECT_EQ(Outline(share), QStringLiteral(u"系统管理员\n  方案\n    施工组织\n    进度表\n    附件\n      现场照片\n"));
    EXPECT_TRUE(UserBox(2)->Tree()->Model()->IsEmpty());
    // Read-only: nothing can be cut or pasted there, but it can be copied.
    share->Tree()->SetSelected(At(share, QStringLiteral("0/0")));
    // A fresh table, so that only this box's UpdateActions results are checked.
    TBidCommandTable table;
    share->UpdateActions(table);
    EXPECT_TRUE(table.Enabled("actCopy"));
    EXPECT_FALSE(table.Enabled("actCut"));
    EXPECT_FALSE(table.Enabled("actPaste"));
    share->Copy();
    // The copy goes into the second user's own box 2, at the top level.
    TBidNode *copy = UserBox(2)->PasteNodes(nullptr);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->Shared());
    const int myId = BidUserManage().UserID;
    // Every file row of the copy belongs to the user who pasted it, not to the one who shared it.
    copy->ForEachInSubtree([&](TBidNode *n) {
        if (!n->NodeID())
            return;
        EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT UserID FROM Sys_UserBidLib WHERE NodeID = ?"),
                             {n->NodeID()})
                      .toInt(),
                  myId);
    });
    EXPECT_EQ(RowData(1, copy->Child(2)->Child(0)->NodeID()), QByteArray("\xFF\xD8\xFF photo"));

    // Withdrawn and saved: the row goes, and the other user no longer sees it.
    LoginAs(QString());
    material = UserBox(2);
    material->Tree()->SetSelected(At(material, QStringLiteral("0")));
    material->UnshareNode();
    ASSERT_TRUE(material->SaveBox());
    // Withdrawing the only share and saving leaves no share rows at all.
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserRight")), 0);
    LoginAs(QStringLiteral(u"张工"));
    EXPECT_TRUE(UserBox(4)->Tree()->Model()->IsEmpty());
}

TEST_F(Clipboard, AnUnreadableShareIsToldAndTheOthersAreStillShown)
{
    AddUser(QStringLiteral(u"李工"));
    const int other = AddUser(QStringLiteral(u"王工"));
    // The title is marked shared in the markup itself.
    FillText(material, QStringLiteral(u"<Tree><Node name=\"共享资料\" NodeType=\"0\" Shared=\"true\"></Node></Tree>"));
    // SaveBox writes only after a change, so the tree is marked modified first.
    material->Tree()->MarkModified(bcOther);
    ASSERT_TRUE(material->SaveBox());
    // A share row for another user whose NodeStream is cut off, so it cannot be read.
    Db::Exec(UserDb(), QStringLiteral("INSERT INTO Sys_UserRight (UserID, NodeID, BoxID, NodeStream) VALUES (?, 0, 2, ?)"),
             {other, QByteArray("<SubTree><Node name=\"坏")});

    // Logging in as a third user loads both users' shares into that user's share box.
    LoginAs(QStringLiteral(u"李工"));
    // The message lists the name of the user whose share is damaged.
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"以下用户共享的节点数据已损坏，不能在共享箱中显示：\n王工"));
    // The readable share is shown in full; the damaged one appears only as its owner's name, with
    // no children.
    EXPECT_EQ(Outline(UserBox(4)), QStringLiteral(u"系统管理员\n  共享资料\n王工\n"));
    // The damaged row is not touched.
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserRight")), 2);
}

namespace {

// A document that takes pictures as the user page's document does, or fails.
class TPictureSink final : public TCoverPictureTarget
{
public:
    // IsActive returns this; when false, the box is expected not to call InsertPicture.
    bool active = true;
    // When set, InsertPicture throws after reading the file, which tests the clean-up on a failed
    // insert.
    bool fail = false;
    // The bytes read from the given path during the call; empty if the file could not be opened.
    QByteArray received;
    bool IsActive() const override { return active; }
    void InsertPicture(const QString &path) override
    {
        QFile file(path);
        // Read during the call because the temporary file is expected to be gone once
        // InsertCoverPicture returns.
        received = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (fail)
            throw TBidError(QStringLiteral(u"图片插入失败"));
    }
};

} // namespace

TEST_F(Clipboard, ACoverPictureIsInsertedFromATemporaryFileThatIsGoneAfterwards)
{
    // System box index 3 must be a cover box; qobject_cast gives null otherwise, and the assertion
    // stops the test.
    auto *cover = qobject_cast<TBidCoverBox *>(SysBox(3));
    ASSERT_TRUE(cover);
    TBidNode *picture = AddFile(cover, nullptr, QStringLiteral(u"封面图"), "\xFF\xD8\xFF cover", fkJpeg);
    TBidNode *document = AddFile(cover, nullptr, QStringLiteral(u"封面文档"), "PK\x03\x04 doc", fkWord);

    TPictureSink sink;
    // An inactive target gets nothing and no prompt is shown.
    sink.active = false; // the document is not active: nothing happens, nothing is said
    cover->Tree()->SetSelected(picture);
    cover->InsertCoverPicture(&sink);
    EXPECT_TRUE(sink.received.isEmpty());
    EXPECT_TRUE(prompt.shown().isEmpty());

    sink.active = true;
    // A node of the Word file kind is not a picture, so nothing is inserted.
    cover->Tree()->SetSelected(document); // not a picture
    cover->InsertCoverPicture(&sink);
    EXPECT_TRUE(sink.received.isEmpty());

    cover->Tree()->SetSelected(picture);
    cover->InsertCoverPicture(&sink);
    EXPECT_EQ(sink.received, QByteArray("\xFF\xD8\xFF cover"));
    ASSERT_FALSE(cover->PicturePath().isEmpty());
    // The path of the temporary file stays known, but the file itself no longer exists.
    EXPECT_FALSE(QFileInfo::exists(cover->PicturePath()));

    // A failing insertion still leaves no file behind.
    sink.fail = true;
    // The target's exception passes through InsertCoverPicture, and the file is removed all the
    // same.
    EXPECT_THROW(cover->InsertCoverPicture(&sink), TBidError);
    EXPECT_FALSE(QFileInfo::exists(cover->PicturePath()));

    // Without its row: told, nothing inserted.
    sink.fail = false;
    sink.received.clear();
    // The picture node's row is removed, so there is nothing left to write to a temporary file.
    Db::Exec(SysDb(), QStringLiteral("DELETE FROM Res_ResNode WHERE NodeID = ?"), {picture->NodeID()});
    cover->InsertCoverPicture(&sink);
    EXPECT_TRUE(sink.received.isEmpty());
    // The message names the node whose file record is missing.
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"封面图节点挂接文件记录丢失"));
}
