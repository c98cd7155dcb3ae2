// The plan dialogs driven as a user drives them, with scripted answers:
// assignments and the three lists, the register of people with photos and
// history, the name lists' rules, the machines chosen and typed counts.
#include "PlansTestRoot.h"
#include "support/ScriptedPrompt.h"

#include "plans/gui/ManageRYMainFrm.h"
#include "plans/gui/ManageSBMainFrm.h"
#include "plans/gui/SelectFromDBFrm.h"
#include "plans/gui/SetMachInfoFrm.h"
#include "plans/gui/SetNameListFrm.h"
#include "plans/gui/SetRYInfoFrm.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// Wraps a UTF-16 literal in a QString, so the Chinese texts the dialogs show can be written as u""
// literals and compared exactly against widget and prompt text.
QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Adds a person, optionally in a department, reads the new record back, changes only its name and
// writes it back. It returns the new id, which callers use to assign positions or check the stored
// data. It dereferences the record without a check, so it relies on AddPerson's id being found at
// once.
int NamedPerson(TRYDataModule &data, const QString &name, std::optional<int> department = std::nullopt)
{
    const int pid = data.AddPerson(department);
    auto p = *data.Person(pid);
    p.Name = name;
    data.UpdatePerson(p);
    return pid;
}

// Walks only the top-level rows and compares column 0. It returns the first match, so with
// duplicate names the earliest row wins, or nullptr when no row matches. Callers assert on the
// result before they touch it.
QTreeWidgetItem *RowOf(QTreeWidget *list, const QString &name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name)
            return list->topLevelItem(i);
    return nullptr;
}

// Collects column 0 of the top-level rows in display order, so comparing against a QStringList
// checks the order as well as the membership.
QStringList Names(QTreeWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names.append(list->topLevelItem(i)->text(0));
    return names;
}

// Returns 0 when no category has the name. The tests use that value both to mean "not found" after
// a delete and as the tree root in SelectPosition(0).
int CategoryId(const TRYDataModule &data, const QString &name)
{
    for (const auto &c : data.Categories())
        if (c.ZWLBName == name)
            return c.ZWLBID;
    return 0;
}

} // namespace

// Selecting a category switches to view 1. Each ApplyAssignment adds or removes one tab_PrjMember
// row for that category. Column 3 builds up every position the person holds, each followed by "；".
// Selecting 0 goes back to view 0, which lists everyone who holds any position.
TEST(ManageRYMainForm, CheckingPeopleAssignsThemAndKeepsTheListsInStep)
{
    TPlansTestRoot root;
    TRYDataModule data(root.DataPath());
    TScriptedPrompt prompt;
    const int zhang = NamedPerson(data, S(u"张三"));
    NamedPerson(data, S(u"李四"));
    TManageRYMainForm form(data);

    // At the start the tree has one root with one child per category, view 0 is shown, and the
    // selected list is empty.
    QTreeWidgetItem *treeRoot = form.PositionTree()->topLevelItem(0);
    ASSERT_TRUE(treeRoot);
    EXPECT_EQ(treeRoot->text(0), S(u"项目各职务"));
    EXPECT_EQ(treeRoot->childCount(), data.Categories().size());
    EXPECT_EQ(form.CurrentView(), 0);
    EXPECT_EQ(form.SelectedList()->topLevelItemCount(), 0);

    const int manager = CategoryId(data, S(u"项目经理"));
    const int worker = CategoryId(data, S(u"施工员"));
    form.SelectPosition(manager);
    EXPECT_EQ(form.CurrentView(), 1);
    QTreeWidgetItem *row = RowOf(form.PersonnelList(), S(u"张三"));
    ASSERT_TRUE(row);
    row->setCheckState(0, Qt::Checked);
    form.ApplyAssignment(row);
    form.ApplyAssignment(row); // the same state again writes nothing
    EXPECT_EQ(TPlansTestRoot::Count(data.Db(), QStringLiteral("tab_PrjMember")), 1);
    EXPECT_EQ(row->text(3), S(u"项目经理；"));
    EXPECT_EQ(Names(form.PositionPeople()), QStringList{S(u"张三")});

    // Switching category rebuilds both lists. The position's people list is empty, and the same
    // person's mark shows only the selected category, so it is unchecked even though the person
    // already holds 项目经理.
    form.SelectPosition(worker);
    EXPECT_EQ(form.PositionPeople()->topLevelItemCount(), 0);
    row = RowOf(form.PersonnelList(), S(u"张三"));
    EXPECT_EQ(row->checkState(0), Qt::Unchecked);
    row->setCheckState(0, Qt::Checked);
    form.ApplyAssignment(row);
    // Column 3 keeps the order in which the positions were added: 项目经理 first, then 施工员, each
    // followed by "；".
    EXPECT_EQ(row->text(3), S(u"项目经理；施工员；"));

    // Back on 项目经理 the row is checked; unchecking removes only that position.
    form.SelectPosition(manager);
    row = RowOf(form.PersonnelList(), S(u"张三"));
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    row->setCheckState(0, Qt::Unchecked);
    form.ApplyAssignment(row);
    // Only the 项目经理 entry and its "；" go, which leaves "施工员；". The position's list becomes empty
    // and the stored assignment is gone.
    EXPECT_EQ(row->text(3), S(u"施工员；"));
    EXPECT_EQ(form.PositionPeople()->topLevelItemCount(), 0);
    EXPECT_FALSE(data.IsAssigned(zhang, manager));

    // The root lists everybody with a position; 李四 has none.
    form.SelectPosition(0);
    EXPECT_EQ(form.CurrentView(), 0);
    EXPECT_EQ(Names(form.SelectedList()), QStringList{S(u"张三")});
    EXPECT_EQ(form.SelectedList()->topLevelItem(0)->text(3), S(u"施工员；"));

    // Without a category selected a check writes nothing.
    row = RowOf(form.PersonnelList(), S(u"李四"));
    row->setCheckState(0, Qt::Checked);
    form.ApplyAssignment(row);
    EXPECT_EQ(TPlansTestRoot::Count(data.Db(), QStringLiteral("tab_PrjMember")), 1);
    // The ignored check shows no message, so nothing the user sees tells them the check did
    // nothing.
    EXPECT_TRUE(prompt.shown().isEmpty());
}

