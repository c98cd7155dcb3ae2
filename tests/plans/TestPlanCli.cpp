// tendrix-cli plan: the plans' documents written without windows.
#include "PlansTestRoot.h"

#include "plans/PlanDocuments.h"
#include "platform/word/DocxChecker.h"

#include <QFile>
#include <QProcess>

namespace {

struct TRun
{
    int code = -1;
    QString out, err;
};

// Starts tendrix-cli from the TENDRIX_BIN folder and waits up to two minutes. If the run does not
// finish in time, the test fails without stopping and the call still returns whatever exit code
// and output are available.
TRun Cli(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("TENDRIX_BIN") + QStringLiteral("/tendrix-cli"), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// The three shipped forms are copied into the fresh root so the CLI finds them there. The first
// machine of the register is then put on the project, so the machinery plan has one row and fits
// on one page.
TEST(PlanCli, WritesEachDocumentOfTheCurrentPlans)
{
    TPlansTestRoot root;
    for (const QString &form : {PlanDocuments::PersonnelForm(), PlanDocuments::CVForm(), PlanDocuments::MachineryForm()})
        ASSERT_TRUE(QFile::copy(TPlansTestRoot::SharedTemplates() + u'/' + form, root.TemplatePath() + u'/' + form));
    {
        // The block ends this module's lifetime before the CLI process opens the same data folder.
        TMachDataModule sb(root.DataPath());
        const auto m = sb.Machines().first();
        sb.AddToProject({{m.JXID, m.JXName, m.Quantity.toString()}});
    }
    const QString machinery = root.Path() + QStringLiteral("/machinery.docx");
    TRun run = Cli({QStringLiteral("plan"), QStringLiteral("machinery"), root.Path(), machinery});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(u"1 页"))) << run.out.toStdString();
    QFile file(machinery);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // DocxChecker returns an empty list when it finds nothing wrong with the written package.
    EXPECT_TRUE(DocxChecker::check(file.readAll()).isEmpty());

    const QString table = root.Path() + QStringLiteral("/p.docx"), cv = root.Path() + QStringLiteral("/cv.docx");
    // With --cv, one personnel run writes both the table and the CV document.
    run = Cli({QStringLiteral("plan"), QStringLiteral("personnel"), root.Path(), table, QStringLiteral("--cv"), cv});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(table));
    EXPECT_TRUE(QFile::exists(cv));
}

// Three failures are checked in turn: a folder that is not an installation root, a root without
// forms, and a call missing its output path. The first two exit with 1 and the last with 2.
TEST(PlanCli, BadRootsAndMissingFormsAreReported)
{
    TPlansTestRoot root;
    TRun run = Cli({QStringLiteral("plan"), QStringLiteral("machinery"), root.Path() + QStringLiteral("/none"),
                    root.Path() + QStringLiteral("/m.docx")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral(u"不是Tendrix的安装目录"))) << run.err.toStdString();

    // The root has its databases but no forms.
    run = Cli({QStringLiteral("plan"), QStringLiteral("cv"), root.Path(), root.Path() + QStringLiteral("/cv.docx")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral(u"系统文件丢失"))) << run.err.toStdString();
    // A failed run leaves no partial output file behind.
    EXPECT_FALSE(QFile::exists(root.Path() + QStringLiteral("/cv.docx")));

    run = Cli({QStringLiteral("plan"), QStringLiteral("machinery"), root.Path()});
    EXPECT_EQ(run.code, 2);
}
