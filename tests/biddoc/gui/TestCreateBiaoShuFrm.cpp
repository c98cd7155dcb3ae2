// The generation dialog: its controls' rules, the cover preview, a run and
// an abort from "退出".
#include "../BidDocFixture.h"

#include "biddoc/gui/CreateBiaoShuFrm.h"
#include "biddoc/gui/TModalPanel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds on BidDocTest, whose prompt, root, addProject, project and node helpers the tests use.
// tabs() lists the tab captions in order, so a whole tab set can be compared at once.
class CreateBiaoShuFrmTest : public BidDocTest
{
protected:
    static QStringList tabs(const TFrmCreateBiaoShu &dialog)
    {
        QStringList names;
        for (int i = 0; i < dialog.Tabs()->count(); ++i)
            names.append(dialog.Tabs()->tabText(i));
        return names;
    }
};

TEST_F(CreateBiaoShuFrmTest, ControlsFollowTheChoices)
{
    TBidNode *prj = addProject(project(QStringLiteral(u"项目"), node(QStringLiteral(u"标题"), ntTitle)));
    // Constructing the dialog already raises the prompt checked next, before any interaction.
    TFrmCreateBiaoShu dialog(prj);
    // The style library of a fresh root is missing here.
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"标书样式库目录不存在")});
    EXPECT_EQ(tabs(dialog), QStringList{QStringLiteral(u"生成")});
    EXPECT_EQ(dialog.StyleList()->currentText(), QStringLiteral(u"系统样式1"));
    EXPECT_TRUE(dialog.UseStyle()->isChecked());
    EXPECT_FALSE(dialog.SavePathEdit()->isEnabled());

    // With the template cover, a second tab appears and the cover-type buttons decide which cover
    // edits are enabled. ProjectName2 stays disabled until button 2 is clicked. Going back to a
    // blank cover removes the tab again.
    dialog.CoverGroup()->button(TBidDocOptions::TemplateCover)->click();
    EXPECT_EQ(tabs(dialog), (QStringList{QStringLiteral(u"生成"), QStringLiteral(u"封面模板")}));
    EXPECT_FALSE(dialog.CoverEdit(TModalPanel::ProjectName2)->isEnabled());
    dialog.CoverTypeGroup()->button(2)->click(); // type 3
    EXPECT_TRUE(dialog.CoverEdit(TModalPanel::ProjectName2)->isEnabled());
    dialog.CoverGroup()->button(TBidDocOptions::BlankCover)->click();
    EXPECT_EQ(tabs(dialog), QStringList{QStringLiteral(u"生成")});

    // setChecked emits toggled when the state changes, and the enabled states checked below follow
    // from that.
    dialog.UseStyle()->setChecked(false);
    EXPECT_FALSE(dialog.StyleList()->isEnabled());
    dialog.UseSavePath()->setChecked(true);
    EXPECT_TRUE(dialog.SavePathEdit()->isEnabled());

    // "..." asks for the file with the system's caption.
    prompt.nextSaveFile(root.path() + QStringLiteral(u"/标书.docx"));
    // Every button captioned "..." is clicked; the checks use the last file request recorded.
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == u"...")
            b->click();
    ASSERT_FALSE(prompt.fileRequests.isEmpty());
    EXPECT_EQ(prompt.fileRequests.last().caption, QStringLiteral(u"输入文件名"));
    EXPECT_EQ(dialog.SavePathEdit()->text(), root.path() + QStringLiteral(u"/标书.docx"));
    // CollectOptions reads the current control states, here the save path turned on and the style
    // turned off.
    const TBidDocOptions o = dialog.CollectOptions();
    EXPECT_TRUE(o.SavePathWanted);
    EXPECT_FALSE(o.UseStyle);
}

