// The project information dialog and the project type manager over real
// libraries, driven as a user would, with scripted answers.
#include "ModalDialogs.h"
#include "ProjectTestRoot.h"

#include "library/gui/BidProjectInfoFrm.h"
#include "library/gui/BidTemplateManageFrm.h"
#include "library/gui/LibraryDialogs.h"
#include "library/gui/ProjectLXManageFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

class ProjectForms : public ProjectTest
{
protected:
    // The dialogs are installed only when the base is usable; TearDown removes them in any case
    // before the base is torn down.
    void SetUp() override
    {
        ProjectTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallLibraryDialogs(nullptr);
    }
    void TearDown() override
    {
        RemoveLibraryDialogs();
        ProjectTest::TearDown();
    }
    static QStringList GroupTitles(QWidget *page)
    {
        QStringList titles;
        for (QGroupBox *box : page->findChildren<QGroupBox *>())
            titles << box->title();
        return titles;
    }
};

TEST_F(ProjectForms, TheDialogHasFourPagesAndItsModes)
{
    // Mode 1 is used here for a new project; further down, mode 3 only shows a project and mode 2
    // edits one.
    TprojInfoForm form(1);
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"设置标书项目信息"));
    QTabWidget *pages = form.Pages();
    ASSERT_EQ(pages->count(), 4);
    const QStringList tabs{QStringLiteral(u"基本信息"), QStringLiteral(u"投标分析"), QStringLiteral(u"投标记录"),
                           QStringLiteral(u"投标总结")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages->tabText(i), tabs[i]);
        // Every page has exactly one group box: the first page has its own title and the other
        // three share the analysis title.
        EXPECT_EQ(GroupTitles(pages->widget(i)),
                  QStringList{i == 0 ? QStringLiteral(u"填写项目基本信息") : QStringLiteral(u"填写投标分析")});
    }
    // The types in number order, the first selected; now as the creation time.
    EXPECT_EQ(form.TypeList()->count(), ProjectRows::Types().size());
    EXPECT_EQ(form.TypeList()->currentText(), QStringLiteral(u"房屋建筑工程"));
    // Parsing the shown date back and allowing five seconds of drift checks that a new form starts
    // with the current time.
    EXPECT_LE(qAbs(ProjectRows::ParseDateText(form.DateEdit()->text()).secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_TRUE(form.TemplateCheck()->isEnabled());
    EXPECT_FALSE(form.TemplateButton()->isEnabled());
    form.TemplateCheck()->setChecked(true);
    // The template button is enabled only while the template box is ticked.
    EXPECT_TRUE(form.TemplateButton()->isEnabled());

    TProjectInfo info;
    info.PrjName = QStringLiteral(u"甲");
    info.PrjLXID = TypeId(QStringLiteral(u"公路工程"));
    info.CreateDate = Month(2003, 7);
    info.Memos[5] = QStringLiteral(u"已递交");
    TprojInfoForm view(3);
    view.SetInfo(info);
    EXPECT_EQ(view.TypeList()->currentText(), QStringLiteral(u"公路工程"));
    // Month(2003, 7) is shown as 2003-07-05 09:30:00, so the helper fixes the day and time as well
    // as the month.
    EXPECT_EQ(view.DateEdit()->text(), QStringLiteral("2003-07-05 09:30:00"));
    EXPECT_EQ(view.Memo(5)->toPlainText(), QStringLiteral(u"已递交"));
    // In mode 3 the name and memos are read-only, and the type and template controls are disabled.
    EXPECT_TRUE(view.NameEdit()->isReadOnly() && view.Memo(9)->isReadOnly());
    EXPECT_FALSE(view.TypeList()->isEnabled() || view.TypeButton()->isEnabled() || view.TemplateCheck()->isEnabled());

    // A row whose type is gone: a message, and the first type stays.
    info.PrjLXID = 9999;
    TprojInfoForm edit(2);
    edit.SetInfo(info);
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"数据库记录没有找到，请整理数据库"));
    EXPECT_EQ(edit.TypeList()->currentIndex(), 0);
    EXPECT_FALSE(edit.NameEdit()->isReadOnly());
}

