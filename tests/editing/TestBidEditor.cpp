// The editor pages over real libraries: which page a node opens on, who is
// asked, what is written back to the node's file row and what never is.
#include "library/BoxTestRoot.h"

#include "editing/BidEditor.h"
#include "editing/EditingFile.h"
#include "library/BidNodeKinds.h"
#include "library/TBidShareBox.h"
#include "platform/container/BidContainer.h"
#include "platform/container/WordEditor.h"
#include "platform/core/CommonProc.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordRange.h"
#include "platform/word/WordSelection.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QTextEdit>

// Each test gets a fresh TBidEditor, a temporary directory for its files, and user box 2 filled
// with a single selected top-level node "T" before anything is attached.
class EditorTest : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        // Returns before building the editor when the base fixture skipped or failed, so no test
        // body runs against a half-made fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every helper below writes under files.path(), so an invalid directory would make them
        // all fail.
        ASSERT_TRUE(files.isValid());
        // The Normal template comes from the TENDRIX_SHARE directory and is set before the editor
        // is made.
        TWordApplication::SetNormalTemplatePath(qEnvironmentVariable("TENDRIX_SHARE")
                                                + QStringLiteral("/Template/Normal.dotx"));
        editor = std::make_unique<TBidEditor>();
        editor->resize(900, 700);
        material = UserBox(2);
        // One node "T" of type 0 at level 1; the next line selects it through the path "0".
        Fill(material, "<Tree><Node name=\"T\" NodeType=\"0\" NodeLevel=\"1\"></Node></Tree>");
        material->Tree()->SetSelected(At(material, QStringLiteral("0")));
    }

    void TearDown() override
    {
        // The editor is released before BoxTest::TearDown, the reverse of the order SetUp builds
        // them in.
        editor.reset();
        BoxTest::TearDown();
    }

    // A document holding one paragraph of `text`.
    QString MakeDocument(const QString &name, const QString &text)
    {
        // Each call starts its own Word application, types `text` into a new document, saves it as
        // files/name and closes it, so the returned path is a closed file on disk.
        TWordApplication app;
        auto doc = app.Documents().Add();
        app.Selection().TypeText(text);
        const QString path = files.path() + u'/' + name;
        doc->SaveAs(path);
        doc->Close();
        return path;
    }

    QString MakeFile(const QString &name, const QByteArray &bytes) { return WriteFile(files.path() + u'/' + name, bytes); }

    // The text of the document stored in a node's row, whoever owns it.
    QString StoredText(int libKind, int nodeId)
    {
        // libKind 1 reads the user database table Sys_UserBidLib and any other value reads
        // Res_ResNode in the system database; StoredText(0, id) is how tests read a system node.
        const QVariant stored =
            libKind == 1 ? Db::Scalar(UserDb(), QStringLiteral("SELECT FileData FROM Sys_UserBidLib WHERE NodeID = ?"), {nodeId})
                         : Db::Scalar(SysDb(), QStringLiteral("SELECT FileData FROM Res_ResNode WHERE NodeID = ?"), {nodeId});
        // EXPECT rather than ASSERT: with no row the test goes on, and toByteArray of the null
        // value gives an empty stream.
        EXPECT_FALSE(stored.isNull()) << "no row " << nodeId;
        const QByteArray stream = stored.toByteArray();
        // Every call writes to the same stored.docx, replacing the one before.
        const QString path = files.path() + QStringLiteral("/stored.docx");
        CommonProc::SaveBlobToFile(stream, path);
        TWordApplication app;
        auto doc = app.Documents().Open(path);
        // The content text ends with a paragraph mark, which is why tests compare with "第一份\r" for
        // a document made from "第一份".
        const QString text = doc->Content()->Text();
        doc->Close();
        return text;
    }

    TBidNode *Attach(TBidDataBox *box, const QString &path, int kind = fkWord)
    {
        // The third argument is left empty; a null node is still returned after the failed
        // expectation.
        TBidNode *node = box->AddFileNode(path, kind, QString());
        EXPECT_TRUE(node);
        return node;
    }

    // Types into the document shown on the page of `container`.
    static void Type(TBidContainer *container, const QString &text)
    {
        // The page's container must already have an application, that is a document opened on it;
        // the ASSERT returns only from this helper.
        ASSERT_TRUE(container->Application());
        // Text goes in at the selection, which sits at the start of a freshly opened document:
        // typing "改过的" into "第一份" stores "改过的第一份\r".
        container->Application()->Selection().TypeText(text);
    }

    static TBidNode *FindById(TBidDataBox *box, int nodeId)
    {
        // Walks every node in tree order and returns the first file node with that id, or nullptr;
        // tests use it after logging in again, when they look nodes up by id instead of reusing
        // old node pointers.
        for (TBidNode *n = box->Tree()->Model()->First(); n; n = n->NextInTreeOrder())
            if (n->IsFileNode() && n->NodeID() == nodeId)
                return n;
        return nullptr;
    }

    // Temporary directory holding every document, file and stored.docx the helpers write.
    QTemporaryDir files;
    std::unique_ptr<TBidEditor> editor;
    // User box 2, not owned or deleted by the fixture.
    TBidDataBox *material = nullptr;
};

