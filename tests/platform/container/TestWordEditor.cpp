// The word-processor editor over engine documents: what it shows, what an
// edit changes in the saved package (only the edited paragraph), and the
// tools' object model working on the same document.
#include "ContainerTestSupport.h"
#include "support/ScriptedPrompt.h"

#include "platform/container/BidContainer.h"
#include "platform/container/DocxSplice.h"
#include "platform/container/TableNesting.h"
#include "platform/container/WordEditor.h"
#include "platform/container/WordLists.h"
#include "platform/container/WordPageView.h"
#include "platform/container/WordViewTypes.h"
#include "platform/core/BidError.h"
#include "platform/word/DocxChecker.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordTables.h"
#include "platform/word/WordSelection.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QSet>
#include <QTextLayout>

#include <QTextFrame>
#include <gtest/gtest.h>

using namespace ContainerTest;

namespace {

// Holds a package's word/document.xml together with the ranges and element names that
// TDocxSplice::scanBody reports for the body's children. Two saves can then be compared block by
// block, and the bytes around the blocks can be compared too.
struct Body
{
    QByteArray xml;
    std::vector<TDocxSplice::Range> ranges;
    std::vector<QByteArray> names;
    // Returns the bytes of range i, from start up to but not including end. The vector is indexed
    // with operator[], so i must be below ranges.size().
    QByteArray child(size_t i) const { return xml.mid(ranges[i].start, ranges[i].end - ranges[i].start); }
};

// Reads document.xml from the package and splits its body with scanBody. A failed scan is only
// recorded as a test failure: the Body is still returned with whatever ranges scanBody left in it.
// The start and tail values scanBody hands back are dropped here.
Body bodyOf(const QString &docx)
{
    Body b;
    b.xml = packagePart(docx, QStringLiteral("word/document.xml"));
    int start = 0, tail = 0;
    EXPECT_TRUE(TDocxSplice::scanBody(b.xml, b.ranges, b.names, start, tail));
    return b;
}

// Places the view's cursor at the end of the first block whose text contains `text`.
QTextCursor cursorAfter(TBidContainer &c, const QString &text)
{
    QTextDocument *doc = c.WordEditor()->textDocument();
    // Blocks are walked in document order, and QTextDocument's block list also runs through table
    // cells, so the first block containing the text wins even when it sits in a cell.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.text().contains(text)) {
            QTextCursor cursor(b);
            cursor.movePosition(QTextCursor::EndOfBlock);
            // The view's cursor is set as well as returned. Later key clicks and typeText then act
            // at this spot, and callers that insert through the returned copy edit the same
            // document.
            c.WordEditor()->view()->setTextCursor(cursor);
            return cursor;
        }
    // When nothing matches, the test is marked failed but keeps running with a cursor at the
    // document start. Later checks then report their own failures instead of crashing.
    ADD_FAILURE() << "no block with " << text.toStdString();
    return QTextCursor(doc);
}

// A Python script run over a saved file. It prints one line per paragraph with the style name, the
// text and a B or - per run for bold. It then prints each top-level table's cell texts row by row
// and the inline picture count. Any change to paragraphs, runs, tables or pictures between two
// files shows up as different output.
const char *ReadAll = R"(
import docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print(p.style.name, '|', p.text, '|', ''.join('B' if r.bold else '-' for r in p.runs))
for t in d.tables:
    print('table', [[c.text for c in r.cells] for r in t.rows])
print('pictures', len(d.inline_shapes))
)";

// Each test gets a fresh container holding the source.docx written by makeDocx, loaded and
// activated. The whole fixture is skipped without python-docx, because the checks read the saved
// files with it.
class WordEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!havePythonModule("docx"))
            GTEST_SKIP() << "python3-docx is not installed";
        source = makeDocx(QStringLiteral("source.docx"));
        // The fixed size gives the view a known width, so the layout and the images grabbed from
        // it come out the same each run.
        container.resize(1000, 800);
        container.LoadFile(source);
        container.ActivateDocument();
    }
    // Members are destroyed in reverse order, so the container goes before the prompt. Tests read
    // lastText() from the prompt to see the messages the editor showed.
    TScriptedPrompt prompt;
    QString source;
    TBidContainer container;
};

} // namespace

TEST_F(WordEditorTest, ShowsTheDocument)
{
    QTextDocument *doc = container.WordEditor()->textDocument();
    const QString text = doc->toPlainText();
    EXPECT_TRUE(text.contains(u"第一章 工程概况"));
    EXPECT_TRUE(text.contains(u"本工程位于某市开发区，总建筑面积12000平方米。"));
    EXPECT_TRUE(text.contains(u"最后一段：质量目标为合格。"));
    // Each flag is taken from the block or fragment that matches the given text, so a later
    // matching block overwrites an earlier one's result.
    bool heading = false, bold = false, centred = false, table = false, picture = false, bullet = false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.text() == u"第一章 工程概况")
            heading = b.blockFormat().headingLevel() == 1;
        if (b.text() == u"居中的一段文字。")
            centred = b.blockFormat().alignment() & Qt::AlignHCenter;
        // A list item is recognised by a non-empty label in the block's user data cast to
        // TWordBlockData. A block without user data counts as no bullet.
        if (b.text().contains(u"施工图纸"))
            bullet = b.userData() && !static_cast<TWordBlockData *>(b.userData())->label.isEmpty();
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == u"某市开发区")
                bold = it.fragment().charFormat().fontWeight() >= QFont::Bold;
            // Pictures are found as image character formats on any fragment of any block,
            // including blocks inside table cells.
            if (it.fragment().charFormat().isImageFormat())
                picture = true;
        }
        // currentTable() is non-null for a cursor in a table cell block, so this finds the
        // source's table wherever it sits.
        if (QTextCursor(b).currentTable())
            table = true;
    }
    EXPECT_TRUE(heading);
    EXPECT_TRUE(bold);
    EXPECT_TRUE(centred);
    EXPECT_TRUE(table);
    EXPECT_TRUE(picture);
    EXPECT_TRUE(bullet);
    // The tools show the format at the cursor.
    const QTextCharFormat f = container.WordEditor()->view()->currentCharFormat();
    EXPECT_EQ(f.fontPointSize(), 14);
    // The second combo box on the Formatting toolbar is treated as the font box. With Chinese text
    // at the cursor it must name the East Asian font.
    EXPECT_EQ(container.WordEditor()->toolBar(QStringLiteral("Formatting"))->findChildren<QComboBox *>().at(1)->currentText(), u"宋体"); // Chinese text shows its Chinese font
    grab(&container, QStringLiteral("word-editor.png"));
}

TEST_F(WordEditorTest, SavingWithoutChangesKeepsTheFileAsItWas)
{
    const QString out = tempDir() + QStringLiteral("/unchanged.docx");
    container.SaveAsDocument(out);
    // Byte-for-byte equality: a save with no edits must write the source package back exactly, not
    // merely an equivalent one.
    EXPECT_EQ(readFile(out), readFile(source));
    // A second check reads both files with ReadAll.
    EXPECT_EQ(runPython(out, QString::fromUtf8(ReadAll)), runPython(source, QString::fromUtf8(ReadAll)));
}

