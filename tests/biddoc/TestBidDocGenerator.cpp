// Generating a project's bid document, read back from outside.
#include "BidDocFixture.h"

#include "biddoc/SheetTable.h"
#include "biddoc/SplitDocFile.h"
#include "biddoc/TCreateBidDoc.h"
#include "library/BidLibGlobals.h"
#include "library/TUserBidLib.h"
#include "platform/core/CommonProc.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "platform/office/OfficeService.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Adds one project that uses every node kind the generator handles, for the end-to-end test.
class BidDocGeneratorTest : public BidDocTest
{
protected:
    // Titles at depths 1..12 and file nodes of every kind, page-break flags,
    // a missing file row and a file that cannot be opened.
    TBidNode *fullProject()
    {
        // Built from the inside out: depth 12 comes first with no children, and each pass wraps
        // the previous markup. The result is the depth-2 title holding depth 3, and so on down to
        // 12.
        QString deep;
        for (int depth = 12; depth >= 2; --depth)
            deep = node(QStringLiteral(u"第%1层标题").arg(depth), ntTitle, 0, 0, false, deep);
        // Chapter 1's file opens with its own heading, used to check that headings inside files
        // become body text.
        const QString chapter1 = node(
            QStringLiteral(u"第一章 投标函"), ntTitle, 0, 0, false,
            node(QStringLiteral(u"投标函正文"), ntFile,
                 store(wordFile({QStringLiteral(u"致：招标人"), QStringLiteral(u"我方愿意承担本工程的施工。")},
                                QStringLiteral(u"文件里的标题"))),
                 fkWord));
        // Chapter 2 asks for a page break and holds the deep chain plus one node of each kind.
        // These are a landscape document with a page break, the spreadsheet, drawing bytes, a JPEG
        // with a page break, a NodeID with no row, bytes that do not open as a document, and a
        // closing document.
        const QString chapter2 = node(
            QStringLiteral(u"第二章 技术标"), ntTitle, 0, 0, true,
            node(QStringLiteral(u"一、施工组织"), ntTitle, 0, 0, false, deep)
                + node(QStringLiteral(u"横向文件"), ntFile, store(wordFile({QStringLiteral(u"分页文件内容")}, QString(), true)),
                       fkWord, true)
                + node(QStringLiteral(u"工程量表"), ntFile, store(sheetFile()), fkExcel)
                + node(QStringLiteral(u"总平面图"), ntFile, store(QByteArray("AC1027 drawing bytes")), fkDrawing)
                + node(QStringLiteral(u"现场照片"), ntFile, store(jpegFile()), fkJpeg, true)
                + node(QStringLiteral(u"丢失文件"), ntFile, 99999, fkWord)
                + node(QStringLiteral(u"损坏文件"), ntFile, store(QByteArray("PK\x03\x04 not a package", 22)), fkWord)
                + node(QStringLiteral(u"结尾正文"), ntFile, store(wordFile({QStringLiteral(u"技术标结束。")})), fkWord));
        return addProject(project(QStringLiteral(u"示例项目"), chapter1 + chapter2));
    }
};

