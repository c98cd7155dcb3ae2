#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Helpers of the engine's tests: outside readers (Debian's python3-docx,
// LibreOffice with pdftotext) and the invariant checker.
namespace WordTest {

QString python();
bool haveDocxModule();
// Runs a python3-docx script with the document path as sys.argv[1]; returns stdout (fails the test on error).
QString runDocxScript(const QString &path, const QString &script);
// Converts a document to PDF text with LibreOffice; empty when LibreOffice is
// missing. With TENDRIX_KEEP_OUTPUT set to a folder, the document and its PDF
// are kept there.
QString pdfText(const QString &docxPath, QString *whyNot = nullptr);
bool haveLibreOffice();
QString tempDir();
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace WordTest
