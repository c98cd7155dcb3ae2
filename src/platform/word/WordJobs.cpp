#include "WordJobs.h"

#include "WordApplication.h"
#include "WordSelection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace WordJobs {

static QString uniqueIn(const QString &folder, const QString &name)
{
    QString path = folder + u'/' + name;
    for (int n = 0; QFileInfo::exists(path); ++n)
        path = folder + u'/' + QString::number(n) + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    return path;
}

QString ConvertTextToDoc(const QString &path, const std::function<QString(const QString &)> &createUniqueFile)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.suffix().compare(u"txt", Qt::CaseInsensitive) != 0)
        return {};
    const QString folder = QDir::tempPath() + QStringLiteral("/Temp");
    if (!QDir().mkpath(folder))
        return {};
    const QString target = createUniqueFile ? createUniqueFile(folder + QStringLiteral("/tempDoc.docx"))
                                            : uniqueIn(folder, QStringLiteral("tempDoc.docx"));
    if (target.isEmpty())
        return {};
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    word.Selection().InsertFile(path);
    doc->SaveAs(target);
    doc->Close(Wd::DoNotSaveChanges);
    word.Quit(Wd::DoNotSaveChanges, 1, false);
    return target;
}

} // namespace WordJobs