TEST_F(EditorTest, PagesInTheirOrderAndEachKindOnItsPage)
{
    // Three tabs in a fixed order: system, user, picture; a new editor starts on the system page.
    ASSERT_EQ(editor->count(), 3);
    EXPECT_EQ(editor->tabText(0), QStringLiteral(u"系统标书"));
    EXPECT_EQ(editor->tabText(1), QStringLiteral(u"用户标书"));
    EXPECT_EQ(editor->tabText(2), QStringLiteral(u"图片预览"));
    EXPECT_EQ(editor->currentWidget(), editor->SystemPage());

    TBidNode *doc = Attach(material, MakeDocument(QStringLiteral("a.docx"), QStringLiteral(u"用户文档")));
    TBidNode *pic = Attach(material, qEnvironmentVariable("TENDRIX_TEST_DATA") + QStringLiteral("/container/plan.jpg"), fkJpeg);
    material->OpenNodeFile(doc);
    EXPECT_EQ(editor->currentWidget(), editor->UserPage());
    EXPECT_TRUE(editor->UserContainer()->IsActive());
    EXPECT_TRUE(editor->UserContainer()->Application()->ActiveDocument()->Content()->Text().contains(u"用户文档"));
    ASSERT_TRUE(editor->UserRecord());
    EXPECT_EQ(editor->UserRecord()->NodeID, doc->NodeID());
    // TempPath is looked up after opening, by which time the file no longer exists.
    EXPECT_FALSE(QFile::exists(editor->UserRecord()->TempPath)); // the container keeps its own copy
    EXPECT_EQ(RecentUserNodes().Node(0), doc);

    material->OpenNodeFile(pic);
    EXPECT_EQ(editor->currentWidget(), editor->PicturePage());
    EXPECT_TRUE(editor->ImageBox()->hasPicture());
    EXPECT_EQ(editor->ImageBox()->image().size(), QImage(qEnvironmentVariable("TENDRIX_TEST_DATA") + QStringLiteral("/container/plan.jpg")).size());

    TBidDataBox *sys = SysBox(0);
    sys->Tree()->SetSelected(nullptr);
    TBidNode *sysDoc = Attach(sys, MakeDocument(QStringLiteral("s.docx"), QStringLiteral(u"系统文档")));
    sys->OpenNodeFile(sysDoc);
    EXPECT_EQ(editor->currentWidget(), editor->SystemPage());
    EXPECT_EQ(RecentSysNodes().Node(0), sysDoc);
    // Showing (the search) leaves the recent list alone.
    RecentUserNodes().Clear();
    material->ShowNodeFile(pic);
    EXPECT_EQ(RecentUserNodes().Count(), 0);
}

