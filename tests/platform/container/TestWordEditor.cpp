// The word-processor editor over engine documents: what it shows, what an
// edit changes in the saved package (only the edited paragraph), and the
// tools' object model working on the same document.
#include "ContainerTestSupport.h"
#include "support/ScriptedPrompt.h"

#include "platform/container/BidContainer.h"
#include "platform/container/DocxSplice.h"
#include "platform/container/WordEditor.h"
#include "platform/container/WordPageView.h"
#include "platform/container/WordViewTypes.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordTables.h"
#include "platform/word/WordSelection.h"

#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace ContainerTest;

namespace {

struct Body
{
    QByteArray xml;
    std::vector<TDocxSplice::Range> ranges;
    std::vector<QByteArray> names;
    QByteArray child(size_t i) const { return xml.mid(ranges[i].start, ranges[i].end - ranges[i].start); }
};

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
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.text().contains(text)) {
            QTextCursor cursor(b);
            cursor.movePosition(QTextCursor::EndOfBlock);
            c.WordEditor()->view()->setTextCursor(cursor);
            return cursor;
        }
    ADD_FAILURE() << "no block with " << text.toStdString();
    return QTextCursor(doc);
}

const char *ReadAll = R"(
import docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print(p.style.name, '|', p.text, '|', ''.join('B' if r.bold else '-' for r in p.runs))
for t in d.tables:
    print('table', [[c.text for c in r.cells] for r in t.rows])
print('pictures', len(d.inline_shapes))
)";

class WordEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!havePythonModule("docx"))
            GTEST_SKIP() << "python3-docx is not installed";
        source = makeDocx(QStringLiteral("source.docx"));
        container.resize(1000, 800);
        container.LoadFile(source);
        container.ActivateDocument();
    }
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
    bool heading = false, bold = false, centred = false, table = false, picture = false, bullet = false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.text() == u"第一章 工程概况")
            heading = b.blockFormat().headingLevel() == 1;
        if (b.text() == u"居中的一段文字。")
            centred = b.blockFormat().alignment() & Qt::AlignHCenter;
        if (b.text().contains(u"施工图纸"))
            bullet = b.userData() && !static_cast<TWordBlockData *>(b.userData())->label.isEmpty();
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == u"某市开发区")
                bold = it.fragment().charFormat().fontWeight() >= QFont::Bold;
            if (it.fragment().charFormat().isImageFormat())
                picture = true;
        }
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
    EXPECT_EQ(container.WordEditor()->toolBar(QStringLiteral("Formatting"))->findChildren<QComboBox *>().at(1)->currentText(), u"宋体"); // Chinese text shows its Chinese font
    grab(&container, QStringLiteral("word-editor.png"));
}

TEST_F(WordEditorTest, SavingWithoutChangesKeepsTheFileAsItWas)
{
    const QString out = tempDir() + QStringLiteral("/unchanged.docx");
    container.SaveAsDocument(out);
    EXPECT_EQ(readFile(out), readFile(source));
    EXPECT_EQ(runPython(out, QString::fromUtf8(ReadAll)), runPython(source, QString::fromUtf8(ReadAll)));
}

TEST_F(WordEditorTest, EditingOneParagraphChangesOnlyThatParagraph)
{
    QTextCursor c = cursorAfter(container, QStringLiteral(u"最后一段"));
    c.insertText(QStringLiteral(u"已补充。"));
    EXPECT_TRUE(container.IsDocumentModified());
    const QString out = tempDir() + QStringLiteral("/edited.docx");
    container.SaveAsDocument(out);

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
    expected.replace(QStringLiteral(u"最后一段：质量目标为合格。 |"), QStringLiteral(u"最后一段：质量目标为合格。已补充。 |"));
    EXPECT_EQ(runPython(out, QString::fromUtf8(ReadAll)), expected);
}

TEST_F(WordEditorTest, FormattingHeadingsAndNewParagraphsReachTheFile)
{
    TWordEditor *editor = container.WordEditor();
    // Bold on a word of the last paragraph.
    QTextCursor c = cursorAfter(container, QStringLiteral(u"最后一段"));
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 4);
    editor->view()->setTextCursor(c);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);
    // A new paragraph typed after the heading, then made a level-2 heading.
    cursorAfter(container, QStringLiteral(u"第一章 工程概况"));
    QTest::keyClick(editor->view(), Qt::Key_Return);
    typeText(editor->view(), QStringLiteral(u"新加的标题"));
    editor->applyHeading(2);
    const QString out = tempDir() + QStringLiteral("/formatted.docx");
    container.SaveAsDocument(out);
    const QString read = runPython(out, QString::fromUtf8(ReadAll));
    EXPECT_TRUE(read.contains(u"Heading 1 | 第一章 工程概况 |")) << read.toStdString();
    EXPECT_TRUE(read.contains(u"Heading 2 | 新加的标题 |")) << read.toStdString();
    EXPECT_TRUE(read.contains(u"| 最后一段：质量目标为合格。 | B-")) << read.toStdString();
}

