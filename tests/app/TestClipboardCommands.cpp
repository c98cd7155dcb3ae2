// The clipboard, sharing and cover picture commands in the whole program:
// run from the main window's commands as the user runs them, with scripted
// answers, across restarts and users.
#include "LibraryAppFixture.h"

#include "editing/BidEditor.h"
#include "library/BidNodeKinds.h"
#include "library/TBidClipboard.h"
#include "library/TBidCoverBox.h"
#include "platform/container/BidContainer.h"
#include "platform/core/CommonProc.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordRange.h"
#include "platform/word/WordSelection.h"

#include <QDirIterator>
#include <QSet>
#include <QTest>

class ClipboardCommands : public LibraryAppTest
{
protected:
    // The clipboard is emptied here so that no test begins with something left to paste from the
    // one before. The base fixture's tear-down runs after it.
    void TearDown() override
    {
        BidClipboard().Clear();
        LibraryAppTest::TearDown();
    }

    // Starts the program and shows the main window. On failure it records every prompt text
    // collected so far as the failure message and returns false, so callers wrap it in ASSERT_TRUE
    // and stop at once.
    bool StartShown()
    {
        if (!Start()) {
            ADD_FAILURE() << prompt.texts().join(u'\n').toStdString();
            return false;
        }
        Form().show();
        return true;
    }

    // Attaches files below `parent` (at the top level for none) of the focused box.
    TBidNode *Attach(TBidDataBox *box, TBidNode *parent, const QStringList &paths)
    {
        // Works through the hang-up command as the user would: the selection chooses the parent,
        // and the queued dialog answer supplies the paths. It returns whatever node the command
        // leaves selected.
        Focus(box);
        // A null parent leaves nothing selected, which makes the command attach at the top level
        // of the box.
        box->Tree()->SetSelected(parent);
        // Queues the paths as the answer to the next file dialog the command opens. A command that
        // opens none leaves them queued.
        prompt.nextFiles(paths);
        EXPECT_TRUE(Trigger("actHangup"));
        return box->Tree()->Selected();
    }

    // Writes `bytes` to `name` in the test's temporary directory and returns the full path. A
    // failed open only records a failure, and the path is still returned. The file is closed when
    // `f` leaves scope.
    QString MakeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.path() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // 素材箱: 方案 with two documents.
    TBidNode *FillMaterial()
    {
        // Box 2 of the user library is the material box. The two documents get distinct contents
        // so the stored file data of each can be told apart later, as the cut test does.
        TBidDataBox *material = UserBox(2);
        Focus(material);
        // With nothing selected, actNewTitle creates a top-level title.
        material->Tree()->SetSelected(nullptr);
        EXPECT_TRUE(Trigger("actNewTitle"));
        TBidNode *plan = material->Tree()->Selected();
        // Renamed directly rather than through the rename command, so no in-place editor is
        // involved.
        plan->SetText(QStringLiteral(u"方案"));
        Attach(material, plan,
               {MakeFile(QStringLiteral(u"施工组织.docx"), "PK\x03\x04 one"),
                MakeFile(QStringLiteral(u"进度计划.docx"), "PK\x03\x04 two")});
        // The documents are Child(0) and Child(1) of the returned title, in the order they were
        // attached.
        return plan;
    }