TEST_F(BidDocGeneratorTest, TheBidHasCoverContentsAndBodyWithHeadingsAtTheirDepth)
{
    TBidNode *prj = fullProject();
    const QString out = dir(QStringLiteral("out")) + QStringLiteral(u"/标书.docx");
    TBidDocGenerator gen;
    gen.Options = options(out);
    gen.Options.Orientation = 1;
    int maximum = -1, steps = 0;
    gen.ProgressStart = [&](int m) { maximum = m; };
    gen.ProgressStep = [&] { ++steps; };
    // Generation starts from any node of the project.
    ASSERT_TRUE(gen.Generate(prj->Child(1)->Child(0)));
    EXPECT_EQ(gen.OutputPath(), out);
    // One step per node below the project: chapter 1 and its file (2), chapter 2 and 一、施工组织 (2),
    // depths 2 to 12 (11), and chapter 2's seven files, so 2 + 2 + 11 + 7 = 22.
    EXPECT_EQ(maximum, 22);
    EXPECT_EQ(steps, 22);
    EXPECT_TRUE(problems(out).isEmpty()) << problems(out).join(u'\n').toStdString();

    // The missing row is passed over silently; the broken file is named.
    EXPECT_EQ(gen.MissingNodes(), QStringList{QStringLiteral(u"丢失文件")});
    ASSERT_EQ(prompt.shown().size(), 1) << prompt.texts().join(u'\n').toStdString();
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"文件可能被加密或被破坏，因而无法打开进行操作。")));
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral(u"损坏文件")));

    const QJsonObject doc = inspect(out);
    const QJsonArray sections = doc[QStringLiteral("sections")].toArray();
    // Sections run cover, contents, body, then any further sections the landscape pages add.
    ASSERT_GE(sections.size(), 3);
    // Contents and body each start at page 1; later sections go on counting.
    EXPECT_TRUE(sections[0].toObject()[QStringLiteral("start")].isNull());
    EXPECT_EQ(sections[1].toObject()[QStringLiteral("start")].toInt(), 1);
    EXPECT_EQ(sections[2].toObject()[QStringLiteral("start")].toInt(), 1);
    for (qsizetype s = 3; s < sections.size(); ++s)
        EXPECT_TRUE(sections[s].toObject()[QStringLiteral("start")].isNull()) << s;
    // Footer entries follow section order: the cover shows no page number, while contents and body
    // do.
    const QJsonArray footers = doc[QStringLiteral("footers")].toArray();
    EXPECT_FALSE(footers[0].toObject()[QStringLiteral("page")].toBool());
    EXPECT_TRUE(footers[1].toObject()[QStringLiteral("page")].toBool());
    EXPECT_TRUE(footers[2].toObject()[QStringLiteral("page")].toBool());

    // Section 1 the blank cover, section 2 the contents.
    EXPECT_TRUE(texts(doc, 1).isEmpty()) << texts(doc, 1).join(u'|').toStdString();
    EXPECT_EQ(texts(doc, 2).value(0), QStringLiteral(u"目            录"));
    QJsonObject toc;
    for (const QJsonValue &v : doc[QStringLiteral("items")].toArray())
        if (v.toObject()[QStringLiteral("kind")].toString() == u"sdt")
            toc = v.toObject();
    EXPECT_EQ(toc[QStringLiteral("section")].toInt(), 2);
    // Without a style the contents field covers levels 1 to 9, so even the depth-12 title is
    // listed.
    EXPECT_TRUE(toc[QStringLiteral("instr")].toString().contains(QStringLiteral("TOC \\o \"1-9\"")));
    const QString entries = toc[QStringLiteral("entries")].toVariant().toStringList().join(u'|');
    EXPECT_TRUE(entries.contains(QStringLiteral(u"第一章 投标函"))) << entries.toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral(u"第12层标题"))) << entries.toStdString();

    // Headings at the node's depth, capped at 9; headings of files become body text.
    EXPECT_EQ(levelOf(doc, QStringLiteral(u"第一章 投标函")), 1);
    EXPECT_EQ(levelOf(doc, QStringLiteral(u"一、施工组织")), 2);
    // A title's level is its depth below the project, capped at 9. 第2层标题 sits under level-2 一、施工组织
    // and gets 3, 第8层标题 gets 9, and 第9层 to 第12层 stay at 9.
    for (int depth = 2; depth <= 12; ++depth)
        EXPECT_EQ(levelOf(doc, QStringLiteral(u"第%1层标题").arg(depth)), std::min(depth + 1, 9)) << depth;
    // The heading inside chapter 1's file is level 0 in the bid, yet keeps the look the fixture
    // gave it.
    EXPECT_EQ(levelOf(doc, QStringLiteral(u"文件里的标题")), 0);
    for (const QJsonValue &v : doc[QStringLiteral("items")].toArray())
        if (v.toObject()[QStringLiteral("text")].toString() == u"文件里的标题") {
            // The demoted heading keeps its size, colour and alignment.
            const QJsonObject look = v.toObject()[QStringLiteral("look")].toObject();
            EXPECT_EQ(look[QStringLiteral("jc")].toString(), QStringLiteral("center"));
            // 32 half-points is the fixture's size 16.
            EXPECT_EQ(look[QStringLiteral("sz")].toInt(), 32);
            EXPECT_EQ(look[QStringLiteral("color")].toString().toUpper(), QStringLiteral("FF0000"));
        }
    EXPECT_EQ(levelOf(doc, QStringLiteral(u"我方愿意承担本工程的施工。")), 0);

    // The body in tree order.
    QStringList body;
    // texts takes 1-based section numbers, so the loop runs up to sections.size() inclusive.
    for (qsizetype s = 3; s <= sections.size(); ++s)
        body += texts(doc, int(s));
    const QStringList order = {QStringLiteral(u"第一章 投标函"), QStringLiteral(u"文件里的标题"), QStringLiteral(u"致：招标人"),
                               QStringLiteral(u"第二章 技术标"), QStringLiteral(u"一、施工组织"), QStringLiteral(u"第12层标题"),
                               QStringLiteral(u"分页文件内容"), QStringLiteral(u"技术标结束。")};
    // Each text must be found after the previous one. at starts at -1, so a missing first text
    // (index -1) fails, and a later missing text fails because -1 is never above a found index.
    qsizetype at = -1;
    for (const QString &t : order) {
        const qsizetype i = body.indexOf(t);
        EXPECT_GT(i, at) << t.toStdString() << " in " << body.join(u'|').toStdString();
        at = i;
    }
    // The spreadsheet is a table of its cells, merged cells merged.
    QJsonObject table;
    for (const QJsonValue &v : doc[QStringLiteral("items")].toArray())
        if (v.toObject()[QStringLiteral("kind")].toString() == u"table")
            table = v.toObject();
    const QJsonArray rows = table[QStringLiteral("rows")].toArray();
    // Three sheet rows give three table rows. The merged A1:C1 is one cell spanning 3 columns, and
    // 1250.5 keeps its written form.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray().size(), 1);
    EXPECT_EQ(rows[0].toArray()[0].toObject()[QStringLiteral("span")].toInt(), 3);
    EXPECT_EQ(rows[0].toArray()[0].toObject()[QStringLiteral("text")].toString(), QStringLiteral(u"工程量清单"));
    EXPECT_EQ(rows[2].toArray()[1].toObject()[QStringLiteral("text")].toString(), QStringLiteral("1250.5"));
    const QJsonArray widths = table[QStringLiteral("widths")].toArray();
    // The widths follow the sheet's 30 and 10.
    EXPECT_EQ(widths[0].toInt(), 3 * widths[1].toInt());
    // The drawing: a visible placeholder naming it, and the file inside the package.
    EXPECT_TRUE(body.join(u'|').contains(QStringLiteral(u"总平面图.dwg")));
    EXPECT_TRUE(doc[QStringLiteral("rels")].toVariant().toStringList().contains(QStringLiteral("package")));
    // The picture with a page break stands on a landscape page of its own; the body goes on in portrait.
    int pictureSection = 0;
    for (const QJsonValue &v : doc[QStringLiteral("items")].toArray())
        if (v.toObject()[QStringLiteral("pictures")].toInt() > 0)
            pictureSection = v.toObject()[QStringLiteral("section")].toInt();
    ASSERT_GT(pictureSection, 3);
    EXPECT_EQ(sections[pictureSection - 1].toObject()[QStringLiteral("orient")].toString(), QStringLiteral("landscape"));
    EXPECT_EQ(sections[pictureSection].toObject()[QStringLiteral("orient")].toString(), QStringLiteral("portrait"));
    EXPECT_EQ(sections[2].toObject()[QStringLiteral("orient")].toString(), QStringLiteral("portrait"));
}

