// Splitting a word-processor document into nodes of a box: where the titles
// go, what the bodies hold, what the command tells the user.
#include "SplitTestDocs.h"

#include "biddoc/SplitDocFile.h"
#include "import/EditionMarker.h"
#include "library/BoxTestRoot.h"
#include "library/TBidNode.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/word/DocxChecker.h"
#include "platform/word/WordTestSupport.h"
#include "platform/word/Fragment.h"
#include "platform/word/WordTables.h"

#include <QProcess>

using namespace SplitTest;

namespace {

// The box's tree, one line a node: titles by caption, file nodes as "=caption"
// with "#" when they carry a stored file.
QString Shape(const TBidDataBox *box)
{
    // Two spaces per depth, and top-level nodes have depth 0, so they are unindented. "=#" marks a
    // file node with a positive NodeID, and "=" one without.
    QString text;
    for (TBidNode *n = box->Tree()->Model()->First(); n; n = n->NextInTreeOrder()) {
        text += QString(n->Depth() * 2, u' ');
        if (n->IsFileNode())
            text += n->NodeID() > 0 ? QStringLiteral("=#") : QStringLiteral("=");
        text += n->Text() + u'\n';
    }
    return text;
}

// Builds one heading per level, named A, B, C… in order, each followed by a body paragraph unless
// withBodies is false. Example: {1, 2} gives H(1, "A"), P("正文A"), H(2, "B"), P("正文B"). names has
// seven letters, so at most seven levels can be passed.
QList<TPart> Headings(const QList<int> &levels, bool withBodies = true)
{
    QList<TPart> parts;
    const QString names = QStringLiteral("ABCDEFG");
    for (int i = 0; i < levels.size(); ++i) {
        parts << H(levels[i], QString(names[i]));
        if (withBodies)
            parts << P(QStringLiteral(u"正文") + names[i]);
    }
    return parts;
}

} // namespace

class Split : public BoxTest
{
protected:
    // BoxTest::SetUp may skip the test or fail; returning early keeps box from being looked up in
    // a root that is not ready.
    void SetUp() override
    {
        BoxTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        box = UserBox(2); // the material box
        ASSERT_NE(box, nullptr);
    }

    QString Doc(const QString &name, const QList<TPart> &parts)
    {
        // Written under the test root, so the file goes away with it.
        const QString path = root.filePath(name);
        WriteDoc(path, parts);
        return path;
    }

    // The text of a node's stored document, and the document opened for looking.
    QString BodyText(const TBidNode *node)
    {
        // Extracted from the box, then opened. The text comes back with "\r" between paragraphs,
        // which the tests rely on.
        const QString file = box->ExtractNodeFile(node, QString());
        EXPECT_FALSE(file.isEmpty()) << node->Text().toStdString();
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Open(file);
        const QString text = doc->Range()->Text();
        doc->Close();
        return text;
    }

    TBidDataBox *box = nullptr;
};

struct PlaceCase
{
    const char *name;
    QList<int> levels;
    // The expected Shape output after the split.
    const char *expected;
};

class SplitPlacement : public Split, public ::testing::WithParamInterface<PlaceCase>
{
};

// Each heading becomes a title placed by its outline level under the selected
// title; each heading with text after it gets a file node as its first child.
TEST_P(SplitPlacement, TitlesFollowTheOutlineLevels)
{
    // One title, selected, as the anchor of the split.
    Fill(box, "<Tree><Node name=\"Anchor\" NodeType=\"0\"></Node></Tree>");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    // SplitDocument returns the first node it made, here the title for heading A.
    TBidNode *first = DocSplit::SplitDocument(*box, Doc(QStringLiteral("d.docx"), Headings(GetParam().levels)),
                                              box->Tree()->Selected());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text(), QStringLiteral("A"));
    EXPECT_EQ(Shape(box), QString::fromUtf8(GetParam().expected));
}