    // Counts the file rows of every user, not only the current one, so tests compare differences
    // rather than absolute numbers.
    int UserRows() { return Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBidLib")).toInt(); }
    int SysRows() { return Db::Scalar(SysDb(), QStringLiteral("SELECT count(*) FROM Res_ResNode")).toInt(); }

    // The attached files live here and go away with the fixture.
    QTemporaryDir files;
};

TEST_F(ClipboardCommands, CopyThenDeleteThenPasteWarnsOnce)
{
    ASSERT_TRUE(StartShown());
    TBidNode *plan = FillMaterial();
    TBidDataBox *material = UserBox(2);
    Focus(material);
    TBidNode *doc = plan->Child(0);
    material->Tree()->SetSelected(doc);
    ASSERT_TRUE(Trigger("actCopy"));
    // Yes answers the delete confirmation.
    prompt.nextAnswer(TMsgAnswer::Yes);
    ASSERT_TRUE(Trigger("actDelete"));
    material->Tree()->SetSelected(plan);
    // The clipboard still refers to the document that has just been deleted.
    ASSERT_TRUE(Trigger("actPaste"));

    // Filtering by the warning text counts this one message among all the prompts shown in the
    // test.
    const QStringList warned = prompt.texts().filter(QStringLiteral(u"有些正在复制的节点可能已经被删除"));
    ASSERT_EQ(warned.size(), 1);
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"警告"));
    EXPECT_EQ(prompt.shown().last().icon, TMsgIcon::Warning);
    // Only the other document remains under the title; the deleted node was not pasted back.
    EXPECT_EQ(Outline(material->Tree()->Model()), QStringLiteral(u"方案\n  进度计划\n"));
    // Nothing is left to paste: the command is off, no second warning.
    EXPECT_FALSE(Trigger("actPaste"));
    // The count stays at one because the disabled command never reaches the warning.
    EXPECT_EQ(prompt.texts().filter(QStringLiteral(u"有些正在复制的节点可能已经被删除")).size(), 1);
}

TEST_F(ClipboardCommands, TheSameSubtreePastedTwiceGivesTwoCopiesWithDifferentFileRows)
{
    ASSERT_TRUE(StartShown());
    TBidNode *plan = FillMaterial();
    const int rowsBefore = UserRows(); // a new installation's sample project has rows of its own
    TBidDataBox *material = UserBox(2);
    Focus(material);
    material->Tree()->SetSelected(plan);
    ASSERT_TRUE(Trigger("actCopy"));
    // Clearing the selection makes the new title a top-level node, so it sits apart from the
    // copied subtree.
    material->Tree()->SetSelected(nullptr);
    ASSERT_TRUE(Trigger("actNewTitle"));
    TBidNode *target = material->Tree()->Selected();
    ASSERT_TRUE(Trigger("actPaste"));
    // Selecting the target again makes the second paste land under it too.
    material->Tree()->SetSelected(target);
    ASSERT_TRUE(Trigger("actPaste"));

    ASSERT_EQ(target->ChildCount(), 2);
    // Collects the ids of the six documents: two originals plus two in each copy. Six distinct ids
    // means each paste made new file rows instead of sharing the originals' rows.
    QSet<int> ids;
    for (TBidNode *n : {plan, target->Child(0), target->Child(1)})
        for (int i = 0; i < 2; ++i)
            ids.insert(n->Child(i)->NodeID());
    EXPECT_EQ(ids.size(), 6);
    // Worked count: two documents times two pastes gives four new rows. The title nodes have no
    // file rows.
    EXPECT_EQ(UserRows(), rowsBefore + 4);
    // The copies live on after a restart.
    ASSERT_TRUE(Restart());
    EXPECT_EQ(Outline(UserBox(2)->Tree()->Model()),
              QStringLiteral(u"方案\n  施工组织\n  进度计划\n新的标题\n  方案\n    施工组织\n    进度计划\n"
                             u"  方案\n    施工组织\n    进度计划\n"));
}