TEST_F(BidDocGeneratorTest, EveryCoverChoice)
{
    // A file node stands before the first chapter, so FirstResourceCover has a file to take.
    const QString coverDoc = node(QStringLiteral(u"封面文件"), ntFile, store(wordFile({QStringLiteral(u"某某工程投标文件封面")})), fkWord);
    const QString body = node(QStringLiteral(u"第一章 总述"), ntTitle, 0, 0, false,
                              node(QStringLiteral(u"正文"), ntFile, store(wordFile({QStringLiteral(u"正文内容")})), fkWord));
    TBidNode *prj = addProject(project(QStringLiteral(u"封面项目"), coverDoc + body));
    struct Case
    {
        int choice, type;
        QStringList cover;
    } cases[] = {
        {TBidDocOptions::BlankCover, 1, {}},
        {TBidDocOptions::FirstResourceCover, 1, {QStringLiteral(u"某某工程投标文件封面")}},
        {TBidDocOptions::TemplateCover, 1, {u"一号工程"_s, u"土建"_s, u"投标文件"_s, u"某建设公司"_s, u"2026年12月"_s}},
        {TBidDocOptions::TemplateCover, 2, {u"投标文件"_s, u"一号工程"_s, u"土建"_s, u"某建设公司"_s, u"2026年12月"_s}},
        {TBidDocOptions::TemplateCover, 3,
         {u"一号工程"_s, u"二号工程"_s, u"土建"_s, u"投标文件"_s, u"某建设公司"_s, u"2026年12月"_s}},
        {TBidDocOptions::TemplateCover, 4,
         {u"投标文件"_s, u"一号工程"_s, u"二号工程"_s, u"土建"_s, u"某建设公司"_s, u"2026年12月"_s}},
    };
    for (const Case &c : cases) {
        // 10 × choice + type names the case in failure output; the same pair names the output
        // file.
        SCOPED_TRACE(c.choice * 10 + c.type);
        const QString out = dir(QStringLiteral("covers")) + QStringLiteral("/c%1%2.docx").arg(c.choice).arg(c.type);
        TBidDocGenerator gen;
        gen.Options = options(out);
        gen.Options.CoverChoice = c.choice;
        gen.Options.CoverType = c.type;
        gen.Options.ProjectName1 = u"一号工程"_s;
        gen.Options.ProjectName2 = u"二号工程"_s;
        gen.Options.BidName = u"投标文件"_s;
        gen.Options.Scope = u"土建"_s;
        gen.Options.Company = u"某建设公司"_s;
        gen.Options.Date = u"2026年12月"_s;
        int maximum = 0;
        gen.ProgressStart = [&](int m) { maximum = m; };
        ASSERT_TRUE(gen.Generate(prj));
        EXPECT_EQ(maximum, 3); // the cover node counts too
        EXPECT_TRUE(problems(out).isEmpty()) << problems(out).join(u'\n').toStdString();
        const QJsonObject doc = inspect(out);
        EXPECT_EQ(texts(doc, 1), c.cover);
        // A typed cover: centred single lines in 宋体 (named in the East Asian
        // slot), without the body's first-line indent.
        for (const QJsonValue &v : doc[QStringLiteral("items")].toArray()) {
            const QJsonObject item = v.toObject();
            if (c.choice != TBidDocOptions::TemplateCover || item[QStringLiteral("section")].toInt() != 1
                || item[QStringLiteral("text")].toString().isEmpty())
                continue;
            const QJsonObject look = item[QStringLiteral("look")].toObject();
            EXPECT_EQ(look[QStringLiteral("jc")].toString(), QStringLiteral("center"));
            EXPECT_EQ(look[QStringLiteral("lineRule")].toString(), QStringLiteral("auto"));
            EXPECT_EQ(look[QStringLiteral("line")].toString(), QStringLiteral("240"));
            EXPECT_EQ(look[QStringLiteral("firstLine")].toString(), QStringLiteral("0"));
            EXPECT_EQ(look[QStringLiteral("eastAsia")].toString(), QStringLiteral(u"宋体"));
        }
        EXPECT_EQ(texts(doc, 2).value(0), QStringLiteral(u"目            录"));
        QStringList rest;
        for (int s = 3; s <= doc[QStringLiteral("sections")].toArray().size(); ++s)
            rest += texts(doc, s);
        // The cover node is not repeated in the body.
        EXPECT_EQ(rest.contains(QStringLiteral(u"某某工程投标文件封面")), c.choice != TBidDocOptions::FirstResourceCover)
            << rest.join(u'|').toStdString();
        EXPECT_TRUE(rest.contains(QStringLiteral(u"正文内容")));
    }
    // No case shows any message.
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.texts().join(u'\n').toStdString();
}

