/*
 * Implements the helpers the document tests use to drive an outside Python 3 at a fixed path.
 * runPython starts it with -c and the script, passes extra arguments as sys.argv[1:], writes the
 * input to stdin and closes it so the script sees end of input, then collects the exit code and
 * both output streams. havePythonModules and makeDocx are built on runPython. readFile, writeFile
 * and sha256 are small helpers that report failures through GoogleTest expectations instead of
 * return values.
 */
#include "ExternalTools.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace ExternalTools {

QString python() { return QStringLiteral("/usr/bin/python3"); }

bool havePythonModules(const QStringList &modules)
{
    QString script;
    for (const QString &m : modules)
        script += QStringLiteral("import %1\n").arg(m);
    // A failed import makes Python exit non-zero. A Python that never starts leaves exitCode at
    // -1, which also counts as missing.
    return runPython(script).exitCode == 0;
}

Result runPython(const QString &script, const QStringList &args, const QByteArray &input, int timeoutMs)
{
    Result r;
    QProcess p;
    p.start(python(), QStringList{QStringLiteral("-c"), script} + args);
    // If Python does not start within 10 seconds, the result keeps started false and exitCode -1.
    if (!p.waitForStarted(10000))
        return r;
    r.started = true;
    p.write(input);
    p.closeWriteChannel();
    // On timeout the process is killed and waited for, so none outlives the call. Its output is
    // dropped, and err says it timed out while exitCode stays -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    // A crash is reported as -1 rather than any exit code the process might carry.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void makeDocx(const QString &path, const QStringList &paragraphs)
{
    const QString script = QStringLiteral(
        "import sys, docx\n"
        "d = docx.Document()\n"
        "for line in sys.stdin.read().split('\\n'):\n"
        "    if line.startswith('#'):\n"
        "        d.add_heading(line[1:], level=1)\n"
        "    elif line == '\\f':\n"
        "        d.add_page_break()\n"
        "    else:\n"
        "        d.add_paragraph(line)\n"
        "d.save(sys.argv[1])\n");
    // Texts are joined by newlines and sent on stdin, where the script splits them again. A text
    // starting with # becomes a level 1 heading, and one that is exactly a form feed becomes a
    // page break.
    const Result r = runPython(script, {path}, paragraphs.join(u'\n').toUtf8());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed ASSERT here returns only from this helper; the calling test goes on with a failure
    // recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QString sha256(const QByteArray &bytes)
{
    // Hex digits are lower case, as QByteArray::toHex gives them.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace ExternalTools
