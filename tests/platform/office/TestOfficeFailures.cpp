// The LibreOffice service when things go wrong: LibreOffice or its Python
// bridge missing, a LibreOffice that hangs or dies at start, hangs or crashes
// during a job or while idle, and damaged inputs. The program never waits
// past a job's timeout, ends what it started, and the next job starts again.
#include "ExternalTools.h"
#include "OfficeTestSupport.h"

#include "platform/crypto/CryptoError.h"
#include "platform/office/OfficeError.h"
#include "platform/office/OfficeService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace ExternalTools;

namespace {

// Fixture for each test. It provides a fresh temporary work folder that holds a fake legacy Word
// file and a fake legacy Excel file, plus helpers that build a DOCX and a shell-script soffice
// inside that folder.
class OfficeFailureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every later path comes from work, so if the temporary folder cannot be made, the test
        // ends before any file is written.
        ASSERT_TRUE(work.isValid());
        // fakeLegacy(true) gives the Word fixture and fakeLegacy(false) gives the Excel one; the
        // tests below refer to them by these two names.
        writeFile(file(QStringLiteral(u"旧文档.doc")), OfficeTest::fakeLegacy(true));
        writeFile(file(QStringLiteral(u"旧表格.xls")), OfficeTest::fakeLegacy(false));
    }
    QString file(const QString &name) const { return work.filePath(name); }
    // Builds the DOCX only on the first call within a test and returns the same path afterwards,
    // so several calls share one file.
    QString docxFixture()
    {
        const QString path = file(QStringLiteral("plain.docx"));
        if (!QFile::exists(path))
            makeDocx(path, {QStringLiteral(u"#标题"), QStringLiteral(u"正文")});
        return path;
    }
    // A stand-in for soffice that records its pid and then runs `body`.
    QString fakeSoffice(const QByteArray &body)
    {
        const QString path = file(QStringLiteral("fake-soffice"));
        // The script writes its own shell pid ($$) to fake.pid and then runs body. Bodies that use
        // exec keep that pid, so the recorded pid is the process that sleeps or exits.
        OfficeTest::writeScript(path, "echo $$ > '" + file(QStringLiteral("fake.pid")).toUtf8() + "'\n" + body);
        return path;
    }
    // Reads the pid the last fake soffice recorded, which the tests pass to waitGone as a process
    // group id. It gives 0 when the file is missing or empty.
    qint64 fakePid() { return readFile(file(QStringLiteral("fake.pid"))).trimmed().toLongLong(); }

    QTemporaryDir work;
};

// Runs f and returns the message of an Error it throws. Any other TBidError yields a message
// prefixed with "unexpected error type", and a normal return yields "no error". One string
// comparison therefore checks both the type and the text. Exceptions not derived from TBidError
// pass through.
template <typename Error, typename F>
QString messageOf(F &&f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    } catch (const TBidError &e) {
        return QStringLiteral("unexpected error type: ") + e.message();
    }
    return QStringLiteral("no error");
}

// Polls up to 400 times at 50 ms, about 20 s in all, until no process of the group remains. It
// then checks once more, so the result reflects the final state.
bool waitGone(qint64 group)
{
    for (int i = 0; i < 400 && OfficeTest::groupAlive(group); ++i)
        QThread::msleep(50);
    return !OfficeTest::groupAlive(group);
}

