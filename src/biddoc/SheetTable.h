#pragma once

#include <QByteArray>
#include <QString>

// A spreadsheet shown in a word-processor document: the active worksheet's
// used area as a table (values as the cells show them, merged cells merged,
// column widths in proportion, fitted to an A4 text width).
namespace SheetTable {

// A document holding the table of the workbook at `path`; empty when the
// worksheet holds no cells. Raises when the workbook cannot be read.
QByteArray DocxFromWorkbook(const QString &path);
// The table's WordprocessingML (a w:tbl element) for the workbook's active sheet.
QByteArray TableXml(const QString &path);

} // namespace SheetTable
