/*
 * Runs one headless LibreOffice and a Python bridge script connected to it over a named pipe, and
 * exchanges one-line JSON requests and replies with the bridge. ensureStarted reuses a running
 * pair that answers a ping, and otherwise starts both in new sessions with a temporary profile and
 * waits for a ready line; call sends a request with a fresh id and waits for the reply carrying
 * that id. Every failure path ends in kill, which signals both process groups, deletes the working
 * folder and removes the sockets LibreOffice leaves behind. stop asks the bridge to quit before
 * killing.
 */
#include "OfficeProcess.h"

#include "OfficeError.h"
#include "OfficeService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString BridgeName = QStringLiteral("office/tendrix_office_bridge.py");

// Rounds up to whole seconds: 1 ms gives "1", 90000 ms gives "90", 0 gives "0".
QString seconds(int ms) { return QString::number((ms + 999) / 1000); }

// Starts a program as the leader of a new session, so its whole tree can be ended at once.
void startInOwnGroup(QProcess &process)
{
    // setsid runs in the child before the program starts, so the child's pid becomes its session
    // and group id, which killProcess signals as a whole.
    process.setChildProcessModifier([] { ::setsid(); });
}

// LibreOffice's named pipes are sockets "/tmp/OSL_PIPE_<uid>_<name>".
QString pipeFolder() { return QStringLiteral("/tmp"); }
// The user id in the prefix limits the listing to sockets of this user.
QString pipePrefix() { return QStringLiteral("OSL_PIPE_%1_").arg(::getuid()); }

QStringList officePipes()
{
    // QDir::System is needed because sockets are not regular files.
    return QDir(pipeFolder()).entryList({pipePrefix() + QStringLiteral("*")}, QDir::System | QDir::Files);
}

// True when nothing listens on the socket any more (its process was killed).
bool isStaleSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // A path too long for sun_path cannot be tested; returning false keeps it listed as live.
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Only ECONNREFUSED counts as stale; a successful connect or any other error leaves the socket
    // in place.
    const bool refused = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

} // namespace

TOfficeProcess::TOfficeProcess(const TOfficeOptions &options) : m_options(options) {}

// Destroying the object stops the pair, so neither process outlives it.
TOfficeProcess::~TOfficeProcess() { stop(); }

QString TOfficeProcess::sofficeProgram() const
{
    QString program = m_options.soffice;
    if (program.isEmpty())
        program = qEnvironmentVariable("TENDRIX_SOFFICE");
    // A configured name that is not itself executable is looked up on the PATH; an empty result
    // later makes ensureStarted report LibreOffice as unavailable.
    if (!program.isEmpty())
        return QFileInfo(program).isExecutable() ? program : QStandardPaths::findExecutable(program);
    program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    return program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("libreoffice")) : program;
}

QString TOfficeProcess::pythonProgram() const
{
    if (!m_options.python.isEmpty())
        return QFileInfo(m_options.python).isExecutable() ? m_options.python : QStandardPaths::findExecutable(m_options.python);
    // Debian's python3-uno belongs to the system's Python, which another python3 on the PATH may hide.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QString TOfficeProcess::bridgeScript() const
{
    // A configured script is used only when it exists; otherwise the result is empty and the
    // search below is not tried.
    if (!m_options.bridgeScript.isEmpty())
        return QFileInfo::exists(m_options.bridgeScript) ? m_options.bridgeScript : QString();
    QStringList candidates;
    const QString share = qEnvironmentVariable("TENDRIX_SHARE");
    if (!share.isEmpty())
        candidates << QDir(share).filePath(BridgeName);
    // Without a QCoreApplication only TENDRIX_SHARE is searched.
    const QString bin = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!bin.isEmpty()) {
        candidates << QDir(bin).filePath(QStringLiteral("share/tendrix/") + BridgeName)
                   << QDir(bin).filePath(QStringLiteral("../share/tendrix/") + BridgeName)
                   << QDir(bin).filePath(QStringLiteral("tendrix_office_bridge.py"));
    }
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c))
            return QDir::cleanPath(QFileInfo(c).absoluteFilePath());
    }
    return {};
}