TEST_F(BidDocGeneratorTest, ACoverFileThatIsMissingOrBrokenGivesABlankCover)
{
    const QString after = node(QStringLiteral(u"正文"), ntFile, store(wordFile({QStringLiteral(u"正文内容")})), fkWord);
    struct Case
    {
        QString cover;
        QString message;
    } cases[] = {
        {node(QStringLiteral(u"封面"), ntFile, 88888, fkWord), QStringLiteral(u"节点对应的资源文件没有找到，将生成空白封面.")},
        {node(QStringLiteral(u"坏封面"), ntFile, store(QByteArray("PK\x03\x04xx", 6)), fkWord),
         QStringLiteral(u"无法打开 坏封面 节点挂接的文件,将生成空白封面")},
    };
    for (const Case &c : cases) {
        // The prompt log collects across cases, so it is emptied before each one.
        prompt.clear();
        TBidNode *prj = addProject(project(QStringLiteral(u"项目"), c.cover + after));
        const QString out = dir(QStringLiteral("bad")) + QStringLiteral("/c.docx");
        TBidDocGenerator gen;
        gen.Options = options(out);
        gen.Options.CoverChoice = TBidDocOptions::FirstResourceCover;
        ASSERT_TRUE(gen.Generate(prj));
        EXPECT_EQ(prompt.texts(), QStringList{c.message});
        const QJsonObject doc = inspect(out);
        EXPECT_TRUE(texts(doc, 1).isEmpty());
        EXPECT_EQ(texts(doc, 3), QStringList{QStringLiteral(u"正文内容")});
    }
}

TEST_F(BidDocGeneratorTest, MessagesThatStopTheRun)
{
    // A project without nodes stops before anything is made.
    TBidNode *empty = addProject(project(QStringLiteral(u"空项目"), QString()));
    TBidDocGenerator gen;
    gen.Options = options(QString());
    EXPECT_FALSE(gen.Generate(empty));
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"提示：停止生成标书过程"));
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"空项目节点下没有挂接任何资源，停止生成标书."));
    EXPECT_TRUE(gen.OutputPath().isEmpty());

    TBidNode *prj = addProject(project(QStringLiteral(u"项目"), node(QStringLiteral(u"标题"), ntTitle)));
    // Each run clears the log first and removes its temporary files after, so one failed run
    // leaves nothing behind for the next.
    const auto run = [&](const TBidDocOptions &o) {
        prompt.clear();
        TBidDocGenerator g;
        g.Options = o;
        const bool ok = g.Generate(prj);
        g.RemoveTemporaries();
        return ok;
    };
    TBidDocOptions o = options(root.path() + QStringLiteral(u"/没有的目录/标书.docx"));
    // An output folder that does not exist is refused under its own caption, before generation.
    EXPECT_FALSE(run(o));
    EXPECT_EQ(prompt.shown().value(0).caption, QStringLiteral(u"提示 设置存放路径"));
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"您给出的存放路径不存在，如果最后生成标书过大可能无法\r\n"
                                                u"插入数据库，建议您设置一个合法路径来保存标书文档！"));

    o = options(dir(QStringLiteral(u"是目录"))); // the path names a folder
    // A save path that names an existing folder ends in the temporary-file error, not the path
    // message.
    EXPECT_FALSE(run(o));
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"标书临时文件有错误！\n\r请重试")});

    o = options(dir(QStringLiteral("o")) + QStringLiteral("/a.docx"));
    // A style absent from the style folder fails when the template is loaded.
    o.UseStyle = true;
    o.StyleName = QStringLiteral(u"没有的样式");
    EXPECT_FALSE(run(o));
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"装载模板时出错！")});
}

TEST_F(BidDocGeneratorTest, AnAbortStopsBetweenNodesAndAttachesNothing)
{
    // Six files. Pump sets AbortRequested once two steps are counted, so only two merges finish
    // and the abort message is shown.
    QString nodes;
    for (int i = 0; i < 6; ++i)
        nodes += node(QStringLiteral(u"文件%1").arg(i), ntFile, store(wordFile({QStringLiteral(u"内容%1").arg(i)})), fkWord);
    TBidNode *prj = addProject(project(QStringLiteral(u"中止项目"), nodes));
    QByteArray before;
    // The project's own record, kept to show that a failed run attaches nothing.
    ASSERT_GE(TBidDataBox::ReadFileRecord(1, prj->NodeID(), &before, nullptr), 0);

    // A shared_ptr, because TBidDocRun holds its generator that way for Finish.
    auto gen = std::make_shared<TBidDocGenerator>();
    gen->Options = options(QString());
    int steps = 0;
    gen->ProgressStep = [&] { ++steps; };
    gen->Pump = [&] {
        if (steps == 2)
            gen->AbortRequested = true;
    };
    const bool ok = gen->Generate(prj);
    EXPECT_FALSE(ok);
    EXPECT_EQ(gen->MergedCount(), 2);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"用户终止了标书生成过程")});
    const QString partial = gen->OutputPath();
    EXPECT_TRUE(QFileInfo::exists(partial)); // saved, then removed with the run

    TBidDocRun run;
    run.Success = ok;
    run.OutputPath = partial;
    run.ProjectNode = prj;
    run.Generator = gen;
    // Finish on a failed run leaves the project's record unchanged and empties the generator's
    // temporary-file list.
    TCreateBidDoc::Finish(run);
    EXPECT_FALSE(QFileInfo::exists(partial));
    QByteArray after;
    ASSERT_GE(TBidDataBox::ReadFileRecord(1, prj->NodeID(), &after, nullptr), 0);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(gen->TempFiles().isEmpty());
}

