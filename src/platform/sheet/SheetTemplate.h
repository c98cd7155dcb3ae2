#pragma once

#include <QByteArray>

// The workbook the system makes from nothing: one empty worksheet "Sheet1"
// on A4 paper with the default Chinese font, written as a workbook or as a
// template (ExcelDoc.xltx, from which new spreadsheet nodes are made).
namespace SheetTemplate {

QByteArray blankWorkbook(bool asTemplate);

} // namespace SheetTemplate