// Read the cases with Shape's notation. A deeper heading becomes a child of the heading before it
// even when levels are skipped (1, 3). A heading that rises goes back beside the last heading at
// its level (1, 2, 3, 2 puts D beside B). In 2, 1, B has no earlier level-1 heading to stand
// beside and ends up under A.
INSTANTIATE_TEST_SUITE_P(
    Levels, SplitPlacement,
    ::testing::Values(
        PlaceCase{"OneTwoTwoOne", {1, 2, 2, 1},
                  "Anchor\n  A\n    =#A\n    B\n      =#B\n    C\n      =#C\n  D\n    =#D\n"},
        PlaceCase{"OneThreeTwo", {1, 3, 2}, "Anchor\n  A\n    =#A\n    B\n      =#B\n    C\n      =#C\n"},
        PlaceCase{"HigherThanAllBefore", {2, 1}, "Anchor\n  A\n    =#A\n    B\n      =#B\n"},
        PlaceCase{"BackTwoLevels", {1, 2, 3, 1}, "Anchor\n  A\n    =#A\n    B\n      =#B\n      C\n        =#C\n  D\n    =#D\n"},
        PlaceCase{"BackToTheMiddle", {1, 2, 3, 2}, "Anchor\n  A\n    =#A\n    B\n      =#B\n      C\n        =#C\n    D\n      =#D\n"}),
    [](const auto &info) { return std::string(info.param.name); });

struct AnchorCase
{
    const char *name;
    const char *markup;
    // Path of the node to select, as At takes it.
    const char *select; // "" for none
    const char *expected;
    // -1 keeps the NodeLevel given in the markup.
    int anchorLevel = -1; // the selected title's NodeLevel, when given
};

class SplitAnchor : public Split, public ::testing::WithParamInterface<AnchorCase>
{
};

// The selected node decides where the first title goes.
TEST_P(SplitAnchor, TheSelectionGivesTheAnchor)
{
    Fill(box, GetParam().markup);
    const QString select = QString::fromUtf8(GetParam().select);
    box->Tree()->SetSelected(select.isEmpty() ? nullptr : At(box, select));
    // Changes the selected title's NodeLevel before the split, for the level-8 case.
    if (GetParam().anchorLevel >= 0)
        box->Tree()->Selected()->SetNodeLevel(GetParam().anchorLevel);
    // Headings with no bodies, so no file nodes are made and Shape shows titles only.
    ASSERT_NE(DocSplit::SplitDocument(*box, Doc(QStringLiteral("d.docx"), Headings({1, 2}, false)),
                                      box->Tree()->Selected()),
              nullptr);
    EXPECT_EQ(Shape(box), QString::fromUtf8(GetParam().expected));
}

// Traced: a selected file node passes the anchor to its parent, and the titles follow F inside T.
// A top-level file node and an empty selection both put the titles at the top, after what is
// there. A title whose NodeLevel is 8 gets the new titles as siblings, not children.
INSTANTIATE_TEST_SUITE_P(
    Selection, SplitAnchor,
    ::testing::Values(
        AnchorCase{"FileNodeGivesItsParent",
                   "<Tree><Node name=\"T\" NodeType=\"0\" NodeLevel=\"1\"><Node name=\"F\" NodeType=\"1\" NodeLevel=\"1\"></Node></Node></Tree>",
                   "0/0", "T\n  =F\n  A\n    B\n"},
        AnchorCase{"TopLevelFileNode", "<Tree><Node name=\"F\" NodeType=\"1\"></Node></Tree>", "0", "=F\nA\n  B\n"},
        AnchorCase{"NothingSelected", "<Tree><Node name=\"T\" NodeType=\"0\"></Node></Tree>", "", "T\nA\n  B\n"},
        AnchorCase{"LevelEightTitleTakesSiblings", "<Tree><Node name=\"Deep\" NodeType=\"0\"></Node></Tree>", "0",
                   "Deep\nA\n  B\n", 8}),
    [](const auto &info) { return std::string(info.param.name); });