TEST_F(ClipboardCommands, CuttingFromTheMaterialBoxIntoTheSystemLibraryMovesTheRows)
{
    ASSERT_TRUE(StartShown());
    TBidNode *plan = FillMaterial();
    TBidDataBox *material = UserBox(2);
    // Counted after FillMaterial, so only the effect of the cut and paste is measured.
    const int userRows = UserRows();
    const int sysRows = SysRows();
    Focus(material);
    material->Tree()->SetSelected(plan);
    ASSERT_TRUE(Trigger("actCut"));
    // Cut nodes are shown dimmed until they are pasted.
    TBidTreeModel *model = material->Tree()->Model();
    // Dimming reaches the children of the cut node, not only the node itself.
    EXPECT_TRUE(model->data(model->IndexOf(plan->Child(1)), TBidTreeModel::CutRole).toBool());

    TBidDataBox *technical = SysBox(QStringLiteral(u"技术标"));
    ASSERT_TRUE(technical);
    // With nothing selected, the paste appends at the top level after the shipped sample chapters.
    // The expected outline is therefore the shipped one followed by the moved subtree.
    const QString shipped = Outline(technical->Tree()->Model());
    const QString moved = QStringLiteral(u"方案\n  施工组织\n  进度计划\n");
    Focus(technical);
    technical->Tree()->SetSelected(nullptr);
    ASSERT_TRUE(Trigger("actPaste"));

    EXPECT_EQ(Outline(technical->Tree()->Model()), shipped + moved);
    // A cut moves the nodes: the material box ends up empty.
    EXPECT_TRUE(model->IsEmpty());
    // The two document rows leave the user database and the same number appear in the system
    // database.
    EXPECT_EQ(UserRows(), userRows - 2);
    EXPECT_EQ(SysRows(), sysRows + 2);
    // After a cut is pasted, the clipboard holds nothing more to paste.
    EXPECT_FALSE(Trigger("actPaste"));
    ASSERT_TRUE(Restart());
    technical = SysBox(QStringLiteral(u"技术标"));
    EXPECT_EQ(Outline(technical->Tree()->Model()), shipped + moved);
    // LastTop is the pasted title, and Child(1) is its second document.
    const int id = technical->Tree()->Model()->LastTop()->Child(1)->NodeID();
    // FileData is stored compressed. Inflated, it must equal the bytes written for the second
    // document, so the moved row carries the file's content.
    EXPECT_EQ(CommonProc::Inflate(Db::Scalar(SysDb(), QStringLiteral("SELECT FileData FROM Res_ResNode WHERE NodeID = ?"),
                                             {id})
                                      .toByteArray()),
              QByteArray("PK\x03\x04 two"));
}

TEST_F(ClipboardCommands, ASharedNodeIsSeenByAnotherUserInTheShareBoxAfterARestartAndOnlyThere)
{
    // A second user is added before start-up so the later restart can log in as them.
    AddUser(QStringLiteral(u"张工"));
    ASSERT_TRUE(StartShown());
    TBidNode *plan = FillMaterial();
    TBidDataBox *material = UserBox(2);
    Focus(material);
    material->Tree()->SetSelected(plan);
    EXPECT_EQ(Form().Actions()["actShare"]->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    ASSERT_TRUE(Trigger("actShare"));
    EXPECT_TRUE(plan->Shared());
    // A non-negative overlay index marks the node as shared in the view.
    EXPECT_GE(material->Tree()->Model()->data(material->Tree()->Model()->IndexOf(plan), TBidTreeModel::OverlayRole).toInt(), 0);
    ASSERT_TRUE(Trigger("actSaveBox"));
    // Saving the box writes the share as exactly one row of rights.
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserRight")).toInt(), 1);

    // The restart logs in as the second user.
    login.userName = QStringLiteral(u"张工");
    ASSERT_TRUE(Restart());
    Form().show();
    // Box 4 of the user library is the share box.
    TBidDataBox *share = UserBox(4);
    // The share box shows the shared subtree below a top node that stands for the user who shared
    // it.
    EXPECT_EQ(Outline(share->Tree()->Model()), QStringLiteral(u"系统管理员\n  方案\n    施工组织\n    进度计划\n"));
    // No other box of the second user shows the shared documents.
    for (int boxId : {1, 2, 3, 5, 6})
        EXPECT_EQ(Outline(UserBox(boxId)->Tree()->Model()).count(QStringLiteral(u"施工组织")), 0) << boxId;
    // Read-only there: copy and information only; the copy is the user's own.
    Focus(share);
    // First()->Child(0) is the shared title below the top node.
    share->Tree()->SetSelected(share->Tree()->Model()->First()->Child(0));
    // Command states are recomputed only on UpdateCommands, so it is called after each change of
    // selection before checking isEnabled.
    Form().UpdateCommands();
    for (const char *name : {"actCut", "actPaste", "actDelete", "actShare", "actNoShare", "actNewTitle", "actRenameTitle"})
        EXPECT_FALSE(Form().Actions()[name]->isEnabled()) << name;
    ASSERT_TRUE(Trigger("actCopy"));
    TBidDataBox *mine = UserBox(2);
    Focus(mine);
    mine->Tree()->SetSelected(nullptr);
    ASSERT_TRUE(Trigger("actPaste"));
    // Pasting into the second user's own, empty material box gives a writable copy.
    EXPECT_EQ(Outline(mine->Tree()->Model()), QStringLiteral(u"方案\n  施工组织\n  进度计划\n"));
    // The two pasted documents got new file rows owned by the current user.
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBidLib WHERE UserID = ?"),
                         {BidUserManage().UserID})
                  .toInt(),
              2);
}

