// The search dialog in the whole program: by caption, by keywords, by both,
// in every box of a library (hidden ones too), bringing a result into view,
// and the full-text search in the node files' text.
#include "LibraryAppFixture.h"

#include "app/AboutTendrixFrm.h"
#include "app/SearchFileFrm.h"
#include "app/SystemInfoFrm.h"
#include "editing/BidEditor.h"
#include "library/TBidRecycleBox.h"
#include "library/TBidSearch.h"
#include "library/TNodeTextIndex.h"
#include "platform/container/BidContainer.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordRange.h"
#include "platform/word/WordSelection.h"

#include <QComboBox>
#include <QStringEncoder>
#include <QLineEdit>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace {

QStringList Lines(QTreeWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        lines << cells.join(u'|');
    }
    return lines;
}

} // namespace

class SearchTest : public LibraryAppTest
{
protected:
    // A file node under `parent` (or at the top) of `box`, with its keywords.
    TBidNode *Attach(TBidDataBox *box, TBidNode *parent, const QString &name, const QString &text,
                     const QString &keywords = QString())
    {
        Focus(box);
        box->Tree()->SetSelected(parent);
        prompt.nextFiles({MakeDocument(files.path(), name, text)});
        EXPECT_TRUE(Trigger("actHangup"));
        TBidNode *node = box->Tree()->Selected();
        EXPECT_TRUE(node && node->IsFileNode());
        if (!keywords.isEmpty())
            box->SetNodeKeywords(keywords);
        return node;
    }

    TBidNode *Title(TBidDataBox *box, const QString &caption)
    {
        auto title = std::make_unique<TBidNode>(caption);
        title->SetNodeType(0);
        return box->Tree()->Model()->Insert(nullptr, -1, std::move(title));
    }

    TSearchFileForm &Dialog() { return *Form().findChild<TSearchFileForm *>(); }

