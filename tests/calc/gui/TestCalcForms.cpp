// The two tools as the user runs them: the dialogs' commands and rules, the
// scheme chooser, the libraries, and the documents entering the current bid box.
#include "CalcTestRoot.h"
#include "DocxInspect.h"

#include "calc/gui/CalcYDMainFrm.h"
#include "calc/gui/CalculateYDUnit.h"
#include "calc/gui/CalculateYSUnit.h"
#include "calc/gui/SetFAInfoFrm.h"
#include "calc/gui/YS_OpenFAFrm.h"
#include "library/BidNodeKinds.h"
#include "library/BoxTestRoot.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"
#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QTabWidget>

namespace {

using namespace Qt::Literals::StringLiterals;

// An installation root with both libraries loaded and the tools' databases.
class CalcToolTest : public BoxTest
{
protected:
    // The fixture returns early on a skip or a fatal failure in the base setup, so the box is not
    // filled in a broken fixture.
    void SetUp() override
    {
        BoxTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // On the server the installation's database holds every schema already.
        if (serverDb.isEmpty()) {
            // For a file installation both tool databases are created under Data, from the folder
            // named by TENDRIX_SHARE.
            const QString data = root.path() + QStringLiteral("/Data");
            const QString share = qEnvironmentVariable("TENDRIX_SHARE");
            Db::CreateDatabaseFile(TdmYS::FileIn(data), QStringLiteral("Bid_YSJS"), share);
            Db::CreateDatabaseFile(TYDDataModule::FileIn(data), QStringLiteral("Bid_YDJS"), share);
        }
        // A project node with one child; that child, at path 0/0, is selected, and the tests below
        // look for the generated nodes under it.
        Fill(bidBox(), "<Tree><Node Caption=\"项目\" NodeType=\"2\"><Node Caption=\"施工组织设计\"/></Node></Tree>");
        bidBox()->Tree()->SetSelected(At(bidBox(), QStringLiteral("0/0")));
    }
    // qobject_cast gives null if user box 1 is not a TBidProjectBox.
    TBidProjectBox *bidBox() { return qobject_cast<TBidProjectBox *>(UserBox(1)); }
    QString DataPath() const { return root.path() + QStringLiteral("/Data"); }

    // The selected box and the current bid box are passed separately; bidBox() for both lets a
    // tool run, and UserBox(2) is refused in ToolsRunOnlyFromTheCurrentBidBox.
    TToolContext Context(TBidBox *selected)
    {
        TToolContext c;
        c.SelectedBox = selected;
        c.UserContainer = &container;
        c.CurrentBidBox = bidBox();
        return c;
    }
    // Gives false both for a hidden tab and for a caption that no tab has.
    static bool Visible(QTabWidget *pages, const QString &caption)
    {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == caption)
                return pages->isTabVisible(i);
        return false;
    }
    // setText alone changes only the edit; Commit checks the text and stores it in the scheme, as
    // the refused SGXCt value in WaterDialogRules shows.
    static void Type(TCalcFieldEdit *edit, const QString &text)
    {
        edit->setText(text);
        edit->Commit();
    }

    TBidContainer container;
};

