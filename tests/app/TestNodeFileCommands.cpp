// The node-file commands and the editor in the whole program: attaching a
// document, opening it with a double-click, editing it in place, saving the
// box, and finding the edit after a restart; pictures and the picture menu.
#include "LibraryAppFixture.h"

#include "editing/BidEditor.h"
#include "editing/EditingFile.h"
#include "library/BidNodeKinds.h"
#include "platform/container/BidContainer.h"
#include "platform/container/WordEditor.h"
#include "platform/container/WordPageView.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordRange.h"
#include "platform/word/WordSelection.h"

#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTextBlock>

// Adds helpers to LibraryAppTest: double-clicking a node's label the way a user does, starting
// with one document opened, typing through key events, and reading back what a node's stored file
// holds. The temporary directory holds the documents the tests attach and is removed with the
// fixture.
class NodeFileCommands : public LibraryAppTest
{
protected:
    void DoubleClick(TBidBox *box, TBidNode *node)
    {
        TBidTreeView *view = ViewOf(box);
        const QRect row = view->NodeRect(node);
        // Scans the node's row from left to right at its vertical centre until HitTest reports the
        // label of this very node, then double-clicks there; a click at an arbitrary x could land
        // on another part of the row.
        for (int x = 0; x < view->viewport()->width(); ++x) {
            TBidNode *hit = nullptr;
            const QPoint p(x, row.center().y());
            if (view->HitTest(p, &hit) == THitKind::Label && hit == node) {
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, p);
                return;
            }
        }
        // ADD_FAILURE is non-fatal, so the caller goes on and its own checks on the editor report
        // what followed.
        ADD_FAILURE() << "no label of " << node->Text().toStdString() << " in the view";
    }

    // Starts the program with the main window shown and active, and one
    // document attached to the material box and opened in the editor.
    TBidNode *StartWithOpenDocument(const QString &text)
    {
        if (!Start())
            return nullptr;
        Form().show();
        // Activation is requested and waited for because Qt gives keyboard focus only inside an
        // active window; the key tests below check that the editor's view has focus.
        QApplication::setActiveWindow(&Form());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Form()));
        TBidDataBox *material = UserBox(2);
        Focus(material);
        // With nothing selected the attached file lands at the top level, so Model()->First()
        // below is the new node.
        material->Tree()->SetSelected(nullptr);
        // The file dialog that actHangup opens is answered from the queue with a freshly made
        // .docx holding the given text.
        prompt.nextFiles({MakeDocument(files.path(), QStringLiteral(u"施工方案.docx"), text)});
        // A gtest helper that returns a value cannot use ASSERT_*, so a failure shows up as a null
        // result, which the test then asserts on.
        if (!Trigger("actHangup"))
            return nullptr;
        TBidNode *node = material->Tree()->Model()->First();
        DoubleClick(material, node);
        return node;
    }

    // Types as the keyboard does, Chinese characters too.
    static void Type(QWidget *widget, const QString &text)
    {
        for (QChar ch : text) {
            // Key code 0 with the character as the event text makes the editor insert that text
            // itself, so any character can be typed, even one with no matching Qt::Key.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &release);
        }
    }

    QTextEdit *UserView() { return Form().Editor()->UserContainer()->WordEditor()->view(); }

    // The text of the node's document as stored in its row.
    QString StoredText(TBidNode *node)
    {
        // The node's stored file is written out by ExtractNodeFile and opened in a separate
        // TWordApplication, so the result shows what was saved, not the live editor's text.
        const QString path = UserBox(2)->ExtractNodeFile(node, QString());
        TWordApplication app;
        auto doc = app.Documents().Open(path);
        const QString text = doc->Content()->Text();
        // The document is closed before the local application object goes out of scope.
        doc->Close();
        return text;
    }

    QTemporaryDir files;
};