// The department box narrows only the personnel list. Index 0, "全部", brings everyone back. The
// check marks come from the stored assignments, so they survive a change of filter.
TEST(ManageRYMainForm, DepartmentFilterRestrictsThePeopleAndKeepsTheMarks)
{
    TPlansTestRoot root;
    TRYDataModule data(root.DataPath());
    auto departments = data.Departments();
    departments.Load();
    const int finance = departments.IdOf(S(u"财务部"));
    NamedPerson(data, S(u"张三"), finance);
    const int li = NamedPerson(data, S(u"李四"));
    const int safety = CategoryId(data, S(u"安全员"));
    // This assignment is made directly in the data before the form is built, so the checked mark
    // on this row must come from what is stored.
    data.Assign(li, safety);
    TManageRYMainForm form(data);
    form.SelectPosition(safety);
    EXPECT_EQ(Names(form.PersonnelList()), (QStringList{S(u"张三"), S(u"李四")}));
    EXPECT_EQ(RowOf(form.PersonnelList(), S(u"李四"))->checkState(0), Qt::Checked);

    QComboBox *box = form.DepartmentBox();
    EXPECT_EQ(box->itemText(0), S(u"全部"));
    box->setCurrentIndex(box->findText(S(u"财务部")));
    // The test calls DepartmentChanged explicitly after changing the box's index, and that call is
    // what refilters the list.
    form.DepartmentChanged();
    EXPECT_EQ(Names(form.PersonnelList()), QStringList{S(u"张三")});
    EXPECT_EQ(Names(form.PositionPeople()), QStringList{S(u"李四")}); // the position's people stay listed
    box->setCurrentIndex(0);
    form.DepartmentChanged();
    EXPECT_EQ(RowOf(form.PersonnelList(), S(u"李四"))->checkState(0), Qt::Checked);
}

