#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// tendrix-cli run as a user runs it, from the build's program folder.
struct TCliRun
{
    int code = -1;
    QString out;
    QString err;
};

inline TCliRun RunCli(const QStringList &args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(QDir(qEnvironmentVariable("TENDRIX_BIN")).filePath(QStringLiteral("tendrix-cli")), args);
    p.waitForFinished(timeoutMs);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