TEST_F(EditorTest, AUserDocumentIsWrittenBackWhenAnotherNodeOpens)
{
    TBidNode *a = Attach(material, MakeDocument(QStringLiteral("a.docx"), QStringLiteral(u"第一份")));
    TBidNode *b = Attach(material, MakeDocument(QStringLiteral("b.docx"), QStringLiteral(u"第二份")));
    material->OpenNodeFile(a);
    Type(editor->UserContainer(), QStringLiteral(u"改过的"));
    // Opening the same node again changes nothing and asks nothing.
    material->OpenNodeFile(a);
    EXPECT_TRUE(editor->UserContainer()->IsDocumentModified());
    // Reopening the same node leaves the row at the original text; the edit lives only in the
    // container, which still reports it modified.
    EXPECT_EQ(StoredText(1, a->NodeID()), QStringLiteral(u"第一份\r"));

    // Opening another user node writes the edited one back without a prompt.
    material->OpenNodeFile(b);
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(StoredText(1, a->NodeID()), QStringLiteral(u"改过的第一份\r"));
    EXPECT_EQ(editor->UserRecord()->NodeID, b->NodeID());
    // An unchanged document is not written.
    QByteArray before;
    // Raw row bytes of b are read before and after opening a, so any rewrite of b's row would show
    // as a difference.
    TBidDataBox::ReadFileRecord(1, b->NodeID(), &before, nullptr);
    material->OpenNodeFile(a);
    QByteArray after;
    TBidDataBox::ReadFileRecord(1, b->NodeID(), &after, nullptr);
    EXPECT_EQ(before, after);
}

TEST_F(EditorTest, SystemNodesAskTheAdministratorAndDiscardForOthers)
{
    TBidDataBox *sys = SysBox(0);
    sys->Tree()->SetSelected(nullptr);
    TBidNode *a = Attach(sys, MakeDocument(QStringLiteral("a.docx"), QStringLiteral(u"甲")));
    TBidNode *b = Attach(sys, MakeDocument(QStringLiteral("b.docx"), QStringLiteral(u"乙")));
    const int aId = a->NodeID();
    const int bId = b->NodeID();
    // The prompt is built from the node text: "节点甲" followed by "节点被编辑过，是否保存?".
    a->SetText(QStringLiteral(u"节点甲"));

    // The administrator says no: nothing is written.
    sys->OpenNodeFile(a);
    Type(editor->SystemContainer(), QStringLiteral(u"一"));
    // The queued No is used by the prompt shown when b opens, and the row of a keeps "甲\r".
    prompt.nextAnswer(TMsgAnswer::No);
    sys->OpenNodeFile(b);
    ASSERT_EQ(prompt.texts().size(), 1);
    EXPECT_EQ(prompt.texts().first(), QStringLiteral(u"节点甲节点被编辑过，是否保存?"));
    EXPECT_EQ(StoredText(0, aId), QStringLiteral(u"甲\r"));

    // ... and yes.
    sys->OpenNodeFile(a);
    Type(editor->SystemContainer(), QStringLiteral(u"二"));
    prompt.nextAnswer(TMsgAnswer::Yes);
    sys->OpenNodeFile(b);
    // With Yes, "二" typed at the start of "甲" is stored as "二甲\r".
    EXPECT_EQ(StoredText(0, aId), QStringLiteral(u"二甲\r"));

    // Saving boxes one after the other asks once about a document he does not want saved.
    Type(editor->SystemContainer(), QStringLiteral(u"四"));
    prompt.clear();
    prompt.nextAnswer(TMsgAnswer::No);
    sys->SaveBox();
    // The second SaveBox must not ask again after the first was answered No, so the prompt count
    // stays at one and b keeps "乙\r".
    sys->SaveBox();
    EXPECT_EQ(prompt.texts().size(), 1);
    EXPECT_EQ(StoredText(0, bId), QStringLiteral(u"乙\r"));

    // Anyone else edits without a question and without a trace.
    editor.reset();
    AddUser(QStringLiteral(u"王工"));
    LoginAs(QStringLiteral(u"王工"));
    editor = std::make_unique<TBidEditor>();
    // The system box is fetched again after the login, so its nodes are found by id.
    sys = SysBox(0);
    prompt.clear();
    sys->OpenNodeFile(FindById(sys, aId));
    Type(editor->SystemContainer(), QStringLiteral(u"三"));
    sys->OpenNodeFile(FindById(sys, bId));
    EXPECT_TRUE(prompt.texts().isEmpty());
    // The row still holds "二甲\r" from the administrator's save, so "三" typed by the other user is
    // dropped.
    EXPECT_EQ(StoredText(0, aId), QStringLiteral(u"二甲\r"));
}

