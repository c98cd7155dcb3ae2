/*
 * Two jobs, each run on its own TWordApplication: turning a .txt file into a .docx in the run's
 * temporary folder, and merging several files into one new document. Both insert content through
 * the application's selection with InsertFile, then save with SaveAs and close without saving
 * again.
 */
#include "WordJobs.h"

#include "WordApplication.h"
#include "WordError.h"
#include "WordSelection.h"

#include "platform/core/CommonProc.h"
#include "platform/core/PrivateTemp.h"

#include <QDir>
#include <QFileInfo>

namespace WordJobs {

QString ConvertTextToDoc(const QString &path)
{
    const QFileInfo info(path);
    // Returns empty for a missing path, a folder, or any extension other than txt.
    if (!info.isFile() || info.suffix().compare(u"txt", Qt::CaseInsensitive) != 0)
        return {};
    const QString folder = PrivateTemp::RunFolder();
    if (folder.isEmpty())
        return {};
    const QString target = CommonProc::CreateUniqueFile(folder + QStringLiteral("/tempDoc.docx"));
    if (target.isEmpty())
        return {};
    // A fresh application is made for this call and quit once the file is saved.
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    word.Selection().InsertFile(path);
    doc->SaveAs(target);
    doc->Close(Wd::DoNotSaveChanges);
    word.Quit(Wd::DoNotSaveChanges, 1, false);
    return target;
}

void MergeDocuments(const QString &output, const QStringList &inputs, const QString &templatePath, bool unifyStyles)
{
    // Output and inputs are compared as absolute paths before anything is created.
    for (const QString &input : inputs)
        if (QFileInfo(input).absoluteFilePath() == QFileInfo(output).absoluteFilePath())
            throw TWordError(QStringLiteral(u"输出文件不能是要合并的文件之一：%1").arg(output));
    TWordApplication word;
    TMergeOptions &options = word.MergeOptions();
    // The merge options are set on the application before any file is inserted.
    options.keepLastSection = true;
    options.styles = unifyStyles ? TMergeOptions::UseTargetStyles : TMergeOptions::KeepSourceStyles;
    TWordDocumentPtr doc = word.Documents().Add(templatePath);
    TWordSelection &sel = word.Selection();
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        // Moving to the story's end before and after the break puts each file after the new
        // section break.
        sel.EndKey(Wd::Story);
        if (i > 0)
            sel.InsertBreak(Wd::SectionBreakNextPage);
        sel.EndKey(Wd::Story);
        sel.InsertFile(inputs.at(i));
    }
    doc->SaveAs(output);
    doc->Close(Wd::DoNotSaveChanges);
}

} // namespace WordJobs
