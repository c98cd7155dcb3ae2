/*
 * Lays out a stripped copy of a bid document with LibreOffice only to learn the page numbers, then
 * writes those numbers into the original. The copy gets its list numbers as text and is handed to
 * the office service, which also writes the PDF when one is asked for. The original is then
 * reopened, and each table of contents gets the page list with the same index.
 */
#include "BidDocFinish.h"

#include "platform/core/BidError.h"
#include "platform/office/OfficeService.h"
#include "platform/word/ListNumbers.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordTablesOfContents.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace BidDocFinish {

bool Finish(TWordApplication &app, const QString &source, const QString &target, const QString &pdf,
            const QString &password)
{
    // The copy LibreOffice lays out holds the document's text in clear: it
    // lives in a folder only this user can read, gone when this returns.
    QTemporaryDir work;
    if (!work.isValid())
        throw TBidError(QStringLiteral(u"无法创建临时文件夹：%1").arg(work.errorString()));
    const QString layoutCopy = work.filePath(QStringLiteral("layout.docx"));
    {
        TWordDocumentPtr copy = app.Documents().Open(source, password);
        TListNumbers::WriteAsText(copy->model());
        copy->SetPassword(QString());
        copy->SaveAs(layoutCopy);
        copy->Close(Wd::DoNotSaveChanges);
    }
    QList<QStringList> pages;
    TOfficeService::Shared().FinishDocument(layoutCopy, layoutCopy, pdf, QString(), &pages);

    TWordDocumentPtr finished = app.Documents().Open(source, password);
    TWordTablesOfContents tocs = finished->TablesOfContents();
    bool changed = false;
    // Only as many tables as both sides have are set: with 3 tables and 2 page lists, the third
    // keeps its numbers. SetPageNumbers comes before || so that every table is still updated after
    // the first change.
    for (int i = 1; i <= std::min(tocs.Count(), int(pages.size())); ++i)
        changed = tocs.Item(i)->SetPageNumbers(pages.at(i - 1)) || changed;
    // A different target is always written, even when nothing changed; the same file is saved only
    // when a number changed.
    const bool sameFile = QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath();
    if (!sameFile)
        finished->SaveAs(target);
    else if (changed)
        finished->Save();
    finished->Close(Wd::DoNotSaveChanges);
    return changed;
}

} // namespace BidDocFinish