TEST_F(ProjectForms, OkChecksNameTypeAndTimeInThisOrder)
{
    TprojInfoForm form(1);
    struct Case
    {
        QString name, date, message;
    };
    // Each case is valid up to the check it targets: the blank name comes with a good date, so
    // getting the name message proves the name is checked first. Month 13 and a word both fail the
    // time check. The expected messages are compared exactly, leading space included.
    for (const Case &c : {Case{QStringLiteral("  "), QStringLiteral("2003-12-1"), QStringLiteral(u"请输入项目名称!")},
                          Case{QStringLiteral(u"甲"), QStringLiteral(u"2003年13月1日"), QStringLiteral(u" 时间输入错误!")},
                          Case{QStringLiteral(u"甲"), QStringLiteral("yesterday"), QStringLiteral(u" 时间输入错误!")}}) {
        form.NameEdit()->setText(c.name);
        form.DateEdit()->setText(c.date);
        form.OkButton()->click();
        EXPECT_EQ(prompt.lastText(), c.message) << c.date.toStdString();
        EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"错误"));
        // A rejected OK leaves result 0, so the dialog was not accepted.
        EXPECT_EQ(form.result(), 0);
    }
    // With SYS_ProjectLX emptied, a new form has no types. Its default date is the current time
    // and a name is filled in, so the type check is the one left to fail.
    Db::Exec(UserDb(), QStringLiteral("DELETE FROM SYS_ProjectLX"));
    TprojInfoForm empty(1);
    empty.NameEdit()->setText(QStringLiteral(u"甲"));
    empty.OkButton()->click();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u" 请选择工程类型!"));

    form.NameEdit()->setText(QStringLiteral(u"甲"));
    // Surrounding spaces, slashes and a time without seconds still parse, so the first form is
    // finally accepted.
    form.DateEdit()->setText(QStringLiteral(" 2003/12/1 8:05 "));
    form.OkButton()->click();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

TEST_F(ProjectForms, ANewProjectFromATemplateGetsCopiesOfItsFiles)
{
    TBidNode *category = Templates()->AddCategory(QStringLiteral(u"房建"));
    TBidNode *templ = Templates()->AddTemplate(category, QStringLiteral(u"住宅"));
    TBidNode *chapter = Templates()->Tree()->AppendNode(templ, QStringLiteral(u"第一章"));
    TBidNode *templateFile = AddFile(Templates(), chapter, QStringLiteral("总述.docx"), "PK\x03\x04 template");
    ASSERT_TRUE(templateFile);

    // NewProject opens the info dialog, and this handler fills it in as a user would, including a
    // template picked through the chooser.
    OnNextDialog<TprojInfoForm>([this](TprojInfoForm *form) {
        form->NameEdit()->setText(QStringLiteral(u"滨江花园"));
        form->TypeList()->setCurrentText(QStringLiteral(u"市政公用工程"));
        form->UnitEdit()->setText(QStringLiteral(u"第三建筑公司"));
        form->DateEdit()->setText(QStringLiteral("2003-12-01 08:00:00"));
        form->Memo(0)->setPlainText(QStringLiteral(u"六层住宅"));
        form->TemplateCheck()->setChecked(true);
        // The chooser's handler is registered before the template button is clicked, since that
        // click opens the chooser.
        OnNextDialog<TBidTemplateManageForm>([](TBidTemplateManageForm *chooser) {
            // Top(0)->Child(0) in the chooser's mirror is the first template of the first
            // category, which the template field then shows as its name.
            chooser->Mirror()->Tree()->SetSelected(chooser->Mirror()->Tree()->Model()->Top(0)->Child(0));
            chooser->OkButton()->click();
        });
        form->TemplateButton()->click();
        EXPECT_EQ(form->TemplateEdit()->text(), QStringLiteral(u"住宅"));
        form->OkButton()->click();
    });
    TBidNode *project = Projects()->NewProject();
    ASSERT_TRUE(project);
    // Outline indents two spaces per level; the project gets the template's chapter and file under
    // its own caption, and the file appears without its extension.
    EXPECT_EQ(Outline(Projects()), QStringLiteral(u"滨江花园\n  第一章\n    总述\n"));
    const std::optional<TProjectInfo> row = ProjectRows::Read(project->NodeID());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->PrjLXID, TypeId(QStringLiteral(u"市政公用工程")));
    EXPECT_EQ(row->CreateDate, QDateTime(QDate(2003, 12, 1), QTime(8, 0)));
    EXPECT_EQ(row->Memos[0], QStringLiteral(u"六层住宅"));
    // AddingProject is false again once NewProject returns.
    EXPECT_FALSE(Projects()->AddingProject());

    // The project's copy is its own: editing it leaves the template alone.
    TBidNode *copy = project->Child(0)->Child(0);
    ASSERT_NE(copy->NodeID(), templateFile->NodeID());
    // The copy's stored file is replaced through its own NodeID; the template's file still holds
    // its first content, so the two rows are separate.
    ASSERT_TRUE(TBidDataBox::UpdateFileRecord(1, copy->NodeID(), CommonProc::Compress("PK\x03\x04 edited")));
    EXPECT_EQ(FileOf(templateFile->NodeID()), QByteArray("PK\x03\x04 template"));

    // Cancelled: no project.
    OnNextDialog<TprojInfoForm>([](TprojInfoForm *form) { form->CancelButton()->click(); });
    // A cancelled dialog yields no project, and the project tree still has only the one made
    // above.
    EXPECT_EQ(Projects()->NewProject(), nullptr);
    EXPECT_EQ(Projects()->Tree()->Model()->TopCount(), 1);
}