TEST_F(NodeFileCommands, AnAttachedDocumentIsEditedInPlaceAndKeptAfterARestart)
{
    ASSERT_TRUE(Start());
    Form().show();
    TBidDataBox *material = UserBox(2);
    Focus(material);
    material->Tree()->SetSelected(nullptr);
    const QString doc = MakeDocument(files.path(), QStringLiteral(u"施工方案.docx"), QStringLiteral(u"原来的文字"));
    prompt.nextFiles({doc});
    ASSERT_TRUE(Trigger("actHangup"));
    TBidNode *node = material->Tree()->Model()->First();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Text(), QStringLiteral(u"施工方案"));

    DoubleClick(material, node);
    TBidEditor *editor = Form().Editor();
    // A double-click on a file node brings the editor's user page to the front and activates the
    // container in place.
    EXPECT_EQ(editor->currentWidget(), editor->UserPage());
    TBidContainer *container = editor->UserContainer();
    ASSERT_TRUE(container->IsActive());
    EXPECT_TRUE(Trigger("actOleToolbar")); // enabled while the document is active
    // One trigger leaves the toolbars hidden and the next one flips them back, so the command
    // works as a toggle.
    EXPECT_FALSE(container->ToolbarsShown());
    Trigger("actOleToolbar");
    // The text is typed at the caret, which sits at the start of a freshly opened document, so
    // after the restart the typed words come before the original text.
    container->Application()->Selection().TypeText(QStringLiteral(u"改过的"));
    // Focus goes back to the material box so that actSaveBox acts on that box.
    Focus(material);
    ASSERT_TRUE(Trigger("actSaveBox"));
    ASSERT_TRUE(editor->UserRecord()); // still tracked: what is typed next is saved too

    // Restart brings the program up again on the same data, so the box and node pointers must be
    // fetched anew.
    ASSERT_TRUE(Restart());
    material = UserBox(2);
    node = material->Tree()->Model()->First();
    ASSERT_TRUE(node);
    Focus(material);
    DoubleClick(material, node);
    container = Form().Editor()->UserContainer();
    ASSERT_TRUE(container->IsActive());
    // The trailing \r is the paragraph end that the document's Content() text carries.
    EXPECT_EQ(container->Application()->ActiveDocument()->Content()->Text(), QStringLiteral(u"改过的原来的文字\r"));
    // Opening the node again also puts it first among the recent user nodes.
    EXPECT_EQ(RecentUserNodes().Node(0), node);
}

