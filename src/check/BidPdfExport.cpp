/*
 * Checks for the ZIP signature a DOCX begins with, strips what clean names only when anything is
 * chosen, writes the bytes into a temporary folder and converts that copy, which is deleted when
 * the function returns.
 */
#include "BidPdfExport.h"

#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/office/OfficeService.h"

#include <QTemporaryDir>

void ExportBidPdf(const QByteArray &docx, const CleanExport::TOptions &clean, const QString &pdfPath)
{
    if (!docx.startsWith("PK\x03\x04"))
        throw TBidError(QStringLiteral(u"标书文档不是DOCX格式，不能导出PDF。请先重新生成标书。"));
    const QByteArray bytes = clean.Any() ? CleanExport::Clean(docx, clean) : docx;
    QTemporaryDir work;
    if (!work.isValid())
        throw TBidError(QStringLiteral(u"无法创建临时文件夹。"));
    const QString source = work.filePath(QStringLiteral("bid.docx"));
    CommonProc::WriteFileAtomically(source, bytes);
    TOfficeService::Shared().ExportPdf(source, pdfPath);
}
