/*
 * Executes the "generate bid document" tool. Execute first asks CheckAndShow for a selected node
 * of the active project box, then runs the injected dialog runner on that node and hands its
 * result to Finish. Finish reports where the document went, attaching it to the project node when
 * no save path was given, and then asks the run's generator to remove its temporaries.
 */
#include "TCreateBidDoc.h"

#include "BidDocGenerator.h"

#include "library/BidLibGlobals.h"
#include "library/TBidDataBox.h"
#include "library/TBidTree.h"
#include "library/TUserBidLib.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"

TBidNode *TCreateBidDoc::CheckAndShow()
{
    const QString caption = QStringLiteral(u"提示");
    TUserBidLib *lib = UserBidLib();
    auto *box = lib ? qobject_cast<TBidDataBox *>(lib->ActiveBox()) : nullptr;
    // Any box kind other than Project is refused with the same message as having no active box.
    if (!box || box->Kind() != TBidBoxKind::Project) {
        ShowMessage(caption, QStringLiteral(u"请把当前标书箱置为活动箱"));
        return nullptr;
    }
    TBidNode *node = box->Tree()->Selected();
    if (!node) {
        ShowMessage(caption, QStringLiteral(u"请选择当前标书箱的一项目"));
        return nullptr;
    }
    return node;
}

void TCreateBidDoc::Finish(const TBidDocRun &run)
{
    const QString caption = QStringLiteral(u"提示");
    QString keep;
    if (run.Success && run.SavePathGiven) {
        ShowMessage(caption, QStringLiteral(u"标书文档已存放到指定路径:\r\n") + run.OutputPath);
    } else if (run.Success) {
        if (TBidDocGenerator::AttachToProjectNode(run.OutputPath, run.ProjectNode)) {
            ShowMessage(caption, QStringLiteral(u"标书文档已挂接到项目节点。\r\n要查看标书，请双击项目节点。"));
        } else {
            ShowMessage(caption,
                        QStringLiteral(u"标书文档因某些意外无法挂接到项目节点。\r\n可到以下路径找到生成的标书:")
                            + run.OutputPath,
                        TMsgIcon::Warning);
            // When attaching fails, the output path is passed to RemoveTemporaries as the file to
            // keep, so the path just shown to the user is not removed with the temporaries.
            keep = run.OutputPath;
        }
    }
    // Only what this run made goes; files other work registered stay.
    if (run.Generator)
        run.Generator->RemoveTemporaries(keep);
}

void TCreateBidDoc::Execute()
{
    TBidNode *node = CheckAndShow();
    // A null node means CheckAndShow has already told the user why; an unset runner ends silently.
    if (!node || !m_dialog)
        return;
    Finish(m_dialog(node));
}
