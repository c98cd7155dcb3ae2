#pragma once

#include <QByteArray>
#include <QString>

// The workbook the system makes from nothing: one empty worksheet "Sheet1"
// on A4 paper with the default Chinese font, written as a workbook or as a
// template (ExcelDoc.xltx, from which new spreadsheet nodes are made).
namespace SheetTemplate {

QByteArray blankWorkbook(bool asTemplate);
// A workbook made from the template file at `path`: its content as an
// ordinary workbook (.xlsx), not a template. Raises TSheetError when the
// file is no workbook template the model can read.
QByteArray workbookFromTemplate(const QString &path);

} // namespace SheetTemplate