// Adding a person switches to page 1 with a placeholder name, and PostPerson writes the edit
// fields. LoadPhoto checks the file, stores its bytes and shows it scaled. The history grid writes
// each edit through to the data. The prior and next actions follow the position in the list, and
// deleting asks for confirmation first.
TEST(SetRYInfoForm, PeopleWithPhotosAndHistory)
{
    TPlansTestRoot root;
    TRYDataModule data(root.DataPath());
    TScriptedPrompt prompt;
    TSetRYInfoForm form(data);
    EXPECT_EQ(form.Pages()->currentIndex(), 0);
    EXPECT_EQ(form.CurrentPerson(), 0);
    // With no person yet, the current id is 0 and Prior is disabled.
    EXPECT_FALSE(form.PriorAction()->isEnabled());

    form.AddPerson();
    EXPECT_EQ(form.Pages()->currentIndex(), 1);
    const int first = form.CurrentPerson();
    ASSERT_GT(first, 0);
    EXPECT_EQ(form.Field("edtName")->text(), S(u"输入名称"));
    form.Field("edtName")->setText(S(u"王五"));
    form.Field("edtAge")->setText(QStringLiteral("45"));
    form.DepartmentBox()->setCurrentIndex(form.DepartmentBox()->findText(S(u"工程管理部")));
    form.PostPerson();
    EXPECT_EQ(data.Person(first)->Name, S(u"王五"));
    EXPECT_EQ(data.Person(first)->Age.toInt(), 45);
    EXPECT_EQ(data.Person(first)->BMName, S(u"工程管理部"));

    // A file that is not a picture is refused and the photo stays as it was.
    const QString notPicture = root.Path() + QStringLiteral("/photo.jpg");
    {
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is text, not a photo");
    }
    // nextFiles scripts the answer the file dialog gives to the next LoadPhoto.
    prompt.nextFiles({notPicture});
    form.LoadPhoto();
    EXPECT_EQ(prompt.lastText(), S(u"您的照片可能有问题"));
    EXPECT_FALSE(data.Person(first)->HasPicture);
    const QString png = root.Path() + QStringLiteral("/photo.png");
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(png));
    prompt.nextFiles({png});
    form.LoadPhoto();
    EXPECT_TRUE(data.Person(first)->HasPicture);
    // A 60×80 image is smaller than the box, so it is shown unscaled.
    EXPECT_EQ(form.Photo()->pixmap().size(), QSize(60, 80)); // a small photo at its own size
    QImage big(590, 826, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(png));
    prompt.nextFiles({png});
    form.LoadPhoto();
    // The stored size equals the file's size, which shows the bytes are kept as they are and not
    // re-encoded.
    EXPECT_EQ(data.Picture(first).size(), QFile(png).size()); // stored as the file's bytes
    const QSize shown = form.Photo()->pixmap().size();
    EXPECT_LE(shown.height(), 180); // a big one scaled down to its box, proportions kept
    // Height is capped at 180 and the width follows the ratio 590/826 ≈ 0.714. For example, 180
    // high gives a width of about 128.
    EXPECT_NEAR(double(shown.width()) / shown.height(), 590.0 / 826.0, 0.02);

    // History lines belong to the current person and follow it.
    form.AddHistory();
    ASSERT_EQ(form.HistoryGrid()->rowCount(), 1);
    form.HistoryGrid()->item(0, 0)->setText(QStringLiteral("2015"));
    form.HistoryGrid()->item(0, 2)->setText(S(u"某医院门诊楼工程"));
    // The valid year and project name are entered first. The non-numeric value in column 1 then
    // brings up the message and leaves the cell empty, and the line that was already written still
    // holds 2015 and the project name.
    form.HistoryGrid()->item(0, 1)->setText(QStringLiteral("abc"));
    EXPECT_EQ(prompt.lastText(), S(u"您输入的为非法值"));
    EXPECT_EQ(form.HistoryGrid()->item(0, 1)->text(), QString());
    ASSERT_EQ(data.History(first).size(), 1);
    EXPECT_EQ(data.History(first).first().SYear.toInt(), 2015);
    EXPECT_EQ(data.History(first).first().PrjName, S(u"某医院门诊楼工程"));

    form.AddPerson();
    const int second = form.CurrentPerson();
    EXPECT_NE(second, first);
    // The grid shows only the new person's lines, so it is empty. With two people, both navigation
    // actions are enabled.
    EXPECT_EQ(form.HistoryGrid()->rowCount(), 0);
    EXPECT_TRUE(form.PriorAction()->isEnabled());
    EXPECT_TRUE(form.NextAction()->isEnabled());
    form.Prior();
    EXPECT_EQ(form.CurrentPerson(), first);
    EXPECT_EQ(form.HistoryGrid()->rowCount(), 1);
    EXPECT_TRUE(form.PriorAction()->isEnabled()); // only a move past the start disables it
    // The first Prior moved from the second person to the first. This second one tries to go past
    // the start, and that is what disables Prior. The two Next calls below mirror this at the end
    // of the list.
    form.Prior();
    EXPECT_FALSE(form.PriorAction()->isEnabled());
    form.Next();
    form.Next();
    EXPECT_EQ(form.CurrentPerson(), second);
    EXPECT_FALSE(form.NextAction()->isEnabled());

    // Deleting asks, then takes the person's lines along.
    prompt.nextAnswer(TMsgAnswer::No);
    form.Prior();
    // Prior moves to the first person again. Answering No leaves both people in place.
    form.DeletePerson();
    EXPECT_EQ(data.People().size(), 2);
    prompt.nextAnswer(TMsgAnswer::Yes);
    form.DeletePerson();
    EXPECT_EQ(prompt.lastText(), S(u"您确定删除选中项吗？"));
    EXPECT_EQ(data.People().size(), 1);
    // The deleted person was the only one with a history line, so tab_PrjJL is empty afterwards.
    // allAnswersUsed confirms that both scripted answers were asked for.
    EXPECT_EQ(TPlansTestRoot::Count(data.Db(), QStringLiteral("tab_PrjJL")), 0);
    EXPECT_TRUE(prompt.allAnswersUsed());
}

