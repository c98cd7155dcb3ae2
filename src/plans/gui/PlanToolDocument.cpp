/*
 * Resolves the installation folders from the global system info and builds plan documents from
 * them. MakePlanDocument opens a form from the template folder and lets the caller's fill callback
 * write into it. It then saves the result under the temporary folder and passes the file to the
 * tool. The data and template paths throw TBidError when the system info is not loaded, while the
 * temporary path falls back to the system temp folder.
 */
#include "PlanToolDocument.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "calc/TBidTool.h"
#include "plans/PlanDocuments.h"
#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"

#include <QApplication>
#include <QDir>
#include <QFile>

QString PlanDataPath()
{
    if (!BidSysInfo())
        throw TBidError(QStringLiteral(u"系统设置没有载入"));
    return BidSysInfo()->DataPath();
}

QString PlanTemplatePath()
{
    if (!BidSysInfo())
        throw TBidError(QStringLiteral(u"系统设置没有载入"));
    return BidSysInfo()->TemplatePath();
}

QString PlanTempPath()
{
    // The fallback ends in a slash so a file name can be appended directly, as MakePlanDocument
    // does.
    if (!BidSysInfo())
        return QDir::tempPath() + u'/';
    return BidSysInfo()->TempPath();
}

void MakePlanDocument(TBidTool &tool, const QString &form, const QString &documentName,
                      const std::function<void(TWordDocument &)> &fill)
{
    const QString formPath = PlanDocuments::FormPath(PlanTemplatePath(), form);
    const QString target = PlanTempPath() + documentName;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor is restored by a destructor, so the wait cursor also goes away when loading,
    // filling or saving throws.
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    if (tool.Container) {
        tool.Container->LoadFile(formPath);
        tool.Container->ActivateDocument();
        tool.Container->ShowCommandBar(QStringLiteral("Standard"), false);
        std::shared_ptr<TWordDocument> document = tool.Container->Document();
        if (!document)
            throw TBidError(QStringLiteral(u"模板不能载入：") + QDir::toNativeSeparators(formPath));
        fill(*document);
        tool.Container->SaveAsDocument(target);
    } else {
        TWordApplication word;
        TWordDocumentPtr document = word.Documents().Add(formPath);
        fill(*document);
        document->SaveAs(target);
        document->Close();
    }
    tool.AddDocument(target, 0, QString());
    // The temporary file is removed after AddDocument returns, so each run leaves nothing in the
    // temporary folder under that name.
    QFile::remove(target);
}