TEST_F(OfficeFailureTest, WithoutLibreOfficeEachFeatureSaysItNeedsIt)
{
    TOfficeOptions o = OfficeTest::options(work.path());
    // With a soffice path that does not exist, each feature must fail with TOfficeUnavailableError
    // and a message naming what it needed LibreOffice for.
    o.soffice = QStringLiteral("/nonexistent/soffice");
    TOfficeService service(o);
    EXPECT_FALSE(service.IsInstalled());
    EXPECT_EQ(messageOf<TOfficeUnavailableError>([&] { service.ConvertLegacy(file(QStringLiteral(u"旧文档.doc")), file(QStringLiteral("a.docx"))); }),
              QStringLiteral(u"需要安装LibreOffice才能转换旧版Word文档（.doc）。"));
    EXPECT_EQ(messageOf<TOfficeUnavailableError>([&] { service.ConvertLegacy(file(QStringLiteral(u"旧表格.xls")), file(QStringLiteral("a.xlsx"))); }),
              QStringLiteral(u"需要安装LibreOffice才能转换旧版Excel文档（.xls）。"));
    // Only the DOCX fixture needs python-docx, so the skip comes after the legacy checks, whose
    // results still count.
    if (!havePythonModules({QStringLiteral("docx")}))
        GTEST_SKIP() << "python3-docx is not installed";
    EXPECT_EQ(messageOf<TOfficeUnavailableError>([&] { service.FinishDocument(docxFixture(), file(QStringLiteral("b.docx"))); }),
              QStringLiteral(u"需要安装LibreOffice才能更新目录页码。"));
    // FinishDocument with a PDF path gets a different message than without one.
    EXPECT_EQ(messageOf<TOfficeUnavailableError>([&] { service.FinishDocument(docxFixture(), file(QStringLiteral("b.docx")), file(QStringLiteral("b.pdf"))); }),
              QStringLiteral(u"需要安装LibreOffice才能更新目录页码并导出PDF。"));
    EXPECT_EQ(messageOf<TOfficeUnavailableError>([&] { service.ExportPdf(docxFixture(), file(QStringLiteral("c.pdf"))); }),
              QStringLiteral(u"需要安装LibreOffice才能导出PDF。"));
    // The refused calls must leave no output behind.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("a.docx"))));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("b.docx"))));
}

TEST_F(OfficeFailureTest, WithoutPythonUnoTheMessageNamesIt)
{
    for (const bool pythonMissing : {true, false}) {
        TOfficeOptions o = OfficeTest::options(work.path());
        // The fake soffice sleeps for 300 s, so if the service waited for it, the 15 s bound below
        // would fail.
        o.soffice = fakeSoffice("exec sleep 300");
        // startTimeoutMs is larger than the 15 s bound. Passing the bound therefore shows the
        // Python problem is reported without waiting for the start timeout.
        o.startTimeoutMs = 20000;
        if (pythonMissing) {
            o.python = QStringLiteral("/nonexistent/python3");
        } else {
            // Python without its site packages cannot import uno.
            o.python = file(QStringLiteral("bare-python"));
            OfficeTest::writeScript(o.python, "exec /usr/bin/python3 -I -S \"$@\"");
        }
        TOfficeService service(o);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(messageOf<TOfficeUnavailableError>([&] { service.ConvertLegacy(file(QStringLiteral(u"旧文档.doc")), file(QStringLiteral("a.docx"))); }),
                  QStringLiteral(u"需要安装LibreOffice的Python组件（python3-uno）才能转换旧版Word文档（.doc）。"));
        EXPECT_LT(clock.elapsed(), 15000);
        // Only the bare-Python case checks fake.pid; with no Python at all, the test does not look
        // for a started soffice.
        if (!pythonMissing) {
            EXPECT_TRUE(waitGone(fakePid())) << "the started soffice was left running";
        }
    }
}

TEST_F(OfficeFailureTest, HungOrDyingStartFailsInTimeAndIsTriedAgain)
{
    if (!havePythonModules({QStringLiteral("uno")}))
        GTEST_SKIP() << "python3-uno is not installed";
    struct Case
    {
        const char *name;
        QByteArray body;
        QString message;
    };
    // The startTimeoutMs of 2000 appears as 2 seconds in the hang message, and the exit case
    // reports the script's exit code 3.
    const std::vector<Case> cases = {
        {"hangs", "exec sleep 300", QStringLiteral(u"LibreOffice未能启动：2秒内没有响应。")},
        {"exits", "exit 3", QStringLiteral(u"LibreOffice未能启动：启动后立即退出（退出码3）。")},
    };
    for (const Case &c : cases) {
        TOfficeOptions o = OfficeTest::options(work.path());
        o.soffice = fakeSoffice(c.body);
        o.startTimeoutMs = 2000;
        TOfficeService service(o);
        // Makes two attempts on one service. Starts() must reach 1 and then 2, showing a failed
        // start is not remembered and the next job tries again. Each attempt must leave no fake
        // soffice alive.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            EXPECT_EQ(messageOf<TOfficeError>([&] { service.ConvertLegacy(file(QStringLiteral(u"旧文档.doc")), file(QStringLiteral("a.docx"))); }),
                      c.message) << c.name;
            EXPECT_LT(clock.elapsed(), 15000) << c.name;
            EXPECT_EQ(service.Starts(), attempt) << c.name;
            EXPECT_TRUE(waitGone(fakePid())) << c.name << ": the fake soffice was left running";
        }
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("a.docx"))));
    }
}

