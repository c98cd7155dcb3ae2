/*
 * Opens a document in an outside program and watches its file to notice when that program saves
 * it. start records the file's size and modification time, watches both the file and its folder,
 * then launches the program or the desktop's handler. Every change notice restarts a quiet timer,
 * and only when the timer fires does checkNow compare size and time and emit saved. stop drops all
 * watches and the path, after which checkNow does nothing.
 */
#include "ExternalEditor.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

TExternalEditor::TExternalEditor(QObject *parent) : QObject(parent)
{
    // Single-shot and restarted on each notice, so a burst of writes during one save leads to a
    // single check 800 ms after the last notice.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(800);
    connect(&m_quiet, &QTimer::timeout, this, [this]() { checkNow(); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &TExternalEditor::noticed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &TExternalEditor::noticed);
}

namespace {

// Whether the LibreOffice at `program` can show windows: a build without a
// user interface (the "nogui" packages) has no VCL plug-in, and started for
// editing it would run invisibly.
bool HasUserInterface(const QString &program)
{
    // Links are resolved so the folder searched for plug-ins is the one the real executable lives
    // in, not that of a link to it.
    const QDir folder = QFileInfo(QFileInfo(program).canonicalFilePath()).dir();
    return !folder.entryList({QStringLiteral("libvclplug_*")}, QDir::Files).isEmpty();
}

} // namespace

QList<TExternalProgram> TExternalEditor::programs(int kind)
{
    QList<TExternalProgram> out;
    auto find = [](std::initializer_list<const char *> names) {
        for (const char *n : names) {
            const QString p = QStandardPaths::findExecutable(QString::fromLatin1(n));
            if (!p.isEmpty())
                return p;
        }
        return QString();
    };
    // Office programs are looked for only for kinds 0 and 1. The spreadsheet case searches for
    // "et" instead of "wps".
    if (kind == 0 || kind == 1) {
        const QString lo = find({"libreoffice", "soffice"});
        if (!lo.isEmpty() && HasUserInterface(lo))
            out.append({QStringLiteral("LibreOffice"), lo, {kind == 0 ? QStringLiteral("--writer") : QStringLiteral("--calc")}});
        const QString wps = kind == 0 ? find({"wps"}) : find({"et"});
        if (!wps.isEmpty())
            out.append({QStringLiteral("WPS"), wps, {}});
    }
    // Added for every kind, as the last entry. Its empty program path makes start use the
    // desktop's handler for the file.
    out.append({QStringLiteral(u"系统默认程序"), QString(), {}});
    return out;
}

bool TExternalEditor::start(const QString &path, const TExternalProgram &program, QString *error)
{
    // The watch starts before the launch so a fast save is not missed. It replaces any file
    // watched before and stays in place even if the launch fails.
    watch(path);
    bool ok = false;
    if (program.program.isEmpty())
        ok = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    else
        ok = QProcess::startDetached(program.program, QStringList(program.arguments) << path);
    if (!ok && error)
        *error = QStringLiteral(u"无法启动“%1”打开文件。").arg(program.name);
    return ok;
}

void TExternalEditor::watch(const QString &path)
{
    stop();
    // Kept absolute so it matches the paths in the watcher's lists.
    m_path = QFileInfo(path).absoluteFilePath();
    const QFileInfo info(m_path);
    // A missing file gets size -1, so any file found later counts as saved.
    m_size = info.exists() ? info.size() : -1;
    m_modified = info.exists() ? info.lastModified() : QDateTime();
    rewatch();
}

void TExternalEditor::rewatch()
{
    if (m_path.isEmpty())
        return;
    // The folder too: programs that save by writing a new file and renaming it
    // replace the file the watcher was looking at.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    // The watcher is given the file only while it exists. rewatch runs again after every notice,
    // so a file replaced by rename is picked up anew.
    if (QFileInfo::exists(m_path) && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
}

void TExternalEditor::stop()
{
    m_quiet.stop();
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_path.clear();
}

void TExternalEditor::noticed()
{
    rewatch();
    m_quiet.start();
}

bool TExternalEditor::checkNow()
{
    if (m_path.isEmpty())
        return false;
    rewatch();
    QFileInfo info(m_path);
    info.refresh();
    if (!info.exists() || info.size() == 0)
        return false; // being written, or moved away for a moment
    // When size and time are unchanged there was no save. Otherwise the new values become the
    // baseline before saved is emitted, so the same save is reported once.
    if (info.size() == m_size && info.lastModified() == m_modified)
        return false;
    m_size = info.size();
    m_modified = info.lastModified();
    emit saved(m_path);
    return true;
}
