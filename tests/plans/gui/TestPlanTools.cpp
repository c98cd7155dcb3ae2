// Both plan tools run as the main window runs them: from the current bid
// box, through the dialog (answered by script) to the documents stored as
// nodes of the box with their page-break flag.
#include "library/BoxTestRoot.h"
#include "support/ScriptedPrompt.h"

#include "calc/TBidTool.h"
#include "library/BidNodeKinds.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"
#include "plans/MachineDM.h"
#include "plans/PlanDocuments.h"
#include "plans/RYDM.h"
#include "plans/gui/ManageRYMainFrm.h"
#include "plans/gui/ManageRYUnit.h"
#include "plans/gui/ManageSBMainFrm.h"
#include "plans/gui/ManageSBUnit.h"
#include "plans/gui/SelectFromDBFrm.h"
#include "platform/container/BidContainer.h"
#include "platform/core/CommonProc.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordTables.h"

#include <QBuffer>
#include <QImage>
#include <QTreeWidget>

namespace {

// Wraps a UTF-16 literal in a QString, so the expected Chinese node and cell texts compare
// exactly.
QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// SetUp creates the plan databases when no server database is configured, copies the three
// template forms and builds a project with one title selected. TearDown puts the real chooser
// back.
class PlanToolTest : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // TENDRIX_SHARE names the installation share. It supplies the schema source for the
        // database files and the Template folder the forms are copied from.
        const QString share = qEnvironmentVariable("TENDRIX_SHARE");
        // On the server the installation's database holds every schema already.
        if (serverDb.isEmpty()) {
            const QString data = info->DataPath();
            Db::CreateDatabaseFile(TRYDataModule::FileIn(data), QStringLiteral("Bid_RSManage"), share);
            Db::CreateDatabaseFile(TMachDataModule::FileIn(data), QStringLiteral("Bid_SBManage"), share);
        }
        QDir().mkpath(info->TemplatePath());
        for (const QString &form : {PlanDocuments::PersonnelForm(), PlanDocuments::CVForm(), PlanDocuments::MachineryForm()})
            QFile::copy(share + QStringLiteral("/Template/") + form, info->TemplatePath() + u'/' + form);
        // A project with a title selected in the current bid box.
        Fill(bidBox(), "<Tree><Node Caption=\"项目\" NodeType=\"2\"><Node Caption=\"技术标\"/></Node></Tree>");
        bidBox()->Tree()->SetSelected(At(bidBox(), QStringLiteral("0/0")));
    }
    void TearDown() override
    {
        // RunModal is static, so a scripted chooser left by one test would otherwise run in the
        // next.
        TSelectMachForm::RunModal = [](TSelectMachForm &f) { return f.exec(); };
        BoxTest::TearDown();
    }

    TBidProjectBox *bidBox() { return qobject_cast<TBidProjectBox *>(UserBox(1)); }
    // Sets both the selected box and the current bid box to the same box, which is what the tools
    // need before they open a dialog, as the last test shows.
    TToolContext Context(TBidContainer *container = nullptr)
    {
        TToolContext c;
        c.SelectedBox = bidBox();
        c.CurrentBidBox = bidBox();
        c.UserContainer = container;
        return c;
    }
    // The document stored for a node, opened with the engine.
    TWordDocumentPtr Stored(TWordApplication &word, TBidNode *node)
    {
        QByteArray stream;
        EXPECT_GE(TBidDataBox::ReadFileRecord(1, node->NodeID(), &stream, nullptr), 0);
        const QString path = root.path() + QStringLiteral("/stored%1.docx").arg(node->NodeID());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(CommonProc::Inflate(stream));
        f.close();
        return word.Documents().Open(path);
    }
    static QString CellText(const TWordDocumentPtr &doc, int table, int row, int column)
    {
        QString t = doc->Tables().Item(table)->Cell(row, column)->Range()->Text();
        // A cell's range text ends with two end-of-cell characters. Dropping them leaves only what
        // was typed.
        t.chop(2);
        return t;
    }

    // Records every message the tools show during the test, so each test can assert on the
    // messages or on their absence.
    TScriptedPrompt prompt;
};

} // namespace

// The chooser checks rows 0, 3 and 5. Choose and Generate then add one page-breaking Word node,
// 施工机械表. Table rows 4 to 6 hold the three machines in the order they were checked, and row 6 has 3
// in column 1.
TEST_F(PlanToolTest, MachineryPlanAddsItsTableToTheCurrentBidBox)
{
    TMachDataModule data(info->DataPath());
    const auto machines = data.Machines();
    TSelectMachForm::RunModal = [](TSelectMachForm &chooser) {
        for (int i : {0, 3, 5})
            chooser.List()->topLevelItem(i)->setCheckState(0, Qt::Checked);
        return int(QDialog::Accepted);
    };
    auto tool = std::make_unique<TManageSB>();
    tool->RunMainForm = [](TManageSBMainForm &form) {
        form.Choose();
        form.Generate();
        return form.result();
    };
    TBidContainer container;
    RunTool(std::move(tool), Context(&container));
    // On failure, the message that was shown is printed to explain it.
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();

    TBidNode *title = At(bidBox(), QStringLiteral("0/0"));
    ASSERT_EQ(title->ChildCount(), 1);
    TBidNode *node = title->Child(0);
    EXPECT_EQ(node->Text(), S(u"施工机械表"));
    EXPECT_TRUE(node->PageBreak());
    EXPECT_EQ(node->FileKind(), int(fkWord));
    // The temporary document is removed after it has been stored in the node.
    EXPECT_FALSE(QFile::exists(info->TempPath() + PlanDocuments::MachineryDocument()));
    // The document stays shown in the container.
    EXPECT_TRUE(container.HoldsDocument());

    TWordApplication word;
    TWordDocumentPtr doc = Stored(word, node);
    EXPECT_EQ(CellText(doc, 1, 4, 2), machines[0].JXName);
    EXPECT_EQ(CellText(doc, 1, 5, 2), machines[3].JXName);
    EXPECT_EQ(CellText(doc, 1, 6, 1), QStringLiteral("3"));
    EXPECT_EQ(CellText(doc, 1, 6, 2), machines[5].JXName);
}