// Levels of the new nodes follow their parents; the bodies hold their own
// text only (no heading, nothing from before the first heading) and the
// heading as keywords; the last body runs to the end of the document.
TEST_F(Split, BodiesHoldTheTextBetweenHeadings)
{
    // NodeLevel 1 on the anchor is what the new levels below count from.
    Fill(box, "<Tree><Node name=\"Anchor\" NodeType=\"0\" NodeLevel=\"1\"></Node></Tree>");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    const QString path = Doc(QStringLiteral("d.docx"),
                             {P(QStringLiteral(u"封面文字")), H(1, QStringLiteral(u"第一章 总则")), H(2, QStringLiteral(u"一、空节")),
                              H(2, QStringLiteral(u"二、范围")), P(QStringLiteral(u"范围第一段")), P(QStringLiteral(u"范围第二段")),
                              H(1, QStringLiteral(u"第二章 结尾")), P(QStringLiteral(u"最后一段"))});
    // Read before the split so the file can be compared byte for byte afterwards.
    const QByteArray before = ReadAll(path);
    DocSplit::SplitDocument(*box, path, box->Tree()->Selected());
    // 一、空节 is followed straight by a heading, so it gets no file node. 封面文字 comes before the first
    // heading and goes nowhere.
    EXPECT_EQ(Shape(box), QStringLiteral(u"Anchor\n  第一章 总则\n    一、空节\n    二、范围\n      =#二、范围\n  第二章 结尾\n    =#第二章 结尾\n"));
    EXPECT_EQ(ReadAll(path), before) << "the chosen file is never changed";

    const TBidNode *chapter = At(box, QStringLiteral("0/0"));
    const TBidNode *range = At(box, QStringLiteral("0/0/1"));
    const TBidNode *rangeBody = At(box, QStringLiteral("0/0/1/0"));
    // Titles take their parent's level plus one, and a file node takes the level of its title.
    EXPECT_EQ(chapter->NodeLevel(), 2);
    EXPECT_EQ(range->NodeLevel(), 3);
    EXPECT_EQ(rangeBody->NodeLevel(), 3);
    EXPECT_EQ(rangeBody->NodeType(), ntFile);
    EXPECT_EQ(rangeBody->FileKind(), fkWord);
    EXPECT_EQ(box->GetNodeKeywords(rangeBody), QStringLiteral(u"二、范围"));

    const QString body = BodyText(rangeBody);
    EXPECT_TRUE(body.startsWith(QStringLiteral(u"范围第一段\r范围第二段\r"))) << body.toStdString();
    EXPECT_FALSE(body.contains(u"二、范围"));
    EXPECT_FALSE(body.contains(u"第二章"));
    EXPECT_TRUE(BodyText(At(box, QStringLiteral("0/1/0"))).startsWith(QStringLiteral(u"最后一段\r")));
    for (const QString &text : {BodyText(rangeBody), BodyText(At(box, QStringLiteral("0/1/0")))})
        EXPECT_FALSE(text.contains(u"封面文字"));

    // The stored tree refers to the new files at once.
    EXPECT_TRUE(QString::fromUtf8(Db::Scalar(UserDb(), QStringLiteral("SELECT StructData FROM Sys_UserBox WHERE BoxID = 2"))
                                      .toByteArray())
                    .contains(QStringLiteral("NodeID=\"%1\"").arg(rangeBody->NodeID())));
    // No temporary file of the split is left behind.
    for (const QString &file : CommonProc::TempFiles())
        EXPECT_FALSE(file.contains(u"ForSplitDoc")) << file.toStdString();
}

