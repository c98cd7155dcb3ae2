#pragma once

#include "library/CleanExport.h"

#include <QByteArray>
#include <QString>

// "导出PDF...": the generated bid (DOCX) as a PDF through the LibreOffice
// service, with its fonts embedded and its headings as bookmarks, leaving
// out what `clean` names. Raises TOfficeUnavailableError without
// LibreOffice, TBidError for a document that cannot be read or converted.
void ExportBidPdf(const QByteArray &docx, const CleanExport::TOptions &clean, const QString &pdfPath);