TEST_F(ClipboardCommands, ACoverPictureIsInsertedIntoTheDocumentOnTheUserPage)
{
    AddUser(QStringLiteral(u"张工"));
    ASSERT_TRUE(StartShown());
    // A cover picture and a cover document, put in by the administrator.
    auto *cover = qobject_cast<TBidCoverBox *>(SysBox(QStringLiteral(u"封面箱")));
    ASSERT_TRUE(cover);
    // Test data comes from the directory named by this environment variable.
    const QString data = qEnvironmentVariable("TENDRIX_TEST_DATA") + QStringLiteral("/container/");
    Attach(cover, nullptr, {data + QStringLiteral("plan.jpg")});
    Attach(cover, nullptr, {MakeFile(QStringLiteral(u"封面说明.docx"), "PK\x03\x04 doc")});
    // One top-level node each for the picture and the document, in the order attached.
    ASSERT_EQ(cover->Tree()->Model()->TopCount(), 2);

    // The restart logs in as a user who is not an administrator.
    login.userName = QStringLiteral(u"张工");
    ASSERT_TRUE(Restart());
    Form().show();
    QApplication::setActiveWindow(&Form());
    cover = qobject_cast<TBidCoverBox *>(SysBox(QStringLiteral(u"封面箱")));
    TBidNode *picture = cover->Tree()->Model()->Top(0);
    TBidNode *document = cover->Tree()->Model()->Top(1);

    // Not active yet: pressing the command changes nothing and says nothing.
    Focus(cover);
    cover->Tree()->SetSelected(picture);
    ASSERT_TRUE(Trigger("actInsertPicToFile"));
    EXPECT_TRUE(prompt.shown().isEmpty());

    // A document of the user's own open on the user page.
    TWordApplication::SetNormalTemplatePath(qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/Normal.dotx"));
    QString docPath;
    {
        // The scope closes the application after the document is saved and closed, before the file
        // is attached.
        TWordApplication app;
        auto doc = app.Documents().Add();
        app.Selection().TypeText(QStringLiteral(u"投标文件封面"));
        docPath = files.path() + QStringLiteral(u"/投标书.docx");
        doc->SaveAs(docPath);
        doc->Close();
    }
    TBidDataBox *material = UserBox(2);
    Attach(material, nullptr, {docPath});
    TBidNode *bid = material->Tree()->Selected();
    ASSERT_TRUE(bid);
    // Opens the attached document in the user page's container, which must then be active.
    material->ShowNodeFile(bid);
    TBidContainer *container = Form().Editor()->UserContainer();
    ASSERT_TRUE(container->IsActive());

    // A non-administrator: copy, information and insertion, no changes.
    Focus(cover);
    cover->Tree()->SetSelected(document);
    Form().UpdateCommands();
    // Insertion is only enabled for a picture node, not for the cover document.
    EXPECT_FALSE(Form().Actions()["actInsertPicToFile"]->isEnabled());
    cover->Tree()->SetSelected(picture);
    Form().UpdateCommands();
    for (const char *name : {"actCopy", "actNodeInfo", "actInsertPicToFile"})
        EXPECT_TRUE(Form().Actions()[name]->isEnabled()) << name;
    for (const char *name : {"actCut", "actDelete", "actNewTitle", "actRenameTitle", "actMoveUp", "actHangup"})
        EXPECT_FALSE(Form().Actions()[name]->isEnabled()) << name;

    // Counted before insertion so the check below needs exactly one new inline shape.
    const int before = container->Application()->ActiveDocument()->InlineShapes().Count();
    ASSERT_TRUE(Trigger("actInsertPicToFile"));
    EXPECT_EQ(container->Application()->ActiveDocument()->InlineShapes().Count(), before + 1);
    EXPECT_TRUE(container->IsDocumentModified());
    // No file is left at the cover box's picture path afterwards.
    EXPECT_FALSE(QFileInfo::exists(cover->PicturePath()));
    // No message at all. On failure, the prompt texts are printed.
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.texts().join(u'\n').toStdString();
}
