#pragma once

#include "platform/office/OfficeOptions.h"

#include <QString>
#include <QStringList>

// Fixtures of the LibreOffice service tests.
namespace OfficeTest {

// LibreOffice with python3-uno is installed (otherwise those tests skip).
bool haveLibreOffice();
// Options for a service whose cache lives in `dir`.
TOfficeOptions options(const QString &dir);
// A small executable shell script at `path`.
void writeScript(const QString &path, const QByteArray &body);
// A compound file that the format detection takes for a legacy Word (or Excel) file.
QByteArray fakeLegacy(bool word);
// Converts `source` with a one-off LibreOffice run (its own profile) to `format` ("doc", "xls") in `outDir`.
QString convertWithLibreOffice(const QString &source, const QString &format, const QString &outDir);
// Text of each PDF page (pdftotext -layout).
QStringList pdfPages(const QString &pdf);
// Whether a process group still has members.
bool groupAlive(qint64 group);

} // namespace OfficeTest
