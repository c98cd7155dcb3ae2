/*
 * Connects the chart dialog to the word editor. A new chart starts from the sample and goes in at
 * the cursor. A chart picture is read back from its embedded data and replaced in place. Both
 * paths end in PutIn, which renders the chart to a temporary PNG and hands its path to the editor.
 */
#include "OrgChartCommands.h"

#include "OrgChart.h"
#include "OrgChartFrm.h"

#include "platform/container/WordEditor.h"
#include "platform/core/BidError.h"
#include "platform/core/PrivateTemp.h"
#include "platform/core/Prompt.h"

#include <QDir>
#include <QImage>
#include <QTemporaryFile>

namespace {

// The chart as a PNG file in the run's private folder, for the document to take in.
bool PutIn(TWordEditor *editor, const TOrgChart &chart, bool replace)
{
    // QTemporaryFile removes the file when `file` goes out of scope, so the editor must take the
    // picture in before PutIn returns.
    QTemporaryFile file(QDir(PrivateTemp::RunFolder()).filePath(QStringLiteral("orgchart-XXXXXX.png")));
    if (!file.open() || !chart.render().save(&file, "PNG") || !file.flush()) {
        ShowMessage(QStringLiteral(u"系统信息提示"), QStringLiteral(u"无法生成组织机构图的图片。"), TMsgIcon::Warning);
        return false;
    }
    file.close();
    try {
        if (replace)
            editor->replaceSelectedPicture(file.fileName());
        else
            editor->insertPicture(file.fileName());
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"系统信息提示"), QStringLiteral(u"组织机构图没有插入文档：") + e.message(), TMsgIcon::Warning);
        return false;
    }
    return true;
}

} // namespace

bool OrgChartCommands::InsertNew(TWordEditor *editor, QWidget *parent)
{
    TOrgChartForm form(TOrgChart::Sample(), parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    return PutIn(editor, form.Chart(), false);
}

bool OrgChartCommands::EditPicture(TWordEditor *editor, const QImage &image, QWidget *parent)
{
    const std::optional<TOrgChart> chart = TOrgChart::fromImage(image);
    if (!chart)
        return false;
    TOrgChartForm form(*chart, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    return PutIn(editor, form.Chart(), true);
}