// Each new row is checked when it is edited. A duplicate name brings up a message and the row is
// dropped. A unique name is posted to the data. An empty new row blocks accept(). Deleting a
// posted category asks first and removes its assignments.
TEST(SetNameListForm, NamesAreCheckedWhenPosted)
{
    TPlansTestRoot root;
    TRYDataModule data(root.DataPath());
    TScriptedPrompt prompt;
    const int pid = NamedPerson(data, S(u"张三"));
    TSetZWLBForm form(data.PositionCategories());
    QTableWidget *grid = form.Grid();
    // before is the number of existing categories, so the row Add appends sits at index before.
    const int before = grid->rowCount();

    form.Add();
    ASSERT_EQ(grid->rowCount(), before + 1);
    grid->item(before, 0)->setText(S(u"施工员"));
    EXPECT_EQ(prompt.shown().last().caption, S(u"提示"));
    EXPECT_EQ(prompt.lastText(), S(u"您输入的职务已经存在"));
    // The duplicate 施工员 cancels the edit, so the row count drops back to before.
    EXPECT_EQ(grid->rowCount(), before); // the edit is cancelled

    form.Add();
    grid->item(before, 0)->setText(S(u"安全总监"));
    EXPECT_EQ(grid->rowCount(), before + 1);
    const int id = CategoryId(data, S(u"安全总监"));
    ASSERT_GT(id, 0);
    // The person is assigned to the new category so the later delete can be seen to take the
    // assignment along.
    data.Assign(pid, id);

    // An empty new row cannot be posted: closing keeps the dialog open.
    form.Add();
    // Clearing the recorded prompts makes lastText reflect only the message that accept() shows.
    prompt.clear();
    form.accept();
    EXPECT_EQ(prompt.lastText(), S(u"请输入职务类别名称"));
    EXPECT_NE(form.result(), QDialog::Accepted);

    // Deleting asks; the category's assignments go with it.
    grid->setCurrentCell(before + 1, 0);
    form.DeleteCurrent(); // the unposted row goes without a question
    // Row before holds the posted 安全总监. Deleting it asks, and the scripted Yes confirms.
    grid->setCurrentCell(before, 0);
    prompt.nextAnswer(TMsgAnswer::Yes);
    form.DeleteCurrent();
    EXPECT_EQ(prompt.lastText(), S(u"该职务可能正被使用，您确定删除该职务吗？"));
    EXPECT_EQ(CategoryId(data, S(u"安全总监")), 0);
    EXPECT_TRUE(data.PositionsText(pid).isEmpty());
    EXPECT_TRUE(prompt.allAnswersUsed());
}

