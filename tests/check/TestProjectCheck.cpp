// The check of a project in a real installation root: its nodes' files, its
// generated bid, the other projects of the library, accepted findings and
// tendrix-cli check.
#include "biddoc/BidDocFixture.h"
#include "check/BidPdfExport.h"
#include "check/ProjectCheck.h"
#include "platform/core/CommonProc.h"
#include "platform/office/OfficeService.h"
#include "library/TBidArchiversBox.h"
#include "library/TBidProjectRows.h"
#include "support/RunCli.h"

#include <QJsonArray>
#include <QStandardPaths>

namespace {

// Runs the whole project check against projects built in the fixture's installation root. Word
// files are stored as node records, and each project gets a row whose memos supply the owner and
// the closing date.
class ProjectCheckTest : public BidDocTest
{
protected:
    // A bid with one fault of every kind when `faults`, and none without.
    TBidNode *makeProject(bool faults)
    {
        // With faults, the project plants one fault per check: another owner's name, a figure with
        // its last two digits swapped, a blank manager, June 31, the archived paragraph copied, a
        // file node pointing at file id 987654, and an unfinished node. Without faults, every one
        // of these is filled correctly and the date is before the closing date.
        const QString name = faults ? QStringLiteral(u"城南中学教学楼工程") : QStringLiteral(u"城北中学教学楼工程");
        const QString letter = faults
            ? QStringLiteral(u"致：滨江置业有限公司")                      // another project's owner
            : QStringLiteral(u"致：城南区教育局");
        const QString price = faults
            ? QStringLiteral(u"投标总价（大写）：壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分（小写：￥1,234,567.98元）")
            : QStringLiteral(u"投标总价（大写）：壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分（小写：￥1,234,567.89元）");
        const QString manager = faults ? QStringLiteral(u"项目经理：________") : QStringLiteral(u"项目经理：王建国");
        const QString date = faults ? QStringLiteral(u"2026年6月31日") : QStringLiteral(u"2026年5月18日");
        const QString method = faults ? copied : QStringLiteral(u"基础施工按设计图纸和规范进行。");
        const int letterId = store(wordFile({letter, price, manager, date}));
        const int methodId = store(wordFile({method, QStringLiteral(u"质量目标：合格。")}));
        const QString children =
            node(QStringLiteral(u"第一章 投标函"), ntTitle, 0, 0, false, node(QStringLiteral(u"投标函"), ntFile, letterId, fkWord))
            + node(QStringLiteral(u"第二章 施工方案"), ntTitle, 0, 0, false,
                   node(QStringLiteral(u"基础工程"), ntFile, methodId, fkWord)
                       + (faults ? node(QStringLiteral(u"主体工程"), ntFile, 987654, fkWord) : QString()));
        TBidNode *p = addProject(project(name, children));
        p->SetFinished(true);
        if (faults) // one node not finished (the missing file above is the other kind)
            p->Child(1)->Child(0)->SetFinished(false);
        TProjectInfo info;
        info.PrjName = name;
        info.PrjLXID = 1;
        info.PrjUnit = QStringLiteral(u"江城第三建筑工程有限公司");
        info.Memos[0] = QStringLiteral(u"招标人：城南区教育局");
        // This closing date gives 2026-05-20, which the clean letter's date, May 18, precedes.
        info.Memos[4] = QStringLiteral(u"投标截止时间：2026年5月20日");
        ProjectRows::Insert(p->NodeID(), BidUserManage().UserID, info);
        return p;
    }

    // Another project of the archive, for another owner, holding the paragraph `copied`.
    void archiveOtherProject()
    {
        // Files a project for another owner into the archive box. Its labelled owner and the
        // copied paragraph give the faulty project's leftover name and similar paragraph, while it
        // shares the bidder unit.
        const int id = store(wordFile({QStringLiteral(u"招标人：滨江置业有限公司"), copied}));
        TBidNode *other = addProject(project(QStringLiteral(u"滨江花园二期住宅楼"),
                                             node(QStringLiteral(u"施工方案"), ntFile, id, fkWord)));
        TProjectInfo info;
        info.PrjName = other->Text();
        info.PrjLXID = 1;
        info.PrjUnit = QStringLiteral(u"江城第三建筑工程有限公司");
        ProjectRows::Insert(other->NodeID(), BidUserManage().UserID, info);
        userLib->ArchiversBox()->FileProject(bidBox(), other);
    }