TEST_F(EditorTest, WhatIsTypedAfterSavingTheBoxIsWrittenBackToo)
{
    TBidNode *a = Attach(material, MakeDocument(QStringLiteral("a.docx"), QStringLiteral(u"甲")));
    TBidNode *b = Attach(material, MakeDocument(QStringLiteral("b.docx"), QStringLiteral(u"乙")));
    material->OpenNodeFile(a);
    Type(editor->UserContainer(), QStringLiteral(u"一"));
    material->SaveBox();
    EXPECT_EQ(StoredText(1, a->NodeID()), QStringLiteral(u"一甲\r"));
    ASSERT_TRUE(editor->UserRecord());
    // After SaveBox the record reports no unsaved edits but stays the user record.
    EXPECT_FALSE(editor->HasUnsavedEdits(editor->UserRecord()));
    // The document stays tracked: the next edit goes back when another node opens.
    Type(editor->UserContainer(), QStringLiteral(u"二"));
    material->OpenNodeFile(b);
    // "二" lands after "一" where the cursor was left, giving "一二甲\r".
    EXPECT_EQ(StoredText(1, a->NodeID()), QStringLiteral(u"一二甲\r"));
}

TEST_F(EditorTest, PicturesAndSharedNodesAreNeverWrittenBack)
{
    TBidNode *pic = Attach(material, qEnvironmentVariable("TENDRIX_TEST_DATA") + QStringLiteral("/container/plan.bmp"), fkBitmap);
    QByteArray stored;
    // Snapshot of the picture's row taken before it is opened.
    TBidDataBox::ReadFileRecord(1, pic->NodeID(), &stored, nullptr);
    material->OpenNodeFile(pic);
    ASSERT_TRUE(editor->PictureRecord());
    // A picture record is refused for saving, yet SaveEditedFiles still reports success.
    EXPECT_FALSE(editor->ConfirmSaveEditedFile(editor->PictureRecord()));
    EXPECT_TRUE(editor->SaveEditedFiles());
    QByteArray after;
    TBidDataBox::ReadFileRecord(1, pic->NodeID(), &after, nullptr);
    EXPECT_EQ(stored, after);

    // A node another user shares is opened from the share box, which does not save edits.
    TBidNode *mine = Attach(material, MakeDocument(QStringLiteral("m.docx"), QStringLiteral(u"我的")));
    mine->SetShared(true);
    // SaveBox stores the shared flag, so the node can be found in the other user's share box.
    material->SaveBox();
    const int id = mine->NodeID();
    editor.reset();
    AddUser(QStringLiteral(u"王工"));
    LoginAs(QStringLiteral(u"王工"));
    editor = std::make_unique<TBidEditor>();
    // Box 4 of the user library; qobject_cast yields null if it is not a TBidDataBox.
    auto *share = qobject_cast<TBidDataBox *>(userLib->FindBox(4));
    ASSERT_TRUE(share);
    // The tree is loaded before FindById walks it.
    share->LoadTree();
    TBidNode *shared = FindById(share, id);
    ASSERT_TRUE(shared);
    share->OpenNodeFile(shared);
    ASSERT_TRUE(editor->UserRecord());
    Type(editor->UserContainer(), QStringLiteral(u"他人"));
    // The shared record is refused for saving; the result of the SaveEditedFiles call that follows
    // is not checked.
    EXPECT_FALSE(editor->ConfirmSaveEditedFile(editor->UserRecord()));
    editor->SaveEditedFiles();
    // Even asked directly, the row of another user is not written.
    share->OpenNodeFile(shared);
    Type(editor->UserContainer(), QStringLiteral(u"他人"));
    // SaveEditingFile reports false, and the owner's row keeps "我的\r".
    EXPECT_FALSE(editor->SaveEditingFile());
    EXPECT_EQ(StoredText(1, id), QStringLiteral(u"我的\r"));
}

