// The document container: kinds, loading, the empty state, activation and
// the modified rules, toolbars, legacy files and drawings.
#include "ContainerTestSupport.h"
#include "support/ScriptedPrompt.h"

#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"
#include "platform/container/FileView.h"
#include "platform/container/SheetEditor.h"
#include "platform/container/WordEditor.h"
#include "platform/container/WordPageView.h"
#include "platform/sheet/SheetTemplate.h"
#include "platform/sheet/SheetWorkbook.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordSelection.h"

#include <QImage>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace ContainerTest;

TEST(Container, KindComesFromTheExtensionWhateverItsCase)
{
    // The expected kinds are 0 for the four word-processing extensions, 1 for the four spreadsheet
    // ones, 2 for drawings and 3 for the rest. Case never matters, and the last suffix decides, so
    // "a.docx.bak" and a name without a dot both give 3.
    struct Case { const char *path; int kind; };
    const Case cases[] = {{"A.DOC", 0},     {"b.docx", 0},   {"c.Dot", 0},      {"d.DOTX", 0}, {"e.xls", 1},
                          {"f.XLSX", 1},    {"g.xlt", 1},    {"h.xltx", 1},     {"plan.dwg", 2}, {"PLAN.DWG", 2},
                          {"pic.jpg", 3},   {"notes.txt", 3}, {"noextension", 3}, {"a.docx.bak", 3}};
    for (const Case &c : cases)
        EXPECT_EQ(TBidContainer::KindOf(QString::fromLatin1(c.path)), c.kind) << c.path;
}