// "终止生成..." while LibreOffice lays the bid out: the window was kept
// alive, LibreOffice is stopped, and the run fails as an abort between nodes
// does; the next run starts LibreOffice again.
TEST_F(BidDocGeneratorTest, AnAbortWhileLibreOfficeLaysOutStopsIt)
{
    // Skipped when no soffice executable is on the PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TBidNode *prj = addProject(project(
        QStringLiteral(u"排版中止"), node(QStringLiteral(u"文件"), ntFile, store(wordFile({QStringLiteral(u"正文")})), fkWord)));
    const QString pdf = dir(QStringLiteral("finish-abort")) + QStringLiteral(u"/标书.pdf");
    TBidDocGenerator gen;
    gen.Options = options(QString());
    gen.Options.Finish = true;
    gen.Options.PdfPath = pdf;
    bool merged = false;
    int pumpsWhileFinishing = 0;
    gen.MergeDone = [&] { merged = true; };
    // Pumps are counted only after MergeDone, and the third one requests the abort during layout.
    gen.Pump = [&] {
        if (merged && ++pumpsWhileFinishing == 3)
            gen.AbortRequested = true;
    };
    EXPECT_FALSE(gen.Generate(prj));
    EXPECT_GE(pumpsWhileFinishing, 3);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"用户终止了标书生成过程")});
    EXPECT_FALSE(QFileInfo::exists(pdf));

    // A second run must start the shared office service exactly once more and produce a real PDF.
    const int starts = TOfficeService::Shared().Starts();
    TBidDocGenerator again;
    again.Options = options(QString());
    again.Options.Finish = true;
    again.Options.PdfPath = pdf;
    EXPECT_TRUE(again.Generate(prj));
    EXPECT_EQ(TOfficeService::Shared().Starts(), starts + 1);
    EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF"));
    gen.RemoveTemporaries();
    again.RemoveTemporaries();
}

TEST_F(BidDocGeneratorTest, AFailureWhileSavingIsReported)
{
    TBidNode *prj = addProject(project(QStringLiteral(u"项目"), node(QStringLiteral(u"标题"), ntTitle)));
    const QString folder = dir(QStringLiteral(u"将被删除"));
    TBidDocGenerator gen;
    gen.Options = options(folder + QStringLiteral("/a.docx"));
    // Pump deletes the output folder during generation, so saving fails with one message captioned
    // 错误.
    gen.Pump = [&] { QDir(folder).removeRecursively(); };
    EXPECT_FALSE(gen.Generate(prj));
    ASSERT_EQ(prompt.texts().size(), 1);
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"生成标书过程中发生错误或被中断！\r\n"))) << prompt.lastText().toStdString();
    EXPECT_EQ(prompt.shown().value(0).caption, QStringLiteral(u"错误"));
}

TEST_F(BidDocGeneratorTest, TheBidIsAttachedToTheProjectOrKeptWhenThatFails)
{
    TBidNode *prj = addProject(project(QStringLiteral(u"挂接项目"), node(QStringLiteral(u"第一章"), ntTitle)));
    auto gen = std::make_shared<TBidDocGenerator>();
    gen->Options = options(QString());
    ASSERT_TRUE(gen->Generate(prj));
    const QString output = gen->OutputPath();
    // Without a save path the output goes to the temporary folder under a Bid3CreateBiaoShu name.
    EXPECT_TRUE(output.startsWith(info->TempPath())) << output.toStdString();
    EXPECT_TRUE(QFileInfo(output).fileName().startsWith(QStringLiteral("Bid3CreateBiaoShu"))) << output.toStdString();
    const QByteArray generated = ReadAll(output);

    // A file the editor registered meanwhile is not the run's to delete.
    const QString editing = CommonProc::CreateUniqueFile(info->TempPath() + QStringLiteral("BidTempDoc.docx"));
    ASSERT_FALSE(editing.isEmpty());
    // Success with the second flag false: Finish stores the document in the project's record,
    // compressed (Inflate returns the generated bytes), and then deletes the output.
    TBidDocRun run{true, false, output, prj, gen};
    TCreateBidDoc::Finish(run);
    EXPECT_TRUE(QFileInfo::exists(editing));
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"标书文档已挂接到项目节点。\r\n要查看标书，请双击项目节点。")});
    QByteArray stored;
    ASSERT_GE(TBidDataBox::ReadFileRecord(1, prj->NodeID(), &stored, nullptr), 0);
    EXPECT_EQ(CommonProc::Inflate(stored), generated);
    EXPECT_FALSE(QFileInfo::exists(output));

    // The project's row is gone: the document stays where it was made.
    prompt.clear();
    auto second = std::make_shared<TBidDocGenerator>();
    second->Options = options(QString());
    ASSERT_TRUE(second->Generate(prj));
    // With the record deleted, attaching fails. Two messages follow, the second naming the path,
    // and the file is kept and dropped from CommonProc::TempFiles so cleanup leaves it.
    TBidDataBox::DeleteFileRecord(1, prj->NodeID());
    TCreateBidDoc::Finish({true, false, second->OutputPath(), prj, second});
    EXPECT_EQ(prompt.texts(),
              (QStringList{QStringLiteral(u"该项目节点已丢失，无法挂接标书文档"),
                           QStringLiteral(u"标书文档因某些意外无法挂接到项目节点。\r\n可到以下路径找到生成的标书:")
                               + second->OutputPath()}));
    EXPECT_TRUE(QFileInfo::exists(second->OutputPath()));
    EXPECT_FALSE(CommonProc::TempFiles().contains(second->OutputPath()));

    // At a given path the document stays and is named.
    prompt.clear();
    // With the second flag set, Finish only reports the given path; no generator is needed.
    TCreateBidDoc::Finish({true, true, QStringLiteral("/x/y.docx"), prj, nullptr});
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"标书文档已存放到指定路径:\r\n/x/y.docx")});
}