TEST_F(NodeFileCommands, PicturesOpenOnThePicturePageAndSaveAsTheirOwnFormat)
{
    ASSERT_TRUE(Start());
    Form().show();
    TBidDataBox *material = UserBox(2);
    Focus(material);
    material->Tree()->SetSelected(nullptr);
    // The test pictures come from a directory named by an environment variable of the test run.
    const QString data = qEnvironmentVariable("TENDRIX_TEST_DATA") + QStringLiteral("/container/");
    prompt.nextFiles({data + QStringLiteral("plan.jpg"), data + QStringLiteral("plan.wmf")});
    ASSERT_TRUE(Trigger("actHangup"));
    // Both files are added by one hangup at the top level in the order given, so Top(0) is the
    // JPEG and Top(1) is the metafile.
    TBidNode *jpg = material->Tree()->Model()->Top(0);
    TBidNode *wmf = material->Tree()->Model()->Top(1);
    ASSERT_TRUE(jpg && wmf);
    EXPECT_EQ(jpg->FileKind(), fkJpeg);
    EXPECT_EQ(wmf->FileKind(), fkMetafile);

    TBidEditor *editor = Form().Editor();
    DoubleClick(material, wmf);
    EXPECT_EQ(editor->currentWidget(), editor->PicturePage());
    EXPECT_TRUE(editor->ImageBox()->hasPicture());
    const QString out = files.path() + QStringLiteral("/saved.wmf");
    // The save dialog is answered with out; the byte-for-byte comparison below proves the picture
    // is written back exactly as it was attached.
    prompt.nextSaveFile(out);
    ASSERT_TRUE(Trigger("actSaveAsPic"));
    QFile saved(out), original(data + QStringLiteral("plan.wmf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), original.readAll());
    // The picture page's menu holds the one entry.
    ASSERT_TRUE(Form().PictureMenu());
    ASSERT_EQ(Form().PictureMenu()->actions().size(), 1);
    EXPECT_EQ(Form().PictureMenu()->actions().first()->text(), QStringLiteral(u"另存为"));

    DoubleClick(material, jpg);
    EXPECT_EQ(editor->ImageBox()->fileKind(), fkJpeg);
    // A picture that has only been shown is expected to need no save confirmation.
    EXPECT_FALSE(editor->ConfirmSaveEditedFile(editor->PictureRecord()));

    // A PNG picture (a screenshot, a drawing exported for the bid) is attached and shown too.
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString png = files.path() + QStringLiteral(u"/总平面图.png");
    ASSERT_TRUE(image.save(png, "PNG"));
    // Selecting the metafile node first sets where the PNG is inserted; the command then selects
    // the node it created, which is how it is found below.
    material->Tree()->SetSelected(wmf);
    prompt.nextFiles({png});
    ASSERT_TRUE(Trigger("actHangup"));
    TBidNode *picture = material->Tree()->Selected();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Text(), QStringLiteral(u"总平面图"));
    DoubleClick(material, picture);
    EXPECT_EQ(editor->currentWidget(), editor->PicturePage());
    ASSERT_TRUE(editor->ImageBox()->hasPicture());
    // The shown image keeps the 40 by 30 pixel size of the picture drawn above.
    EXPECT_EQ(editor->ImageBox()->image().size(), QSize(40, 30));
    // Saved as what it is: the dialog proposes a PNG file.
    prompt.fileRequests.clear();
    prompt.nextSaveFile(files.path() + QStringLiteral("/copy.png"));
    ASSERT_TRUE(Trigger("actSaveAsPic"));
    ASSERT_EQ(prompt.fileRequests.size(), 1);
    // The proposed name is the node caption plus the .png extension of the stored format.
    EXPECT_EQ(prompt.fileRequests.first().proposedName, QStringLiteral(u"总平面图.png"));
}

TEST_F(NodeFileCommands, NewFilesAndNodeInformationThroughTheCommands)
{
    ASSERT_TRUE(Start());
    TBidDataBox *material = UserBox(2);
    Focus(material);
    material->Tree()->SetSelected(nullptr);
    // With nothing selected, the new title is added at the top level and becomes the selection.
    ASSERT_TRUE(Trigger("actNewTitle"));
    TBidNode *title = material->Tree()->Selected();
    ASSERT_TRUE(title);
    // Both new files go under the selected title, the Word file first and the spreadsheet second,
    // as the child order below shows.
    ASSERT_TRUE(Trigger("actNewWordFile"));
    ASSERT_TRUE(Trigger("actNewExcelFile"));
    ASSERT_EQ(title->ChildCount(), 2);
    EXPECT_EQ(title->Child(0)->FileKind(), fkWord);
    EXPECT_EQ(title->Child(1)->FileKind(), fkExcel);
    EXPECT_EQ(title->Child(1)->Text(), QStringLiteral(u"新的资源文件"));

    // The new spreadsheet opens in the editor.
    DoubleClick(material, title->Child(1));
    // The container reports the spreadsheet kind for an Excel node, so it chooses the document
    // kind from the node's file.
    EXPECT_EQ(Form().Editor()->UserContainer()->DocumentKind(), TBidContainer::Spreadsheet);
}

TEST_F(NodeFileCommands, ALegacyDocumentIsShownThroughLibreOffice)
{
    // findExecutable searches the PATH; without the converter the .doc input cannot be made, so
    // the test is skipped rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // A legacy binary document, made by LibreOffice from one of ours.
    const QString source = MakeDocument(files.path(), QStringLiteral("old.docx"), QStringLiteral(u"旧版文档的文字"));
    QProcess soffice;
    // A private profile under the temporary directory keeps the conversion apart from any user
    // profile; --headless and --norestore run it with no window or recovery dialog, and old.doc is
    // written next to the source.
    soffice.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=file://") + files.path() + QStringLiteral("/profile"),
                                              QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                              QStringLiteral("--convert-to"), QStringLiteral("doc"),
                                              QStringLiteral("--outdir"), files.path(), source});
    // Waits up to 120000 ms, two minutes, for the conversion; a timeout fails the test.
    ASSERT_TRUE(soffice.waitForFinished(120000));
    const QString legacy = files.path() + QStringLiteral("/old.doc");
    ASSERT_TRUE(QFile::exists(legacy));

    ASSERT_TRUE(Start());
    Form().show();
    TBidDataBox *material = UserBox(2);
    Focus(material);
    material->Tree()->SetSelected(nullptr);
    prompt.nextFiles({legacy});
    ASSERT_TRUE(Trigger("actHangup"));
    TBidNode *node = material->Tree()->Model()->First();
    ASSERT_TRUE(node);
    // Stored as it is, written out as what it is.
    const QString out = material->ExtractNodeFile(node, QString());
    EXPECT_TRUE(out.endsWith(QStringLiteral(".doc")));
    DoubleClick(material, node);
    TBidContainer *container = Form().Editor()->UserContainer();
    // On failure, the messages the prompt collected are streamed to show why the document did not
    // open.
    ASSERT_TRUE(container->IsActive()) << prompt.texts().join(u'\n').toStdString();
    EXPECT_TRUE(container->Application()->ActiveDocument()->Content()->Text().contains(QStringLiteral(u"旧版文档的文字")));
}