    // Generates the project's bid and attaches it to the project, as "生成标书" does; `author`
    // written into the document's properties when given.
    void generateBid(TBidNode *p, const QString &author = QString())
    {
        // Generates the bid into the out directory and attaches it to the project node, then
        // removes the generator's temporary files. The author is swapped in by a literal
        // replacement of the default creator in core.xml, so the generator must write exactly that
        // element for the swap to happen.
        TBidDocGenerator gen;
        gen.Options = options(dir(QStringLiteral("out")) + QStringLiteral("/bid.docx"));
        gen.Options.ProjectName1 = p->Text();
        ASSERT_TRUE(gen.Generate(p));
        if (!author.isEmpty()) {
            TOpcPackage package;
            package.readBytes(ReadAll(gen.Options.SavePath));
            QByteArray core = package.part(QStringLiteral("docProps/core.xml"));
            core.replace("<dc:creator>Tendrix</dc:creator>", QStringLiteral(u"<dc:creator>%1</dc:creator>").arg(author).toUtf8());
            package.setPart(QStringLiteral("docProps/core.xml"), core);
            WriteFile(gen.Options.SavePath, package.toBytes());
        }
        ASSERT_TRUE(TBidDocGenerator::AttachToProjectNode(gen.Options.SavePath, p));
        gen.RemoveTemporaries(gen.Options.SavePath);
    }

    // Each finding becomes check|nodeCaption|text, enough to tell the checks and nodes apart while
    // staying independent of wording in the details.
    QStringList Lines(const QList<TCheckFinding> &findings)
    {
        QStringList lines;
        for (const TCheckFinding &f : findings)
            lines.append(f.check + u'|' + f.nodeCaption + u'|' + f.text);
        return lines;
    }

    ProjectCheck::TResult check(TBidNode *p)
    {
        return ProjectCheck::CheckProject(p, userLib.get(), UserDb(), SysDb());
    }

    const QString copied = QStringLiteral(
        u"本工程基础采用钢筋混凝土独立基础，基础垫层为C15素混凝土，厚度100毫米，基础混凝土强度等级为C30，"
        u"钢筋保护层厚度为40毫米，基坑开挖采用机械开挖配合人工清底，开挖至设计标高以上300毫米时改用人工开挖，"
        u"严禁超挖，基底验槽合格后立即浇筑垫层，防止地基土受水浸泡和扰动。");
};

// The clean project must give nothing even with the archive present. The faulty one must give
// exactly one finding per planted fault, in check order: the document finding is captioned with
// the project name, and unfinished findings carry the node's path joined by backslashes.
TEST_F(ProjectCheckTest, APlantedFaultOfEachKindIsFoundAndNothingElse)
{
    archiveOtherProject();
    TBidNode *clean = makeProject(false);
    TBidNode *faulty = makeProject(true);
    generateBid(clean);
    generateBid(faulty, QStringLiteral(u"张三"));

    EXPECT_EQ(Lines(check(clean).findings), QStringList());

    const QStringList found = Lines(check(faulty).findings);
    EXPECT_EQ(found, (QStringList{
                         QStringLiteral(u"遗留名称|投标函|滨江置业有限公司"),
                         QStringLiteral(u"金额大小写|投标函|壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"),
                         QStringLiteral(u"空白与占位|投标函|________"),
                         QStringLiteral(u"日期|投标函|2026年6月31日"),
                         QStringLiteral(u"标书文档|城南中学教学楼工程|张三"),
                         QStringLiteral(u"雷同段落|基础工程|") + copied,
                         QStringLiteral(u"未完成|基础工程|第二章 施工方案\\基础工程"),
                         QStringLiteral(u"未完成|主体工程|第二章 施工方案\\主体工程"),
                     }))
        << found.join(u'\n').toStdString();
}

// Accepting the first finding stores it for this project and user. The next run counts it in
// accepted and leaves it out, while keys for another node id stay empty.
TEST_F(ProjectCheckTest, AcceptedFindingsAreLeftOutOfLaterRuns)
{
    TBidNode *p = makeProject(true);
    const ProjectCheck::TResult first = check(p);
    ASSERT_FALSE(first.findings.isEmpty());
    ProjectCheck::Accept(UserDb(), p->NodeID(), BidUserManage().UserID, first.findings.first());
    const ProjectCheck::TResult second = check(p);
    EXPECT_EQ(second.accepted, 1);
    EXPECT_EQ(second.findings.size(), first.findings.size() - 1);
    EXPECT_FALSE(Lines(second.findings).contains(Lines(first.findings).first()));
    // Another project keeps its own accepted findings.
    EXPECT_TRUE(ProjectCheck::AcceptedKeys(UserDb(), p->NodeID() + 1000).isEmpty());

    // A library made before the table existed says how to upgrade and keeps nothing.
    Db::Exec(UserDb(), QStringLiteral("DROP TABLE Sys_CheckAccepted"));
    try {
        ProjectCheck::Accept(UserDb(), p->NodeID(), BidUserManage().UserID, first.findings.first());
        FAIL() << "accepted without the table";
    } catch (const TBidError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"升级"))) << e.message().toStdString();
    }
    EXPECT_EQ(check(p).accepted, 0);
}