TEST_F(EditorTest, ADrawingIsLinkedToItsFileAndItsChangesGoBack)
{
    // Raw bytes written as a .dwg file and attached as a drawing node.
    TBidNode *dwg = Attach(material, MakeFile(QStringLiteral("plan.dwg"), "AC1015 drawing"), fkDrawing);
    TBidNode *doc = Attach(material, MakeDocument(QStringLiteral("a.docx"), QStringLiteral(u"甲")));
    material->OpenNodeFile(dwg);
    ASSERT_TRUE(editor->UserRecord());
    // A drawing is kept as a linked file on disk rather than shown in the container.
    const QString linked = editor->UserRecord()->TempPath;
    EXPECT_TRUE(QFile::exists(linked));
    EXPECT_FALSE(editor->UserContainer()->IsActive());
    // The drawing program saves the file.
    {
        // The scope closes the QFile so the new bytes are on disk before the next node opens.
        QFile f(linked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("AC1015 changed drawing");
    }
    material->OpenNodeFile(doc);
    QByteArray stream;
    TBidDataBox::ReadFileRecord(1, dwg->NodeID(), &stream, nullptr);
    // The row holds the file compressed; Inflate gives back exactly what was written to the linked
    // file.
    EXPECT_EQ(CommonProc::Inflate(stream), QByteArray("AC1015 changed drawing"));
    EXPECT_FALSE(QFile::exists(linked)); // freed with its record
}

TEST_F(EditorTest, BadFilesGiveAMessageAndLoseNothing)
{
    TBidNode *good = Attach(material, MakeDocument(QStringLiteral("a.docx"), QStringLiteral(u"甲")));
    // A .docx whose bytes begin like a package but are not one.
    TBidNode *broken = Attach(material, MakeFile(QStringLiteral("broken.docx"), "PK\x03\x04 not really a package"));
    // A .jpg whose bytes are not a valid picture.
    TBidNode *badPicture = Attach(material, MakeFile(QStringLiteral("bad.jpg"), "\xFF\xD8\xFF broken"), fkJpeg);
    // A second Fill adds a type 1 node with NodeID 999, for which the test expects no file row;
    // the next line takes it as the last top-level node.
    Fill(material, "<Tree><Node name=\"Lost\" NodeType=\"1\" NodeID=\"999\"></Node></Tree>");
    TBidNode *lost = material->Tree()->Model()->Top(material->Tree()->Model()->TopCount() - 1);

    material->OpenNodeFile(good);
    Type(editor->UserContainer(), QStringLiteral(u"一"));
    material->OpenNodeFile(broken);
    EXPECT_EQ(StoredText(1, good->NodeID()), QStringLiteral(u"一甲\r")); // written before the other was tried
    ASSERT_EQ(prompt.texts().size(), 1);
    // The node is named after the file's base name, so the message starts with "broken".
    EXPECT_TRUE(prompt.texts().first().startsWith(QStringLiteral(u"broken节点的文件无法打开："))) << prompt.texts().first().toStdString();
    // A failed open leaves no user record behind.
    EXPECT_EQ(editor->UserRecord(), nullptr);

    prompt.clear();
    material->OpenNodeFile(lost);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"Lost节点挂接文件记录丢失")});

    prompt.clear();
    material->OpenNodeFile(badPicture);
    ASSERT_EQ(prompt.texts().size(), 1);
    EXPECT_TRUE(prompt.texts().first().startsWith(QStringLiteral(u"bad节点的图片无法显示")));
    // A picture that cannot be shown leaves the image box empty and no picture record.
    EXPECT_FALSE(editor->ImageBox()->hasPicture());
    EXPECT_EQ(editor->PictureRecord(), nullptr);
}