// Tables and pictures go with the text they stand in, and the pieces are
// sound packages that python3-docx reads.
TEST_F(Split, TablesAndPicturesAreKept)
{
    // No anchor, so the titles are placed at the top level.
    const QString path = Doc(QStringLiteral("d.docx"),
                             {H(1, QStringLiteral(u"机械表")), P(QStringLiteral(u"主要机械如下：")),
                              Table(QStringLiteral(u"名称|数量;塔吊|2;挖掘机|3")), H(1, QStringLiteral(u"平面图")),
                              Picture(), P(QStringLiteral(u"图注"))});
    ASSERT_NE(DocSplit::SplitDocument(*box, path, nullptr), nullptr);
    ASSERT_EQ(Shape(box), QStringLiteral(u"机械表\n  =#机械表\n平面图\n  =#平面图\n"));

    const QString tableFile = box->ExtractNodeFile(At(box, QStringLiteral("0/0")), QString());
    const QString pictureFile = box->ExtractNodeFile(At(box, QStringLiteral("1/0")), QString());
    for (const QString &file : {tableFile, pictureFile})
        EXPECT_EQ(DocxChecker::check(ReadAll(file)), QStringList()) << file.toStdString();
    {
        TWordApplication word;
        TWordDocumentPtr table = word.Documents().Open(tableFile);
        ASSERT_EQ(table->Tables().Count(), 1);
        // The table text gives rows split by ";" and cells by "|", so row 3, cell 1 is 挖掘机.
        EXPECT_TRUE(table->Tables().Item(1)->Cell(3, 1)->Range()->Text().startsWith(QStringLiteral(u"挖掘机")));
        TWordDocumentPtr picture = word.Documents().Open(pictureFile);
        EXPECT_EQ(picture->InlineShapes().Count(), 1);
        EXPECT_EQ(picture->Tables().Count(), 0);
    }
    if (!WordTest::haveDocxModule())
        GTEST_SKIP() << "python3-docx is not installed";
    EXPECT_EQ(WordTest::runDocxScript(tableFile, QStringLiteral(
                  "d = docx.Document(sys.argv[1])\n"
                  "print([p.text for p in d.paragraphs if p.text], [c.text for c in d.tables[0].column_cells(0)])\n")),
              QStringLiteral(u"['主要机械如下：'] ['名称', '塔吊', '挖掘机']\n"));
    // Prints the shape count, the paragraphs that hold text, and whether any paragraph still has a
    // Heading style. Expected: one picture, only the caption paragraph, and no heading.
    EXPECT_EQ(WordTest::runDocxScript(pictureFile, QStringLiteral(
                  "d = docx.Document(sys.argv[1])\n"
                  "print(len(d.inline_shapes), [p.text for p in d.paragraphs if p.text],\n"
                  "      any(p.style.name.startswith('Heading') for p in d.paragraphs))\n")),
              QStringLiteral(u"1 ['图注'] False\n"));
}

// A document laid out as a generated bid (cover and contents before the
// first heading, chapters numbered 第一章, sections 一、 and （一）) gives back
// the tree it was made from.
TEST_F(Split, ABidGivesBackItsTree)
{
    Fill(box, "<Tree><Node name=\"Project\" NodeType=\"0\"></Node></Tree>");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    const QString path = Doc(
        QStringLiteral(u"投标文件.docx"),
        {P(QStringLiteral(u"某某工程施工投标文件")), P(QStringLiteral(u"目录")), P(QStringLiteral(u"第一章 施工组织设计\t1")),
         H(1, QStringLiteral(u"第一章 施工组织设计")), H(2, QStringLiteral(u"一、工程概况")), P(QStringLiteral(u"本工程位于……")),
         H(2, QStringLiteral(u"二、施工部署")), H(3, QStringLiteral(u"（一）组织机构")), P(QStringLiteral(u"项目经理部设……")),
         H(3, QStringLiteral(u"（二）施工顺序")), P(QStringLiteral(u"先地下后地上……")), H(1, QStringLiteral(u"第二章 质量保证措施")),
         P(QStringLiteral(u"建立质量保证体系……")), H(1, QStringLiteral(u"第三章 安全保证措施")), P(QStringLiteral(u"安全第一……"))});
    DocSplit::SplitDocument(*box, path, box->Tree()->Selected());
    EXPECT_EQ(Shape(box), QStringLiteral(u"Project\n"
                                         u"  第一章 施工组织设计\n"
                                         u"    一、工程概况\n      =#一、工程概况\n"
                                         u"    二、施工部署\n"
                                         u"      （一）组织机构\n        =#（一）组织机构\n"
                                         u"      （二）施工顺序\n        =#（二）施工顺序\n"
                                         u"  第二章 质量保证措施\n    =#第二章 质量保证措施\n"
                                         u"  第三章 安全保证措施\n    =#第三章 安全保证措施\n"));
}