TEST_F(WordEditorTest, EditingOneParagraphChangesOnlyThatParagraph)
{
    QTextCursor c = cursorAfter(container, QStringLiteral(u"最后一段"));
    // The text is appended at the end of the last paragraph through the cursor copy that
    // cursorAfter returned.
    c.insertText(QStringLiteral(u"已补充。"));
    EXPECT_TRUE(container.IsDocumentModified());
    const QString out = tempDir() + QStringLiteral("/edited.docx");
    container.SaveAsDocument(out);

    // Both bodies are split into top-level blocks. Equal counts show that the edit neither added
    // nor removed a block.
    const Body before = bodyOf(source), after = bodyOf(out);
    ASSERT_EQ(before.ranges.size(), after.ranges.size());
    int differing = 0;
    for (size_t i = 0; i < before.ranges.size(); ++i)
        if (before.child(i) != after.child(i)) {
            ++differing;
            EXPECT_TRUE(QString::fromUtf8(after.child(i)).contains(u"最后一段：质量目标为合格。已补充。"));
            // The paragraph keeps its properties.
            const QByteArray pPrBefore = before.child(i).mid(0, before.child(i).indexOf("<w:r"));
            EXPECT_TRUE(after.child(i).startsWith(pPrBefore)) << after.child(i).toStdString();
        }
    EXPECT_EQ(differing, 1);
    // Everything outside the body's blocks too.
    EXPECT_EQ(before.xml.left(before.ranges.front().start), after.xml.left(after.ranges.front().start));
    EXPECT_EQ(before.xml.mid(before.ranges.back().end), after.xml.mid(after.ranges.back().end));
    QString expected = runPython(source, QString::fromUtf8(ReadAll));
    // The expected reader output is the source's with only that paragraph's text changed. The
    // trailing " |" ties the match to the paragraph's text column.
    expected.replace(QStringLiteral(u"最后一段：质量目标为合格。 |"), QStringLiteral(u"最后一段：质量目标为合格。已补充。 |"));
    EXPECT_EQ(runPython(out, QString::fromUtf8(ReadAll)), expected);
}

TEST_F(WordEditorTest, FormattingHeadingsAndNewParagraphsReachTheFile)
{
    TWordEditor *editor = container.WordEditor();
    // Bold on a word of the last paragraph.
    QTextCursor c = cursorAfter(container, QStringLiteral(u"最后一段"));
    c.movePosition(QTextCursor::StartOfBlock);
    // Selects the first four characters of the last paragraph.
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 4);
    editor->view()->setTextCursor(c);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // mergeCharFormat changes only the weight of the selection and leaves font and size as they
    // were.
    c.mergeCharFormat(bold);
    // A new paragraph typed after the heading, then made a level-2 heading.
    cursorAfter(container, QStringLiteral(u"第一章 工程概况"));
    // Enter at the end of the heading starts a new paragraph. The text is typed into it, and then
    // applyHeading(2) restyles the paragraph the cursor is in.
    QTest::keyClick(editor->view(), Qt::Key_Return);
    typeText(editor->view(), QStringLiteral(u"新加的标题"));
    editor->applyHeading(2);
    const QString out = tempDir() + QStringLiteral("/formatted.docx");
    container.SaveAsDocument(out);
    const QString read = runPython(out, QString::fromUtf8(ReadAll));
    EXPECT_TRUE(read.contains(u"Heading 1 | 第一章 工程概况 |")) << read.toStdString();
    EXPECT_TRUE(read.contains(u"Heading 2 | 新加的标题 |")) << read.toStdString();
    // "B-" means two runs: the bold first four characters and an unbold remainder. The bold
    // stretch must be written as a run of its own.
    EXPECT_TRUE(read.contains(u"| 最后一段：质量目标为合格。 | B-")) << read.toStdString();
}

TEST_F(WordEditorTest, TablesAndPicturesAreEditedInPlace)
{
    TWordEditor *editor = container.WordEditor();
    QTextCursor c = cursorAfter(container, QStringLiteral(u"格11"));
    // Stops the test if the found block is not in a table cell, since the expected output below is
    // a row of that table.
    ASSERT_TRUE(c.currentTable());
    c.insertText(QStringLiteral(u"改"));
    // A new table and a picture after the last paragraph.
    cursorAfter(container, QStringLiteral(u"最后一段"));
    editor->insertTable(2, 2);
    typeText(editor->view(), QStringLiteral(u"新表"));
    cursorAfter(container, QStringLiteral(u"最后一段"));
    container.InsertPicture(dataPath(QStringLiteral("plan.bmp")));
    const QString out = tempDir() + QStringLiteral("/tables.docx");
    container.SaveAsDocument(out);
    const QString read = runPython(out, QString::fromUtf8(ReadAll));
    EXPECT_TRUE(read.contains(u"['格10', '格11改', '格12']")) << read.toStdString();
    EXPECT_TRUE(read.contains(u"table [['新表', ''], ['', '']]")) << read.toStdString();
    // Two pictures: the one the source already held and the inserted plan.bmp.
    EXPECT_TRUE(read.contains(u"pictures 2")) << read.toStdString();
}

TEST_F(WordEditorTest, ToolsDriveTheDocumentTheUserSees)
{
    cursorAfter(container, QStringLiteral(u"居中的一段文字"));
    // Application gives the object model the tools use. Its active document must be the
    // container's document, so the tools and the view act on one model.
    TWordApplication *app = container.Application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->ActiveDocument(), container.Document());
    // The tool's selection starts where the view's cursor was put, so its text lands right after
    // that paragraph's full stop.
    app->Selection().TypeText(QStringLiteral(u"（工具插入）"));
    // Once the tool hands back control the view shows its change.
    QTest::qWait(10);
    EXPECT_TRUE(container.WordEditor()->textDocument()->toPlainText().contains(u"居中的一段文字。（工具插入）"));
    // The user goes on typing; the tool's text and the user's both reach the file.
    typeText(container.WordEditor()->view(), QStringLiteral(u"再写"));
    const QString out = tempDir() + QStringLiteral("/tool.docx");
    container.SaveAsDocument(out);
    EXPECT_TRUE(runPython(out, QString::fromUtf8(ReadAll)).contains(u"居中的一段文字。（工具插入）再写"));
}