TEST_F(EditorTest, ADocumentWhoseRowIsGoneStaysOnItsPage)
{
    TBidNode *a = Attach(material, MakeDocument(QStringLiteral("a.docx"), QStringLiteral(u"甲")));
    TBidNode *b = Attach(material, MakeDocument(QStringLiteral("b.docx"), QStringLiteral(u"乙")));
    material->OpenNodeFile(a);
    Type(editor->UserContainer(), QStringLiteral(u"一"));
    // The row of the open, edited node is deleted behind the editor's back.
    Db::Exec(UserDb(), QStringLiteral("DELETE FROM Sys_UserBidLib WHERE NodeID = ?"), {a->NodeID()});
    material->OpenNodeFile(b);
    ASSERT_EQ(prompt.texts().size(), 1);
    // Opening b tries to write a back, cannot, and shows one message about the unsaved file.
    EXPECT_TRUE(prompt.texts().first().contains(QStringLiteral(u"节点的文件没有保存")));
    // The edited document is still there, still tracked.
    ASSERT_TRUE(editor->UserRecord());
    EXPECT_EQ(editor->UserRecord()->NodeID, a->NodeID());
    EXPECT_TRUE(editor->UserContainer()->Application()->ActiveDocument()->Content()->Text().startsWith(u"一甲"));
}

// The same user on a second machine saved the document while it was open
// here: neither edit is lost. Theirs stays in the row, ours becomes a node
// of its own right after it, and the page goes on with that one.
TEST_F(EditorTest, AnEditOfAFileSavedElsewhereMeanwhileIsKeptAsACopy)
{
    TBidNode *a = Attach(material, MakeDocument(QStringLiteral("a.docx"), QStringLiteral(u"原文")));
    const int id = a->NodeID();
    material->OpenNodeFile(a);
    Type(editor->UserContainer(), QStringLiteral(u"这里改的"));
    const QByteArray theirs = CommonProc::LoadFileIntoBlob(MakeDocument(QStringLiteral("t.docx"), QStringLiteral(u"那边改的")));
    // Simulates the other machine: new file data, RowVer raised by one, and the saver and time
    // recorded; the saver's name is expected in the message below.
    Db::Exec(UserDb(),
             QStringLiteral("UPDATE Sys_UserBidLib SET FileData = ?, RowVer = RowVer + 1, SavedBy = ?, SavedAt = ? WHERE NodeID = ?"),
             {theirs, QStringLiteral(u"张工"), QStringLiteral("2026-12-01T08:30:00Z"), id});

    // Saving reports success even though the edit ends up in a copy rather than in the original
    // row.
    EXPECT_TRUE(editor->SaveEditedFiles());
    ASSERT_EQ(prompt.texts().size(), 1);
    EXPECT_TRUE(prompt.texts().first().contains(QStringLiteral(u"张工"))) << prompt.texts().first().toStdString();
    EXPECT_EQ(StoredText(1, id), QStringLiteral(u"那边改的\r"));
    // The copy is a new file node right after a, with its own id and a name starting with "a（"
    // that the message quotes.
    TBidNode *copy = a->NextSibling();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsFileNode());
    EXPECT_NE(copy->NodeID(), id);
    EXPECT_TRUE(copy->Text().startsWith(QStringLiteral(u"a（"))) << copy->Text().toStdString();
    EXPECT_TRUE(prompt.texts().first().contains(copy->Text()));
    EXPECT_EQ(StoredText(1, copy->NodeID()), QStringLiteral(u"这里改的原文\r"));
    ASSERT_TRUE(editor->UserRecord());
    EXPECT_EQ(editor->UserRecord()->NodeID, copy->NodeID());
    // Adding the copy marks the tree as changed.
    EXPECT_NE(material->Tree()->LastChange(), bcNoChange);

    // What is typed next goes into the copy, without another message.
    Type(editor->UserContainer(), QStringLiteral(u"再改"));
    EXPECT_TRUE(editor->SaveEditedFiles());
    // The prompt count stays at one, and "再改" follows "这里改的" where the cursor was left.
    EXPECT_EQ(prompt.texts().size(), 1);
    EXPECT_EQ(StoredText(1, copy->NodeID()), QStringLiteral(u"这里改的再改原文\r"));
    EXPECT_EQ(StoredText(1, id), QStringLiteral(u"那边改的\r"));
}

