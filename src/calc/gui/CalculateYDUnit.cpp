/*
 * Runs the electricity tool: it opens the data module on the system data path, shows TCalcYDMain
 * modally, and on OK posts the pending edits and writes the document. GenerateDocument computes
 * the loads into m_result and fills a Word document, either in the bid container or in a Word
 * application of its own. It saves the document under a fixed name in the temp folder, hands it to
 * AddDocument and deletes the file.
 */
#include "CalculateYDUnit.h"

#include "CalcYDMainFrm.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "calc/YDDocument.h"
#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/word/WordApplication.h"

#include <QApplication>
#include <QDir>
#include <QFile>

QString TCalculateYD::Calculate(const TYDScheme &scheme)
{
    m_result = YDCalc::Calculate(scheme);
    return m_result.Summary;
}

bool TCalculateYD::GenerateDocument(const TYDScheme &scheme)
{
    // A calculation that fails (cosφ 0) leaves before the document is touched.
    Calculate(scheme);
    // Without system info the system temp folder is used, with a slash added so names can be
    // appended directly.
    const QString temp = BidSysInfo() ? BidSysInfo()->TempPath() : QDir::tempPath() + u'/';
    const QString path = temp + YDDocument::DocumentName() + QStringLiteral(".docx");
    try {
        // The document is opened from a unique file in the temp folder and saved under the fixed
        // name in path, so the start file and the result differ.
        const QString start = CommonProc::CreateUniqueFile(temp + QStringLiteral("YD_tmp.docx"));
        std::unique_ptr<TWordApplication> own;
        std::shared_ptr<TWordDocument> doc;
        // With a container, doc comes from it only when LoadFileReporting succeeds; otherwise doc
        // stays null and the throw below reports it. Without one, the private Word application
        // lives only until the try block ends.
        if (Container) {
            if (Container->LoadFileReporting(start)) {
                Container->ActivateDocument();
                if (Container->Application())
                    Container->Application()->SetCaption(YDDocument::WindowCaption());
                doc = Container->Document();
            }
        } else {
            own = std::make_unique<TWordApplication>();
            own->SetCaption(YDDocument::WindowCaption());
            doc = own->Documents().Open(start);
        }
        if (!doc)
            throw TBidError(QStringLiteral(u"文档容器中没有可用的文档。"));
        YDDocument::Write(*doc, scheme, m_result);
        if (Container)
            Container->SaveAsDocument(path);
        else
            doc->SaveAs(path);
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"数据错误"), TMsgIcon::Error);
        return false;
    }
    // The file is given to AddDocument first and only then deleted from the temp folder.
    AddDocument(path, 0, QString());
    if (QFile::exists(path))
        QFile::remove(path);
    return true;
}

void TCalculateYD::Execute()
{
    if (!BidSysInfo())
        throw TBidError(QStringLiteral(u"系统设置没有载入。"));
    TYDDataModule dm(BidSysInfo()->DataPath());
    TCalcYDMain form(dm, QApplication::activeWindow());
    // RunDialog, when set, replaces the modal exec() and supplies the result code.
    const int result = RunDialog ? RunDialog(form) : form.exec();
    if (result != QDialog::Accepted)
        return;
    form.PostEdits();
    GenerateDocument(form.Scheme());
}