// A document of the earlier version (marker in front) splits exactly as its
// copy without the marker, through the command; the user's copy in the
// engine stays what it was.
TEST_F(Split, MarkedDocumentSplitsLikeItsCopy)
{
    // Headings {1, 2, 1}: A and C at the top of the anchor, B under A.
    const QString plain = Doc(QStringLiteral("plain.docx"), Headings({1, 2, 1}));
    const QString marked = root.filePath(QStringLiteral("marked.docx"));
    // The same package with marker bytes in front of it.
    WriteFile(marked, QByteArray("kavio") + ReadAll(plain));
    const QByteArray markedBytes = ReadAll(marked);

    // Put on the shared clipboard before the splits. The check after them shows the command leaves
    // the user's clipboard as it found it.
    auto userCopy = std::make_shared<TFragment>();
    TWordApplication::setClipboard(userCopy);
    Fill(box, "<Tree><Node name=\"First\" NodeType=\"0\"></Node><Node name=\"Second\" NodeType=\"0\"></Node></Tree>");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    // The answer the next file dialog gets, so SplitDocFile goes through the command's own file
    // choice.
    prompt.nextFiles({plain});
    DocSplit::SplitDocFile(*box);
    box->Tree()->SetSelected(At(box, QStringLiteral("1")));
    prompt.nextFiles({marked});
    DocSplit::SplitDocFile(*box);
    EXPECT_EQ(TWordApplication::clipboard(), userCopy);
    TWordApplication::setClipboard(nullptr);

    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
    // lines[0] is "First" and half is the index of "Second". Example: each subtree has six lines
    // (A, =#A, B, =#B, C, =#C), so half is 7 and mid(1, 6) is compared with mid(8, 6).
    const QStringList lines = Shape(box).split(u'\n');
    const qsizetype half = lines.indexOf(QStringLiteral("Second"));
    ASSERT_GT(half, 0);
    EXPECT_EQ(lines.mid(1, half - 1), lines.mid(half + 1, half - 1)) << Shape(box).toStdString();
    // 0/0/1/0 is heading B's body under each anchor.
    EXPECT_EQ(BodyText(At(box, QStringLiteral("0/0/1/0"))), BodyText(At(box, QStringLiteral("1/0/1/0"))));
    EXPECT_EQ(ReadAll(marked), markedBytes);
    // Only files that still exist count; a name left on the list after deletion is not a leftover.
    for (const QString &file : CommonProc::TempFiles())
        EXPECT_FALSE(QFileInfo::exists(file) && file.contains(u"tmp.doc")) << file.toStdString();
}

// What stops the command is told to the user in the system's words, and
// nothing is added.
TEST_F(Split, TheCommandTellsWhyNothingWasSplit)
{
    Fill(box, "<Tree><Node name=\"T\" NodeType=\"0\"></Node></Tree>");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    const QString before = Shape(box);

    // Cancelled: nothing at all.
    prompt.nextFiles({});
    DocSplit::SplitDocFile(*box);
    EXPECT_TRUE(prompt.shown().isEmpty());
    ASSERT_EQ(prompt.fileRequests.size(), 1);
    EXPECT_TRUE(prompt.fileRequests.first().filter.startsWith(QStringLiteral(u"Word文档(*.docx *.doc")));

    const QString text = WriteFile(root.filePath(QStringLiteral("a.txt")), "x");
    const QString missing = root.filePath(QStringLiteral("gone.docx"));
    const QString noHeadings = Doc(QStringLiteral(u"无标题.docx"), {P(QStringLiteral(u"只有正文"))});
    // Starts with the ZIP local header signature, so it looks like a package but cannot be opened.
    const QString damaged = WriteFile(root.filePath(QStringLiteral(u"损坏.docx")), QByteArray("PK\x03\x04 damaged", 14));
    // The reasons shown as a message, each once, with the caption 提示.
    struct
    {
        QString file;
        QString message;
    } cases[] = {
        {text, QStringLiteral(u"只能拆分Word文档（扩展名为.docx或.doc）：") + text},
        {missing, missing + QStringLiteral(u"不存在！")},
        {noHeadings, QStringLiteral(u"文档“无标题.docx”中没有标题（大纲级别为1至9级的段落），没有拆分出节点。")},
    };
    for (const auto &c : cases) {
        // Clears what the previous case showed, so each case counts only its own message.
        prompt.clear();
        prompt.nextFiles({c.file});
        DocSplit::SplitDocFile(*box);
        ASSERT_EQ(prompt.shown().size(), 1) << c.file.toStdString();
        EXPECT_EQ(prompt.shown().first().text, c.message);
        EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"提示"));
    }

    // A damaged file is not shown as a message; it leaves the command as a TBidError naming the
    // file.
    prompt.nextFiles({damaged});
    try {
        DocSplit::SplitDocFile(*box);
        ADD_FAILURE() << "a damaged document is reported";
    } catch (const TBidError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(u"无法打开文档“损坏.docx”："))) << e.message().toStdString();
    }
    // After all the refusals the tree is unchanged and Sys_UserBidLib has no rows.
    EXPECT_EQ(Shape(box), before);
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserBidLib")), 0);
}