TEST_F(ProjectForms, EditingAProjectChangesItsRowAndCaption)
{
    TBidNode *project = NewProject(QStringLiteral(u"甲"), Month(2003, 12));
    Projects()->Tree()->SetSelected(project);
    // NodeInfo on the selected project opens the dialog in mode 2, filled from the project's row,
    // including the memo the NewProject helper stored.
    OnNextDialog<TprojInfoForm>([](TprojInfoForm *form) {
        EXPECT_EQ(form->DialogMode(), 2);
        EXPECT_EQ(form->NameEdit()->text(), QStringLiteral(u"甲"));
        EXPECT_EQ(form->Memo(3)->toPlainText(), QStringLiteral(u"备注3"));
        form->NameEdit()->setText(QStringLiteral(u"甲（二标段）"));
        form->Memo(9)->setPlainText(QStringLiteral(u"报价偏高"));
        form->OkButton()->click();
    });
    Projects()->NodeInfo();
    EXPECT_EQ(project->Text(), QStringLiteral(u"甲（二标段）"));
    const std::optional<TProjectInfo> row = ProjectRows::Read(project->NodeID());
    EXPECT_EQ(row->PrjName, QStringLiteral(u"甲（二标段）"));
    EXPECT_EQ(row->Memos[9], QStringLiteral(u"报价偏高"));
    // Fields the user did not touch, such as memo 3 and the creation date, are written back
    // unchanged.
    EXPECT_EQ(row->Memos[3], QStringLiteral(u"备注3"));
    EXPECT_EQ(row->CreateDate, Month(2003, 12));
}

TEST_F(ProjectForms, ATypeInUseCannotBeDeleted)
{
    const int road = TypeId(QStringLiteral(u"公路工程"));
    NewProject(QStringLiteral(u"甲"), Month(2003, 12), road);
    TProjectLXForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"工程类型管理"));
    EXPECT_EQ(form.Grid()->horizontalHeaderItem(0)->text(), QStringLiteral(u"类型名称"));
    const int types = form.Grid()->rowCount();

    form.SelectType(road);
    form.DeleteButton()->click();
    // A type used by a project is refused with a message, and its row stays.
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"某个工程项目正在使用此类型，不能删除！"));
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"提示"));
    EXPECT_TRUE(ProjectRows::TypeName(road));

    // One of another user's projects counts as well.
    const int other = TypeId(QStringLiteral(u"铁路工程"));
    // This row belongs to another user and is inserted directly, yet it still blocks the delete,
    // so the usage check is not limited to the current user.
    Db::Exec(UserDb(), QStringLiteral("INSERT INTO Sys_BidProject (NodeID, UserID, PrjName, PrjLXID) VALUES (9001, 77, 'x', ?)"),
             {other});
    form.SelectType(other);
    form.DeleteButton()->click();
    EXPECT_TRUE(ProjectRows::TypeName(other));

    // A type nobody uses goes after the question.
    const int free = TypeId(QStringLiteral(u"通信工程"));
    form.SelectType(free);
    // An unused type is deleted only after the question is answered Yes; the grid then loses
    // exactly one row.
    prompt.nextAnswer(TMsgAnswer::Yes);
    form.DeleteButton()->click();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"您真的要删除这种类型吗？"));
    EXPECT_FALSE(ProjectRows::TypeName(free));
    EXPECT_EQ(form.Grid()->rowCount(), types - 1);
}