TEST_F(CalcToolTest, WaterSchemeFromNewToDocumentNode)
{
    // ran proves that RunDialog was called at all.
    bool ran = false;
    auto tool = std::make_unique<TCalculateYS>();
    tool->RunDialog = [&](TSetFAInfoForm &form) {
        ran = true;
        // Before NewScheme no scheme is open, so saving and the pages are disabled.
        EXPECT_FALSE(form.Action(u"anSave"_s)->isEnabled());
        EXPECT_FALSE(form.Pages()->isEnabled());
        form.NewScheme();
        EXPECT_TRUE(form.Action(u"anCreateDoc"_s)->isEnabled());
        EXPECT_EQ(form.Edit(u"FAName"_s)->text(), u"默认方案"_s);
        EXPECT_EQ(form.Edit(u"SGXCK2"_s)->text(), u"1.5"_s);
        Type(form.Edit(u"FAName"_s), u"二号楼"_s);
        Type(form.Edit(u"V"_s), u"2"_s);
        for (const char16_t *f : {u"SGXCK1", u"SGXCK2", u"SGXCT1"})
            Type(form.Edit(QString::fromUtf16(f)), u"1"_s);
        Type(form.Edit(u"SGXCt"_s), u"1"_s);
        Type(form.Edit(u"XFYSMJ"_s), u"3"_s);
        // The select command adds whatever ChooseFromLibrary returns, here one row from the site
        // library.
        form.ChooseFromLibrary = [](TdmYS::TLibrary) {
            return QList<TCalcRow>{Row({{u"YSName", u"砌砖工程全部用水"_s}, {u"Unit", u"m³"_s}, {u"DE", 10.0}, {u"HSL", u""_s}})};
        };
        form.Action(u"anSelectSGXC"_s)->trigger();
        ASSERT_EQ(form.SiteModel()->rowCount(), 1);
        // A row taken from the library arrives with Quantity 1 in column 2; it is then set to 2880
        // to match the handbook example.
        EXPECT_EQ(form.SiteModel()->data(form.SiteModel()->index(0, 2)).toString(), u"1"_s); // Quantity 1
        EXPECT_TRUE(form.SiteModel()->setData(form.SiteModel()->index(0, 2), u"2880"_s));
        form.Check(u"SGJXBL"_s)->setChecked(true); // checks its item too
        EXPECT_TRUE(form.Check(u"SGJX"_s)->isChecked());
        Type(form.Edit(u"SGJXRate"_s), u"5"_s);

        form.Action(u"anSave"_s)->trigger();
        const int faid = form.Scheme().FAID();
        ASSERT_GT(faid, 0);
        // Opened again from the database: the same numbers.
        form.NewScheme();
        form.OpenScheme(faid);
        EXPECT_EQ(form.Edit(u"FAName"_s)->text(), u"二号楼"_s);
        EXPECT_EQ(form.SiteModel()->rowCount(), 1);
        form.Action(u"anCalculate"_s)->trigger();
        // The same text as in the handbook test, since the inputs match: S = 1.05 is below the
        // fire water, so Q = 20.
        EXPECT_EQ(prompt.lastText(), u"总的用水量（L/S）：20.00\r\n主干管径（m）：0.11284"_s);
        EXPECT_EQ(prompt.shown().last().caption, u"计算结果"_s);
        form.Action(u"anCreateDoc"_s)->trigger();
        // anCreateDoc only accepts the dialog; the document is made by the GenerateDocument call
        // that follows.
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // What RunCalculation does after the dialog.
        form.GenerateDocument();
        ASSERT_TRUE(form.DocumentMade);
        const QJsonArray body = DocxBody(form.DocumentPath);
        EXPECT_TRUE(DocxParagraphs(body).contains(u"已知 (q1+q2+q3+q4）= 1.05 "_s)) << DocxParagraphs(body).join(u'\n').toStdString();
        // After AddDocument the temporary file is gone, as the check below shows.
        form.Tool->AddDocument(form.DocumentPath, 0, QString());
        EXPECT_FALSE(QFileInfo::exists(form.DocumentPath));
    };
    RunTool(std::move(tool), Context(bidBox()));
    ASSERT_TRUE(ran);
    // The new node goes under the selected node at 0/0.
    TBidNode *title = At(bidBox(), QStringLiteral("0/0"));
    ASSERT_EQ(title->ChildCount(), 1);
    TBidNode *node = title->Child(0);
    EXPECT_EQ(node->Text(), u"施工用水计算"_s);
    EXPECT_TRUE(node->PageBreak());
    EXPECT_EQ(node->FileKind(), int(fkWord));
    // The document stays shown in the user page's container.
    EXPECT_TRUE(container.HoldsDocument());
}