TEST_F(ProjectCheckTest, TheCommandLineListsTheSameFindings)
{
    archiveOtherProject();
    TBidNode *p = makeProject(true);
    const QList<TCheckFinding> expected = check(p).findings;
    // Both trees are saved and the libraries closed before the command line runs, so the separate
    // process reads what this test built.
    ASSERT_TRUE(bidBox()->SaveTree());
    ASSERT_TRUE(userLib->ArchiversBox()->SaveTree());
    CloseLibraries();

    const QStringList base{QStringLiteral("check"), root.path(), QStringLiteral("--user"), QStringLiteral(u"系统管理员")};
    TCliRun r = RunCli(base + QStringList{QStringLiteral("--project"), QStringLiteral(u"城南中学教学楼工程"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).object()[QStringLiteral("findings")].toArray();
    // The JSON keys must match Key() of the in-process findings one for one and in the same order.
    ASSERT_EQ(list.size(), expected.size()) << r.out.toStdString();
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ(list.at(i).toObject()[QStringLiteral("key")].toString(), expected.at(i).Key());

    r = RunCli(base + QStringList{QStringLiteral("--project"), QStringLiteral(u"城南中学教学楼工程")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral(u"[错误] 遗留名称｜投标函｜滨江置业有限公司｜属于其他项目“滨江花园二期住宅楼”"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(u"共发现 %1 处问题").arg(expected.size())));

    // An unknown project exits with 1 and lists the existing projects; a run without --project
    // exits with 2.
    r = RunCli(base + QStringList{QStringLiteral("--project"), QStringLiteral(u"没有")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral(u"当前标书箱里没有项目“没有”。现有的项目："))) << r.err.toStdString();
    r = RunCli({QStringLiteral("check"), root.path(), QStringLiteral("--user"), QStringLiteral(u"系统管理员")});
    EXPECT_EQ(r.code, 2);
}

TEST_F(ProjectCheckTest, ThePdfOfABidEmbedsItsFontsAndCarriesItsHeadingsAsBookmarks)
{
    // The test is skipped unless the office service is installed and pdffonts is on the path.
    if (!TOfficeService::Shared().IsInstalled() || QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    TBidNode *p = makeProject(false);
    generateBid(p, QStringLiteral(u"张三"));
    QByteArray stream;
    ASSERT_GE(TBidDataBox::ReadFileRecord(1, p->NodeID(), &stream, nullptr), 0);
    const QString pdf = dir(QStringLiteral("out")) + QStringLiteral(u"/标书.pdf");
    // The stored record is inflated back into DOCX bytes and exported with default clean options.
    // The service is then stopped before the file is read.
    ExportBidPdf(CommonProc::Inflate(stream), CleanExport::TOptions(), pdf);
    TOfficeService::Shared().Stop();
    const QByteArray bytes = ReadAll(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_TRUE(bytes.contains("/Outlines")) << "no bookmarks";
    // Every font embedded, and the author taken off (as poppler reads the file).
    const auto run = [](const QString &program, const QString &file) {
        QProcess p;
        p.start(program, {file});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString fonts = run(QStringLiteral("pdffonts"), pdf);
    // pdffonts prints a header line and a dashed line before its rows, so mid(2) skips them. Each
    // row must then show yes in its embedded column.
    const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
    for (const QString &row : rows) // name type encoding emb sub uni object ID
        EXPECT_TRUE(row.contains(QStringLiteral(" yes "))) << row.toStdString();
    const QString info = run(QStringLiteral("pdfinfo"), pdf);
    // The author written into the bid must not survive into the PDF's information.
    EXPECT_FALSE(info.contains(QStringLiteral(u"张三"))) << info.toStdString();

    // A document that is not DOCX is refused with its reason.
    try {
        // Bytes that are not a DOCX package make the export throw TBidError with the reason in its
        // message.
        ExportBidPdf("plain text", CleanExport::TOptions(), pdf + QStringLiteral(".2"));
        FAIL();
    } catch (const TBidError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"不是DOCX格式")));
    }
}

} // namespace