bool TOfficeProcess::isRunning() const
{
    // A pair with one process gone counts as stopped, so ensureStarted restarts both.
    return m_soffice && m_bridge && m_soffice->state() != QProcess::NotRunning && m_bridge->state() != QProcess::NotRunning;
}

qint64 TOfficeProcess::processGroup() const
{
    return m_sofficeGroup;
}

void TOfficeProcess::failStart(const QString &why)
{
    // Killing first means a half-started pair leaves no processes, sockets or folder behind when
    // the error is thrown.
    kill();
    throw TOfficeError(QStringLiteral(u"LibreOffice未能启动：%1。").arg(why));
}

void TOfficeProcess::ensureStarted(const QString &feature)
{
    if (isRunning()) {
        m_soffice->waitForFinished(0); // notices a process that ended while idle
        m_bridge->waitForFinished(0);
        if (isRunning()) {
            // It may have died or hung while idle: a question it must answer at once tells.
            QJsonObject ping;
            ping.insert(QStringLiteral("op"), QStringLiteral("ping"));
            try {
                // A ping that answers without ok falls through to kill and a fresh start, just
                // like one that times out.
                if (call(ping, m_options.pingTimeoutMs, QString()).value(QStringLiteral("ok")).toBool())
                    return;
            } catch (const TOfficeError &) {
                // ended by call(); started again below
            }
        }
    }
    kill(); // whatever is left of an earlier run, and its sockets

    const QString soffice = sofficeProgram();
    if (soffice.isEmpty())
        throw TOfficeUnavailableError(QStringLiteral(u"需要安装LibreOffice才能%1。").arg(feature));
    const QString python = pythonProgram();
    if (python.isEmpty())
        throw TOfficeUnavailableError(QStringLiteral(u"需要安装LibreOffice的Python组件（python3-uno）才能%1。").arg(feature));
    const QString script = bridgeScript();
    if (script.isEmpty())
        throw TOfficeError(QStringLiteral(u"找不到LibreOffice桥接脚本（%1），请重新安装本系统。").arg(BridgeName));

    // Each start gets a new folder for the profile and both logs; resetting m_dir in kill deletes
    // it.
    m_dir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("tendrix-office-XXXXXX")));
    if (!m_dir->isValid())
        throw TOfficeError(QStringLiteral(u"无法在临时文件夹中为LibreOffice建立工作目录：%1").arg(m_dir->errorString()));
    const QString profile = m_dir->filePath(QStringLiteral("profile"));
    // The pid and a 64-bit random number in 16 hex digits, as in
    // tendrix-office-4242-0123456789abcdef, keep concurrent instances on separate pipes.
    const QString pipe = QStringLiteral("tendrix-office-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    ++m_starts;
    // Sockets present before the start are excluded later, so only those that appear during this
    // start are treated as this LibreOffice's.
    const QStringList pipesBefore = officePipes();
    // The accept pipe's socket is tracked from the outset so that even a failed start removes it.
    m_pipes = {pipePrefix() + pipe};

    m_soffice = std::make_unique<QProcess>();
    m_soffice->setProgram(soffice);
    m_soffice->setArguments({QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--nologo"),
                             QStringLiteral("--nodefault"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                             QStringLiteral("--nocrashreport"),
                             QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                             QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe)});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The svp plugin lets LibreOffice run with no display.
    env.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("svp"));
    m_soffice->setProcessEnvironment(env);
    m_soffice->setStandardOutputFile(QProcess::nullDevice());
    m_soffice->setStandardErrorFile(m_dir->filePath(QStringLiteral("soffice.log")));
    startInOwnGroup(*m_soffice);
    m_soffice->start();
    if (!m_soffice->waitForStarted(10000))
        failStart(QStringLiteral(u"无法运行 %1（%2）").arg(soffice, m_soffice->errorString()));
    // Because of setsid this pid is also the group id that killProcess signals.
    m_sofficeGroup = m_soffice->processId();

    m_bridge = std::make_unique<QProcess>();
    m_bridge->setProgram(python);
    // The bridge receives the pipe name, LibreOffice's group and the start timeout in seconds; the
    // default 90000 ms is passed as 90.
    m_bridge->setArguments({script, QStringLiteral("--pipe"), pipe, QStringLiteral("--group"),
                            QString::number(m_soffice->processId()), QStringLiteral("--connect-timeout"),
                            seconds(m_options.startTimeoutMs)});
    m_bridge->setStandardErrorFile(m_dir->filePath(QStringLiteral("bridge.log")));
    startInOwnGroup(*m_bridge);
    m_bridge->start();
    if (!m_bridge->waitForStarted(10000))
        failStart(QStringLiteral(u"无法运行 %1（%2）").arg(python, m_bridge->errorString()));
    m_bridgeGroup = m_bridge->processId();

    QByteArray line;
    // Five extra seconds beyond the bridge's own connect timeout let a connect failure reported by
    // the bridge arrive before this wait expires.
    switch (waitLine(m_options.startTimeoutMs + 5000, &line)) {
    case Wait::Timeout:
        // failStart always throws, so none of these cases falls through.
        failStart(QStringLiteral(u"%1秒内没有响应").arg(seconds(m_options.startTimeoutMs)));
    case Wait::OfficeDied:
        failStart(QStringLiteral(u"启动后立即退出（退出码%1）").arg(m_soffice->exitCode()));
    case Wait::BridgeDied:
        failStart(QStringLiteral(u"桥接进程意外退出"));
    case Wait::Line:
        break;
    }
    const QJsonObject hello = QJsonDocument::fromJson(line).object();
    if (hello.value(QStringLiteral("event")).toString() == u"ready") {
        m_version = hello.value(QStringLiteral("version")).toString();
        // Sockets LibreOffice made (its pipe for the profile); removed if it has to be killed.
        for (const QString &name : officePipes()) {
            if (!pipesBefore.contains(name))
                m_pipes.append(name);
        }
        return;
    }
    // A no-uno reply is reported as a missing feature, like a missing program, rather than as a
    // failed start.
    if (hello.value(QStringLiteral("code")).toString() == u"no-uno") {
        kill();
        throw TOfficeUnavailableError(QStringLiteral(u"需要安装LibreOffice的Python组件（python3-uno）才能%1。").arg(feature));
    }
    // A connect code means the bridge gave up waiting for LibreOffice and is reported like a
    // timeout; any other reply is unrecognised.
    failStart(hello.value(QStringLiteral("code")).toString() == u"connect"
                  ? QStringLiteral(u"%1秒内没有响应").arg(seconds(m_options.startTimeoutMs))
                  : QStringLiteral(u"桥接进程的回答无法识别"));
}