TEST_F(CalcToolTest, AStaleWaterDocumentGivesTheNewOneAPrefix)
{
    // An existing 施工用水计算.docx in the temp folder makes the new document take a 0 prefix, both in
    // its file name and in the node's caption.
    const QString temp = BidSysInfo()->TempPath();
    QDir().mkpath(temp);
    QFile stale(temp + u"施工用水计算.docx"_s);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    auto tool = std::make_unique<TCalculateYS>();
    tool->RunDialog = [&](TSetFAInfoForm &form) {
        form.NewScheme();
        Type(form.Edit(u"V"_s), u"2"_s);
        form.Action(u"anCreateDoc"_s)->trigger();
        form.GenerateDocument();
        ASSERT_TRUE(form.DocumentMade);
        EXPECT_EQ(QFileInfo(form.DocumentPath).fileName(), u"0施工用水计算.docx"_s);
        form.Tool->AddDocument(form.DocumentPath, 0, QString());
    };
    RunTool(std::move(tool), Context(bidBox()));
    TBidNode *title = At(bidBox(), QStringLiteral("0/0"));
    ASSERT_EQ(title->ChildCount(), 1);
    EXPECT_EQ(title->Child(0)->Text(), u"0施工用水计算"_s);
    // Removes the stale file so later tests start without it.
    QFile::remove(temp + u"施工用水计算.docx"_s);
}

TEST_F(CalcToolTest, ToolsRunOnlyFromTheCurrentBidBox)
{
    // Both tools in turn, each with UserBox(2) selected: neither dialog runs, and each shows the
    // same message.
    for (int kind = 0; kind < 2; ++kind) {
        bool ran = false;
        prompt.clear();
        if (kind == 0) {
            auto tool = std::make_unique<TCalculateYS>();
            tool->RunDialog = [&](TSetFAInfoForm &) { ran = true; };
            RunTool(std::move(tool), Context(UserBox(2)));
        } else {
            auto tool = std::make_unique<TCalculateYD>();
            tool->RunDialog = [&](TCalcYDMain &) {
                ran = true;
                // This tool's RunDialog returns the dialog result as an int.
                return int(QDialog::Rejected);
            };
            RunTool(std::move(tool), Context(UserBox(2)));
        }
        EXPECT_FALSE(ran);
        EXPECT_EQ(prompt.lastText(), u"选中当前标书箱才能生成文件."_s);
    }
}

