/*
 * Support for the office conversion tests. LibreOffice is detected once per process, requiring
 * both soffice and the Python uno module. The module also builds per-test options with a cache
 * directory, writes executable shell scripts and produces minimal compound files with a Word or
 * workbook stream. It converts files through headless soffice, splits pdftotext output into pages
 * and probes whether a process group still exists. Failures are reported through gtest and
 * answered with empty results.
 */
#include "OfficeTestSupport.h"

#include "ExternalTools.h"

#include "platform/crypto/CompoundFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace OfficeTest {

bool haveLibreOffice()
{
    // The static is initialised only on the first call, so later calls skip the PATH and module
    // search.
    static const bool have = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
                          && ExternalTools::havePythonModules({QStringLiteral("uno")});
    return have;
}

TOfficeOptions options(const QString &dir)
{
    TOfficeOptions o;
    o.cacheDir = QDir(dir).filePath(QStringLiteral("cache"));
    return o;
}

void writeScript(const QString &path, const QByteArray &body)
{
    ExternalTools::writeFile(path, "#!/bin/sh\n" + body + "\n");
    // Owner read, write and execute only, so the script can be run directly.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray fakeLegacy(bool word)
{
    TCompoundFileWriter writer;
    writer.addStream(word ? QStringLiteral("WordDocument") : QStringLiteral("Workbook"), QByteArray(5000, '\x01'));
    return writer.toBytes();
}

QString convertWithLibreOffice(const QString &source, const QString &format, const QString &outDir)
{
    QProcess p;
    const QString profile = QDir(outDir).filePath(QStringLiteral("lo-profile"));
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(), QStringLiteral("--headless"),
             QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir, source});
    // Waits up to 180000 ms and kills soffice on timeout.
    if (!p.waitForFinished(180000)) {
        p.kill();
        ADD_FAILURE() << "soffice --convert-to did not finish";
        return {};
    }
    // completeBaseName removes only the last suffix, so "a.b.docx" converted to "pdf" is looked
    // for as "a.b.pdf".
    const QString out = QDir(outDir).filePath(QFileInfo(source).completeBaseName() + u'.' + format);
    EXPECT_TRUE(QFileInfo::exists(out)) << p.readAllStandardError().toStdString();
    return out;
}

QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString();
        return {};
    }
    // pdftotext ends each page with a form feed, which leaves a blank piece after the last page
    // that is dropped.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

bool groupAlive(qint64 group)
{
    // Signal 0 to a negative pid only tests for the group. EPERM means it exists under another
    // user, and group > 0 avoids addressing the caller's own group or every process.
    return group > 0 && (::kill(-pid_t(group), 0) == 0 || errno == EPERM);
}

} // namespace OfficeTest