    QLineEdit *Edit(const char *name) { return Dialog().findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QComboBox *Range(const char *name) { return Dialog().findChild<QComboBox *>(QString::fromLatin1(name)); }

    // Shows the dialog as the command does and closes it again at once.
    void ShowAndHide()
    {
        QTimer::singleShot(0, &Dialog(), [this] { Dialog().reject(); });
        ASSERT_TRUE(Trigger("actSearch"));
    }

    QTemporaryDir files;
};

TEST_F(SearchTest, NameKeywordAndBothOverEveryBoxOfTheRange)
{
    ASSERT_TRUE(Start());
    Form().show();
    TBidDataBox *current = UserBox(1);
    TBidDataBox *material = UserBox(2);
    current->Tree()->Model()->Clear(); // without the sample project of a new installation
    TBidNode *chapter = Title(material, QStringLiteral(u"第一章 施工方案总述"));
    TBidNode *plan = Attach(material, chapter, QStringLiteral(u"基础施工方案.docx"), QStringLiteral(u"基础"),
                            QStringLiteral(u"基础;土方"));
    Attach(material, nullptr, QStringLiteral(u"主体结构.docx"), QStringLiteral(u"主体"), QStringLiteral(u"钢筋;模板"));
    TBidNode *project = Title(current, QStringLiteral(u"某某厂房工程"));
    ASSERT_TRUE(project);
    Attach(current, project, QStringLiteral(u"临时设施施工方案.docx"), QStringLiteral(u"临设"), QStringLiteral(u"土方;临设"));
    // The current bid box is hidden: it is searched all the same.
    ASSERT_TRUE(UserLib().CloseBox(current));
    ASSERT_FALSE(current->TabVisible());

    ShowAndHide();
    EXPECT_EQ(Range("cbBidSearchRange")->itemText(0), QStringLiteral(u"所有用户库的箱"));
    EXPECT_EQ(Range("cbBidSearchRange")->count(), UserLib().BoxCount() + 1);
    QTreeWidget *results = Dialog().ResultList(0);

    struct Case
    {
        QString name, keyword, range;
        QStringList lines;
    } cases[] = {
        // A part of the caption anywhere in it, in tree order, hidden box first (tab order).
        {u"施工方案"_qs, {}, u"所有用户库的箱"_qs,
         {u"当前标书箱|某某厂房工程\\临时设施施工方案"_qs, u"素材箱|第一章 施工方案总述"_qs, u"素材箱|第一章 施工方案总述\\基础施工方案"_qs}},
        // Limited to one box.
        {u"施工方案"_qs, {}, u"素材箱"_qs,
         {u"素材箱|第一章 施工方案总述"_qs, u"素材箱|第一章 施工方案总述\\基础施工方案"_qs}},
        // Keywords: every file with the keyword, only in the range.
        {{}, u"土方"_qs, u"素材箱"_qs, {u"素材箱|第一章 施工方案总述\\基础施工方案"_qs}},
        {{}, u"土方"_qs, u"所有用户库的箱"_qs,
         {u"素材箱|第一章 施工方案总述\\基础施工方案"_qs, u"当前标书箱|某某厂房工程\\临时设施施工方案"_qs}},
        // Both: a file whose caption and keywords match; never the title.
        {u"方案"_qs, u"土方"_qs, u"素材箱"_qs, {u"素材箱|第一章 施工方案总述\\基础施工方案"_qs}},
        // What the user types keeps its wildcards; a quote is a character like any other.
        {{}, u"钢_"_qs, u"所有用户库的箱"_qs, {u"素材箱|主体结构"_qs}},
        {{}, u"O'Brien"_qs, u"所有用户库的箱"_qs, {}},
    };
    for (const Case &c : cases) {
        Edit("edtBidNodeName")->setText(c.name);
        Edit("edtBidNodeKeyWord")->setText(c.keyword);
        Range("cbBidSearchRange")->setCurrentText(c.range);
        prompt.clear();
        Dialog().StartSearch(0);
        EXPECT_EQ(Lines(results), c.lines) << c.name.toStdString() << " / " << c.keyword.toStdString();
        if (c.lines.isEmpty())
            EXPECT_EQ(prompt.texts(), QStringList{u"没有查到您所指的节点"_qs});
        else
            EXPECT_TRUE(prompt.shown().isEmpty());
    }

    // A click on the hidden box's result shows its tab, makes it active and selects the node.
    Edit("edtBidNodeName")->setText(QStringLiteral(u"临时设施"));
    Edit("edtBidNodeKeyWord")->clear();
    Range("cbBidSearchRange")->setCurrentIndex(0);
    Dialog().StartSearch(0);
    ASSERT_EQ(results->topLevelItemCount(), 1);
    results->setCurrentItem(results->topLevelItem(0));
    Dialog().SelectResult(0);
    EXPECT_TRUE(current->TabVisible());
    EXPECT_EQ(UserLib().ActiveBox(), current);
    EXPECT_EQ(current->Tree()->Selected()->Text(), QStringLiteral(u"临时设施施工方案"));
    EXPECT_EQ(current->Tree()->Selected()->Parent(), project);

    // Texts and results stay between showings; the range lists go back to all boxes.
    Range("cbBidSearchRange")->setCurrentText(QStringLiteral(u"素材箱"));
    ShowAndHide();
    EXPECT_EQ(Edit("edtBidNodeName")->text(), QStringLiteral(u"临时设施"));
    EXPECT_EQ(results->topLevelItemCount(), 1);
    EXPECT_EQ(Range("cbBidSearchRange")->currentIndex(), 0);

    // A double click on a title's line only selects it.
    Edit("edtBidNodeName")->setText(QStringLiteral(u"第一章"));
    Dialog().StartSearch(0);
    results->setCurrentItem(results->topLevelItem(0));
    Dialog().OpenResult(0);
    EXPECT_EQ(material->Tree()->Selected(), chapter);
    EXPECT_FALSE(Form().Editor()->UserRecord());
    // A double click on a file's line opens it.
    Edit("edtBidNodeName")->setText(QStringLiteral(u"基础施工"));
    Dialog().StartSearch(0);
    results->setCurrentItem(results->topLevelItem(0));
    Dialog().OpenResult(0);
    EXPECT_EQ(material->Tree()->Selected(), plan);
    EXPECT_TRUE(Form().Editor()->UserContainer()->IsActive());
}

TEST_F(SearchTest, TheSystemPageKeepsItsResultsWhenBothFieldsAreEmpty)
{
    ASSERT_TRUE(Start());
    ShowAndHide();
    EXPECT_EQ(Range("cbSelectResSearchRang")->itemText(0), QStringLiteral(u"所有资源库的箱"));
    Edit("edtResNodeName")->setText(QStringLiteral(u"施工组织设计"));
    Dialog().StartSearch(1);
    const int found = Dialog().ResultList(1)->topLevelItemCount();
    EXPECT_GT(found, 0);
    Edit("edtResNodeName")->clear();
    Dialog().StartSearch(1);
    EXPECT_EQ(Dialog().ResultList(1)->topLevelItemCount(), found);
    Edit("edtResNodeName")->setText(QStringLiteral(u"没有这样的节点"));
    Dialog().StartSearch(1);
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"没有查到你所指的节点"));
}

