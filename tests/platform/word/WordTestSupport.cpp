/*
 * Lets the tests look at a saved document from outside the engine in two ways: python3-docx runs
 * as a child process, and LibreOffice converts the document to PDF for pdftotext to turn into
 * text. haveDocxModule and haveLibreOffice let a test leave a check out. runDocxScript and pdfText
 * report failures with ADD_FAILURE, so the test fails but goes on. tempDir, readFile and writeFile
 * share one temporary folder per process.
 */
#include "WordTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace WordTest {

QString python() { return QStringLiteral("/usr/bin/python3"); }

bool haveDocxModule()
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import docx")});
    // Returns true only when importing docx ends normally with exit code 0 within 30 seconds.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString runDocxScript(const QString &path, const QString &script)
{
    QProcess p;
    // With -c, the path given after the script becomes sys.argv[1].
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import sys, docx\n") + script, path});
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "python3-docx did not finish";
        return {};
    }
    // Output is read before the exit code is checked, so a failed script still returns what it
    // printed.
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0)
        ADD_FAILURE() << "python3-docx failed on " << path.toStdString() << ":\n" << p.readAllStandardError().toStdString();
    return out;
}

bool haveLibreOffice() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

QString pdfText(const QString &docxPath, QString *whyNot)
{
    if (!haveLibreOffice()) {
        if (whyNot)
            *whyNot = QStringLiteral("LibreOffice (soffice) is not installed");
        return {};
    }
    // One private LibreOffice profile serves the whole process, so conversions do not use the
    // user's own profile.
    static QTemporaryDir profile;
    const QString outDir = QFileInfo(docxPath).absolutePath();
    QProcess lo;
    lo.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                                         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir, docxPath});
    lo.waitForFinished(180000);
    // soffice names the PDF after the document's complete base name, in the output folder. Whether
    // that file exists is the only test of success.
    const QString pdf = outDir + u'/' + QFileInfo(docxPath).completeBaseName() + QStringLiteral(".pdf");
    if (!QFile::exists(pdf)) {
        ADD_FAILURE() << "LibreOffice made no PDF: " << lo.readAllStandardError().toStdString();
        return {};
    }
    // TENDRIX_KEEP_OUTPUT=folder keeps each document and its PDF there, to look at.
    const QString keep = qEnvironmentVariable("TENDRIX_KEEP_OUTPUT");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::copy(docxPath, keep + u'/' + QFileInfo(docxPath).fileName());
        QFile::copy(pdf, keep + u'/' + QFileInfo(pdf).fileName());
    }
    QProcess t;
    // -layout keeps the text in its columns, and "-" sends it to standard output.
    t.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    t.waitForFinished(60000);
    return QString::fromUtf8(t.readAllStandardOutput());
}

QString tempDir()
{
    // There is one folder per process, removed at exit, so tests sharing it use different file
    // names.
    static QTemporaryDir dir;
    return dir.path();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns from writeFile only; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace WordTest
