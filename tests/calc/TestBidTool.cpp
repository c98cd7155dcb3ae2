// The run protocol every tool follows, AddDocument and the input-field check.
#include "calc/FieldValidate.h"
#include "calc/TBidTool.h"

#include "library/BidNodeKinds.h"
#include "library/BoxTestRoot.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"

#include <QFileInfo>

namespace {

// A tool that writes to a shared log when it executes and when it is destroyed, so the tests can
// see the order of steps that RunTool drives and whether the tool was freed.
class TRecordingTool : public TBidTool
{
public:
    // The log is borrowed, not owned: the caller's list must outlive the tool, because the
    // destructor still writes to it.
    explicit TRecordingTool(QStringList *log) : m_log(log) {}
    ~TRecordingTool() override { m_log->append(QStringLiteral("freed")); }
    void Execute() override { m_log->append(QStringLiteral("execute")); }

private:
    QStringList *m_log;
};

class BidToolTest : public BoxTest
{
protected:
    // The box at user index 1 is the one every context names as the current bid box; the tests use
    // index 2 as a box that differs from it.
    TBidProjectBox *bidBox() { return qobject_cast<TBidProjectBox *>(UserBox(1)); }

    // Both page callbacks only write to the log, so a test can see whether and when RunTool
    // activates the user page and asks for the write-back.
    TToolContext context(TBidBox *selected, QStringList *log)
    {
        TToolContext c;
        c.SelectedBox = selected;
        c.CurrentBidBox = bidBox();
        c.ActivateUserPage = [log] { log->append(QStringLiteral("user page")); };
        c.ReleaseUserPage = [log] { log->append(QStringLiteral("write back")); };
        return c;
    }

    // Copies the shipped blank Word template under a new name into the test root. This gives
    // AddDocument a real file that it can store and then delete. TENDRIX_SHARE must be set.
    QString docFile(const QString &name)
    {
        return WriteFile(root.path() + u'/' + name, ReadAll(qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/BlankDoc.docx")));
    }
};

// UserBox(2) is not the current bid box, so the tool must be refused with one prompt and never
// executed, yet the log shows it was still destroyed.
TEST_F(BidToolTest, AToolRunsOnlyFromTheCurrentBidBoxAndIsAlwaysFreed)
{
    QStringList log;
    RunTool(std::make_unique<TRecordingTool>(&log), context(UserBox(2), &log));
    EXPECT_EQ(log, QStringList{QStringLiteral("freed")});
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"操作提示"));
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"选中当前标书箱才能生成文件."));

    log.clear();
    prompt.clear();
    // With the current bid box selected, the order is: activate the user page, write back,
    // execute, then free.
    RunTool(std::make_unique<TRecordingTool>(&log), context(bidBox(), &log));
    // The node file open on the user page is written back before the tool takes the page.
    EXPECT_EQ(log, (QStringList{QStringLiteral("user page"), QStringLiteral("write back"), QStringLiteral("execute"),
                                QStringLiteral("freed")}));
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_F(BidToolTest, PrepareToolFillsTheContext)
{
    QStringList log;
    TRecordingTool tool(&log);
    // Accepting the context sets CanAddToBox and takes the context's current bid box as TargetBox.
    EXPECT_TRUE(PrepareTool(tool, context(bidBox(), &log)));
    EXPECT_TRUE(tool.CanAddToBox);
    EXPECT_EQ(tool.TargetBox, bidBox());

    TRecordingTool refused(&log);
    // A refused context leaves CanAddToBox false, and that flag later keeps AddDocument from
    // storing anything.
    EXPECT_FALSE(PrepareTool(refused, context(UserBox(2), &log)));
    EXPECT_FALSE(refused.CanAddToBox);
}