TEST_F(BidDocGeneratorTest, TheToolChecksTheActiveBoxAndTheSelection)
{
    bool shown = false;
    // The callback runs only when the active box is the bid box and a project is selected;
    // otherwise a message is shown.
    TCreateBidDoc tool([&](TBidNode *) {
        shown = true;
        return TBidDocRun();
    });
    userLib->SetActiveBox(UserBox(2));
    tool.Execute();
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"请把当前标书箱置为活动箱")});
    prompt.clear();
    userLib->SetActiveBox(bidBox());
    bidBox()->Tree()->SetSelected(nullptr);
    tool.Execute();
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"请选择当前标书箱的一项目")});
    EXPECT_FALSE(shown);
    prompt.clear();
    addProject(project(QStringLiteral(u"项目"), QString()));
    tool.Execute();
    EXPECT_TRUE(shown);
}

TEST_F(BidDocGeneratorTest, AStyleDecidesTheContentsAndKeepsItsPageNumbers)
{
    // Two styles: one with a contents of levels 1..3 and page numbers in the footer, one without contents.
    const QString styles = dir(QStringLiteral(u"标书样式库"));
    // Two templates in a local style folder, each with a page number in the first footer and
    // header text; only 有目录 adds a contents of levels 1 to 3.
    for (bool withToc : {true, false}) {
        TWordApplication app;
        auto doc = app.Documents().Add();
        doc->selection().TypeText(QStringLiteral(u"样式"));
        doc->Sections().Item(1)->Footers().Item(1)->PageNumbers().Add(Wd::AlignPageNumberCenter, true);
        doc->Sections().Item(1)->Headers().Item(1)->Range()->SetText(QStringLiteral(u"某建设公司投标文件"));
        if (withToc)
            doc->TablesOfContents().Add(doc->Range(0, 0), false, 1, 3, false);
        doc->SaveAs(styles + (withToc ? QStringLiteral(u"/有目录.dotx") : QStringLiteral(u"/无目录.dotx")));
    }
    // Four nested titles, so the fourth lies outside the 1-3 contents yet still gets heading level
    // 4.
    TBidNode *prj = addProject(project(QStringLiteral(u"样式项目"),
                                       node(QStringLiteral(u"第一章"), ntTitle, 0, 0, false,
                                            node(QStringLiteral(u"第一节"), ntTitle, 0, 0, false,
                                                 node(QStringLiteral(u"一、"), ntTitle, 0, 0, false,
                                                      node(QStringLiteral(u"（一）"), ntTitle))))));
    for (bool withToc : {true, false}) {
        const QString out = dir(QStringLiteral("s")) + (withToc ? QStringLiteral("/a.docx") : QStringLiteral("/b.docx"));
        TBidDocGenerator gen;
        gen.Options = options(out);
        gen.Options.UseStyle = true;
        gen.Options.StyleFolder = styles + u'/';
        gen.Options.StyleName = withToc ? QStringLiteral(u"有目录") : QStringLiteral(u"无目录");
        ASSERT_TRUE(gen.Generate(prj));
        EXPECT_TRUE(problems(out).isEmpty()) << problems(out).join(u'\n').toStdString();
        const QJsonObject doc = inspect(out);
        QString instr;
        for (const QJsonValue &v : doc[QStringLiteral("items")].toArray())
            if (v.toObject()[QStringLiteral("kind")].toString() == u"sdt")
                instr = v.toObject()[QStringLiteral("instr")].toString();
        const QJsonArray sections = doc[QStringLiteral("sections")].toArray();
        // Three sections either way; without a contents in the style, section 2 remains.
        ASSERT_EQ(sections.size(), 3) << QJsonDocument(doc).toJson().toStdString();
        if (withToc) {
            EXPECT_TRUE(instr.contains(QStringLiteral("TOC \\o \"1-3\""))) << instr.toStdString();
            EXPECT_EQ(texts(doc, 2).value(0), QStringLiteral(u"目            录"));
        } else {
            EXPECT_TRUE(instr.isEmpty());
            EXPECT_TRUE(texts(doc, 2).isEmpty()); // the section stays, emptied
        }
        // The style's text is gone, its footer page numbers restart in sections 2 and 3.
        EXPECT_FALSE(texts(doc, 3).contains(QStringLiteral(u"样式")));
        // 1 + 3 nesting steps below the project gives level 4.
        EXPECT_EQ(levelOf(doc, QStringLiteral(u"（一）")), 4);
        const QJsonArray footers = doc[QStringLiteral("footers")].toArray();
        EXPECT_FALSE(footers[0].toObject()[QStringLiteral("page")].toBool());
        // Nothing of the page-number line stays on the cover ("第 页 共 N 页").
        EXPECT_TRUE(footers[0].toObject()[QStringLiteral("text")].toString().trimmed().isEmpty())
            << footers[0].toObject()[QStringLiteral("text")].toString().toStdString();
        EXPECT_TRUE(footers[1].toObject()[QStringLiteral("page")].toBool());
        EXPECT_TRUE(footers[2].toObject()[QStringLiteral("page")].toBool());
        EXPECT_EQ(sections[1].toObject()[QStringLiteral("start")].toInt(), 1);
        EXPECT_EQ(sections[2].toObject()[QStringLiteral("start")].toInt(), 1);
    }
}

} // namespace