// A user who may not change the system library cannot split into it.
TEST_F(Split, RefusedWhereTheCommandIsOff)
{
    // A newly added user, not the administrator, works in the system box.
    AddUser(QStringLiteral(u"张三"));
    LoginAs(QStringLiteral(u"张三"));
    TBidDataBox *sys = SysBox(0);
    ASSERT_NE(sys, nullptr);
    const QString before = Shape(sys);
    DocSplit::SplitDocFile(*sys);
    // No file was asked for, so the command was refused before any dialog.
    EXPECT_TRUE(prompt.fileRequests.isEmpty()) << "no dialog for a command that is off";
    EXPECT_EQ(Shape(sys), before);
}

// A legacy binary document is converted by LibreOffice and split like the original.
TEST_F(Split, LegacyDocumentIsConvertedFirst)
{
    if (!WordTest::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString docx = Doc(QStringLiteral("legacy.docx"), Headings({1, 2}));
    QProcess soffice;
    // A profile directory under the test root keeps this conversion apart from any other
    // LibreOffice profile.
    soffice.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://") + root.filePath(QStringLiteral("lo-profile")),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("doc"),
                   QStringLiteral("--outdir"), root.filePath(QStringLiteral("old")), docx});
    // Waits up to three minutes; a first start in a new profile can be slow.
    ASSERT_TRUE(soffice.waitForFinished(180000));
    const QString doc = root.filePath(QStringLiteral("old/legacy.doc"));
    ASSERT_TRUE(QFileInfo::exists(doc)) << soffice.readAllStandardError().toStdString();
    // The converted .doc is passed straight in and gives the same tree as the .docx it came from.
    ASSERT_NE(DocSplit::SplitDocument(*box, doc, nullptr), nullptr);
    EXPECT_EQ(Shape(box), QStringLiteral(u"A\n  =#A\n  B\n    =#B\n"));
    EXPECT_TRUE(BodyText(At(box, QStringLiteral("0/1/0"))).startsWith(QStringLiteral(u"正文B\r")));
}

TEST(SplitCaption, HeadingTextBecomesAPlainCaption)
{
    // The trailing paragraph mark is dropped.
    EXPECT_EQ(DocSplit::CaptionOf(QStringLiteral(u"第一章 总则\r")), QStringLiteral(u"第一章 总则"));
    // Traced: the leading tab and the trailing space are dropped, and the \v inside becomes a
    // space.
    EXPECT_EQ(DocSplit::CaptionOf(QStringLiteral(u"\t一、工程\v概况 \r")), QStringLiteral(u"一、工程 概况"));
    // A paragraph mark alone gives an empty caption.
    EXPECT_EQ(DocSplit::CaptionOf(QStringLiteral(u"\r")), QString());
}