TEST_F(WordEditorTest, WhatTheEditorCannotShowIsKept)
{
    // A bookmark and a field in a paragraph, written by python-docx's XML layer.
    const QString marked = tempDir() + QStringLiteral("/marked.docx");
    // The script receives the target path as sys.argv[1]. It builds the bookmark and the PAGE
    // field from raw XML elements that it appends to the paragraph.
    runPython(marked, QStringLiteral(R"(
import docx
from docx.oxml import parse_xml
d = docx.Document()
p = d.add_paragraph('带书签的段落')
ns = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
p._p.insert(1, parse_xml('<w:bookmarkStart %s w:id="7" w:name="要点"/>' % ns))
p._p.append(parse_xml('<w:bookmarkEnd %s w:id="7"/>' % ns))
for x in ['<w:r %s><w:fldChar w:fldCharType="begin"/></w:r>', '<w:r %s><w:instrText> PAGE </w:instrText></w:r>',
          '<w:r %s><w:fldChar w:fldCharType="separate"/></w:r>', '<w:r %s><w:t>3</w:t></w:r>',
          '<w:r %s><w:fldChar w:fldCharType="end"/></w:r>']:
    p._p.append(parse_xml(x % ns))
d.add_paragraph('另一段')
d.save(sys.argv[1])
)"));
    // A container of its own, because this file is loaded instead of the fixture's source.docx.
    TBidContainer c;
    c.LoadFile(marked);
    c.ActivateDocument();
    EXPECT_TRUE(c.WordEditor()->textDocument()->toPlainText().contains(u"带书签的段落"));
    // The field's instruction text must not appear in the view.
    EXPECT_FALSE(c.WordEditor()->textDocument()->toPlainText().contains(u"PAGE"));
    QTextCursor cur = cursorAfter(c, QStringLiteral(u"带书签"));
    cur.movePosition(QTextCursor::StartOfBlock);
    // The edit goes at the very start of the paragraph, ahead of the bookmark and field markup
    // that sits further along in the XML.
    cur.insertText(QStringLiteral(u"修改："));
    const QString out = tempDir() + QStringLiteral("/marked-edited.docx");
    c.SaveAsDocument(out);
    const QByteArray xml = packagePart(out, QStringLiteral("word/document.xml"));
    // The raw XML is checked: the bookmark's start and end, the field's instruction (now written
    // with xml:space="preserve") and its separator all survive, and the new text joins the old as
    // one string.
    EXPECT_TRUE(xml.contains("w:name=\"要点\""));
    EXPECT_TRUE(xml.contains("<w:bookmarkEnd w:id=\"7\"/>"));
    EXPECT_TRUE(xml.contains("<w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"));
    EXPECT_TRUE(xml.contains("w:fldCharType=\"separate\""));
    EXPECT_TRUE(QString::fromUtf8(xml).contains(u"修改：带书签的段落"));
}

TEST(WordEditorLook, ADocumentMadeByAToolOnPages)
{
    TScriptedPrompt prompt;
    const QString path = tempDir() + QStringLiteral("/tool-made.docx");
    writeFile(path, QByteArray());
    TBidContainer c;
    c.resize(1100, 850);
    // Shown on screen, unlike the fixture's container, so the scrolling and images below come from
    // a visible, laid-out view.
    c.show();
    c.LoadFile(path); // an empty file: a new document
    c.ActivateDocument();
    TWordApplication *app = c.Application();
    TWordSelection &s = app->Selection();
    auto doc = app->ActiveDocument();
    s.TypeText(QStringLiteral(u"第一章 施工组织设计"));
    // The style is set on the last paragraph after its text is typed and before TypeParagraph
    // starts the next one. The next paragraph is then set to Normal explicitly.
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("heading 1"));
    s.TypeParagraph();
    s.TypeText(QStringLiteral(u"一、工程概况"));
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("heading 2"));
    s.TypeParagraph();
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("Normal"));
    for (int i = 0; i < 12; ++i) {
        s.TypeText(QStringLiteral(u"本工程为某市政道路改造工程，全长2.3公里，主要包括道路、排水、照明及绿化工程。"
                                  u"施工期间须保证交通通行，分段分幅组织施工，确保工期和质量目标。"));
        s.TypeParagraph();
    }
    // Tables().Add at the selection's range makes a 3 by 4 table. The loop below fills its twelve
    // cells in row order, moving right by cell between them.
    auto table = doc->Tables().Add(s.Range(), 3, 4);
    const char16_t *cells[] = {u"序号", u"设备名称", u"型号", u"数量", u"1", u"挖掘机", u"PC200", u"2", u"2", u"压路机", u"XS202", u"1"};
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("Normal"));
    for (int i = 0; i < 12; ++i) {
        s.TypeText(QString::fromUtf16(cells[i]));
        // No move after the twelfth cell, so the selection stays in the last cell until EndKey
        // takes it out.
        if (i < 11)
            s.MoveRight(Wd::Cell);
    }
    // EndKey with Story moves to the end of the document, outside the table, so the heading that
    // follows is not typed into a cell.
    s.EndKey(Wd::Story);
    s.TypeText(QStringLiteral(u"二、施工部署"));
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("heading 2"));
    s.TypeParagraph();
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("Normal"));
    for (int i = 0; i < 20; ++i) {
        s.TypeText(QStringLiteral(u"项目经理部下设工程技术部、质量安全部、物资设备部和综合办公室，各部门职责明确，分工协作。"));
        s.TypeParagraph();
    }
    (void)table;
    QTest::qWait(20);
    // The view is grabbed at the top and again scrolled 900 pixels down. The only check is that
    // the last heading reached the view.
    c.WordEditor()->view()->verticalScrollBar()->setValue(0);
    grab(&c, QStringLiteral("word-tool-made.png"));
    c.WordEditor()->view()->verticalScrollBar()->setValue(900);
    grab(&c, QStringLiteral("word-tool-made-page-break.png"));
    EXPECT_TRUE(c.WordEditor()->textDocument()->toPlainText().contains(u"二、施工部署"));
}

TEST(WordEditorEditing, EnterAfterAHeadingStartsBodyTextAndPageBreaksStayInTheirParagraph)
{
    TScriptedPrompt prompt;
    const QString path = tempDir() + QStringLiteral("/enter.docx");
    writeFile(path, QByteArray());
    TBidContainer c;
    c.resize(900, 700);
    c.LoadFile(path);
    c.ActivateDocument();
    TWordApplication *app = c.Application();
    auto doc = app->ActiveDocument();
    app->Selection().TypeText(QStringLiteral(u"第二章 质量保证措施"));
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("heading 1"));
    app->Selection().TypeParagraph();
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("Normal"));
    app->Selection().TypeText(QStringLiteral(u"分页前"));
    // The break goes between the two typed pieces of the Normal paragraph. The saved file must
    // show one page break in it.
    app->Selection().InsertBreak(7);
    app->Selection().TypeText(QStringLiteral(u"分页后"));
    QTest::qWait(10);
    // The text after the break is shown on the next page as a block continuing the paragraph.
    QTextDocument *view = c.WordEditor()->textDocument();
    // Three blocks: the heading, the text before the break and the text after it. The view keeps
    // the text after the break as a separate block.
    EXPECT_EQ(view->blockCount(), 3);
    // Enter at the end of the heading: the new paragraph is body text.
    cursorAfter(c, QStringLiteral(u"质量保证措施"));
    // Enter at the heading's end starts the paragraph that the expected output lists as Normal.
    QTest::keyClick(c.WordEditor()->view(), Qt::Key_Return);
    typeText(c.WordEditor()->view(), QStringLiteral(u"正文段落"));
    // Editing after the break keeps the paragraph one paragraph with its break.
    QTextCursor after = cursorAfter(c, QStringLiteral(u"分页后"));
    after.insertText(QStringLiteral(u"（补）"));
    const QString out = tempDir() + QStringLiteral("/enter-out.docx");
    c.SaveAsDocument(out);
    // The script prints each paragraph's style, its text and the number of page-type w:br elements
    // inside it.
    const QString read = runPython(out, QStringLiteral(R"(
import docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print(p.style.name, '|', p.text, '|', len(p._p.xpath('.//w:br[@w:type="page"]')))
)"));
    // The break paragraph stays one Normal paragraph, with python-docx showing the break as a
    // newline in its text and one page break counted. The new body paragraph sits between the
    // heading and it.
    EXPECT_EQ(read, QStringLiteral(u"Heading 1 | 第二章 质量保证措施 | 0\nNormal | 正文段落 | 0\nNormal | 分页前\n分页后（补） | 1\n"))
        << read.toStdString();
}

TEST(WordEditorEditing, UndoReturnsTheTextAndTheFileFollows)
{
    TScriptedPrompt prompt;
    const QString path = tempDir() + QStringLiteral("/undo.docx");
    writeFile(path, QByteArray());
    TBidContainer c;
    c.LoadFile(path);
    c.ActivateDocument();
    // The starting text comes from the tool API, with a short wait so the view takes it before the
    // cursor is placed.
    c.Application()->Selection().TypeText(QStringLiteral(u"原文"));
    QTest::qWait(10);
    cursorAfter(c, QStringLiteral(u"原文"));
    typeText(c.WordEditor()->view(), QStringLiteral(u"加字"));
    EXPECT_TRUE(c.IsDocumentModified()); // the edit reaches the model
    // Two undos are applied. The text must end exactly as the tool left it, so the typing is
    // undone and the tool's text is not.
    c.WordEditor()->view()->undo();
    c.WordEditor()->view()->undo();
    EXPECT_EQ(c.WordEditor()->textDocument()->toPlainText(), u"原文");
    const QString out = tempDir() + QStringLiteral("/undo-out.docx");
    c.SaveAsDocument(out);
    // Paragraphs are joined by "|". A single paragraph prints with no separator, just its text and
    // a newline.
    EXPECT_EQ(runPython(out, QStringLiteral("import docx\nprint('|'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))")),
              QStringLiteral(u"原文\n"));
}