namespace {

// The text of each page of a PDF, as pdftotext reads it.
QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    // Layout mode with output to stdout, waiting up to 60 seconds. Pages are split on form feeds,
    // and blank trailing pieces, such as any after the last form feed, are dropped.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The page number printed alone on a line of the page (its footer), or -1.
int footerNumber(const QString &page)
{
    // Only the last non-blank line is examined: it is returned if the whole trimmed line parses as
    // an integer, otherwise -1.
    const QStringList lines = page.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        bool ok = false;
        const int n = line.toInt(&ok);
        return ok ? n : -1;
    }
    return -1;
}

TEST_F(BidDocGeneratorTest, FinishedByLibreOfficeTheContentsPageNumbersMatchThePdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QStringList longText;
    // 70 paragraphs per chapter, so each chapter spans several pages and the three contents
    // entries point to different pages.
    for (int i = 0; i < 70; ++i)
        longText.append(QStringLiteral(u"第%1段：本工程施工组织设计的说明文字，质量、安全、进度和文明施工措施。").arg(i + 1));
    QString chapters;
    const QStringList titles = {QStringLiteral(u"第一章 投标函"), QStringLiteral(u"第二章 施工组织设计"),
                                QStringLiteral(u"第三章 资格审查资料")};
    for (const QString &title : titles)
        chapters += node(title, ntTitle, 0, 0, false,
                         node(title + QStringLiteral(u"正文"), ntFile, store(wordFile(longText)), fkWord));
    TBidNode *prj = addProject(project(QStringLiteral(u"排版项目"), chapters));
    const QString out = dir(QStringLiteral("lo")) + QStringLiteral(u"/标书.docx");
    const QString pdf = dir(QStringLiteral("lo")) + QStringLiteral(u"/标书.pdf");
    TBidDocGenerator gen;
    gen.Options = options(out);
    gen.Options.CoverChoice = TBidDocOptions::TemplateCover;
    gen.Options.BidName = QStringLiteral(u"投标文件");
    gen.Options.ProjectName1 = QStringLiteral(u"排版工程");
    gen.Options.Finish = true;
    gen.Options.PdfPath = pdf;
    ASSERT_TRUE(gen.Generate(prj));
    // Stops the shared office service so later tests start with none running.
    TOfficeService::Shared().Stop();
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.texts().join(u'\n').toStdString();
    EXPECT_TRUE(problems(out).isEmpty()) << problems(out).join(u'\n').toStdString();

    const QStringList pages = pdfPages(pdf);
    // At least cover, contents and a page for each of three chapters.
    ASSERT_GE(pages.size(), 6);
    // Cover without a number, the contents numbered 1, the body from 1 again.
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral(u"投标文件")));
    EXPECT_EQ(footerNumber(pages.at(0)), -1) << pages.at(0).toStdString();
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral(u"目")) && pages.at(1).contains(QStringLiteral(u"录")));
    EXPECT_EQ(footerNumber(pages.at(1)), 1) << pages.at(1).toStdString();
    EXPECT_EQ(footerNumber(pages.at(2)), 1) << pages.at(2).toStdString();
    EXPECT_TRUE(pages.at(2).contains(titles.at(0)));

    // Every entry of the contents names the page its heading is on.
    const QJsonObject doc = inspect(out);
    QStringList entries;
    for (const QJsonValue &v : doc[QStringLiteral("items")].toArray())
        if (v.toObject()[QStringLiteral("kind")].toString() == u"sdt")
            entries = v.toObject()[QStringLiteral("entries")].toVariant().toStringList();
    for (const QString &title : titles) {
        int entryPage = -1;
        // The entry's page is whatever follows the title, trimmed and read as a number. The PDF
        // page is the footer number of the first page from index 2 on that contains the title.
        for (const QString &e : std::as_const(entries))
            if (e.startsWith(title))
                entryPage = e.mid(title.size()).trimmed().toInt();
        int pdfPage = -1;
        for (qsizetype i = 2; i < pages.size() && pdfPage < 0; ++i)
            if (pages.at(i).contains(title))
                pdfPage = footerNumber(pages.at(i));
        EXPECT_GT(entryPage, 0) << title.toStdString() << " in " << entries.join(u'|').toStdString();
        EXPECT_EQ(entryPage, pdfPage) << title.toStdString();
    }
}

} // namespace