TEST_F(CreateBiaoShuFrmTest, ThePreviewShowsTheTextsOrTheirLabels)
{
    TBidNode *prj = addProject(project(QStringLiteral(u"项目"), node(QStringLiteral(u"标题"), ntTitle)));
    TFrmCreateBiaoShu dialog(prj);
    dialog.CoverGroup()->button(TBidDocOptions::TemplateCover)->click();
    // Re-reads Lines() on each call, rendering each line as text/size/top. With nothing typed,
    // each line shows its field's label.
    const auto lines = [&] {
        QStringList list;
        for (const TModalPanel::Line &l : dialog.Preview()->Lines())
            list.append(QStringLiteral("%1/%2/%3").arg(l.text).arg(l.size).arg(l.top));
        return list;
    };
    EXPECT_EQ(lines(), (QStringList{u"工程名称/9/13"_s, u"编制范围/9/30"_s, u"标书名称/16/60"_s, u"编制单位/9/150"_s,
                                    u"编制日期/9/165"_s}));
    // The surrounding spaces in the bid name do not reach the preview, which shows the trimmed
    // text.
    dialog.CoverEdit(TModalPanel::BidName)->setText(QStringLiteral(u"  投标文件 "));
    dialog.CoverEdit(TModalPanel::ProjectName2)->setText(QStringLiteral(u"二期"));
    // Type 4 moves the bid name to the top and gives the second project name its own line. The
    // lines between shift down: the scope line moves from 30 to 76, while the last two keep 150
    // and 165.
    dialog.CoverTypeGroup()->button(3)->click(); // type 4
    EXPECT_EQ(lines(), (QStringList{u"投标文件/16/13"_s, u"工程名称/9/40"_s, u"二期/9/60"_s, u"编制范围/9/76"_s,
                                    u"编制单位/9/150"_s, u"编制日期/9/165"_s}));
    // Type 2 leaves out the second project name even though its edit still holds text. The project
    // and scope lines sit at 45 and 65.
    dialog.CoverTypeGroup()->button(1)->click(); // type 2: no second project name
    EXPECT_EQ(lines(), (QStringList{u"投标文件/16/13"_s, u"工程名称/9/45"_s, u"编制范围/9/65"_s, u"编制单位/9/150"_s,
                                    u"编制日期/9/165"_s}));
}

TEST_F(CreateBiaoShuFrmTest, ExitDuringARunAsksAndAbortsBetweenNodes)
{
    QString nodes;
    // Eight Word file nodes give the run enough steps for the progress bar to change several
    // times.
    for (int i = 0; i < 8; ++i)
        nodes += node(QStringLiteral(u"文件%1").arg(i), ntFile, store(wordFile({QStringLiteral(u"内容%1").arg(i)})), fkWord);
    TBidNode *prj = addProject(project(QStringLiteral(u"项目"), nodes));
    TFrmCreateBiaoShu dialog(prj);
    dialog.UseStyle()->setChecked(false);
    dialog.show();
    // Clearing the prompt drops the construction-time message, so texts() holds only this run's.
    // The two queued answers are taken in order by the two abort confirmations.
    prompt.clear();
    prompt.nextAnswer(TMsgAnswer::No);
    prompt.nextAnswer(TMsgAnswer::Yes);
    int clicks = 0;
    QString captionWhileRunning;
    dialog.FinishBox()->setChecked(false);
    // Between nodes the window reacts: "退出" is clicked twice, answered No, then Yes.
    auto click = QObject::connect(dialog.Progress(), &QProgressBar::valueChanged, &dialog, [&](int value) {
        if (value > 0 && clicks < 2 && dialog.Generating()) {
            captionWhileRunning = dialog.ExitButton()->text();
            ++clicks;
            dialog.ExitButton()->click();
        }
    });
    // Generate returns once the run has ended, so the checks below see its final state.
    dialog.Generate();
    EXPECT_EQ(captionWhileRunning, QStringLiteral(u"终止生成..."));
    EXPECT_EQ(prompt.texts(), (QStringList{QStringLiteral(u"正在生成标书，是否确定要终止生成过程？"),
                                           QStringLiteral(u"正在生成标书，是否确定要终止生成过程？"),
                                           QStringLiteral(u"用户终止了标书生成过程")}));
    EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"注意"));
    EXPECT_FALSE(dialog.Result().Success);
    // Only two nodes were merged, so the Yes answer stopped the run well before all eight.
    EXPECT_EQ(dialog.Generator().MergedCount(), 2);
    EXPECT_TRUE(dialog.isVisible()); // a failed run leaves the dialog open
    EXPECT_EQ(dialog.ExitButton()->text(), QStringLiteral(u"退出"));
    EXPECT_TRUE(dialog.GenerateButton()->isEnabled());

    // A second run goes through and closes the dialog.
    QObject::disconnect(click);
    dialog.Generate();
    EXPECT_TRUE(dialog.Result().Success);
    EXPECT_FALSE(dialog.isVisible());
    // A successful run leaves temporaries, removed here through the result's generator.
    dialog.Result().Generator->RemoveTemporaries();
}

} // namespace