TEST_F(CalcToolTest, WaterDialogRules)
{
    TdmYS dm(DataPath());
    TSetFAInfoForm form(dm);
    form.NewScheme();
    // The item check boxes and the pages they show.
    EXPECT_FALSE(Visible(form.Pages(), u"施工机械用水"_s));
    EXPECT_FALSE(Visible(form.Pages(), u"生活用水"_s));
    // SGJX alone shows its page with the rate disabled; SGJXBL then hides the page and enables the
    // rate.
    form.Check(u"SGJX"_s)->setChecked(true);
    EXPECT_TRUE(Visible(form.Pages(), u"施工机械用水"_s));
    EXPECT_FALSE(form.Edit(u"SGJXRate"_s)->isEnabled());
    form.Check(u"SGJXBL"_s)->setChecked(true);
    EXPECT_FALSE(Visible(form.Pages(), u"施工机械用水"_s));
    EXPECT_TRUE(form.Edit(u"SGJXRate"_s)->isEnabled());
    form.Check(u"SGJX"_s)->setChecked(false); // unchecks its share too
    EXPECT_FALSE(form.Check(u"SGJXBL"_s)->isChecked());
    form.Check(u"SHSG"_s)->setChecked(true);
    // SHSG on its own with SHJMBL set keeps the 生活用水 page visible, with SHSGK enabled and SHJMK
    // disabled; once SHSGBL is set as well, the page is hidden.
    form.Check(u"SHJMBL"_s)->setChecked(true);
    EXPECT_TRUE(Visible(form.Pages(), u"生活用水"_s));
    EXPECT_TRUE(form.Edit(u"SHSGK"_s)->isEnabled());
    EXPECT_FALSE(form.Edit(u"SHJMK"_s)->isEnabled());
    form.Check(u"SHSGBL"_s)->setChecked(true);
    EXPECT_FALSE(Visible(form.Pages(), u"生活用水"_s));

    // A refused value: the message, and the previous value back in the edit.
    prompt.clear();
    // Commit refuses 4 and puts back 2, the new scheme's value, in both the edit and the scheme.
    form.Edit(u"SGXCt"_s)->setText(u"4"_s);
    EXPECT_FALSE(form.Edit(u"SGXCt"_s)->Commit());
    EXPECT_EQ(prompt.lastText(), u"输入数据范围（1～3），请重新输入！"_s);
    EXPECT_EQ(prompt.shown().last().caption, u"输入数据错误"_s);
    EXPECT_EQ(form.Edit(u"SGXCt"_s)->text(), u"2"_s);
    EXPECT_EQ(CalcRows::Integer(form.Scheme().Params, u"SGXCt"_s), 2);

    // A new scheme computes nothing until a velocity is given.
    prompt.clear();
    // The calculation error gets a suffix; from anCreateDoc a further clause is added and the
    // dialog is not accepted.
    form.Action(u"anCalculate"_s)->trigger();
    EXPECT_EQ(prompt.lastText(), u"计算方案属性|管网中水流速度υ（m/s）为0\r\n设置不完整，无法进行计算！"_s);
    form.Action(u"anCreateDoc"_s)->trigger();
    EXPECT_EQ(prompt.lastText(), u"计算方案属性|管网中水流速度υ（m/s）为0\r\n设置不完整，无法进行计算！因而不会生成文档."_s);
    EXPECT_NE(form.result(), QDialog::Accepted);
    const int saved = form.Scheme().FAID(); // the failing calculation still saved the scheme
    EXPECT_GT(saved, 0);

    // 新建 with an unsaved change asks; No discards it.
    Type(form.Edit(u"FAName"_s), u"改过"_s);
    // nextAnswer answers the next question; No discards the change, so the stored name stays 默认方案.
    prompt.nextAnswer(TMsgAnswer::No);
    form.NewScheme();
    EXPECT_EQ(prompt.lastText(), u"是否保存当前方案"_s);
    EXPECT_EQ(dm.LoadScheme(saved).Name(), u"默认方案"_s);
    // Yes with an empty name: both messages, and the scheme stays open.
    Type(form.Edit(u"FAName"_s), u" "_s);
    // Yes with a blank name shows two messages, and NewScheme leaves the current scheme open.
    prompt.nextAnswer(TMsgAnswer::Yes);
    form.NewScheme();
    EXPECT_EQ(prompt.texts().mid(prompt.texts().size() - 2), (QStringList{u"请输入方案名称！"_s, u"请输入方案名称"_s}));
    EXPECT_EQ(form.Edit(u"FAName"_s)->text(), u" "_s);

    // The chooser never offers the open scheme; its 删除 removes a scheme whole.
    TYSScheme other = TdmYS::NewScheme();
    dm.SaveScheme(other);
    // The chooser is given other's FAID, so other is left out and saved is the only row and the
    // one chosen.
    TfmOpenFA chooser(dm, other.FAID());
    ASSERT_EQ(chooser.Model()->rowCount(), 1);
    EXPECT_EQ(chooser.ChosenFAID(), saved);
    // Ok confirms the delete; the list empties, and loading saved now throws.
    prompt.nextAnswer(TMsgAnswer::Ok);
    chooser.Delete();
    EXPECT_EQ(prompt.lastText(), u"确定要删除该计算方案吗？"_s);
    EXPECT_EQ(chooser.Model()->rowCount(), 0);
    EXPECT_THROW(dm.LoadScheme(saved), TBidError);
}