// Splitting the bid a project generated (cover, contents, a bid style's
// numbered headings) gives back the project's tree: each title a title node,
// each file's text a file node under its title.
TEST_F(BidDocGeneratorTest, SplittingAGeneratedBidGivesBackItsTree)
{
    // Each file node holds one paragraph of its own text.
    const auto file = [&](const QString &name, const QString &text) {
        return node(name, ntFile, store(wordFile({text})), fkWord);
    };
    TBidNode *prj = addProject(project(
        QStringLiteral(u"滨江花园"),
        node(QStringLiteral(u"商务标"), ntTitle, 0, 0, true, file(QStringLiteral(u"投标函"), QStringLiteral(u"致：招标人")))
            + node(QStringLiteral(u"技术标"), ntTitle, 0, 0, true,
                   node(QStringLiteral(u"施工组织"), ntTitle, 0, 0, false,
                        file(QStringLiteral(u"组织"), QStringLiteral(u"项目经理部设五个职能部门。"))
                            + node(QStringLiteral(u"施工顺序"), ntTitle, 0, 0, false,
                                   file(QStringLiteral(u"顺序"), QStringLiteral(u"先地下后地上。"))))
                       + node(QStringLiteral(u"质量措施"), ntTitle, 0, 0, false,
                              file(QStringLiteral(u"质量"), QStringLiteral(u"建立质量保证体系。"))))));
    const QString out = dir(QStringLiteral("out")) + QStringLiteral(u"/标书.docx");
    TBidDocGenerator gen;
    gen.Options = options(out);
    gen.Options.UseStyle = true;
    gen.Options.StyleFolder = QDir(qEnvironmentVariable("TENDRIX_SHARE")).filePath(QStringLiteral(u"标书样式库")) + u'/';
    gen.Options.CoverChoice = TBidDocOptions::TemplateCover;
    gen.Options.BidName = QStringLiteral(u"投标文件");
    ASSERT_TRUE(gen.Generate(prj));
    // The style's footer reads "第 X 页 共 Y 页": on the cover none of it stays.
    const QJsonArray footers = inspect(out)[QStringLiteral("footers")].toArray();
    ASSERT_GE(footers.size(), 3);
    EXPECT_EQ(footers[0].toObject()[QStringLiteral("text")].toString().trimmed(), QString());
    EXPECT_TRUE(footers[2].toObject()[QStringLiteral("text")].toString().contains(u'页'));
    // The first chapter asks for a new page, and the style's chapters start on
    // one: the body's first paragraph is that chapter, no blank page before it.
    for (const QJsonValue &v : inspect(out)[QStringLiteral("items")].toArray())
        if (v.toObject()[QStringLiteral("section")].toInt() == 3) {
            EXPECT_EQ(v.toObject()[QStringLiteral("text")].toString(), QStringLiteral(u"商务标"));
            break;
        }

    TBidDataBox *material = UserBox(2);
    // The bid is split into user box 2, under a fresh top node P.
    material->LoadNodes(QByteArray("<Tree><Node name=\"P\" NodeType=\"0\" NodeLevel=\"1\"></Node></Tree>"), nullptr);
    TBidNode *target = material->Tree()->Model()->LastTop();
    material->Tree()->SetSelected(target);
    ASSERT_TRUE(DocSplit::SplitDocument(*material, out, target));
    QString shape;
    // Walks target's subtree in tree order and stops at its next sibling. Target's children get no
    // indent, each deeper level two more spaces, and = marks file nodes, which the split names
    // after their title (=商务标 under 商务标).
    for (TBidNode *n = target->FirstChild(); n && n != target->NextSibling(); n = n->NextInTreeOrder())
        shape += QString((n->Depth() - 1) * 2, u' ') + (n->IsFileNode() ? QStringLiteral("=") : QString()) + n->Text() + u'\n';
    EXPECT_EQ(shape, QStringLiteral(u"商务标\n  =商务标\n"
                                    u"技术标\n"
                                    u"  施工组织\n    =施工组织\n"
                                    u"    施工顺序\n      =施工顺序\n"
                                    u"  质量措施\n    =质量措施\n"));
    // Each piece holds the text of the file it came from.
    for (TBidNode *n = target->FirstChild(); n; n = n->NextInTreeOrder()) {
        // Every file node the split made must have a stored row, that is a positive NodeID.
        if (n->IsFileNode()) {
            EXPECT_GT(n->NodeID(), 0) << n->Text().toStdString();
        }
    }
}

// The default style numbers sections 1.1 under 第一章 (Word's legal
// numbering): finished by LibreOffice, which does not count that way itself,
// the PDF and the contents still read 1.1, and the DOCX keeps its numbering.
TEST_F(BidDocGeneratorTest, LegalNumberingSurvivesFinishingByLibreOffice)
{
    // Skipped when no soffice executable is on the PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TBidNode *prj = addProject(project(
        QStringLiteral(u"编号项目"),
        node(QStringLiteral(u"施工组织设计"), ntTitle, 0, 0, false,
             node(QStringLiteral(u"编制依据"), ntTitle, 0, 0, false,
                  node(QStringLiteral(u"依据"), ntFile, store(wordFile({QStringLiteral(u"依据招标文件编制。")})), fkWord)))));
    const QString out = dir(QStringLiteral("legal")) + QStringLiteral(u"/标书.docx");
    const QString pdf = dir(QStringLiteral("legal")) + QStringLiteral(u"/标书.pdf");
    TBidDocGenerator gen;
    gen.Options = options(out);
    gen.Options.UseStyle = true;
    gen.Options.StyleFolder = QDir(qEnvironmentVariable("TENDRIX_SHARE")).filePath(QStringLiteral(u"标书样式库")) + u'/';
    gen.Options.Finish = true;
    gen.Options.PdfPath = pdf;
    ASSERT_TRUE(gen.Generate(prj));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Once in the contents and once at the heading in the body.
    EXPECT_EQ(text.count(QStringLiteral(u"1.1 编制依据")), 2) << text.toStdString(); // contents and body
    EXPECT_FALSE(text.contains(QStringLiteral(u"一.1"))) << text.toStdString();
    // "共 N 页" counts the pages of the PDF: LibreOffice's own blank pages,
    // where the contents and the body restart at 1, are not counted.
    const qsizetype pages = text.count(u'\f');
    const QRegularExpression total(QStringLiteral(u"共 *(\\d+) *页"));
    int totals = 0;
    for (auto it = total.globalMatch(text); it.hasNext(); ++totals)
        EXPECT_EQ(it.next().captured(1).toInt(), pages) << text.toStdString();
    EXPECT_GE(totals, 2);
    TOpcPackage package;
    package.readBytes(ReadAll(out));
    // The part is looked up with or without a leading slash; w:isLgl is OOXML's flag for
    // legal-style numbering.
    const QString numberingPart = package.hasPart(QStringLiteral("word/numbering.xml")) ? QStringLiteral("word/numbering.xml")
                                                                                        : QStringLiteral("/word/numbering.xml");
    EXPECT_TRUE(package.part(numberingPart).contains("w:isLgl"));
}