TEST_F(OfficeFailureTest, DamagedOrWrongInputsNameTheFile)
{
    TOfficeOptions o = OfficeTest::options(work.path());
    o.soffice = QStringLiteral("/nonexistent/soffice"); // every case fails before LibreOffice is needed
    TOfficeService service(o);
    // Three damaged inputs: 3000 'x' bytes; eight header bytes followed by 700 0xFF bytes; and
    // four header bytes followed by 100 'z' bytes. The case names below label them.
    writeFile(file(QStringLiteral(u"乱码.doc")), QByteArray(3000, 'x'));
    writeFile(file(QStringLiteral(u"坏的.doc")), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(700, '\xff'));
    writeFile(file(QStringLiteral(u"截断.docx")), QByteArray("PK\x03\x04", 4) + QByteArray(100, 'z'));
    struct Case
    {
        const char *name;
        std::function<void()> run;
        QString expected;
    };
    // Each message names the file by its base name, except the missing file, which gives the full
    // path.
    const std::vector<Case> cases = {
        {"not a document", [&] { service.ConvertLegacy(file(QStringLiteral(u"乱码.doc")), file(QStringLiteral("o.docx"))); },
         QStringLiteral(u"文件“乱码.doc”不是Word或Excel文档，或已损坏，无法读取。")},
        {"damaged compound file", [&] { service.ConvertLegacy(file(QStringLiteral(u"坏的.doc")), file(QStringLiteral("o.docx"))); },
         QStringLiteral(u"文件“坏的.doc”已损坏，无法读取。")},
        {"cut package", [&] { service.FinishDocument(file(QStringLiteral(u"截断.docx")), file(QStringLiteral("o.docx"))); },
         QStringLiteral(u"文件“截断.docx”已损坏，无法读取。")},
        {"missing", [&] { service.ConvertLegacy(file(QStringLiteral(u"没有.doc")), file(QStringLiteral("o.docx"))); },
         QStringLiteral(u"文件“%1”不存在。").arg(file(QStringLiteral(u"没有.doc")))},
        {"word into a sheet", [&] { service.ConvertLegacy(file(QStringLiteral(u"旧文档.doc")), file(QStringLiteral("o.xlsx"))); },
         QStringLiteral(u"文件“旧文档.doc”是Word文档，不能转换为Excel表格。")},
        {"unknown target", [&] { service.ConvertLegacy(file(QStringLiteral(u"旧文档.doc")), file(QStringLiteral("o.txt"))); },
         QStringLiteral(u"文件“旧文档.doc”只能转换为DOCX或XLSX格式，目标文件“o.txt”的扩展名不对。")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messageOf<TOfficeError>(c.run), c.expected) << c.name;
    // None of the cases may write o.docx.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("o.docx"))));
}

// With a real LibreOffice: a hang in a job, a crash in a job, a crash while idle,
// and a legacy file LibreOffice cannot read.
TEST_F(OfficeFailureTest, HangsAndCrashesOfARunningLibreOffice)
{
    if (!OfficeTest::haveLibreOffice() || !havePythonModules({QStringLiteral("docx")}))
        GTEST_SKIP() << "LibreOffice with python3-uno, or python3-docx, is not installed";
    TOfficeOptions o = OfficeTest::options(work.path());
    // The convertTimeoutMs of 4000 becomes the 4 s in the hang message below.
    o.convertTimeoutMs = 4000;
    o.pingTimeoutMs = 3000;
    // trouble arms the hook for a single job; the hook resets it to None, so the job after it runs
    // normally.
    enum class Trouble { None, Hang, Crash } trouble = Trouble::None;
    std::thread killer;
    // The hook gets the service's process group, and kill with a negative id signals every process
    // in it. SIGSTOP freezes LibreOffice so the job cannot finish. For Crash, a separate thread
    // sends SIGKILL after 1 s, well within the 4 s job timeout, so the job sees LibreOffice exit
    // instead of timing out.
    o.beforeJob = [&](qint64 group) {
        if (trouble == Trouble::None)
            return;
        ::kill(-pid_t(group), SIGSTOP);
        if (trouble == Trouble::Crash) {
            killer = std::thread([group] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                ::kill(-pid_t(group), SIGKILL);
            });
        }
        trouble = Trouble::None;
    };
    TOfficeService service(o);
    const QString doc = docxFixture();
    // The first export starts LibreOffice, giving a baseline of one start.
    service.ExportPdf(doc, file(QStringLiteral("1.pdf")));
    ASSERT_EQ(service.Starts(), 1);

    // LibreOffice hangs in a job: the job ends at its timeout and LibreOffice is ended.
    qint64 group = service.ProcessGroup();
    ASSERT_GT(group, 0);
    trouble = Trouble::Hang;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(messageOf<TOfficeError>([&] { service.ExportPdf(doc, file(QStringLiteral("2.pdf"))); }),
              QStringLiteral(u"LibreOffice处理文件“plain.docx”超过4秒没有完成，已被终止；下次使用时会重新启动。"));
    // The 20 s bound leaves room above the 4 s timeout for ending LibreOffice, but not for waiting
    // on the stopped process.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(waitGone(group));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("2.pdf"))));
    // The next export must succeed on a second start.
    service.ExportPdf(doc, file(QStringLiteral("3.pdf")));
    EXPECT_EQ(service.Starts(), 2);

    // LibreOffice dies during a job.
    trouble = Trouble::Crash;
    const QString crashed = messageOf<TOfficeError>([&] { service.ExportPdf(doc, file(QStringLiteral("4.pdf"))); });
    // Joined before the checks, so the thread has sent SIGKILL and the joinable std::thread does
    // not terminate the program when reassigned or destroyed.
    killer.join();
    EXPECT_EQ(crashed, QStringLiteral(u"LibreOffice在处理文件“plain.docx”时意外退出；下次使用时会重新启动。"));
    service.ExportPdf(doc, file(QStringLiteral("5.pdf")));
    EXPECT_EQ(service.Starts(), 3);

    // LibreOffice dies, or hangs, while idle: the next job starts it again without an error.
    ::kill(-pid_t(service.ProcessGroup()), SIGKILL);
    // After the idle group is killed, the next export must succeed on a fourth start, with no
    // error.
    service.ExportPdf(doc, file(QStringLiteral("6.pdf")));
    EXPECT_EQ(service.Starts(), 4);
    group = service.ProcessGroup();
    ::kill(-pid_t(group), SIGSTOP);
    // The stopped idle instance cannot answer within pingTimeoutMs. The export must still succeed
    // on a fifth start, and the stopped group must end.
    service.ExportPdf(doc, file(QStringLiteral("7.pdf")));
    EXPECT_EQ(service.Starts(), 5);
    EXPECT_TRUE(waitGone(group));
    EXPECT_TRUE(readFile(file(QStringLiteral("7.pdf"))).startsWith("%PDF"));

    // A legacy file whose content LibreOffice cannot read.
    EXPECT_EQ(messageOf<TOfficeError>([&] { service.ConvertLegacy(file(QStringLiteral(u"旧文档.doc")), file(QStringLiteral("x.docx"))); }),
              QStringLiteral(u"LibreOffice无法读取文件“旧文档.doc”，它可能已损坏、设有密码或格式不受支持。"));
    // The real LibreOffice cannot read the fake legacy file, so no output may be written.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("x.docx"))));

    // Stop ends the process group.
    group = service.ProcessGroup();
    // Stop must end the group that served the last jobs.
    service.Stop();
    EXPECT_TRUE(waitGone(group));
}

} // namespace