TEST_F(WordEditorTest, TablesAndPicturesAreEditedInPlace)
{
    TWordEditor *editor = container.WordEditor();
    QTextCursor c = cursorAfter(container, QStringLiteral(u"格11"));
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
    EXPECT_TRUE(read.contains(u"pictures 2")) << read.toStdString();
}

TEST_F(WordEditorTest, ToolsDriveTheDocumentTheUserSees)
{
    cursorAfter(container, QStringLiteral(u"居中的一段文字"));
    TWordApplication *app = container.Application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->ActiveDocument(), container.Document());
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
    TBidContainer c;
    c.LoadFile(marked);
    c.ActivateDocument();
    EXPECT_TRUE(c.WordEditor()->textDocument()->toPlainText().contains(u"带书签的段落"));
    EXPECT_FALSE(c.WordEditor()->textDocument()->toPlainText().contains(u"PAGE"));
    QTextCursor cur = cursorAfter(c, QStringLiteral(u"带书签"));
    cur.movePosition(QTextCursor::StartOfBlock);
    cur.insertText(QStringLiteral(u"修改："));
    const QString out = tempDir() + QStringLiteral("/marked-edited.docx");
    c.SaveAsDocument(out);
    const QByteArray xml = packagePart(out, QStringLiteral("word/document.xml"));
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
    c.show();
    c.LoadFile(path); // an empty file: a new document
    c.ActivateDocument();
    TWordApplication *app = c.Application();
    TWordSelection &s = app->Selection();
    auto doc = app->ActiveDocument();
    s.TypeText(QStringLiteral(u"第一章 施工组织设计"));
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
    auto table = doc->Tables().Add(s.Range(), 3, 4);
    const char16_t *cells[] = {u"序号", u"设备名称", u"型号", u"数量", u"1", u"挖掘机", u"PC200", u"2", u"2", u"压路机", u"XS202", u"1"};
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("Normal"));
    for (int i = 0; i < 12; ++i) {
        s.TypeText(QString::fromUtf16(cells[i]));
        if (i < 11)
            s.MoveRight(Wd::Cell);
    }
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
    app->Selection().InsertBreak(7);
    app->Selection().TypeText(QStringLiteral(u"分页后"));
    QTest::qWait(10);
    // The text after the break is shown on the next page as a block continuing the paragraph.
    QTextDocument *view = c.WordEditor()->textDocument();
    EXPECT_EQ(view->blockCount(), 3);
    // Enter at the end of the heading: the new paragraph is body text.
    cursorAfter(c, QStringLiteral(u"质量保证措施"));
    QTest::keyClick(c.WordEditor()->view(), Qt::Key_Return);
    typeText(c.WordEditor()->view(), QStringLiteral(u"正文段落"));
    // Editing after the break keeps the paragraph one paragraph with its break.
    QTextCursor after = cursorAfter(c, QStringLiteral(u"分页后"));
    after.insertText(QStringLiteral(u"（补）"));
    const QString out = tempDir() + QStringLiteral("/enter-out.docx");
    c.SaveAsDocument(out);
    const QString read = runPython(out, QStringLiteral(R"(
import docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print(p.style.name, '|', p.text, '|', len(p._p.xpath('.//w:br[@w:type="page"]')))
)"));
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
    c.Application()->Selection().TypeText(QStringLiteral(u"原文"));
    QTest::qWait(10);
    cursorAfter(c, QStringLiteral(u"原文"));
    typeText(c.WordEditor()->view(), QStringLiteral(u"加字"));
    EXPECT_TRUE(c.IsDocumentModified()); // the edit reaches the model
    c.WordEditor()->view()->undo();
    c.WordEditor()->view()->undo();
    EXPECT_EQ(c.WordEditor()->textDocument()->toPlainText(), u"原文");
    const QString out = tempDir() + QStringLiteral("/undo-out.docx");
    c.SaveAsDocument(out);
    EXPECT_EQ(runPython(out, QStringLiteral("import docx\nprint('|'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))")),
              QStringLiteral(u"原文\n"));
}