TOfficeProcess::Wait TOfficeProcess::waitLine(int timeoutMs, QByteArray *line)
{
    // One deadline covers the whole wait, whatever lines or hook calls happen inside it.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // A pending line is taken before checking for exits, so a reply written just before the
        // bridge ended is still returned.
        if (m_bridge->canReadLine()) {
            *line = m_bridge->readLine().trimmed();
            return Wait::Line;
        }
        if (m_bridge->state() == QProcess::NotRunning)
            return Wait::BridgeDied;
        // Nothing reads soffice's output, so this zero wait is what updates its state.
        m_soffice->waitForFinished(0);
        if (m_soffice->state() == QProcess::NotRunning)
            return Wait::OfficeDied;
        if (deadline.hasExpired())
            return Wait::Timeout;
        // Each slice lasts between 1 and 100 ms, so deaths, the deadline and the hook are checked
        // at least ten times a second.
        m_bridge->waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
        // An exception from the installed hook ends both processes and propagates unchanged.
        if (const std::function<void()> *hook = TOfficeWaitHook::Current()) {
            try {
                (*hook)();
            } catch (...) {
                kill(); // the job cannot be taken back from LibreOffice
                throw;
            }
        }
    }
}

QJsonObject TOfficeProcess::call(QJsonObject request, int timeoutMs, const QString &fileName)
{
    // Ids only rise, so a late reply to an abandoned request can never match a later one.
    const qint64 id = ++m_nextId;
    request.insert(QStringLiteral("id"), id);
    QByteArray text = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
    // A short write means the bridge cannot take the request; killing the pair makes the next
    // ensureStarted start a new one.
    const bool written = m_bridge->write(text) == text.size();
    text.fill('\0'); // the request may carry a password
    if (!written) {
        kill();
        throw TOfficeError(QStringLiteral(u"无法把文件“%1”交给LibreOffice处理。").arg(fileName));
    }
    for (;;) {
        QByteArray line;
        switch (waitLine(timeoutMs, &line)) {
        case Wait::Timeout:
            kill();
            throw TOfficeError(QStringLiteral(u"LibreOffice处理文件“%1”超过%2秒没有完成，已被终止；下次使用时会重新启动。")
                                   .arg(fileName, seconds(timeoutMs)));
        case Wait::OfficeDied:
        case Wait::BridgeDied:
            kill();
            throw TOfficeError(QStringLiteral(u"LibreOffice在处理文件“%1”时意外退出；下次使用时会重新启动。").arg(fileName));
        case Wait::Line:
            break;
        }
        const QJsonObject reply = QJsonDocument::fromJson(line).object();
        if (reply.value(QStringLiteral("id")).toInteger() != id)
            continue; // a stray line
        if (!reply.value(QStringLiteral("ok")).toBool()) {
            // A job that failed because LibreOffice went away is a crash, not a bad file.
            m_soffice->waitForFinished(300);
            if (m_soffice->state() == QProcess::NotRunning) {
                kill();
                throw TOfficeError(QStringLiteral(u"LibreOffice在处理文件“%1”时意外退出；下次使用时会重新启动。").arg(fileName));
            }
        }
        return reply;
    }
}