TEST_F(ProjectForms, TypeNamesStayUniqueWithoutRegardToCase)
{
    TProjectLXForm form;
    const int before = form.Grid()->rowCount();
    // Two names are queued because a refused name makes the button ask again: the existing name is
    // refused, then "Landscape" is added and becomes the current type.
    prompt.nextInput(QStringLiteral(u"房屋建筑工程"));
    prompt.nextInput(QStringLiteral("Landscape"));
    form.AddButton()->click();
    EXPECT_TRUE(prompt.texts().contains(QStringLiteral(u"该类型已经存在，请输入一个新的类型。")));
    EXPECT_EQ(form.Grid()->rowCount(), before + 1);
    const int landscape = TypeId(QStringLiteral("Landscape"));
    ASSERT_GT(landscape, 0);
    EXPECT_EQ(form.CurrentTypeID(), landscape);

    // The same name in other letters, then the input box cancelled.
    prompt.nextInput(QStringLiteral("landscape"));
    prompt.nextInput(std::nullopt);
    form.AddButton()->click();
    EXPECT_TRUE(prompt.texts().contains(QStringLiteral(u"该类型已经存在，请输入一个新的类型。")));
    EXPECT_EQ(form.Grid()->rowCount(), before + 1);

    // Renaming to another type's name is refused; to the same name in other case is allowed.
    prompt.nextInput(QStringLiteral(u"公路工程"));
    prompt.nextInput(QStringLiteral("LANDSCAPE"));
    form.ModifyButton()->click();
    EXPECT_TRUE(prompt.texts().contains(QStringLiteral(u"该类型名已经存在，请输入一个新的类型名称。")));
    EXPECT_EQ(ProjectRows::TypeName(landscape), QStringLiteral("LANDSCAPE"));
}

// Another user renames a type while the manager shows it: neither a rename
// nor a delete from here goes over theirs unasked; the user sees their name
// and decides.
TEST_F(ProjectForms, ATypeRenamedByAnotherUserIsNeverChangedOverUnasked)
{
    const int road = TypeId(QStringLiteral(u"公路工程"));
    TProjectLXForm form;
    const auto renameElsewhere = [&](const QString &name) {
        // Renames the type behind the form's back, bumping RowVer and recording who saved it and
        // when, as a save from another session would.
        Db::Exec(UserDb(),
                 QStringLiteral("UPDATE SYS_ProjectLX SET PrjLXName = ?, RowVer = RowVer + 1, SavedBy = ?, SavedAt = ? "
                                "WHERE PrjLXID = ?"),
                 {name, QStringLiteral(u"李工"), QStringLiteral("2026-12-01T08:30:00Z"), road});
    };

    renameElsewhere(QStringLiteral(u"公路桥梁工程"));
    form.SelectType(road);
    prompt.nextInput(QStringLiteral(u"高速公路工程"));
    prompt.nextAnswer(TMsgAnswer::No);
    // The question names the other user and their new name; answering No keeps their name in the
    // database and refreshes the grid row to it.
    form.ModifyButton()->click();
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral(u"李工"))) << prompt.lastText().toStdString();
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral(u"公路桥梁工程")));
    EXPECT_EQ(ProjectRows::TypeName(road), QStringLiteral(u"公路桥梁工程"));
    EXPECT_EQ(form.Grid()->item(form.Grid()->currentRow(), 0)->text(), QStringLiteral(u"公路桥梁工程"));

    // Asked again, the user keeps their name.
    renameElsewhere(QStringLiteral(u"公路工程（新）"));
    prompt.nextInput(QStringLiteral(u"高速公路工程"));
    prompt.nextAnswer(TMsgAnswer::Yes);
    form.ModifyButton()->click();
    EXPECT_EQ(ProjectRows::TypeName(road), QStringLiteral(u"高速公路工程"));

    // A delete of a type renamed meanwhile asks once more.
    renameElsewhere(QStringLiteral(u"公路工程"));
    // The first Yes answers the usual delete question; the No answers the question about the
    // rename that follows, which is the last text shown, so the type survives.
    prompt.nextAnswer(TMsgAnswer::Yes);
    prompt.nextAnswer(TMsgAnswer::No);
    form.DeleteButton()->click();
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral(u"李工")));
    EXPECT_EQ(ProjectRows::TypeName(road), QStringLiteral(u"公路工程"));

    // A project that took the type meanwhile keeps it.
    NewProject(QStringLiteral(u"甲"), Month(2003, 12), road);
    // DeleteType itself refuses a type now in use by throwing, so the check does not rest on the
    // form alone.
    EXPECT_THROW(ProjectRows::DeleteType(road), TBidError);
    EXPECT_TRUE(ProjectRows::TypeName(road));
}