// RunModal stands in for the chooser's modal loop. Checks made before a category change are
// dropped, so they are made again. Machines chosen twice are reported in one message, each name
// followed by "；". Counts must be whole numbers, and the total column tracks the counts typed into
// the row.
TEST(ManageSBMainForm, ChosenMachinesAndTheirCounts)
{
    TPlansTestRoot root;
    TMachDataModule data(root.DataPath());
    TScriptedPrompt prompt;
    TManageSBMainForm form(data);
    const auto machines = data.Machines();
    // The hook captures check by reference, so setting it to {1, 2, 3} later changes what the
    // second Choose picks.
    QList<int> check = {0, 1, 2};
    QString shownCategory;
    // The hook returns Accepted in place of exec(), so Choose goes on to add the checked rows.
    TSelectMachForm::RunModal = [&](TSelectMachForm &chooser) {
        shownCategory = chooser.CategoryBox()->currentText();
        for (int i : check)
            chooser.List()->topLevelItem(i)->setCheckState(0, Qt::Checked);
        // Choosing a category refills the list and the check marks go.
        chooser.CategoryBox()->setCurrentIndex(1);
        EXPECT_EQ(chooser.Checked().size(), 0);
        chooser.CategoryBox()->setCurrentIndex(0);
        for (int i : check)
            chooser.List()->topLevelItem(i)->setCheckState(0, Qt::Checked);
        return int(QDialog::Accepted);
    };
    form.Choose();
    EXPECT_EQ(shownCategory, S(u"全部"));
    QTableWidget *grid = form.Grid();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, TManageSBMainForm::ColName)->text(), machines[0].JXName);
    // A new row starts with both its owned count and its total equal to the machine's Quantity.
    EXPECT_EQ(grid->item(0, TManageSBMainForm::ColOwned)->text(), machines[0].Quantity.toString());
    EXPECT_EQ(grid->item(0, TManageSBMainForm::ColTotal)->text(), machines[0].Quantity.toString());
    EXPECT_TRUE(prompt.shown().isEmpty());

    // Choosing two of them again adds nothing for them and names both.
    check = {1, 2, 3};
    form.Choose();
    // Of {1, 2, 3}, only machine 3 is new, so 3 rows become 4, and a single message names machines
    // 1 and 2.
    EXPECT_EQ(grid->rowCount(), 4);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().last().caption, S(u"重复选择"));
    EXPECT_EQ(prompt.lastText(), S(u"所选的机械设备（") + machines[1].JXName + S(u"；") + machines[2].JXName
                                     + S(u"；）已经选取，取消该机械设备的选择！"));
    // RunModal is static, so the real exec() is put back before anything else opens the chooser.
    TSelectMachForm::RunModal = [](TSelectMachForm &f) { return f.exec(); };

    // Typed counts: a fraction is refused and the count kept; 小计 follows the others.
    grid->item(0, TManageSBMainForm::ColOwned)->setText(QStringLiteral("1.5"));
    EXPECT_EQ(prompt.lastText(), S(u"您输入的为非法值"));
    // The value 1.5 is refused and the cell returns to the machine's Quantity.
    EXPECT_EQ(grid->item(0, TManageSBMainForm::ColOwned)->text(), machines[0].Quantity.toString());
    grid->item(0, TManageSBMainForm::ColOwned)->setText(QStringLiteral("2"));
    grid->item(0, TManageSBMainForm::ColNew)->setText(QStringLiteral("1"));
    // With 2 owned and 1 new, the total becomes 2 + 1 = 3.
    EXPECT_EQ(grid->item(0, TManageSBMainForm::ColTotal)->text(), QStringLiteral("3"));

    // 删除 asks first.
    grid->setCurrentCell(3, 0);
    prompt.nextAnswer(TMsgAnswer::Yes);
    form.DeleteCurrent();
    EXPECT_EQ(prompt.lastText(), S(u"您要删除选中项吗？"));
    EXPECT_EQ(grid->rowCount(), 3);

    // Deleting a machine in the register takes it out of the project list.
    form.RunRegister = [&](TSetMachInfoForm &reg) {
        EXPECT_EQ(reg.CategoryBox()->currentText(), S(u"全部"));
        reg.Grid()->setCurrentCell(0, 0);
        prompt.nextAnswer(TMsgAnswer::Yes);
        reg.DeleteCurrent();
        // A machine added while "全部" is shown has no category.
        reg.Add();
        const int added = reg.MachineAt(reg.Grid()->currentRow());
        EXPECT_EQ(data.Machine(added)->JXLBID.toInt(), 0);
        // The fraction 85.5 is refused for the degree column, so the new machine's Degree stays
        // null.
        reg.Grid()->item(reg.Grid()->currentRow(), TSetMachInfoForm::ColDegree)->setText(QStringLiteral("85.5"));
        EXPECT_EQ(prompt.lastText(), S(u"您输入的为非法值"));
        EXPECT_TRUE(data.Machine(added)->Degree.isNull());
        return int(QDialog::Accepted);
    };
    form.OpenRegister();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, TManageSBMainForm::ColName)->text(), machines[1].JXName);
    EXPECT_TRUE(prompt.allAnswersUsed());
}