void TOfficeProcess::killProcess(std::unique_ptr<QProcess> &process, qint64 &group)
{
    // The whole group: LibreOffice's starter runs soffice.bin as its child, which may
    // outlive the starter.
    if (group > 0)
        ::kill(-pid_t(group), SIGKILL);
    // Cleared before the process check, so a repeated kill never signals the old group again.
    group = 0;
    if (!process)
        return;
    // Waiting up to 5 seconds lets QProcess collect the exit before the object is destroyed.
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

void TOfficeProcess::kill()
{
    killProcess(m_soffice, m_sofficeGroup);
    killProcess(m_bridge, m_bridgeGroup);
    // A killed LibreOffice leaves its sockets behind; they are removed once
    // nothing listens on them (now, or at a later start or stop).
    m_deadPipes += m_pipes;
    m_pipes.clear();
    removeDeadPipes();
    m_dir.reset(); // removes the profile and the working files
    m_version.clear();
}

void TOfficeProcess::removeDeadPipes()
{
    QStringList alive;
    // A socket whose file is gone is dropped; one that still accepts or cannot be tested is kept
    // for the next call.
    for (const QString &name : std::as_const(m_deadPipes)) {
        const QString path = QDir(pipeFolder()).filePath(name);
        if (!QFileInfo::exists(path))
            continue;
        if (isStaleSocket(path))
            QFile::remove(path);
        else
            alive.append(name);
    }
    m_deadPipes = alive;
}

void TOfficeProcess::stop()
{
    // Only a running pair is asked to quit: closing the write channel ends the bridge's input,
    // then bridge and LibreOffice get 5 and 10 seconds to exit.
    if (isRunning()) {
        QJsonObject quit;
        quit.insert(QStringLiteral("op"), QStringLiteral("quit"));
        const QByteArray text = QJsonDocument(quit).toJson(QJsonDocument::Compact) + '\n';
        m_bridge->write(text);
        m_bridge->closeWriteChannel();
        m_bridge->waitForFinished(5000);
        m_soffice->waitForFinished(10000);
    }
    // kill runs even after a clean quit, to signal any survivors, delete the working folder and
    // remove stale sockets.
    kill();
}