TEST_F(EditorTest, WhatAnOutsideProgramSavesGoesBackLikeAnEdit)
{
    TBidNode *a = Attach(material, MakeDocument(QStringLiteral("a.docx"), QStringLiteral(u"甲")));
    TBidNode *b = Attach(material, MakeDocument(QStringLiteral("b.docx"), QStringLiteral(u"乙")));
    material->OpenNodeFile(a);
    TBidContainer *container = editor->UserContainer();
    // An outside program that starts and does nothing else; it "saves" below.
    QString error;
    // Runs /bin/true, which exits at once; the error text is printed if starting it fails.
    ASSERT_TRUE(container->OpenInExternalProgram({QStringLiteral("true"), QStringLiteral("/bin/true"), {}}, &error))
        << error.toStdString();
    const QString edited = container->ExternalEditor()->path();
    ASSERT_FALSE(edited.isEmpty());
    // The file handed to the program carries the node's name plus ".docx".
    EXPECT_EQ(QFileInfo(edited).fileName(), a->Text() + QStringLiteral(".docx")); // what the program shows
    // QFile::copy does not overwrite an existing file, so the old one is removed first.
    QFile::remove(edited);
    ASSERT_TRUE(QFile::copy(MakeDocument(QStringLiteral("outside.docx"), QStringLiteral(u"外部程序改过的甲")), edited));
    container->ExternalEditor()->checkNow();
    // After the check, the changed file counts as an edit of the container's document.
    EXPECT_TRUE(container->IsDocumentModified());

    material->OpenNodeFile(b);
    EXPECT_EQ(StoredText(1, a->NodeID()), QStringLiteral(u"外部程序改过的甲\r"));
}

TEST_F(EditorTest, AProjectNodeOpensItsBidDocumentOnTheUserPage)
{
    // Stores a document straight into the user library (kind 1) and returns the new row id, which
    // must be positive.
    const int id = TBidDataBox::StoreFile(1, MakeDocument(QStringLiteral("bid.docx"), QStringLiteral(u"生成的标书")), QString());
    ASSERT_GT(id, 0);
    TBidDataBox *projects = UserBox(1);
    // A type 2 project node whose NodeID points at that row; LastTop then picks it.
    projects->LoadNodes(QStringLiteral("<Tree><Node name=\"P\" NodeType=\"2\" NodeLevel=\"1\" NodeID=\"%1\"></Node></Tree>")
                            .arg(id)
                            .toUtf8(),
                        nullptr);
    TBidNode *project = projects->Tree()->Model()->LastTop();
    ASSERT_TRUE(project);
    projects->OpenNodeFile(project);
    EXPECT_EQ(editor->currentWidget(), editor->UserPage());
    ASSERT_TRUE(editor->UserRecord());
    // The record carries the project's stored row id, and the document opens on the user page.
    EXPECT_EQ(editor->UserRecord()->NodeID, id);
    EXPECT_TRUE(editor->UserContainer()->Application()->ActiveDocument()->Content()->Text().contains(u"生成的标书"));
}
