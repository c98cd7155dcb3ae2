// The node information dialog over real libraries: what it shows for
// titles and files, who may change what, and what "确定" stores.
#include "BoxTestRoot.h"

#include "library/BidNodeKinds.h"
#include "library/gui/NodeInfoFrm.h"
#include "platform/core/CommonProc.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

class NodeInfo : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        // Returns early so nothing is built on a skipped or failed base.
        if (IsSkipped() || HasFatalFailure())
            return;
        box = UserBox(2);
        // The box gets a top title T with one child title C; the file node is added after that,
        // with its keywords.
        Fill(box, "<Tree><Node name=\"T\" NodeType=\"0\" NodeLevel=\"1\"><Node name=\"C\" NodeType=\"0\" NodeLevel=\"2\">"
                  "</Node></Node></Tree>");
        ASSERT_TRUE(files.isValid());
        const QString path = WriteFile(files.path() + QStringLiteral("/plan.docx"), "PK\x03\x04 doc");
        box->Tree()->SetSelected(At(box, QStringLiteral("0")));
        file = box->AddFileNode(path, fkWord, QStringLiteral(u"方案 平面"));
        ASSERT_TRUE(file);
    }

    // The written file lives in this temporary directory and is removed with the fixture.
    QTemporaryDir files;
    TBidDataBox *box = nullptr;
    TBidNode *file = nullptr;
};

TEST_F(NodeInfo, ATitleShowsNoFileFieldsAndFinishingMarksItsSubtree)
{
    TBidNode *title = At(box, QStringLiteral("0"));
    TNodeInfoForm form(box, title, nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"节点属性"));
    // The title form is 185 high; the file form further down is 211 high, 26 pixels more, and
    // unlike this form it shows the keyword and file-type fields.
    EXPECT_EQ(form.size(), QSize(320, 185));
    EXPECT_EQ(form.TypeLabel()->text(), QStringLiteral(u"标题"));
    EXPECT_EQ(form.LevelLabel()->text(), QStringLiteral("1"));
    EXPECT_TRUE(form.KeywordsEdit()->isHidden());
    EXPECT_TRUE(form.FileTypeLabel()->isHidden());
    EXPECT_FALSE(form.SharedBox()->isHidden());

    form.FinishedBox()->setChecked(true);
    form.PageBreakBox()->setChecked(true);
    form.NameEdit()->setText(QStringLiteral(u"第一章 总述"));
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(title->Text(), QStringLiteral(u"第一章 总述"));
    EXPECT_TRUE(title->PageBreak());
    // T is the only top node, so every node after it in tree order is inside its subtree, and the
    // loop checks that each one was marked finished.
    for (TBidNode *n = title; n; n = n->NextInTreeOrder())
        EXPECT_TRUE(n->Finished()) << n->Text().toStdString();
}

TEST_F(NodeInfo, AFileShowsItsKindAndKeywordsAndStoresThem)
{
    box->Tree()->SetSelected(file);
    TNodeInfoForm form(box, file, nullptr);
    EXPECT_EQ(form.size(), QSize(320, 211));
    EXPECT_EQ(form.TypeLabel()->text(), QStringLiteral(u"文件"));
    EXPECT_EQ(form.FileTypeLabel()->text(), QStringLiteral("word"));
    EXPECT_EQ(form.KeywordsEdit()->toPlainText(), QStringLiteral(u"方案 平面"));
    form.KeywordsEdit()->setPlainText(QStringLiteral(u"施工 组织"));
    form.SharedBox()->setChecked(true);
    // An empty name is stored as typed, as the caption check below shows.
    form.NameEdit()->setText(QString()); // taken as typed, even empty
    form.OkButton()->click();
    EXPECT_EQ(box->GetNodeKeywords(file), QStringLiteral(u"施工 组织"));
    EXPECT_TRUE(file->Shared());
    EXPECT_EQ(file->Text(), QString());
}

TEST_F(NodeInfo, AMissingRowIsReportedAndTheDialogStaysOpen)
{
    box->Tree()->SetSelected(file);
    // Emptying Sys_UserBidLib removes the file's record, so the constructor already reports it,
    // with the file name as a prefix of the message, and leaves the keywords empty.
    Db::Exec(UserDb(), QStringLiteral("DELETE FROM Sys_UserBidLib"));
    TNodeInfoForm form(box, file, nullptr);
    EXPECT_TRUE(prompt.texts().contains(QStringLiteral(u"plan节点挂接文件记录丢失")));
    EXPECT_EQ(form.KeywordsEdit()->toPlainText(), QString());
    prompt.clear();
    form.FinishedBox()->setChecked(true);
    // Shown first so that isVisible afterwards tells whether OK closed the dialog.
    form.show();
    form.OkButton()->click();
    // On OK the missing record is reported again without the prefix, the dialog stays open, and
    // the other changes are still stored.
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"节点挂接文件记录丢失")});
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(file->Finished()); // the other changes are made
}

TEST_F(NodeInfo, SystemNodesForOthersAndLockedTreesOnlyShow)
{
    TBidDataBox *sys = SysBox(0);
    TBidNode *node = sys->Tree()->Model()->First();
    ASSERT_TRUE(node);
    {
        TNodeInfoForm form(sys, node, nullptr);
        EXPECT_TRUE(form.SharedBox()->isHidden());
        EXPECT_TRUE(form.NameEdit()->isEnabled()); // the administrator
    }
    AddUser(QStringLiteral(u"王工"));
    // The box and its node are fetched again after the login, so the form is built for the user
    // who has just logged in.
    LoginAs(QStringLiteral(u"王工"));
    sys = SysBox(0);
    node = sys->Tree()->Model()->First();
    const QString caption = node->Text();
    TNodeInfoForm form(sys, node, nullptr);
    EXPECT_FALSE(form.NameEdit()->isEnabled());
    EXPECT_FALSE(form.FinishedBox()->isEnabled());
    form.NameEdit()->setText(QStringLiteral("x"));
    form.OkButton()->click();
    EXPECT_EQ(node->Text(), caption);

    TBidDataBox *user = UserBox(2);
    Fill(user, "<Tree><Node name=\"X\" NodeType=\"0\"></Node></Tree>");
    TBidNode *title = user->Tree()->Model()->First();
    ASSERT_TRUE(title);
    TBidLockGuard locked(user->Tree(), true);
    TNodeInfoForm lockedForm(user, title, nullptr);
    EXPECT_FALSE(lockedForm.ChangesAllowed());
    lockedForm.FinishedBox()->setChecked(!title->Finished());
    lockedForm.OkButton()->click();
    // Finished keeps its old value, so it is still the opposite of the box's ticked state.
    EXPECT_EQ(title->Finished(), !lockedForm.FinishedBox()->isChecked());
}

TEST_F(NodeInfo, TheCommandMarksTheTreeChanged)
{
    Restart();
    box = UserBox(2);
    // After Restart the path "0/1" picks the second child of the first top node, which has to be a
    // file node.
    file = At(box, QStringLiteral("0/1"));
    ASSERT_TRUE(file && file->IsFileNode());
    EXPECT_EQ(box->Tree()->LastChange(), bcNoChange);
    box->Tree()->SetSelected(file);
    // The zero-delay timer fires inside the modal loop that NodeInfo starts, where the form is the
    // active modal widget, and accepts it.
    QTimer::singleShot(0, [] {
        if (auto *form = qobject_cast<TNodeInfoForm *>(QApplication::activeModalWidget()))
            form->OkButton()->click();
    });
    TNodeInfoForm::NodeInfo(box, nullptr);
    EXPECT_EQ(box->Tree()->LastChange(), 0);
}
