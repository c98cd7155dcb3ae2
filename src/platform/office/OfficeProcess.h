#pragma once

#include "OfficeOptions.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

// One headless LibreOffice process with a private profile in the temporary
// folder, and the Python bridge that drives it over UNO (see
// data/office/tendrix_office_bridge.py). Each is started in a process group
// of its own so that a hung LibreOffice is ended with all its children.
// Every wait has a deadline; after a timeout or a crash both processes are
// killed and the next call starts them again. Use from one thread.
class TOfficeProcess
{
public:
    explicit TOfficeProcess(const TOfficeOptions &options);
    ~TOfficeProcess();
    TOfficeProcess(const TOfficeProcess &) = delete;
    TOfficeProcess &operator=(const TOfficeProcess &) = delete;

    // The programs this needs, as found now (empty when missing).
    QString sofficeProgram() const;
    QString pythonProgram() const;
    QString bridgeScript() const;

    // Starts LibreOffice when it is not running. `feature` completes the
    // message "需要安装LibreOffice才能…" when something is missing.
    void ensureStarted(const QString &feature);
    // Sends `request` and returns the bridge's answer; `fileName` names the
    // user's file in messages. Raises TOfficeError on a timeout or a crash.
    QJsonObject call(QJsonObject request, int timeoutMs, const QString &fileName);

    // Ends LibreOffice gently (then by force); kill() at once.
    void stop();
    void kill();
    bool isRunning() const;

    // Process group of LibreOffice (0 when not running), number of starts, version.
    qint64 processGroup() const;
    int starts() const { return m_starts; }
    QString version() const { return m_version; }

private:
    enum class Wait { Line, Timeout, OfficeDied, BridgeDied };
    Wait waitLine(int timeoutMs, QByteArray *line);
    static void killProcess(std::unique_ptr<QProcess> &process, qint64 &group);
    [[noreturn]] void failStart(const QString &why);
    void removeDeadPipes();

    TOfficeOptions m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_soffice;
    std::unique_ptr<QProcess> m_bridge;
    qint64 m_sofficeGroup = 0;
    qint64 m_bridgeGroup = 0;
    qint64 m_nextId = 0;
    int m_starts = 0;
    QString m_version;
    QStringList m_pipes;     // LibreOffice's sockets of this run
    QStringList m_deadPipes; // sockets of killed runs, still to be removed
};