// One person with a JPEG photo and one history line is assigned to categories 0 and 2. Generate
// then adds two page-breaking nodes: the table and the CVs.
TEST_F(PlanToolTest, PersonnelPlanAddsTheTableAndTheCVs)
{
    TRYDataModule data(info->DataPath());
    const int pid = data.AddPerson();
    auto person = *data.Person(pid);
    person.Name = S(u"赵六");
    data.UpdatePerson(person);
    QImage photo(90, 120, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG");
    data.SetPicture(pid, jpeg);
    const qint64 line = data.AddHistory(pid);
    // The brace list sets the line's id and its owner first, then the years 2016 to 2019, the
    // project and the position.
    data.UpdateHistory({line, pid, 2016, 2019, S(u"某商业综合体工程"), S(u"项目经理"), QString()});
    const auto categories = data.Categories();

    auto tool = std::make_unique<TManageRY>();
    tool->RunMainForm = [&](TManageRYMainForm &form) {
        // Only one person exists, so row 0 of the personnel list is that person for every
        // category.
        for (int c : {0, 2}) {
            form.SelectPosition(categories[c].ZWLBID);
            QTreeWidgetItem *row = form.PersonnelList()->topLevelItem(0);
            row->setCheckState(0, Qt::Checked);
            form.ApplyAssignment(row);
        }
        form.Generate();
        return form.result();
    };
    RunTool(std::move(tool), Context());
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();

    TBidNode *title = At(bidBox(), QStringLiteral("0/0"));
    ASSERT_EQ(title->ChildCount(), 2);
    EXPECT_EQ(title->Child(0)->Text(), S(u"主要人员表"));
    EXPECT_EQ(title->Child(1)->Text(), S(u"主要人员简历表"));
    EXPECT_TRUE(title->Child(0)->PageBreak());
    EXPECT_TRUE(title->Child(1)->PageBreak());

    TWordApplication word;
    TWordDocumentPtr table = Stored(word, title->Child(0));
    EXPECT_EQ(CellText(table, 1, 2, 1), categories[0].ZWLBName);
    EXPECT_EQ(CellText(table, 1, 2, 5), S(u"赵六;"));
    EXPECT_EQ(CellText(table, 1, 4, 5), S(u"赵六;"));
    TWordDocumentPtr cv = Stored(word, title->Child(1));
    EXPECT_EQ(cv->Tables().Count(), 1);
    EXPECT_EQ(CellText(cv, 1, 1, 2), S(u"赵六"));
    // The CV joins the positions in category order, each followed by the full-width "；". The table
    // itself uses ";" after the name.
    EXPECT_EQ(CellText(cv, 1, 2, 6), categories[0].ZWLBName + S(u"；") + categories[2].ZWLBName + S(u"；"));
    EXPECT_EQ(CellText(cv, 1, 6, 2), S(u"某商业综合体工程"));
    EXPECT_EQ(cv->InlineShapes().Count(), 1);
}

// When the machinery form is missing, a message starting with the shown text appears and nothing
// is added. When the CV form is missing, the personnel tool throws TBidError.
TEST_F(PlanToolTest, MissingFormIsReportedAndNothingIsAdded)
{
    QFile::remove(info->TemplatePath() + u'/' + PlanDocuments::MachineryForm());
    auto tool = std::make_unique<TManageSB>();
    tool->RunMainForm = [](TManageSBMainForm &form) {
        form.Generate();
        return form.result();
    };
    RunTool(std::move(tool), Context());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_TRUE(prompt.lastText().startsWith(S(u"系统文件丢失，请重新安装系统（选择修复安装方式）！"))) << prompt.lastText().toStdString();
    EXPECT_EQ(At(bidBox(), QStringLiteral("0/0"))->ChildCount(), 0);

    QFile::remove(info->TemplatePath() + u'/' + PlanDocuments::CVForm());
    auto personnel = std::make_unique<TManageRY>();
    personnel->RunMainForm = [](TManageRYMainForm &form) {
        form.Generate();
        return form.result();
    };
    EXPECT_THROW(RunTool(std::move(personnel), Context()), TBidError);
}

// With another box selected, only the message appears and the dialog hook never runs.
TEST_F(PlanToolTest, AnotherBoxSelectedOpensNoDialog)
{
    bool shown = false;
    auto tool = std::make_unique<TManageSB>();
    tool->RunMainForm = [&shown](TManageSBMainForm &) {
        shown = true;
        return int(QDialog::Rejected);
    };
    TToolContext context = Context();
    context.SelectedBox = UserBox(2);
    RunTool(std::move(tool), context);
    EXPECT_FALSE(shown);
    EXPECT_EQ(prompt.lastText(), S(u"选中当前标书箱才能生成文件."));
}