// The block starting with `text` that lies in the most tables, and how many.
std::pair<QTextBlock, int> deepestBlock(QTextDocument *doc, const QString &text)
{
    // Depth starts at -1, so any matching block beats it, even one outside tables at depth 0. An
    // invalid block with -1 means no block starts with the text.
    std::pair<QTextBlock, int> found{QTextBlock(), -1};
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const int depth = TableNesting::depthAt(QTextCursor(b));
        // A strictly greater depth is required, so among blocks of equal depth the first in
        // document order is kept.
        if (b.text().startsWith(text) && depth > found.second)
            found = {b, depth};
    }
    return found;
}

TEST_F(WordEditorTest, ATablePastedIntoItsOwnCellsAgainAndAgainStaysEditable)
{
    // Each paste puts the whole table, with all it holds, into its innermost first cell, so the nesting
    // doubles; laying that out takes twice as long for every level. Tables deeper than the view can
    // lay out come in as text, and Enter in the innermost cell still answers.
    TWordEditor *editor = container.WordEditor();
    QTextEdit *view = editor->view();
    QTextDocument *doc = editor->textDocument();
    for (int round = 0; round < 5; ++round) {
        // The innermost "格00" cell belongs to the newest pasted copy. Climbing parentFrame while
        // it is a table reaches the outermost table, which is then copied whole.
        QTextTable *outer = QTextCursor(deepestBlock(doc, QStringLiteral(u"格00")).first).currentTable();
        ASSERT_NE(outer, nullptr);
        while (auto *up = qobject_cast<QTextTable *>(outer->parentFrame()))
            outer = up;
        QTextCursor whole(doc);
        // One position before the first cell and one after the last take in the table frame
        // itself, so the copy carries the table and not only cell text.
        whole.setPosition(outer->firstPosition() - 1);
        whole.setPosition(outer->lastPosition() + 1, QTextCursor::KeepAnchor);
        view->setTextCursor(whole);
        view->copy();
        // Pasting at the start of the innermost "格00" cell puts the whole structure inside itself
        // again each round.
        view->setTextCursor(QTextCursor(deepestBlock(doc, QStringLiteral(u"格00")).first));
        view->paste();
        // Checked every round, so a round that passes the limit stops the test before the next,
        // slower paste.
        ASSERT_LE(TableNesting::deepest(doc), TableNesting::Limit) << round;
    }
    // After five rounds the nesting has reached the limit exactly. Deeper tables were turned into
    // text, as the next check shows.
    EXPECT_EQ(TableNesting::deepest(doc), TableNesting::Limit);
    // The rows of the tables that would have lain deeper, as text.
    EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral(u"格00\t格01\t格02\n格10\t格11\t格12"))) << doc->toPlainText().toStdString();
    // The editor reported the conversion through the prompt. The message states the nesting limit.
    EXPECT_TRUE(prompt.lastText().contains(u"表格最多可以嵌套5层")) << prompt.lastText().toStdString();
    // A table inserted there is refused with a message, and nothing changes.
    const auto [innermost, depth] = deepestBlock(doc, QStringLiteral(u"格"));
    ASSERT_EQ(depth, TableNesting::Limit);
    QTextCursor end(innermost);
    end.movePosition(QTextCursor::EndOfBlock);
    view->setTextCursor(end);
    const QString before = doc->toPlainText();
    // insertTable at that depth throws TBidError instead of nesting one more table, and the
    // document text is left exactly as it was.
    EXPECT_THROW(editor->insertTable(2, 2), TBidError);
    EXPECT_EQ(doc->toPlainText(), before);
    // Enter and typing still work in the innermost cell. The new paragraph stays in that cell at
    // the limit depth.
    QTest::keyClick(view, Qt::Key_Return);
    typeText(view, QStringLiteral(u"最里层"));
    EXPECT_EQ(deepestBlock(doc, QStringLiteral(u"最里层")).second, TableNesting::Limit);
    grab(&container, QStringLiteral("word-editor-pasted-tables.png"));

    const QString out = tempDir() + QStringLiteral("/nested.docx");
    container.SaveAsDocument(out);
    // An empty list from DocxChecker::check means it found no problems in the package.
    EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
    // depth() counts tables within tables through every cell recursively, and texts() gathers
    // every cell paragraph at any depth. The file must nest five deep and hold the typed
    // paragraph.
    EXPECT_EQ(runPython(out, QStringLiteral(R"(
import docx
def depth(tables):
    return max([1 + max([depth(c.tables) for r in t.rows for c in r.cells] + [0]) for t in tables] + [0])
def texts(tables):
    return [p.text for t in tables for r in t.rows for c in r.cells for p in c.paragraphs] + \
           [x for t in tables for r in t.rows for c in r.cells for x in texts(c.tables)]
d = docx.Document(sys.argv[1])
print(depth(d.tables), '最里层' in texts(d.tables))
)")).toStdString(), "5 True\n");
    // Reloading the saved file must show the same text as the edited view, so the text-converted
    // rows and the tables come back as they were.
    TBidContainer again;
    again.LoadFile(out);
    EXPECT_EQ(again.WordEditor()->textDocument()->toPlainText(), doc->toPlainText());
}

TEST_F(WordEditorTest, NestedTablesFromAWebPageComeInAsDeepAsTheViewLaysOut)
{
    // A page laid out with tables seven deep, pasted from a browser into the table's cell.
    QString html = QStringLiteral(u"<p>页面</p>");
    // Each level is a table with three cells: "甲n", a cell holding the next level's table, and
    // "乙n". At level seven that middle cell is empty.
    for (int level = 1; level <= 7; ++level)
        html += QStringLiteral(u"<table border=1><tr><td>甲%1</td><td>").arg(level);
    for (int level = 7; level >= 1; --level)
        html += QStringLiteral(u"</td><td>乙%1</td></tr></table>").arg(level);
    // Only HTML is set on the mime data, so the paste goes through the HTML import. The clipboard
    // takes ownership of the QMimeData.
    auto *mime = new QMimeData;
    mime->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(mime);
    container.WordEditor()->view()->setTextCursor(cursorAfter(container, QStringLiteral(u"格11")));
    container.WordEditor()->view()->paste();
    QTextDocument *doc = container.WordEditor()->textDocument();
    EXPECT_EQ(TableNesting::deepest(doc), TableNesting::Limit);
    // Pasted one table deep: four of its tables stay tables, the rest are rows of text.
    EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral(u"甲5\t甲6\t甲7\t\t乙7\t乙6\t乙5"))) << doc->toPlainText().toStdString();
    EXPECT_TRUE(prompt.lastText().contains(u"已转换为文字")) << prompt.lastText().toStdString();
    const QString out = tempDir() + QStringLiteral("/web.docx");
    container.SaveAsDocument(out);
    EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
    // Each table in a cell is no wider than the cell.
    EXPECT_EQ(runPython(out, QStringLiteral(R"(
import docx
from docx.oxml.ns import qn
body = docx.Document(sys.argv[1]).element.body
inner = body.xpath('.//w:tc//w:tbl')
widths = [(sum(int(g.get(qn('w:w'))) for g in t.xpath('./w:tblGrid/w:gridCol')),
           int(t.xpath('ancestor::w:tc[1]/w:tcPr/w:tcW')[0].get(qn('w:w')))) for t in inner]
print(len(inner), all(w <= cell for w, cell in widths))
)")).toStdString(), "4 True\n");
    TBidContainer again;
    again.LoadFile(out);
    EXPECT_EQ(again.WordEditor()->textDocument()->toPlainText().toStdString(), doc->toPlainText().toStdString());
}

TEST_F(WordEditorTest, TablesNestedDeeperThanTheViewLaysOutAreKeptAsTheyAre)
{
    // A document made elsewhere with tables eight deep: the deepest are shown as a placeholder,
    // and an edit beside them leaves them in the file as they were.
    const QString deep = tempDir() + QStringLiteral("/deep.docx");
    // Eight tables, each added to the first cell of the one before. Cell (0,0) holds "层n" and the
    // next table, and cell (0,1) holds "第n层".
    runPython(deep, QStringLiteral(R"(
import docx
d = docx.Document()
d.add_paragraph('表格之前')
cell = None
for level in range(1, 9):
    t = (d if cell is None else cell).add_table(rows=1, cols=2)
    t.style = 'Table Grid'
    t.cell(0, 1).text = '第%d层' % level
    cell = t.cell(0, 0)
    cell.text = '层%d' % level
d.add_paragraph('表格之后')
d.save(sys.argv[1])
)"));
    TBidContainer c;
    c.LoadFile(deep);
    c.ActivateDocument();
    QTextDocument *doc = c.WordEditor()->textDocument();
    EXPECT_EQ(TableNesting::deepest(doc), TableNesting::Limit);
    const QString shown = doc->toPlainText();
    // Five levels are shown. The sixth level's text is absent from the view.
    EXPECT_TRUE(shown.contains(u"第5层"));
    EXPECT_FALSE(shown.contains(u"第6层"));
    // One edit goes in the deepest shown cell and one in the paragraph after the tables.
    QTextCursor cur = cursorAfter(c, QStringLiteral(u"层5"));
    cur.insertText(QStringLiteral(u"改"));
    cursorAfter(c, QStringLiteral(u"表格之后")).insertText(QStringLiteral(u"。"));
    const QString out = tempDir() + QStringLiteral("/deep-edited.docx");
    c.SaveAsDocument(out);
    EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
    // The script walks down through the first cells, printing per level the first paragraph of
    // (0,0) and the text of (0,1). All eight levels must come back, with only level five edited.
    EXPECT_EQ(runPython(out, QStringLiteral(R"(
import docx
d = docx.Document(sys.argv[1])
t, out = d.tables, []
while t:
    out.append(t[0].cell(0, 0).paragraphs[0].text + '/' + t[0].cell(0, 1).text)
    t = t[0].cell(0, 0).tables
print(' '.join(out), d.paragraphs[-1].text)
)")).toStdString(), "层1/第1层 层2/第2层 层3/第3层 层4/第4层 层5改/第5层 层6/第6层 层7/第7层 层8/第8层 表格之后。\n");
}

// Cells merged across columns are as wide as the columns they cover, and
// keep their shading, also once a paragraph is in them.
TEST_F(WordEditorTest, CellsMergedAcrossColumnsAreAsWideAsTheirColumns)
{
    const QString merged = tempDir() + QStringLiteral("/spans.docx");
    // The first three cells of row 0 are merged into one holding a 14-point run, yellow shading
    // and vertical centring. Row 1 keeps four single cells to measure widths against.
    runPython(merged, QStringLiteral(R"(
import docx, docx.enum.table
from docx.shared import Pt
d = docx.Document()
t = d.add_table(rows=2, cols=4)
t.style = 'Table Grid'
a = t.cell(0, 0).merge(t.cell(0, 2))
a.text = '跨三列'
a.paragraphs[0].runs[0].font.size = Pt(14)
shd = a._tc.get_or_add_tcPr().makeelement(docx.oxml.ns.qn('w:shd'), {docx.oxml.ns.qn('w:fill'): 'FFFF00'})
a._tc.get_or_add_tcPr().append(shd)
a.vertical_alignment = docx.enum.table.WD_ALIGN_VERTICAL.CENTER
t.cell(0, 3).text = '单独'
for i in range(4):
    t.cell(1, i).text = str(i)
d.save(sys.argv[1])
)"));
    TBidContainer c;
    c.resize(1000, 800);
    c.LoadFile(merged);
    c.ActivateDocument();
    QTextDocument *doc = c.WordEditor()->textDocument();
    QTextTable *table = nullptr;
    // The loop stops at the first child frame that casts to QTextTable and leaves table null if
    // none does.
    for (QTextFrame *f : doc->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable *>(f)))
            break;
    ASSERT_TRUE(table);
    const QTextTableCell spanning = table->cellAt(0, 0);
    EXPECT_EQ(spanning.columnSpan(), 3);
    // The shading's fill must arrive as the cell's background colour, and vertical centring as
    // AlignMiddle.
    EXPECT_EQ(spanning.format().background().color(), QColor(255, 255, 0));
    EXPECT_EQ(spanning.format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    // Width is read from the laid-out bounding rect of the cell's first block, so it is the drawn
    // width, not the format's.
    const auto width = [&](const QTextTableCell &cell) {
        return doc->documentLayout()->blockBoundingRect(cell.firstCursorPosition().block()).width();
    };
    double below = 0;
    for (int col = 0; col < 3; ++col)
        below += width(table->cellAt(1, col));
    // Compared with 90% of the three lower cells' sum, which allows for one cell's margins against
    // three cells' margins.
    EXPECT_GT(width(spanning), below * 0.9) << "the merged cell is drawn one column wide";
}

TEST_F(WordEditorTest, ATableInACellTheViewMergedAwayIsKeptWhole)
{
    // A vertically merged cell whose continuation (which the view does not show) holds a table.
    const QString merged = tempDir() + QStringLiteral("/merged.docx");
    // w:vMerge "restart" goes on the top-left cell and a bare vMerge on the one below. The lower
    // cell also holds a nested table that is not shown in the view.
    runPython(merged, QStringLiteral(R"(
import docx, copy
d = docx.Document()
t = d.add_table(rows=2, cols=2)
t.style = 'Table Grid'
t.cell(0, 1).text = '右上'
t.cell(1, 1).text = '右下'
top, below = t.cell(0, 0), t.cell(1, 0)
top.text = '合并'
inner = below.add_table(rows=1, cols=2)
inner.cell(0, 0).text = '藏甲'
inner.cell(0, 1).text = '藏乙'
for c, val in ((top, 'restart'), (below, None)):
    vm = c._tc.get_or_add_tcPr().makeelement(docx.oxml.ns.qn('w:vMerge'), {})
    if val:
        vm.set(docx.oxml.ns.qn('w:val'), val)
    c._tc.get_or_add_tcPr().append(vm)
d.save(sys.argv[1])
)"));
    TBidContainer c;
    c.LoadFile(merged);
    c.ActivateDocument();
    // The continuation cell's table does not reach the view.
    EXPECT_FALSE(c.WordEditor()->textDocument()->toPlainText().contains(u"藏甲"));
    // The edit is in the same table, so that table's XML changes on save while the hidden cell's
    // content must still come through.
    cursorAfter(c, QStringLiteral(u"右上")).insertText(QStringLiteral(u"改"));
    const QString out = tempDir() + QStringLiteral("/merged-edited.docx");
    c.SaveAsDocument(out);
    EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
    // Reads every w:t of tables inside tables. Both texts of the hidden cell must be present.
    EXPECT_EQ(runPython(out, QStringLiteral(R"(
import docx
d = docx.Document(sys.argv[1])
print(d.tables[0].rows[0].cells[1].text, [t.text for t in d.element.body.xpath('.//w:tbl//w:tbl//w:t')])
)")).toStdString(), "右上改 ['藏甲', '藏乙']\n");
}

TEST_F(WordEditorTest, SomeCellsOfATableCopiedElsewhereAreATableOfTheirOwn)
{
    // Two cells of the first row, pasted above the table: the file has them as a table of one row
    // and two columns, and the table they came from as it was.
    QTextEdit *view = container.WordEditor()->view();
    // Selects from the start of cell "格00" to the end of "格01", two cells of the first row.
    QTextCursor cells = cursorAfter(container, QStringLiteral(u"格00"));
    cells.movePosition(QTextCursor::StartOfBlock);
    cells.setPosition(cursorAfter(container, QStringLiteral(u"格01")).position(), QTextCursor::KeepAnchor);
    view->setTextCursor(cells);
    view->copy();
    // Pasted at the end of the paragraph that lies above the table.
    cursorAfter(container, QStringLiteral(u"1.1 编制依据"));
    view->paste();
    const QString out = tempDir() + QStringLiteral("/cells.docx");
    container.SaveAsDocument(out);
    const QString read = runPython(out, QString::fromUtf8(ReadAll));
    // The one-row table is listed first and the original follows unchanged.
    EXPECT_TRUE(read.contains(u"table [['格00', '格01']]\ntable [['格00', '格01', '格02'], ['格10', '格11', '格12']]")) << read.toStdString();
    // Reloading must show the same text as the view, so the written one-row table round-trips.
    TBidContainer again;
    again.LoadFile(out);
    EXPECT_EQ(again.WordEditor()->textDocument()->toPlainText().toStdString(),
              container.WordEditor()->textDocument()->toPlainText().toStdString());
}

TEST_F(WordEditorTest, ATableWhoseCellsTookOtherParagraphsIsWrittenAgain)
{
    // A copy of the table pasted above it takes over the table the file had, the edited one gets a
    // table of its own; once the paste is undone the file's table holds the edited one's paragraphs
    // and must be written from them, not kept from the file.
    QTextEdit *view = container.WordEditor()->view();
    QTextDocument *doc = view->document();
    // The whole table is selected including its frame, as in the nesting test, and copied before
    // "格11" is edited. The copy therefore holds the old text.
    QTextTable *table = cursorAfter(container, QStringLiteral(u"格11")).currentTable();
    ASSERT_NE(table, nullptr);
    QTextCursor whole(doc);
    whole.setPosition(table->firstPosition() - 1);
    whole.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
    view->setTextCursor(whole);
    view->copy();
    cursorAfter(container, QStringLiteral(u"格11")).insertText(QStringLiteral(u"改"));
    // Pasted at the start of the centred paragraph, above the table.
    QTextCursor above = cursorAfter(container, QStringLiteral(u"居中的一段文字"));
    above.movePosition(QTextCursor::StartOfBlock);
    view->setTextCursor(above);
    view->paste();
    const QString pasted = tempDir() + QStringLiteral("/pasted.docx");
    container.SaveAsDocument(pasted);
    // After the paste the file has the unedited copy first, with the edited table directly after
    // it.
    EXPECT_TRUE(runPython(pasted, QString::fromUtf8(ReadAll)).contains(u"['格10', '格11', '格12']]\ntable [['格00', '格01', '格02'], ['格10', '格11改', '格12']]"));
    // Undo removes the pasted copy.
    view->undo();
    const QString out = tempDir() + QStringLiteral("/undone.docx");
    container.SaveAsDocument(out);
    const QString read = runPython(out, QString::fromUtf8(ReadAll));
    // The edited table must now be the last table listed before the picture count, and the count
    // must be one.
    EXPECT_TRUE(read.contains(u"pictures 1") && read.contains(u"table [['格00', '格01', '格02'], ['格10', '格11改', '格12']]\npictures"))
        << read.toStdString();
}

TEST_F(WordEditorTest, RandomEditsAlwaysGiveASoundDocument)
{
    // Typing, deleting across paragraphs and tables, Enter, copy and paste, undo, in a fixed random order:
    // every save is a document the checker and an outside reader accept.
    QRandomGenerator random(quint32(20240601 + qEnvironmentVariableIntValue("EDIT_SEED")));
    QTextEdit *view = container.WordEditor()->view();
    QTextDocument *doc = container.WordEditor()->textDocument();
    // Six rounds plus EDIT_ROUNDS more. Each round makes 25 edits, then saves and checks the file.
    for (int round = 0; round < qEnvironmentVariableIntValue("EDIT_ROUNDS") + 6; ++round) {
        for (int step = 0; step < 25; ++step) {
            QTextCursor c(doc);
            // Draws a position from 0 to characterCount() - 2. The max with 1 keeps bounded()'s
            // bound positive for an almost empty document.
            c.setPosition(int(random.bounded(quint32(std::max(1, doc->characterCount() - 1)))));
            view->setTextCursor(c);
            // bounded(7) yields 0 to 6. Value 5 has no case of its own and falls to default, the
            // bold/normal change.
            switch (random.bounded(7)) {
            case 6: {
                // Copy a stretch (tables and pictures too) and paste it elsewhere.
                c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, int(random.bounded(120)));
                view->setTextCursor(c);
                view->copy();
                QTextCursor to(doc);
                to.setPosition(int(random.bounded(quint32(std::max(1, doc->characterCount() - 1)))));
                view->setTextCursor(to);
                view->paste();
                break;
            }
            case 0:
                typeText(view, QStringLiteral(u"插入"));
                break;
            case 1:
                // Deletes a selection of up to 39 characters, or one character when the drawn
                // length is 0.
                c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, int(random.bounded(40)));
                view->setTextCursor(c);
                QTest::keyClick(view, Qt::Key_Delete);
                break;
            case 2:
                QTest::keyClick(view, Qt::Key_Return);
                break;
            case 3:
                QTest::keyClick(view, Qt::Key_Backspace);
                break;
            case 4:
                view->undo();
                break;
            default: {
                QTextCharFormat f;
                // bounded(2) picks bold or normal weight for a selection of up to nine characters.
                f.setFontWeight(random.bounded(2) ? QFont::Bold : QFont::Normal);
                c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, int(random.bounded(10)));
                c.mergeCharFormat(f);
                break;
            }
            }
        }
        // Pastes into cells never nest tables deeper than the view lays out in good time.
        EXPECT_LE(TableNesting::deepest(doc), TableNesting::Limit) << round;
        const QString out = tempDir() + QStringLiteral("/random-%1.docx").arg(round);
        container.SaveAsDocument(out);
        const QStringList problems = DocxChecker::check(readFile(out));
        EXPECT_TRUE(problems.isEmpty()) << round << ": " << problems.join(u'\n').toStdString();
        // python-docx must open the file and print a paragraph count.
        const QString text = runPython(out, QStringLiteral("import docx\nprint(len(docx.Document(sys.argv[1]).paragraphs))"));
        EXPECT_FALSE(text.trimmed().isEmpty());
        // What the view shows is what the file holds.
        TBidContainer again;
        again.LoadFile(out);
        EXPECT_EQ(again.WordEditor()->textDocument()->toPlainText().toStdString(), doc->toPlainText().toStdString()) << round;
        // With EDIT_DUMP set, a mismatch writes the view text, the file's text, the view's HTML
        // and the package to files. The test then ends, so later rounds cannot overwrite them.
        if (again.WordEditor()->textDocument()->toPlainText() != doc->toPlainText() && qEnvironmentVariableIsSet("EDIT_DUMP")) {
            writeFile(QStringLiteral("/tmp/view.txt"), doc->toPlainText().toUtf8());
            writeFile(QStringLiteral("/tmp/file.txt"), again.WordEditor()->textDocument()->toPlainText().toUtf8());
            writeFile(QStringLiteral("/tmp/view.html"), doc->toHtml().toUtf8());
            QFile::copy(out, QStringLiteral("/tmp/bad.docx"));
            return;
        }
    }
}

TEST_F(WordEditorTest, InsertingATableIsUndoneAndRedoneLikeTyping)
{
    TWordEditor *editor = container.WordEditor();
    QTextEdit *view = editor->view();
    // Counts the root frame's direct child frames; a new top-level table adds one.
    auto tables = [&] { return int(view->document()->rootFrame()->childFrames().size()); };
    const int before = tables();
    cursorAfter(container, QStringLiteral(u"最后一段"));
    typeText(view, QStringLiteral(u"见下表"));
    editor->insertTable(2, 3);
    EXPECT_EQ(tables(), before + 1);
    EXPECT_TRUE(container.IsDocumentModified()); // the table went into the model meanwhile
    // One undo removes the whole table but not the typing just before it, so the insertion is a
    // single undo step.
    view->undo();
    EXPECT_EQ(tables(), before);
    EXPECT_TRUE(view->document()->toPlainText().contains(u"质量目标为合格。见下表")); // typing before it stays
    view->redo();
    ASSERT_EQ(tables(), before + 1);
    // The last child frame of the root is the redone table. Cell (1,2) is the bottom-right cell of
    // the 2 by 3 table.
    view->setTextCursor(static_cast<QTextTable *>(view->document()->rootFrame()->childFrames().last())->cellAt(1, 2).firstCursorPosition());
    typeText(view, QStringLiteral(u"末格"));
    const QString out = tempDir() + QStringLiteral("/table-undo.docx");
    container.SaveAsDocument(out);
    const QString read = runPython(out, QString::fromUtf8(ReadAll));
    EXPECT_TRUE(read.contains(u"table [['', '', ''], ['', '', '末格']]")) << read.toStdString();
    EXPECT_TRUE(read.contains(u"| 最后一段：质量目标为合格。见下表 |")) << read.toStdString();
    EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
}

namespace {

// Per paragraph: text | list (its level's format and text) | indents | line spacing | run colours.
const char *ReadParagraphFormats = R"(
import docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
num = d.part.numbering_part.element
def level(nid, ilvl):
    a = num.xpath('./w:num[@w:numId="%s"]/w:abstractNumId/@w:val' % nid)
    l = num.xpath('./w:abstractNum[@w:abstractNumId="%s"]/w:lvl[@w:ilvl="%s"]' % (a[0], ilvl))[0]
    return l.find(qn('w:numFmt')).get(qn('w:val')) + ' ' + l.find(qn('w:lvlText')).get(qn('w:val'))
ids = {}
for p in d.paragraphs:
    pPr = p._p.pPr
    out = [p.text]
    n = pPr.find(qn('w:numPr')) if pPr is not None else None
    if n is not None:
        nid = n.find(qn('w:numId')).get(qn('w:val'))
        il = n.find(qn('w:ilvl')).get(qn('w:val')) if n.find(qn('w:ilvl')) is not None else '0'
        ids[p.text] = nid
        out.append('list none' if nid == '0' else 'list %s %s' % (il, level(nid, il)))
    for tag in ('w:ind', 'w:spacing'):
        e = pPr.find(qn(tag)) if pPr is not None else None
        if e is not None:
            out.append(tag[2:] + ' ' + ' '.join('%s=%s' % (k.split('}')[1], v) for k, v in sorted(e.attrib.items())))
    colours = [str(r.font.color.rgb) for r in p.runs if r.font.color is not None and r.font.color.rgb is not None]
    if colours:
        out.append('colour ' + ','.join(colours))
    print(' | '.join(out))
print('one list' if ids.get('第一项') == ids.get('第二项') else 'two lists')
)";

// The line of `read` that starts with `text`.
QString lineOf(const QString &read, const QString &text)
{
    // Returns an empty string when no line matches. An empty string contains none of the expected
    // texts, so the check fails.
    for (const QString &line : read.split(u'\n'))
        if (line.startsWith(text))
            return line;
    return QString();
}

void selectBlock(TBidContainer &c, const QString &text)
{
    QTextCursor cursor = cursorAfter(c, text);
    // Extends from the block's end back to its start, so the whole block is selected with the
    // cursor left at its start.
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    c.WordEditor()->view()->setTextCursor(cursor);
}

} // namespace

TEST_F(WordEditorTest, ListsIndentsLineSpacingAndColourReachTheFile)
{
    TWordEditor *editor = container.WordEditor();
    QTextEdit *view = editor->view();
    // Two new paragraphs made a list "一、", the second one level down: "（一）".
    cursorAfter(container, QStringLiteral(u"最后一段"));
    QTest::keyClick(view, Qt::Key_Return);
    typeText(view, QStringLiteral(u"第一项"));
    QTest::keyClick(view, Qt::Key_Return);
    typeText(view, QStringLiteral(u"第二项"));
    // The selection spans both new paragraphs, so applyList makes them one list, as "one list"
    // confirms.
    QTextCursor both = view->textCursor();
    both.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
    view->setTextCursor(both);
    editor->applyList(WordLists::ChineseComma);
    cursorAfter(container, QStringLiteral(u"第二项"));
    // changeIndent(1) on the second item moves it to list level 1.
    editor->changeIndent(1);
    // A bulleted paragraph, and a styled bullet taken off its list.
    selectBlock(container, QStringLiteral(u"居中的一段文字"));
    editor->applyList(WordLists::BulletSquare);
    // The same list type is applied twice to a paragraph that starts as a bullet. The expected
    // "list none" shows the second call takes the paragraph off the list, written as numId 0.
    cursorAfter(container, QStringLiteral(u"施工图纸"));
    editor->applyList(WordLists::Decimal);
    editor->applyList(WordLists::Decimal);
    // Body text: two characters' first-line indent, a fixed line height, a coloured word, a left indent.
    cursorAfter(container, QStringLiteral(u"本工程位于"));
    editor->setFirstLineIndent(true);
    // A fixed 28-point line is written as exact spacing of 28 × 20 = 560 twips.
    editor->applyLineSpacing(28, true);
    QTextCursor word = cursorAfter(container, QStringLiteral(u"本工程位于"));
    word.movePosition(QTextCursor::StartOfBlock);
    // Selects the paragraph's first three characters for the colour.
    word.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 3);
    view->setTextCursor(word);
    editor->applyColor(QColor(0xC0, 0, 0));
    cursorAfter(container, QStringLiteral(u"国家现行"));
    editor->applyList(WordLists::BulletDot);
    editor->applyList(WordLists::BulletDot);
    cursorAfter(container, QStringLiteral(u"最后一段"));
    // The expected left=880 is twice the 440 twips of a two-character indent. The 1.5 lines of
    // auto spacing are written as 1.5 × 240 = 360.
    editor->changeIndent(2);
    editor->applyLineSpacing(1.5, false);

    const QString out = tempDir() + QStringLiteral("/formats.docx");
    container.SaveAsDocument(out);
    EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
    const QString read = runPython(out, QString::fromUtf8(ReadParagraphFormats));
    const struct { const char16_t *start; const char16_t *expected; } cases[] = {
        {u"第一项 |", u"| list 0 chineseCounting %1、"},
        {u"第二项 |", u"| list 1 chineseCounting （%2）"},
        {u"居中的一段文字。 |", u"| list 0 bullet ■"},
        {u"施工图纸及设计说明 |", u"| list none"},
        {u"国家现行施工验收规范 |", u"| list none"},
        // The document's text is 11 points: two characters are 440 twips.
        {u"本工程位于", u"| ind firstLine=440 firstLineChars=200 left=0 right=0 | spacing line=560 lineRule=exact | colour C00000"},
        {u"最后一段", u"| ind firstLine=0 left=880 right=0 | spacing line=360 lineRule=auto"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(lineOf(read, QString::fromUtf16(c.start)).contains(QString::fromUtf16(c.expected)))
            << lineOf(read, QString::fromUtf16(c.start)).toStdString() << "\n" << read.toStdString();
    // The two new items share one numId, so they are numbered as one list.
    EXPECT_TRUE(read.contains(u"one list"));
    // Only the first three characters are coloured.
    EXPECT_TRUE(lineOf(read, QStringLiteral(u"本工程位于")).contains(u"colour C00000 |") || lineOf(read, QStringLiteral(u"本工程位于")).endsWith(u"colour C00000"));

    // Undo takes the last paragraph's spacing off again, as one step.
    view->undo();
    container.SaveAsDocument(out);
    EXPECT_TRUE(lineOf(runPython(out, QString::fromUtf8(ReadParagraphFormats)), QStringLiteral(u"最后一段"))
                    .endsWith(u"| ind firstLine=0 left=880 right=0 | spacing line=276 lineRule=auto")); // the style's 1.15 lines

    // The PDF check runs only when LibreOffice's soffice is on the PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return;
    // LibreOffice numbers the list as the editor showed it.
    const QString pdf = tempDir() + QStringLiteral("/formats.pdf");
    QProcess soffice;
    // A separate user profile under the temp dir lets the headless conversion run without touching
    // any existing profile. The PDF takes the docx's base name in the temp dir.
    soffice.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=file://") + tempDir() + QStringLiteral("/lo-profile"),
                                              QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                              QStringLiteral("pdf"), QStringLiteral("--outdir"), tempDir(), out});
    // Waits up to three minutes for the conversion.
    ASSERT_TRUE(soffice.waitForFinished(180000));
    const QString text = pdfText(pdf);
    // The patterns allow whitespace between the number and the text, and either full-width or
    // half-width brackets for the second level.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral(u"一、\\s*第一项")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral(u"[（(]一[）)]\\s*第二项")))) << text.toStdString();
}

// Tender tables centre their cells vertically and write figures in a Latin
// font beside Chinese text: every run of a line stands on one baseline, in a
// cell as in the body, also for what is typed into the cell.
TEST(WordEditorLook, FiguresAndChineseTextShareTheBaselineInACentredCell)
{
    if (!havePythonModule("docx"))
        GTEST_SKIP() << "python3-docx is not installed";
    const QString path = tempDir() + QStringLiteral("/baseline.docx");
    // Two vertically centred cells. The first gets a 12-point run with Times New Roman for ASCII
    // and hAnsi and 宋体 for East Asian text, and the second stays empty. A body paragraph holds the
    // same text with default fonts.
    runPython(path, QStringLiteral(R"(
import docx
from docx.oxml.ns import qn
from docx.oxml import OxmlElement
from docx.shared import Pt
d = docx.Document()
t = d.add_table(rows=1, cols=2)
for i, c in enumerate(t.rows[0].cells):
    v = OxmlElement('w:vAlign'); v.set(qn('w:val'), 'center'); c._tc.get_or_add_tcPr().append(v)
    if i == 1:
        continue  # an empty cell, filled by typing
    r = c.paragraphs[0].add_run('投标报价123456元合计')
    f = r._element.get_or_add_rPr().get_or_add_rFonts()
    f.set(qn('w:ascii'), 'Times New Roman'); f.set(qn('w:hAnsi'), 'Times New Roman'); f.set(qn('w:eastAsia'), '宋体')
    r.font.size = Pt(12)
d.add_paragraph('正文投标报价123456元合计')
d.save(sys.argv[1])
)"));
    TScriptedPrompt prompt;
    TBidContainer container;
    container.resize(1000, 800);
    container.LoadFile(path);
    container.ActivateDocument();
    QTextDocument *doc = container.WordEditor()->textDocument();
    container.WordEditor()->view()->viewport()->repaint();

    // Types more figures and Chinese at the end of the second cell.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (QTextCursor(b).currentTable() && QTextCursor(b).currentTable()->cellAt(QTextCursor(b)).column() == 1) {
            QTextCursor cursor(b);
            cursor.movePosition(QTextCursor::EndOfBlock);
            container.WordEditor()->view()->setTextCursor(cursor);
            container.WordEditor()->view()->setFocus();
            typeText(container.WordEditor()->view(), QStringLiteral(u"报价123456元"));
            break;
        }
    // documentSize() makes the layout lay out every block, so each QTextLayout has lines to
    // inspect.
    doc->documentLayout()->documentSize(); // lays the document out
    int lines = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (!b.text().contains(u"123456"))
            continue;
        QTextLayout *layout = b.layout();
        ASSERT_TRUE(layout && layout->lineCount() > 0) << b.text().toStdString();
        const QTextLine line = layout->lineAt(0);
        QSet<int> baselines;
        // Figures and Chinese in different fonts give separate glyph runs. The y of each run's
        // first glyph is its baseline, kept to a tenth of a pixel.
        for (const QGlyphRun &run : layout->glyphRuns(line.textStart(), line.textLength()))
            if (!run.positions().isEmpty())
                baselines.insert(qRound(run.positions().first().y() * 10));
        EXPECT_EQ(baselines.size(), 1) << b.text().toStdString();
        ++lines;
    }
    // Three lines contain the figures: the first cell, the typed-into second cell and the body
    // paragraph.
    EXPECT_EQ(lines, 3);
}

// A row of a priced table: figures alone in one cell, Chinese alone in the next.
// Both cells' first lines must stand on one baseline, as on paper.
TEST(WordEditorLook, FiguresAndChineseTextInNeighbouringCellsShareTheBaseline)
{
    if (!havePythonModule("docx"))
        GTEST_SKIP() << "python3-docx is not installed";
    const QString path = tempDir() + QStringLiteral("/row-baseline.docx");
    // Two rows of three cells with figures, Chinese and Chinese text, each 12 points with mixed
    // fonts. Row 0 is top-aligned, and row 1 is centred with 1.5 line spacing.
    runPython(path, QStringLiteral(R"(
import docx
from docx.oxml.ns import qn
from docx.oxml import OxmlElement
from docx.shared import Pt
d = docx.Document()
t = d.add_table(rows=2, cols=3)
texts = ['123456', '投标报价', '合计元']
for row, align in enumerate(['top', 'center']):
    for c, s in zip(t.rows[row].cells, texts):
        if row == 1:
            c.paragraphs[0].paragraph_format.line_spacing = 1.5
        v = OxmlElement('w:vAlign'); v.set(qn('w:val'), align); c._tc.get_or_add_tcPr().append(v)
        r = c.paragraphs[0].add_run(s)
        f = r._element.get_or_add_rPr().get_or_add_rFonts()
        f.set(qn('w:ascii'), 'Times New Roman'); f.set(qn('w:hAnsi'), 'Times New Roman'); f.set(qn('w:eastAsia'), '宋体')
        r.font.size = Pt(12)
d.save(sys.argv[1])
)"));
    TScriptedPrompt prompt;
    TBidContainer container;
    container.resize(1000, 800);
    container.LoadFile(path);
    container.ActivateDocument();
    QTextDocument *doc = container.WordEditor()->textDocument();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    layout->documentSize();
    QMap<int, QSet<int>> baselinesOfRow;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextTable *table = QTextCursor(b).currentTable();
        if (!table || b.text().isEmpty())
            continue;
        const QTextLine line = b.layout()->lineAt(0);
        // The baseline in document coordinates is block top plus line top plus ascent, kept to
        // half a pixel.
        const double y = layout->blockBoundingRect(b).top() + line.y() + line.ascent();
        // Baselines are grouped by table row, so each row's cells are compared only with each
        // other.
        baselinesOfRow[table->cellAt(QTextCursor(b)).row()].insert(qRound(y * 2));
    }
    ASSERT_EQ(baselinesOfRow.size(), 2);
    for (auto it = baselinesOfRow.cbegin(); it != baselinesOfRow.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << "row " << it.key();

    // Figures typed into the figures' cells: the rows stay aligned, and the
    // paragraphs keep their own spacing when saved (the view's line box is not written).
    for (const QString &cellText : {QStringLiteral("123456")}) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.text() == cellText) {
                QTextCursor cursor(b);
                cursor.movePosition(QTextCursor::EndOfBlock);
                container.WordEditor()->view()->setTextCursor(cursor);
                container.WordEditor()->view()->setFocus();
                typeText(container.WordEditor()->view(), QStringLiteral("78"));
            }
    }
    QCoreApplication::processEvents();
    const QString out = tempDir() + QStringLiteral("/row-baseline-saved.docx");
    container.SaveAsDocument(out);
    const QByteArray xml = packagePart(out, QStringLiteral("word/document.xml"));
    // Both figure cells now read 12345678.
    EXPECT_EQ(xml.count("12345678"), 2);
    // No exact line rule may reach the file, so the view's alignment of the rows does not change
    // the saved spacing.
    EXPECT_FALSE(xml.contains("w:lineRule=\"exact\"")) << xml.toStdString();
    // Row 1's three paragraphs keep their 1.5 lines, written by python-docx as line=360, and no
    // other paragraph gets that value.
    EXPECT_EQ(xml.count("w:line=\"360\""), 3) << xml.toStdString();
}
