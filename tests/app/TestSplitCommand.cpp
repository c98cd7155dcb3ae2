// "拆分Word文档..." in the whole program: the new nodes appear under the
// selected title of the current bid box's sample project, and a damaged
// document is reported in the error box.
#include "LibraryAppFixture.h"

#include "biddoc/SplitTestDocs.h"
#include "library/TBidNode.h"

using namespace SplitTest;

class SplitCommand : public LibraryAppTest
{
protected:
    QTemporaryDir files;
};

TEST_F(SplitCommand, SplitsUnderTheSelectedTitleAndReportsDamage)
{
    ASSERT_TRUE(Start());
    TBidDataBox *current = UserBox(1);
    Focus(current);
    TBidNode *project = current->Tree()->Model()->Top(0);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->Text(), QStringLiteral(u"示例工程")) << "a new installation's sample project";
    current->Tree()->SetSelected(project);
    const int before = project->ChildCount();

    const QString doc = files.filePath(QStringLiteral(u"补充章节.docx"));
    WriteDoc(doc, {H(1, QStringLiteral(u"第六章 季节性施工措施")), P(QStringLiteral(u"雨季施工前做好排水。")),
                   H(2, QStringLiteral(u"一、冬期施工")), P(QStringLiteral(u"混凝土采用综合蓄热法养护。"))});
    prompt.nextFiles({doc});
    ASSERT_TRUE(Trigger("actSplitDocFile"));
    ASSERT_EQ(project->ChildCount(), before + 1);
    TBidNode *chapter = project->Child(before);
    QString text;
    for (TBidNode *n = chapter; n && (n == chapter || n->HasAsAncestor(chapter)); n = n->NextInTreeOrder())
        text += QString(2 * (n->Depth() - 1), u' ') + (n->IsFileNode() ? QStringLiteral("=") : QString()) + n->Text() + u'\n';
    EXPECT_EQ(text, QStringLiteral(u"第六章 季节性施工措施\n  =第六章 季节性施工措施\n  一、冬期施工\n    =一、冬期施工\n"));
    EXPECT_TRUE(prompt.shown().isEmpty());

    current->Tree()->SetSelected(project);
    const QString damaged = files.filePath(QStringLiteral(u"损坏.docx"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 not a document");
    }
    prompt.nextFiles({damaged});
    ASSERT_TRUE(Trigger("actSplitDocFile"));
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().icon, TMsgIcon::Error);
    EXPECT_TRUE(prompt.shown().first().text.contains(QStringLiteral(u"无法打开文档“损坏.docx”"))) << prompt.lastText().toStdString();
    EXPECT_EQ(project->ChildCount(), before + 1);
}
