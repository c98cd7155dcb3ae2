#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Outside programs the document tests compare against: Debian's Python with
// python3-olefile, python3-msoffcrypto-tool and python3-docx.
namespace ExternalTools {

struct Result
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QString python();
// True when Debian's Python can import every module named.
bool havePythonModules(const QStringList &modules);
// Runs a Python script with `args` (sys.argv[1:]) and `input` on its stdin.
Result runPython(const QString &script, const QStringList &args = {}, const QByteArray &input = {}, int timeoutMs = 120000);
// A DOCX written by python3-docx with one paragraph per text (a heading when it begins with "#").
void makeDocx(const QString &path, const QStringList &paragraphs);
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
QString sha256(const QByteArray &bytes);

} // namespace ExternalTools