TEST(Container, EmptyContainerIsWhiteWithItsCaptionInTheMiddle)
{
    TBidContainer c;
    c.resize(400, 300);
    EXPECT_FALSE(c.HoldsDocument());
    EXPECT_FALSE(c.IsActive());
    EXPECT_FALSE(c.IsDocumentModified());
    // An empty container has a fixed caption, no command bars (FindCommandBar gives -1) and no
    // application object; all three hold until a document is loaded.
    EXPECT_EQ(c.Caption(), u"未有编辑文件");
    EXPECT_EQ(c.FindCommandBar(QStringLiteral("Standard")), -1);
    EXPECT_EQ(c.Application(), nullptr);
    // The checks read this image of the widget; the grab helper only saves a copy to look at.
    const QImage shot = c.grab().toImage();
    grab(&c, QStringLiteral("container-empty.png"));
    EXPECT_EQ(QColor(shot.pixel(10, 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(390, 290)), QColor(Qt::white));
    // The caption is drawn in the middle, on one line.
    int dark = 0, darkOutside = 0;
    // Every pixel darker than mid-grey is counted. Those within 20 rows of y = 150 and 80 columns
    // of x = 200 (about a 160 x 40 box at the centre of the 400 x 300 widget) go to dark, and all
    // others to darkOutside. A caption that wrapped to a second line or sat off centre would add
    // to darkOutside.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 128)
                (std::abs(y - 150) < 20 && std::abs(x - 200) < 80 ? dark : darkOutside)++;
    // More than 20 dark pixels shows that text was drawn at all; none outside the box shows that
    // nothing else was.
    EXPECT_GT(dark, 20);
    EXPECT_EQ(darkOutside, 0);
}

TEST(Container, LoadsEachKind)
{
    // The scripted prompt records any message box. None may be shown by the four loads below.
    TScriptedPrompt prompt;
    const QString dir = tempDir();
    const QString doc = dir + QStringLiteral("/BidTempDoc.docx");
    // The blank template is read from the directory named by TENDRIX_SHARE, so this test depends
    // on that variable.
    writeFile(doc, readFile(qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/BlankDoc.docx")));
    const QString sheet = dir + QStringLiteral("/BidTempDoc.xlsx");
    writeFile(sheet, SheetTemplate::blankWorkbook(false));
    const QString dwg = dir + QStringLiteral("/plan.DWG");
    // Only the extension picks the kind, so these few bytes are enough for the file to load as a
    // drawing.
    writeFile(dwg, QByteArray("AC1027 a drawing"));
    const QString other = dir + QStringLiteral("/notes.txt");
    writeFile(other, QByteArray("text"));

    TBidContainer c;
    c.LoadFile(doc);
    EXPECT_EQ(c.DocumentKind(), 0);
    EXPECT_TRUE(c.HoldsDocument());
    EXPECT_FALSE(c.IsActive());
    // Repeated calls must return the same application object, not a new one each time.
    EXPECT_EQ(c.Application(), c.Application());
    ASSERT_NE(c.Application(), nullptr);
    // Loading alone leaves the document inactive. Activating it brings its command bars, found as
    // 1 for Standard and 2 for Formatting, with -1 for an unknown name.
    c.ActivateDocument();
    EXPECT_TRUE(c.IsActive());
    EXPECT_EQ(c.FindCommandBar(QStringLiteral("Standard")), 1);
    EXPECT_EQ(c.FindCommandBar(QStringLiteral("Formatting")), 2);
    EXPECT_EQ(c.FindCommandBar(QStringLiteral("没有这个工具条")), -1);

    // Loading another file replaces the held one: the word application goes back to null and a
    // workbook takes its place.
    c.LoadFile(sheet);
    EXPECT_EQ(c.DocumentKind(), 1);
    EXPECT_EQ(c.Application(), nullptr);
    ASSERT_NE(c.Workbook(), nullptr);
    EXPECT_EQ(c.Workbook()->sheet(0).name(), u"Sheet1");
    c.ActivateDocument();
    EXPECT_EQ(c.FindCommandBar(QStringLiteral("Standard")), 1);

    // A drawing stays inactive and has no command bars. Its view points at the file's absolute
    // path, so later changes to that file are seen.
    c.LoadFile(dwg);
    EXPECT_EQ(c.DocumentKind(), 2);
    EXPECT_FALSE(c.IsActive()); // a drawing is not activated by loading
    EXPECT_EQ(c.FindCommandBar(QStringLiteral("Standard")), -1);
    EXPECT_EQ(c.FileView()->path(), QFileInfo(dwg).absoluteFilePath()); // linked, not copied

    // Other files are embedded, so the view's path must differ from the source path.
    c.LoadFile(other);
    EXPECT_EQ(c.DocumentKind(), 3);
    EXPECT_NE(c.FileView()->path(), other); // embedded: a copy of its own
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST(Container, LoadErrorsAreReportedAndThePathForgotten)
{
    TScriptedPrompt prompt;
    const QString broken = tempDir() + QStringLiteral("/broken.docx");
    // The content starts like a zip package but is not a valid one, so loading it must fail.
    writeFile(broken, QByteArray("PK\x03\x04 not really a package"));
    TBidContainer c;
    // LoadFile throws TBidError and leaves the container empty. LoadFileReporting meets the same
    // failure, shows "Error loading" followed by the path, and returns false instead of throwing.
    EXPECT_THROW(c.LoadFile(broken), TBidError);
    EXPECT_FALSE(c.HoldsDocument());
    EXPECT_FALSE(c.LoadFileReporting(broken));
    EXPECT_EQ(prompt.lastText(), QStringLiteral("Error loading ") + broken);
    // After a failed load no file path is kept.
    EXPECT_TRUE(c.FilePath().isEmpty());
    prompt.clear();
    // An empty path returns false without any message; a missing file must only return false.
    EXPECT_FALSE(c.LoadFileReporting(QString()));
    EXPECT_TRUE(prompt.shown().isEmpty()); // no message for an empty path
    EXPECT_FALSE(c.LoadFileReporting(tempDir() + QStringLiteral("/missing.xlsx")));
}

// A small file that would expand beyond what a document may cost, and a
// document with more paragraphs than the editor can lay out, are refused
// with a message that says so; the container stays empty and usable.
TEST(Container, DocumentsTooLargeToShowAreRefusedWithAMessage)
{
    // A real python-docx document is the base, so every part except the replaced body stays valid.
    const QByteArray normal = readFile(makeDocx(QStringLiteral("normal.docx")));
    // The result is a copy of that package whose main document part is count copies of paragraph.
    // It is written under name in the temporary directory, and the path is returned.
    const auto withBody = [&normal](const QByteArray &paragraph, qsizetype count, const QString &name) {
        TOpcPackage package;
        package.readBytes(normal);
        QByteArray xml = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
        xml.reserve(xml.size() + paragraph.size() * count + 64);
        // Seed 3 makes the file the same on every run. The spaces added at random keep the body
        // from being one exactly repeating run.
        QRandomGenerator random(3);
        for (qsizetype i = 0; i < count; ++i) {
            xml += paragraph;
            // bounded(4) is 0 about one time in four, so roughly a quarter of the paragraphs get a
            // trailing space.
            if (random.bounded(4) == 0)
                xml += ' '; // compresses about as well as real documents
        }
        xml += "</w:body></w:document>";
        package.setPart(package.mainDocumentPart(), xml);
        const QString path = tempDir() + u'/' + name;
        package.writeFile(path);
        return path;
    };
    struct Case { QString path; QString says; };
    // The first case has 7,000,000 empty paragraphs: the file is small, but its expanded size must
    // pass the 1024 MB limit named in the message. The second has one paragraph more than
    // MaxParagraphsShown, each with a run of text.
    const Case cases[] = {
        {withBody("<w:p/>", 7000000, QStringLiteral(u"空段落.docx")), QStringLiteral(u"内存超过了1024 MB的上限")},
        {withBody("<w:p><w:r><w:t>1</w:t></w:r></w:p>", TBidContainer::MaxParagraphsShown + 1, QStringLiteral(u"段落太多.docx")),
         QStringLiteral(u"超出编辑器能显示的上限")},
    };
    TBidContainer c;
    // One container serves both cases. Each refusal must leave it empty and able to load again.
    for (const Case &k : cases) {
        try {
            c.LoadFile(k.path);
            ADD_FAILURE() << k.path.toStdString() << " was shown";
        } catch (const TBidError &e) {
            // The message must contain the file name without its directory, as well as the reason
            // for that case.
            EXPECT_TRUE(e.message().contains(QFileInfo(k.path).fileName())) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(k.says)) << e.message().toStdString();
        }
        EXPECT_FALSE(c.HoldsDocument());
    }
    // After both refusals, an ordinary document still loads into the same container.
    c.LoadFile(makeDocx(QStringLiteral("after.docx")));
    EXPECT_TRUE(c.HoldsDocument());
}

TEST(Container, ModifiedOnlyWhileActiveAndChanged)
{
    const QString doc = tempDir() + QStringLiteral("/modified.docx");
    writeFile(doc, readFile(qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/BlankDoc.docx")));
    TBidContainer c;
    c.LoadFile(doc);
    EXPECT_FALSE(c.IsDocumentModified());
    c.ActivateDocument();
    // Activating the document does not count as a change.
    EXPECT_FALSE(c.IsDocumentModified());
    // A tool types through the object model.
    c.Application()->Selection().TypeText(QStringLiteral(u"工具写入的文字"));
    EXPECT_TRUE(c.IsDocumentModified());
    // A document that was deactivated reports itself not modified.
    c.DeactivateDocument();
    EXPECT_FALSE(c.IsDocumentModified());
    c.ActivateDocument();
    // After reactivation the flag is set again, so the change was kept while the document was
    // inactive.
    EXPECT_TRUE(c.IsDocumentModified());
    c.SaveAsDocument(tempDir() + QStringLiteral("/modified-saved.docx"));
    // Saving under a new name clears the flag.
    EXPECT_FALSE(c.IsDocumentModified());
    // Typing in the editor.
    QTest::keyClicks(c.WordEditor()->view(), QStringLiteral("abc"));
    EXPECT_TRUE(c.IsDocumentModified());

    // Spreadsheets the same way.
    const QString sheet = tempDir() + QStringLiteral("/modified.xlsx");
    writeFile(sheet, SheetTemplate::blankWorkbook(false));
    // A new load into the same container starts unmodified, even though the previous document had
    // unsaved changes.
    c.LoadFile(sheet);
    c.ActivateDocument();
    EXPECT_FALSE(c.IsDocumentModified());
    // Writing into the workbook directly, not through the grid, also counts as a change.
    c.Workbook()->sheet(0).setInput(0, 0, QStringLiteral("1"));
    EXPECT_TRUE(c.IsDocumentModified());
    c.DeactivateDocument();
    EXPECT_FALSE(c.IsDocumentModified());
}

TEST(Container, ToolbarsAreShownHiddenAndToggled)
{
    const QString doc = tempDir() + QStringLiteral("/bars.docx");
    writeFile(doc, readFile(qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/BlankDoc.docx")));
    TBidContainer c;
    c.resize(900, 600);
    // The container is shown because isVisible is false for every child of a hidden window, and
    // the test could not tell the toolbars' states apart.
    c.show();
    c.LoadFile(doc);
    c.ActivateDocument();
    QToolBar *standard = c.WordEditor()->toolBar(QStringLiteral("Standard"));
    QToolBar *formatting = c.WordEditor()->toolBar(QStringLiteral("Formatting"));
    EXPECT_TRUE(standard->isVisible());
    // ShowCommandBar hides one bar by name and leaves the other visible.
    c.ShowCommandBar(QStringLiteral("Standard"), false);
    EXPECT_FALSE(standard->isVisible());
    EXPECT_TRUE(formatting->isVisible());
    // The first toggle hides the Formatting bar and the second shows it again; only Formatting is
    // checked, because Standard was already hidden by hand.
    c.ToggleToolbars();
    EXPECT_FALSE(formatting->isVisible());
    c.ToggleToolbars();
    EXPECT_TRUE(formatting->isVisible());
}

TEST(Container, LegacyFilesWithoutAConverterShowANoteAndKeepTheirBytes)
{
    // The converter is set on the class, not on one container. Clearing it makes this test
    // independent of what another test installed.
    TBidContainer::SetLegacyConverter(nullptr);
    // An eight-byte header followed by 1024 filler bytes. The test only needs these exact bytes to
    // come back unchanged.
    QByteArray legacy("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    legacy += QByteArray(1024, '\x01');
    const QString path = tempDir() + QStringLiteral("/旧版文档.doc");
    writeFile(path, legacy);
    TBidContainer c;
    c.LoadFile(path);
    EXPECT_TRUE(c.HoldsDocument());
    EXPECT_EQ(c.Application(), nullptr);
    // The file view holds at least four labels, and one of them must carry LegacyNote.
    EXPECT_EQ(c.FileView()->findChildren<QLabel *>().size() >= 4, true);
    bool noteShown = false;
    for (QLabel *l : c.FileView()->findChildren<QLabel *>())
        noteShown |= l->text() == TBidContainer::LegacyNote;
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(TBidContainer::LegacyNote, u"需要安装LibreOffice才能显示旧版文档，可用外部程序打开。");
    // Activating a document shown only as a note does not mark it modified.
    c.ActivateDocument();
    EXPECT_FALSE(c.IsDocumentModified());
    const QString out = tempDir() + QStringLiteral("/legacy-out.doc");
    c.SaveAsDocument(out);
    // Save As writes the original bytes back exactly, because nothing was converted.
    EXPECT_EQ(readFile(out), legacy);
}

TEST(Container, LegacyFilesGoThroughTheInstalledConverter)
{
    QByteArray legacy("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    legacy += QByteArray(512, '\x02');
    const QString path = tempDir() + QStringLiteral("/旧版表格.xls");
    writeFile(path, legacy);
    QStringList asked;
    // The converter receives the file and its kind (1 here, from the .xls suffix) and returns the
    // path of a converted file. It writes a blank workbook with a marker text in the first cell,
    // so the test can tell that the converted file is the one shown.
    TBidContainer::SetLegacyConverter([&](const QString &file, int kind, QString *) {
        asked << QStringLiteral("%1:%2").arg(QFileInfo(file).fileName()).arg(kind);
        const QString converted = tempDir() + QStringLiteral("/converted.xlsx");
        TSheetWorkbook wb;
        wb.loadBytes(SheetTemplate::blankWorkbook(false));
        wb.sheet(0).setInput(0, 0, QStringLiteral(u"转换后的内容"));
        wb.saveFile(converted);
        return converted;
    });
    TBidContainer c;
    c.LoadFile(path);
    // The converter is cleared right after loading so that later tests see none.
    TBidContainer::SetLegacyConverter(nullptr);
    // The converter must be called exactly once, with the file name and kind 1.
    EXPECT_EQ(asked, QStringList{QStringLiteral(u"旧版表格.xls:1")});
    ASSERT_NE(c.Workbook(), nullptr);
    EXPECT_EQ(c.Workbook()->sheet(0).displayText(0, 0), u"转换后的内容");
}

TEST(Container, ADrawingIsLinkedAndItsChangesAreReported)
{
    const QString dwg = tempDir() + QStringLiteral("/site.dwg");
    // The drawing is linked, so the container keeps reading this very path, and rewriting it from
    // outside must count as a change.
    writeFile(dwg, QByteArray("AC1027 first"));
    TBidContainer c;
    c.LoadFile(dwg);
    EXPECT_FALSE(c.IsDocumentModified());
    QTest::qWait(1100); // file times have whole seconds on some file systems
    writeFile(dwg, QByteArray("AC1027 changed by the drawing program"));
    // Modified is now true without any call on the container; the only change is the newer file on
    // disk.
    EXPECT_TRUE(c.IsDocumentModified());
    // Written back from the linked file itself.
    const QString out = tempDir() + QStringLiteral("/site-back.dwg");
    c.SaveAsDocument(out);
    EXPECT_EQ(readFile(out), QByteArray("AC1027 changed by the drawing program"));
    // Saving clears the flag again.
    EXPECT_FALSE(c.IsDocumentModified());
}