TEST_F(BidToolTest, AddDocumentPlacesTheNodeBySelectionAndDeletesTheFile)
{
    // One project node holding a single title; "0/0" names that title, the first child of the
    // first root node.
    Fill(bidBox(), "<Tree><Node Caption=\"项目\" NodeType=\"2\"><Node Caption=\"技术标\"/></Node></Tree>");
    QStringList log;
    TRecordingTool tool(&log);
    ASSERT_TRUE(PrepareTool(tool, context(bidBox(), &log)));
    TBidTree *tree = bidBox()->Tree();

    // A title selected: the document becomes its last child.
    tree->SetSelected(At(bidBox(), QStringLiteral("0/0")));
    QString path = docFile(QStringLiteral(u"施工用水计算.docx"));
    // The node takes its caption from the file's base name without the extension. The file's bytes
    // go into the box's file record, so the path no longer exists afterwards.
    TBidNode *node = tool.AddDocument(path, fkWord, QString());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Parent(), At(bidBox(), QStringLiteral("0/0")));
    EXPECT_EQ(node->Text(), QStringLiteral(u"施工用水计算"));
    EXPECT_TRUE(node->PageBreak());
    EXPECT_EQ(node->NodeType(), int(ntFile));
    EXPECT_EQ(node->FileKind(), int(fkWord));
    EXPECT_FALSE(QFileInfo::exists(path));
    QByteArray stored;
    // A result of zero or more means a record for this node's ID exists in data box 1.
    EXPECT_GE(TBidDataBox::ReadFileRecord(1, node->NodeID(), &stored, nullptr), 0);

    // A file node selected: after its last sibling.
    tree->SetSelected(node);
    TBidNode *second = tool.AddDocument(docFile(QStringLiteral(u"施工机械表.docx")), fkWord, QString());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Parent(), node->Parent());
    // The new node lands last among the siblings, so its index equals the child count minus one.
    EXPECT_EQ(second->Index(), node->Parent()->ChildCount() - 1);

    // Nothing selected: the current bid box holds files only below its projects,
    // so the document is not taken, and the user is told.
    tree->SetSelected(nullptr);
    prompt.clear();
    // Returns null, and the prompt names the document by its base name.
    EXPECT_EQ(tool.AddDocument(docFile(QStringLiteral(u"主要人员表.docx")), fkWord, QString()), nullptr);
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"“主要人员表”没有加入当前标书箱：请先选中一个标书项目或项目中的节点，再运行本工具。"));

    // Without the current bid box nothing is stored and the file stays.
    tool.CanAddToBox = false;
    path = docFile(QStringLiteral(u"留下.docx"));
    EXPECT_EQ(tool.AddDocument(path, fkWord, QString()), nullptr);
    EXPECT_TRUE(QFileInfo::exists(path));
}

// In these cases a single number acts as a lower bound: "0.999" refuses 0 and accepts 1, and "0"
// accepts 0 but refuses -0.5. "a,b" is an inclusive range, surrounding spaces are trimmed, and
// text that does not parse refuses the value.
TEST(FieldValidate, Bounds)
{
    struct Case
    {
        const char16_t *constraint;
        double value;
        bool accepted;
    } cases[] = {
        {u"0.999", 0, false}, {u"0.999", 1, true},  {u"0", 0, true},     {u"0", -0.5, false},
        {u"1,3", 1, true},    {u"1,3", 3, true},    {u"1,3", 4, false},  {u"1,3", 0, false},
        {u"abc", 5, false},   {u"1,x", 2, false},   {u" 2 ", 2, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FieldAccepts(QString::fromUtf16(c.constraint), c.value), c.accepted)
            << QString::fromUtf16(c.constraint).toStdString() << " " << c.value;
}

TEST(FieldValidate, ARefusalShowsTheFieldsMessage)
{
    TScriptedPrompt prompt;
    // The constraint pairs the range text with the exact message shown on refusal. An accepted
    // value shows nothing; a refused one shows a single error prompt.
    const TFieldConstraint shifts{QStringLiteral("1,3"), QStringLiteral(u"每天班次应在1到3之间！")};
    EXPECT_TRUE(FieldValidate(shifts, 2));
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_FALSE(FieldValidate(shifts, 4));
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"输入数据错误"));
    EXPECT_EQ(prompt.shown().first().text, QStringLiteral(u"每天班次应在1到3之间！"));
    EXPECT_EQ(prompt.shown().first().icon, TMsgIcon::Error);
}

} // namespace
