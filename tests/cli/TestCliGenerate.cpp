// tendrix-cli generate on an installation root with a project in the current bid box.
#include "biddoc/BidDocFixture.h"

#include "support/RunCli.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// SetUp stores one project: a title with a Word file node beneath it. SaveTree writes it to the
// databases, which is the only place the separately started CLI can read it; an ASSERT there stops
// the test if the save fails.
class CliGenerateTest : public BidDocTest
{
protected:
    void SetUp() override
    {
        BidDocTest::SetUp();
        addProject(project(QStringLiteral(u"命令行项目"),
                           node(QStringLiteral(u"第一章 投标函"), ntTitle, 0, 0, false,
                                node(QStringLiteral(u"正文"), ntFile, store(wordFile({QStringLiteral(u"投标函内容")})), fkWord))));
        ASSERT_TRUE(bidBox()->SaveTree());
    }

    // tendrix-cli with `input` on its standard input.
    static TCliRun run(const QStringList &args, const QByteArray &input = QByteArray())
    {
        QProcess p;
        p.start(QDir(qEnvironmentVariable("TENDRIX_BIN")).filePath(QStringLiteral("tendrix-cli")), args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // The output path goes last, after the options. For example, args("x.docx", {"--cover", "7"})
    // gives: generate ROOT --user 系统管理员 --cover 7 x.docx.
    QStringList args(const QString &out, const QStringList &more = {})
    {
        return QStringList{QStringLiteral("generate"), root.path(), QStringLiteral("--user"), QStringLiteral(u"系统管理员")}
            + more + QStringList{out};
    }
};

TEST_F(CliGenerateTest, GeneratesTheProjectsBid)
{
    const QString out = root.path() + QStringLiteral(u"/标书.docx");
    const TCliRun r = run(args(out, {QStringLiteral("--project"), QStringLiteral(u"命令行项目"), QStringLiteral("--cover"),
                                     QStringLiteral("2"), QStringLiteral("--style"), QStringLiteral("none")}));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(u"已生成标书：") + QDir::toNativeSeparators(out))) << r.out.toStdString();
    // The two nodes are the title and its file node.
    EXPECT_TRUE(r.out.contains(QStringLiteral(u"项目：命令行项目（2 个节点）"))) << r.out.toStdString();
    const QJsonObject doc = inspect(out);
    EXPECT_EQ(texts(doc, 1).value(0), QStringLiteral(u"投标文件")); // cover type 2 starts with the bid name
    EXPECT_EQ(levelOf(doc, QStringLiteral(u"第一章 投标函")), 1);
    // At level 3, the heading is followed by the text of the stored Word file.
    EXPECT_EQ(texts(doc, 3), (QStringList{QStringLiteral(u"第一章 投标函"), QStringLiteral(u"投标函内容")}));

    // Without --project: the first project of the box.
    const TCliRun first = run(args(root.path() + QStringLiteral("/b.docx"), {QStringLiteral("--style"), QStringLiteral("none")}));
    EXPECT_EQ(first.code, 0) << first.err.toStdString();
}

TEST_F(CliGenerateTest, BadInputIsRefusedWithItsReason)
{
    const QString out = root.path() + QStringLiteral("/x.docx");
    TCliRun r = run(args(out, {QStringLiteral("--project"), QStringLiteral(u"没有")}));
    EXPECT_EQ(r.code, 1);
    // A project that is not found is reported along with the names that do exist.
    EXPECT_TRUE(r.err.contains(QStringLiteral(u"当前标书箱里没有项目“没有”。现有的项目：命令行项目"))) << r.err.toStdString();

    r = run({QStringLiteral("generate"), root.path(), QStringLiteral("--user"), QStringLiteral(u"谁"), out});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral(u"没有名为“谁”的用户。")));

    // Missing --user, like a cover number the CLI does not accept, is a usage error with exit code
    // 2.
    r = run({QStringLiteral("generate"), root.path(), out});
    EXPECT_EQ(r.code, 2);
    r = run(args(out, {QStringLiteral("--cover"), QStringLiteral("7")}));
    EXPECT_EQ(r.code, 2);

    // A missing output folder: the generator's message, and nothing made.
    r = run(args(root.path() + QStringLiteral(u"/无此目录/a.docx"), {QStringLiteral("--style"), QStringLiteral("none")}));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral(u"您给出的存放路径不存在"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(CliGenerateTest, AUserWithAPasswordGivesItOnStandardInput)
{
    const int id = AddUser(QStringLiteral(u"张工"));
    // Once the user has a password, the CLI needs --password-stdin; without it, the CLI refuses
    // with exit code 1 and names the option.
    TUserAccounts(*bidData).ChangePassword(id, QStringLiteral("s3cret"));
    const QString out = root.path() + QStringLiteral("/p.docx");
    const QStringList base = {QStringLiteral("generate"), root.path(), QStringLiteral("--user"), QStringLiteral(u"张工")};
    TCliRun r = run(base + QStringList{out});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--password-stdin"))) << r.err.toStdString();
    // The password is read from standard input, with its newline included in the bytes sent.
    r = run(base + QStringList{QStringLiteral("--password-stdin"), out}, "wrong\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral(u"密码不正确。")));
    // Right password: the user's own (empty) current bid box has no project.
    r = run(base + QStringList{QStringLiteral("--password-stdin"), out}, "s3cret\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral(u"当前标书箱里没有项目"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(CliGenerateTest, FinishingKeepsTheDocumentOurOwn)
{
    // Finishing needs LibreOffice on PATH, so the test is skipped without it.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // A bid style whose 1.1 under 第一章 is Word's legal numbering, which a
    // DOCX written by LibreOffice would lose.
    const QString style = QStringLiteral(u"系统样式1");
    QDir().mkpath(info->StyleLibPath());
    ASSERT_TRUE(QFile::copy(QDir(qEnvironmentVariable("TENDRIX_SHARE")).filePath(QStringLiteral(u"标书样式库/") + style + QStringLiteral(".dotx")),
                            info->StyleLibPath() + u'/' + style + QStringLiteral(".dotx")));
    const QString out = root.path() + QStringLiteral(u"/标书.docx");
    const TCliRun generated = run(args(out, {QStringLiteral("--cover"), QStringLiteral("1"), QStringLiteral("--style"), style}));
    ASSERT_EQ(generated.code, 0) << generated.err.toStdString();
    // Reads numbering.xml under either part name, with or without a leading slash, whichever
    // hasPart reports.
    const auto numberingOf = [](const QString &path) {
        TOpcPackage package;
        package.readBytes(ReadAll(path));
        return package.part(package.hasPart(QStringLiteral("word/numbering.xml")) ? QStringLiteral("word/numbering.xml")
                                                                                  : QStringLiteral("/word/numbering.xml"));
    };
    // The generated document must already have legal numbering, so the later check measures what
    // finishing kept.
    ASSERT_TRUE(numberingOf(out).contains("w:isLgl"));
    const QString finished = root.path() + QStringLiteral(u"/定稿.docx");
    const QString pdf = root.path() + QStringLiteral(u"/定稿.pdf");
    const TCliRun r = run({QStringLiteral("docx"), QStringLiteral("finish"), out, finished, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(numberingOf(finished).contains("w:isLgl"));
    EXPECT_TRUE(problems(finished).isEmpty()) << problems(finished).join(u'\n').toStdString();
    // Finishing must leave the level-3 texts unchanged.
    EXPECT_EQ(texts(inspect(finished), 3), texts(inspect(out), 3));
    EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF"));
}

} // namespace