TEST_F(NodeFileCommands, EditingKeysActInTheDocumentAndNodeKeysInTheLibrary)
{
    TBidNode *node = StartWithOpenDocument(QStringLiteral(u"正文文字"));
    ASSERT_TRUE(node);
    QTextEdit *view = UserView();
    // StartWithOpenDocument leaves keyboard focus in the editor's view, and the key checks below
    // rely on that.
    ASSERT_TRUE(view->hasFocus());
    const struct
    {
        Qt::Key key;
        std::function<bool(const QTextCharFormat &)> applied;
    } keys[] = {
        {Qt::Key_I, [](const QTextCharFormat &f) { return f.fontItalic(); }},
        {Qt::Key_B, [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::Bold; }},
        {Qt::Key_U, [](const QTextCharFormat &f) { return f.fontUnderline(); }},
    };
    for (const auto &k : keys) {
        // For each key, the whole first block is selected and the key applied. The format is then
        // read at position 1, and QTextCursor reports the format of the character before its
        // position, so this is the format of the first character.
        QTextCursor c(view->document()->firstBlock());
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        view->setTextCursor(c);
        QTest::keyClick(view, k.key, Qt::ControlModifier);
        QTextCursor at(view->document()->firstBlock());
        at.movePosition(QTextCursor::NextCharacter);
        // For letter keys the Qt::Key value is the uppercase ASCII code, so the message names the
        // key, as in "Ctrl+B".
        EXPECT_TRUE(k.applied(at.charFormat())) << "Ctrl+" << char(k.key);
    }
    // F2 and Ins in the document start no renaming and add no title.
    TBidDataBox *material = UserBox(2);
    const int nodes = material->Tree()->Model()->NodeCount();
    QTest::keyClick(view, Qt::Key_F2);
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_FALSE(material->Tree()->IsEditing());
    EXPECT_EQ(material->Tree()->Model()->NodeCount(), nodes);

    // In the tree the same keys are the node commands.
    Focus(material);
    material->Tree()->SetSelected(node);
    // UpdateCommands refreshes the command states after the focus and selection changes, before
    // the keys are sent to the tree.
    Form().UpdateCommands();
    QTest::keyClick(ViewOf(material), Qt::Key_Insert);
    // Insert in the tree adds exactly one node.
    EXPECT_EQ(material->Tree()->Model()->NodeCount(), nodes + 1);
    Form().UpdateCommands();
    QTest::keyClick(ViewOf(material), Qt::Key_F2);
    EXPECT_TRUE(material->Tree()->IsEditing());
}

TEST_F(NodeFileCommands, SavingWithTheCursorInTheDocumentSavesTheEditedNodesBox)
{
    TBidNode *node = StartWithOpenDocument(QStringLiteral(u"原来的文字"));
    ASSERT_TRUE(node);
    TBidEditor *editor = Form().Editor();
    const QString box = UserBox(2)->Caption();
    // The caption line names the node; typing marks it changed.
    EXPECT_EQ(editor->UserPage()->CaptionText(), QStringLiteral(u"当前节点：施工方案（%1）").arg(box));
    QTextEdit *view = UserView();
    view->moveCursor(QTextCursor::Start);
    Type(view, QStringLiteral(u"新写的"));
    EXPECT_TRUE(editor->UserPage()->CaptionText().endsWith(QStringLiteral(u"（已修改）")));

    ASSERT_TRUE(view->hasFocus());
    // With focus in the document no box is selected, so the save has to find its box through the
    // edited node.
    ASSERT_EQ(Form().SelectedBox(), nullptr);
    Form().Actions()["actSaveBox"]->trigger();
    // The message ends with the caption of the box that was saved, showing it is the edited node's
    // box.
    EXPECT_TRUE(Form().statusBar()->currentMessage().endsWith(QStringLiteral(u"已保存标书箱“%1”").arg(box)))
        << Form().statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(editor->UserPage()->CaptionText().contains(QStringLiteral(u"已修改")));
    // StoredText reads the saved file, so the typed words reached storage, not only the editor.
    EXPECT_EQ(StoredText(node), QStringLiteral(u"新写的原来的文字\r"));

    // What is typed after a save is still written back, here at the end of the run.
    view->moveCursor(QTextCursor::End);
    Type(view, QStringLiteral(u"之后"));
    // Nothing saves explicitly after the typing; the expected text shows that the open edit is
    // written back when the program ends.
    ASSERT_TRUE(Restart());
    TBidNode *again = UserBox(2)->Tree()->Model()->First();
    ASSERT_TRUE(again);
    EXPECT_EQ(StoredText(again), QStringLiteral(u"新写的原来的文字之后\r"));
}