TEST_F(SearchTest, FullTextFindsWordsOfEveryLengthAndFollowsEditsAndDeletions)
{
    ASSERT_TRUE(Start());
    Form().show();
    TBidDataBox *material = UserBox(2);
    TBidNode *node = Attach(material, nullptr, QStringLiteral(u"主体施工.docx"),
                            QStringLiteral(u"本工程主体结构采用C30混凝土浇筑，分层振捣密实。"));
    Attach(material, nullptr, QStringLiteral(u"安全措施.docx"), QStringLiteral(u"施工现场设专职安全员。"));
    Focus(material);
    ASSERT_TRUE(Trigger("actSaveBox"));

    const TBidSearch search(&UserLib());
    auto found = [&](const QString &words) {
        QStringList paths;
        // The material box: a new installation's sample project has bid text of its own.
        for (const TSearchHit &hit : search.SearchFullText(words, material->Caption()))
            paths << hit.path;
        return paths;
    };
    const QStringList only{QStringLiteral(u"主体施工")};
    for (const QString &words : {u"混凝土"_qs, u"浇筑"_qs, u"土"_qs, u"C30"_qs, u"c30混凝土"_qs, u"30"_qs, u"0混"_qs,
                                 u"c"_qs, u"混凝土 振捣"_qs, u"浇筑，分层"_qs, u"，分"_qs})
        EXPECT_EQ(found(words), only) << words.toStdString();
    for (const QString &words : {u"土浇筑混"_qs, u"混凝土 安全员"_qs, u"钢筋"_qs, u"C31"_qs, u"3混"_qs, u"，混"_qs})
        EXPECT_TRUE(found(words).isEmpty()) << words.toStdString();
    EXPECT_EQ(found(u"施工"_qs), QStringList{u"安全措施"_qs});
    const QList<TSearchHit> hits = search.SearchFullText(QStringLiteral(u"浇筑"), material->Caption());
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().snippet, QStringLiteral(u"…主体结构采用C30混凝土【浇筑】，分层振捣密实。"));

    // Edited in the editor and saved: found by the new words only.
    Focus(material);
    material->Tree()->SetSelected(node);
    material->ShowNodeFile(node);
    TBidContainer *container = Form().Editor()->UserContainer();
    ASSERT_TRUE(container->IsActive());
    container->Application()->ActiveDocument()->Content()->SetText(QStringLiteral(u"钢筋绑扎完成后隐蔽验收。"));
    Focus(material);
    ASSERT_TRUE(Trigger("actSaveBox"));
    EXPECT_EQ(found(u"钢筋"_qs), only);
    EXPECT_EQ(found(u"验"_qs), only);
    EXPECT_TRUE(found(u"浇筑"_qs).isEmpty());
    EXPECT_TRUE(found(u"混"_qs).isEmpty());

    // Deleted for good: gone from the index too.
    material->Tree()->SetSelected(node);
    const int id = node->NodeID();
    prompt.nextAnswer(TMsgAnswer::Yes);
    material->Delete();
    prompt.nextAnswer(TMsgAnswer::Yes);
    UserLib().RecycleBox()->ClearRecycleBox();
    EXPECT_TRUE(found(u"钢筋"_qs).isEmpty());
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM NodeText WHERE NodeID = ?"), {id}).toInt(), 0);
}

TEST(NodeTextIndex, TextOfEveryKindOfNodeFile)
{
    EXPECT_EQ(TNodeTextIndex::GramsOf(QStringLiteral(u"C30混凝土，浇筑")), QStringLiteral(u"C3 30 0混 混凝 凝土 土 浇筑 筑 "));
    EXPECT_EQ(TNodeTextIndex::ExtractFileText(QStringLiteral(u"纯文本 GB").toUtf8()), QStringLiteral(u"纯文本 GB"));
    QStringEncoder gb("GB18030");
    const QByteArray gbBytes = gb.encode(QStringLiteral(u"国标编码的文本"));
    EXPECT_EQ(TNodeTextIndex::ExtractFileText(gbBytes), QStringLiteral(u"国标编码的文本"));
    EXPECT_TRUE(TNodeTextIndex::ExtractFileText(QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)).isEmpty());
    EXPECT_TRUE(TNodeTextIndex::ExtractFileText(QByteArray("PK\x03\x04 damaged")).isEmpty());
    EXPECT_TRUE(TNodeTextIndex::ExtractText(QByteArray("not a zlib stream")).isEmpty());
}

// "系统信息..." of the About dialog: this machine and this installation.
TEST_F(SearchTest, SystemInformationNamesThisMachineAndTheInstallationsDatabases)
{
    ASSERT_TRUE(Start());
    const auto lines = TSystemInfoForm::Collect();
    auto value = [&lines](const QString &caption) {
        for (const auto &l : lines)
            if (l.first == caption)
                return l.second;
        return QString();
    };
    EXPECT_EQ(value(u"版本"_qs), TAboutTendrixForm::VersionText());
    EXPECT_TRUE(value(u"Qt 版本"_qs).startsWith(QString::fromLatin1(qVersion())));
    EXPECT_EQ(value(u"逻辑处理器数"_qs), QString::number(QThread::idealThreadCount()));
    EXPECT_NE(value(u"物理内存"_qs), u"不详"_qs);
    EXPECT_EQ(QDir::cleanPath(value(u"安装目录"_qs)), QDir::cleanPath(root.path()));
    EXPECT_FALSE(value(u"数据库 Bid_UserLib.db"_qs).isEmpty());
    EXPECT_FALSE(value(u"数据库 Bid_SysLib.db"_qs).isEmpty());
    EXPECT_TRUE(TSystemInfoForm::AsText(lines).contains(u"[安装]\n安装目录："_qs));

    TSystemInfoForm form;
    EXPECT_EQ(form.List()->topLevelItemCount(), 3);
}