TEST_F(CalcToolTest, PowerSchemeChecksModesAndDocument)
{
    auto tool = std::make_unique<TCalculateYD>();
    TCalculateYD *yd = tool.get();
    tool->RunDialog = [&](TCalcYDMain &form) -> int {
        // Calculate is disabled until NewCommand opens a scheme; mode 1 and a percent of 10 are
        // the new scheme's values.
        EXPECT_FALSE(form.Action(u"anCalculate"_s)->isEnabled());
        form.NewCommand();
        EXPECT_TRUE(Visible(form.Pages(), u"电动机类"_s));
        EXPECT_FALSE(Visible(form.Pages(), u"室内照明类"_s));
        EXPECT_EQ(form.Modes()->checkedId(), 1);
        EXPECT_EQ(form.PercentEdit()->text(), u"10"_s);
        // A new scheme without a name.
        form.Action(u"anCalculate"_s)->trigger();
        EXPECT_EQ(prompt.lastText(), u"请输入方案名称！"_s);
        EXPECT_EQ(prompt.shown().last().caption, u"输入错误"_s);
        Type(form.Edit(u"FAName"_s), u"三号楼"_s);
        form.ChooseFromLibrary = [](TYDDataModule::TList list) {
            return list == TYDDataModule::Motors
                       ? QList<TCalcRow>{Row({{u"DeviceName", u"钢筋切断机"_s}, {u"Power", 10.0}})}
                       : list == TYDDataModule::Welders ? QList<TCalcRow>{Row({{u"DeviceName", u"交流电焊机"_s}, {u"Power", 20.0}})}
                                                        : QList<TCalcRow>{Row({{u"YDName", u"钢筋室内加工"_s}, {u"Power", 8.0}, {u"Unit", 1}})};
        };
        for (TYDDataModule::TList list : {TYDDataModule::Motors, TYDDataModule::Welders, TYDDataModule::Indoor}) {
            // Each list's page sits at tab index list + 1; its 选择... action adds the rows
            // ChooseFromLibrary returns for that list.
            QWidget *page = form.Pages()->widget(list + 1);
            for (QAction *a : page->findChildren<QAction *>())
                if (a->text() == u"选择..."_s)
                    a->trigger();
        }
        TCalcRowsModel *motors = form.ListModel(TYDDataModule::Motors);
        // Returning Rejected here keeps the test from indexing an empty model below.
        if (motors->rowCount() != 1) {
            ADD_FAILURE() << "the motor was not taken from the library";
            return QDialog::Rejected;
        }
        EXPECT_TRUE(motors->setData(motors->index(0, 2), u"2"_s));
        form.Modes()->button(2)->setChecked(true);
        // With mode 2, a percent of 120 is refused before anything is computed.
        form.PercentEdit()->setText(u"120"_s);
        form.Action(u"anCalculate"_s)->trigger();
        EXPECT_EQ(prompt.lastText(), u"\r\n输入的百分比不能大于100！"_s);
        form.PercentEdit()->setText(u"10"_s);
        form.Action(u"anCalculate"_s)->trigger();
        EXPECT_EQ(prompt.lastText(), u"电动机用电：14.29\r\n电焊机用电：10.00\r\n照明用电：2.43\r\n总需要容量：28.58\r\n"_s);
        // Mode 3 shows the indoor lighting page and enables K3.
        form.Modes()->button(3)->setChecked(true);
        EXPECT_TRUE(Visible(form.Pages(), u"室内照明类"_s));
        EXPECT_TRUE(form.Edit(u"K3"_s)->isEnabled());
        form.Action(u"anSave"_s)->trigger();
        EXPECT_GT(form.Scheme().FAID(), 0);
        form.Action(u"anCreateDoc"_s)->trigger();
        // RunTool acts on this returned result; an accepted dialog adds the node checked below.
        return form.result();
    };
    RunTool(std::move(tool), Context(bidBox()));
    Q_UNUSED(yd);
    TBidNode *title = At(bidBox(), QStringLiteral("0/0"));
    ASSERT_EQ(title->ChildCount(), 1);
    EXPECT_EQ(title->Child(0)->Text(), u"施工用电量计算"_s);
    EXPECT_TRUE(title->Child(0)->PageBreak());

    // The stored scheme is what was typed.
    TYDDataModule dm(DataPath());
    const TYDScheme back = dm.LoadScheme(dm.FindScheme(u"三号楼"_s));
    EXPECT_EQ(CalcRows::Integer(back.Head, u"JSFS"_s), 3);
    EXPECT_EQ(back.Indoor.size(), 1);
    EXPECT_EQ(YDCalc::Calculate(back).Summary,
              u"电动机用电：14.29\r\n电焊机用电：10.00\r\n室内照明用电：0.01\r\n室外照明用电：0.00\r\n总需要容量：25.99\r\n"_s);

    // A cosφ of 0 stops before the document is touched.
    TCalculateYD bad;
    TYDScheme zero = back;
    zero.Head.insert(u"Cos"_s, 0.0);
    // GenerateDocument throws TBidError for a cosφ of 0 before any document is made; no dialog is
    // involved.
    EXPECT_THROW(bad.GenerateDocument(zero), TBidError);
}

} // namespace
