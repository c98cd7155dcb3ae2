#pragma once

#include <QByteArray>
#include <QString>

// Helpers of the spreadsheet model's tests: workbooks written by hand from
// their XML parts, and Debian's python3-openpyxl as the outside reader.
namespace SheetTest {

// A workbook package with one worksheet "数据" (its XML `sheetXml`), shared
// strings `sstXml` (none when empty) and a small styles part with a bold
// font (style 1), a two-decimal number format (style 2) and a date (style 3).
QByteArray makeWorkbook(const QByteArray &sheetXml, const QByteArray &sstXml = QByteArray());

bool haveOpenpyxl();
// Runs a python3 script with openpyxl imported and the path as sys.argv[1]; returns stdout.
QString runOpenpyxl(const QString &path, const QString &script);
QString tempDir();
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace SheetTest
