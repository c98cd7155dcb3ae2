// The plans' databases: the rules their tables hold by themselves, the
// assignments of people to positions, the name rules of the category and
// department lists, the machines chosen for the project and typed counts.
#include "PlansTestRoot.h"
#include "support/ScriptedPrompt.h"

#include "plans/NameTable.h"
#include "platform/core/BidError.h"

#include <QSqlQuery>

namespace {

QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

int CategoryId(const TRYDataModule &data, const QString &name)
{
    for (const auto &c : data.Categories())
        if (c.ZWLBName == name)
            return c.ZWLBID;
    ADD_FAILURE() << "no category " << name.toStdString();
    return 0;
}

int NamedPerson(TRYDataModule &data, const QString &name)
{
    const int pid = data.AddPerson();
    auto p = *data.Person(pid);
    p.Name = name;
    data.UpdatePerson(p);
    return pid;
}

} // namespace

// The shipped starting rows: the usual positions of a project team and a
// register of common machines, each in its category.
TEST(PlanDatabases, StartWithPositionsAndCommonMachines)
{
    TPlansTestRoot root;
    TRYDataModule ry(root.DataPath());
    QStringList positions;
    for (const auto &c : ry.Categories())
        positions.append(c.ZWLBName);
    for (const char16_t *name : {u"项目经理", u"项目技术负责人", u"施工员", u"安全员", u"材料员", u"资料员"})
        EXPECT_TRUE(positions.contains(S(name))) << S(name).toStdString();
    EXPECT_TRUE(ry.People().isEmpty());

    TMachDataModule sb(root.DataPath());
    QStringList machines;
    for (const auto &m : sb.Machines()) {
        machines.append(m.JXName);
        EXPECT_FALSE(m.JXLBName.isEmpty()) << m.JXName.toStdString();
        EXPECT_FALSE(m.Model.isEmpty()) << m.JXName.toStdString();
    }
    for (const char16_t *name : {u"挖掘机", u"装载机", u"推土机", u"塔式起重机", u"混凝土搅拌机", u"钢筋切断机"})
        EXPECT_TRUE(machines.contains(S(name))) << S(name).toStdString();
    EXPECT_TRUE(sb.ProjectRows().isEmpty());
}

// What the tables refuse or take along by themselves, whoever writes them.
TEST(PlanDatabases, KeysAndCascadesHoldTheRules)
{
    TPlansTestRoot root;
    TRYDataModule ry(root.DataPath());
    QSqlDatabase db = ry.Db();
    const int pid = NamedPerson(ry, S(u"张三"));
    const int manager = CategoryId(ry, S(u"项目经理"));
    Db::Exec(db, QStringLiteral("INSERT INTO tab_PrjMember (PID, ZWLBID) VALUES (?, ?)"), {pid, manager});
    EXPECT_THROW(Db::Exec(db, QStringLiteral("INSERT INTO tab_PrjMember (PID, ZWLBID) VALUES (?, ?)"), {pid, manager}), TBidError);
    EXPECT_THROW(Db::Exec(db, QStringLiteral("INSERT INTO tab_ZWLB (ZWLBName) VALUES ('')")), TBidError);
    EXPECT_THROW(Db::Exec(db, QStringLiteral("INSERT INTO tab_ZWLB (ZWLBName) VALUES (?)"), {S(u"施工员")}), TBidError);
    EXPECT_THROW(Db::Exec(db, QStringLiteral("INSERT INTO tab_Department (BMName) VALUES (NULL)")), TBidError);
    // An assignment of nobody, or to no position, is refused.
    EXPECT_THROW(Db::Exec(db, QStringLiteral("INSERT INTO tab_PrjMember (PID, ZWLBID) VALUES (9999, ?)"), {manager}), TBidError);

    // Deleting a person's row takes their lines and assignments along.
    ry.AddHistory(pid);
    Db::Exec(db, QStringLiteral("DELETE FROM tab_Personnel WHERE PID = ?"), {pid});
    EXPECT_EQ(TPlansTestRoot::Count(db, QStringLiteral("tab_PrjJL")), 0);
    EXPECT_EQ(TPlansTestRoot::Count(db, QStringLiteral("tab_PrjMember")), 0);

    TMachDataModule sb(root.DataPath());
    QSqlDatabase mdb = sb.Db();
    const int jxid = sb.Machines().first().JXID;
    Db::Exec(mdb, QStringLiteral("INSERT INTO tab_PrjJX (JXID) VALUES (?)"), {jxid});
    EXPECT_THROW(Db::Exec(mdb, QStringLiteral("INSERT INTO tab_PrjJX (JXID) VALUES (?)"), {jxid}), TBidError);
    EXPECT_THROW(Db::Exec(mdb, QStringLiteral("UPDATE tab_PrjJX SET New = 40000")), TBidError);
    Db::Exec(mdb, QStringLiteral("DELETE FROM tab_JXSB WHERE JXID = ?"), {jxid});
    EXPECT_EQ(TPlansTestRoot::Count(mdb, QStringLiteral("tab_PrjJX")), 0);
}

TEST(PersonnelData, AssignmentsAreWrittenOnceAndFollowTheirPeopleAndCategories)
{
    TPlansTestRoot root;
    TRYDataModule ry(root.DataPath());
    const int zhang = NamedPerson(ry, S(u"张三"));
    const int li = NamedPerson(ry, S(u"李四"));
    const int manager = CategoryId(ry, S(u"项目经理"));
    const int safety = CategoryId(ry, S(u"安全员"));

    EXPECT_TRUE(ry.Assign(zhang, safety));
    EXPECT_TRUE(ry.Assign(zhang, manager));
    EXPECT_FALSE(ry.Assign(zhang, manager)); // a click without a change writes nothing
    EXPECT_TRUE(ry.Assign(li, safety));
    EXPECT_EQ(TPlansTestRoot::Count(ry.Db(), QStringLiteral("tab_PrjMember")), 3);
    // In assignment order, each name followed by "；".
    EXPECT_EQ(ry.PositionsText(zhang), S(u"安全员；项目经理；"));
    EXPECT_EQ(ry.PositionsText(li), S(u"安全员；"));
    EXPECT_EQ(ry.Assignments(safety).size(), 2);

    EXPECT_TRUE(ry.Unassign(zhang, safety));
    EXPECT_FALSE(ry.Unassign(zhang, safety));
    EXPECT_EQ(ry.PositionsText(zhang), S(u"项目经理；"));

    // Deleting a category deletes its assignments; deleting a person their lines and assignments.
    TNameTable categories = ry.PositionCategories();
    categories.Load();
    categories.Delete(manager);
    EXPECT_TRUE(ry.PositionsText(zhang).isEmpty());
    ry.AddHistory(li);
    ry.DeletePerson(li);
    EXPECT_EQ(TPlansTestRoot::Count(ry.Db(), QStringLiteral("tab_PrjMember")), 0);
    EXPECT_EQ(TPlansTestRoot::Count(ry.Db(), QStringLiteral("tab_PrjJL")), 0);
    EXPECT_EQ(ry.People().size(), 1);
}

TEST(PersonnelData, UncheckingRemovesOnlyThatPositionsText)
{
    struct Case
    {
        const char16_t *text, *name, *expected;
    } cases[] = {
        {u"安全员；项目经理；", u"安全员", u"项目经理；"},
        {u"安全员助理；安全员；", u"安全员", u"安全员助理；"},      // a longer name beginning with it stays
        {u"副安全员；安全员；", u"安全员", u"副安全员；"},          // and one ending with it
        {u"施工员；", u"安全员", u"施工员；"},
        {u"安全员；安全员；", u"安全员", u"安全员；"},              // the first occurrence only
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRYDataModule::WithoutPosition(S(c.text), S(c.name)), S(c.expected)) << S(c.text).toStdString();
}

TEST(PersonnelData, PeopleHistoryAndPhotos)
{
    TPlansTestRoot root;
    TRYDataModule ry(root.DataPath());
    auto departments = ry.Departments();
    departments.Load();
    const int office = departments.IdOf(S(u"工程管理部"));
    ASSERT_GT(office, 0);

    const int pid = ry.AddPerson(office);
    EXPECT_EQ(ry.Person(pid)->Name, S(u"输入名称"));
    EXPECT_EQ(ry.Person(pid)->BMName, S(u"工程管理部"));
    const int other = ry.AddPerson();
    EXPECT_EQ(ry.People(office).size(), 1);
    EXPECT_EQ(ry.People().size(), 2);
    EXPECT_EQ(ry.DepartmentId(S(u"工程管理部")), office);
    EXPECT_FALSE(ry.DepartmentId(S(u"没有的部门")).has_value());

    // The lines follow the person they are asked for; a person without a number has none.
    const qint64 line = ry.AddHistory(pid);
    TRYDataModule::THistoryLine l = ry.History(pid).first();
    l.SYear = 2015;
    l.EYear = 2018;
    l.PrjName = S(u"某住宅小区工程");
    ry.UpdateHistory(l);
    ry.AddHistory(other);
    ASSERT_EQ(ry.History(pid).size(), 1);
    EXPECT_EQ(ry.History(pid).first().RowId, line);
    EXPECT_EQ(ry.History(pid).first().PrjName, S(u"某住宅小区工程"));
    EXPECT_EQ(ry.History(other).size(), 1);
    EXPECT_TRUE(ry.History(std::nullopt).isEmpty());

    // Photos are the file's bytes; clearing removes them.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(20, 'x');
    ry.SetPicture(pid, png);
    EXPECT_EQ(ry.Picture(pid), png);
    EXPECT_TRUE(ry.Person(pid)->HasPicture);
    ry.SetPicture(pid, {});
    EXPECT_FALSE(ry.Person(pid)->HasPicture);

    // A deleted department leaves its people with an empty department name.
    departments.Delete(office);
    EXPECT_TRUE(ry.Person(pid)->BMName.isEmpty());
    EXPECT_EQ(ry.Person(pid)->BMID.toInt(), office);
}

// The three name lists: empty and existing names refused with their
// messages (a row's own unchanged name too), nothing written then.
TEST(NameTables, RefuseEmptyAndExistingNames)
{
    TPlansTestRoot root;
    TRYDataModule ry(root.DataPath());
    TMachDataModule sb(root.DataPath());
    struct Case
    {
        TNameTable table;
        const char16_t *existing, *emptyMessage, *existsMessage;
    } cases[] = {
        {ry.PositionCategories(), u"施工员", u"请输入职务类别名称", u"您输入的职务已经存在"},
        {ry.Departments(), u"财务部", u"请输入部门名称", u"您输入的部门已经存在"},
        {sb.MachineCategories(), u"土方机械", u"请输入机械类别名称", u"您输入的机械类型已经存在"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.table.Kind().Table.toStdString());
        const int before = c.table.Load().size();
        EXPECT_EQ(c.table.Refusal(QString()), S(c.emptyMessage));
        EXPECT_EQ(c.table.Refusal(S(c.existing)), S(c.existsMessage));
        EXPECT_TRUE(c.table.Refusal(S(c.existing) + QStringLiteral(" ")).isEmpty()); // exact text
        try {
            c.table.Post(0, S(c.existing));
            ADD_FAILURE() << "a name that exists was posted";
        } catch (const TBidError &e) {
            EXPECT_EQ(e.message(), S(c.existsMessage));
        }
        EXPECT_THROW(c.table.Post(0, QString()), TBidError);
        const int id = c.table.Post(0, QStringLiteral(u"新名称"));
        EXPECT_GT(id, 0);
        // Posting the row again with its unchanged name is refused as well.
        EXPECT_THROW(c.table.Post(id, QStringLiteral(u"新名称")), TBidError);
        c.table.Post(id, QStringLiteral(u"改过的名称"));
        EXPECT_EQ(c.table.IdOf(QStringLiteral(u"改过的名称")), id);
        EXPECT_EQ(c.table.Load().size(), before + 1);
        c.table.Delete(id);
        EXPECT_EQ(c.table.Load().size(), before);
        EXPECT_TRUE(c.table.Refusal(QStringLiteral(u"改过的名称")).isEmpty());
    }
}

TEST(MachineryData, ChosenMachinesStartWithTheRegistersQuantityAndRepeatsAreReported)
{
    TPlansTestRoot root;
    TMachDataModule sb(root.DataPath());
    const auto machines = sb.Machines();
    ASSERT_GE(machines.size(), 3);
    const auto chosen = [](const TMachDataModule::TMachine &m) {
        return TMachDataModule::TChosen{m.JXID, m.JXName, m.Quantity.isNull() ? QString() : m.Quantity.toString()};
    };
    EXPECT_TRUE(sb.AddToProject({chosen(machines[0]), chosen(machines[2])}).isEmpty());
    auto rows = sb.ProjectRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].JXName, machines[0].JXName);
    EXPECT_EQ(rows[0].Quantity, machines[0].Quantity);
    EXPECT_TRUE(rows[0].New.isNull());
    EXPECT_TRUE(rows[0].Rent.isNull());
    EXPECT_EQ(rows[0].Total, machines[0].Quantity.toInt());

    // Two machines already chosen are named together; the new one is still added.
    const QString repeats = sb.AddToProject({chosen(machines[0]), chosen(machines[1]), chosen(machines[2])});
    EXPECT_EQ(repeats, machines[0].JXName + S(u"；") + machines[2].JXName + S(u"；"));
    EXPECT_EQ(sb.ProjectRows().size(), 3);

    // 小计 counts an empty count as 0.
    TScriptedPrompt prompt;
    const qint64 row = sb.ProjectRows().first().RowId;
    Db::Exec(sb.Db(), QStringLiteral("UPDATE tab_PrjJX SET Quantity = 2, New = NULL, Rent = NULL WHERE rowid = ?"), {row});
    EXPECT_TRUE(sb.SetProjectCount(row, TMachDataModule::TCount::New, QStringLiteral("1")));
    EXPECT_EQ(sb.ProjectRows().first().Total, 3);

    // Deleting a machine from the register removes it from the project in the same step.
    sb.DeleteMachine(machines[0].JXID);
    EXPECT_EQ(sb.ProjectRows().size(), 2);
    EXPECT_FALSE(sb.Machine(machines[0].JXID).has_value());
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST(MachineryData, TypedCountsMustBeWholeNumbersThatFit)
{
    using C = TMachDataModule::TCount;
    struct Case
    {
        C column;
        const char *text;
        bool accepted;
    } cases[] = {
        {C::Owned, "3", true},     {C::Owned, "+3", true},    {C::Owned, "-2", true},   {C::Owned, "abc", false},
        {C::Owned, "", false},     {C::Owned, "1.5", false},  {C::Owned, " 3", false},  {C::Owned, "32767", true},
        {C::Owned, "32768", false}, {C::Rent, "-32769", false}, {C::Degree, "85", true}, {C::Degree, "85.5", false},
        {C::Degree, "40000", true}, {C::Quantity, "1e3", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMachDataModule::ParseCount(c.column, QString::fromLatin1(c.text)).has_value(), c.accepted) << c.text;

    TPlansTestRoot root;
    TMachDataModule sb(root.DataPath());
    TScriptedPrompt prompt;
    const int jxid = sb.Machines().first().JXID;
    sb.AddToProject({{jxid, QStringLiteral("x"), QStringLiteral("2")}});
    const qint64 row = sb.ProjectRows().first().RowId;
    EXPECT_FALSE(sb.SetProjectCount(row, C::Owned, QStringLiteral("1.5")));
    EXPECT_EQ(prompt.lastText(), S(u"您输入的为非法值"));
    EXPECT_EQ(sb.ProjectRows().first().Quantity.toInt(), 2); // kept
    EXPECT_FALSE(sb.SetMachineCount(jxid, C::Degree, QStringLiteral("85.5")));
    EXPECT_TRUE(sb.SetMachineCount(jxid, C::Degree, QStringLiteral("85")));
    EXPECT_EQ(sb.Machine(jxid)->Degree.toInt(), 85);
}

TEST(MachineryData, NewMachinesTakeTheShownCategory)
{
    TPlansTestRoot root;
    TMachDataModule sb(root.DataPath());
    const int all = sb.AddMachine(S(u"全部"));
    EXPECT_EQ(sb.Machine(all)->JXLBID.toInt(), 0);
    EXPECT_TRUE(sb.Machine(all)->JXLBName.isEmpty());
    const int earth = sb.AddMachine(S(u"土方机械"));
    EXPECT_EQ(sb.Machine(earth)->JXLBName, S(u"土方机械"));
    const int category = sb.Machine(earth)->JXLBID.toInt();
    EXPECT_EQ(sb.Machines(category).last().JXID, earth);
    sb.SetMachineText(earth, QStringLiteral("JXName"), S(u"挖掘机"));
    EXPECT_EQ(sb.Machine(earth)->JXName, S(u"挖掘机"));
    EXPECT_THROW(sb.SetMachineText(earth, QStringLiteral("JXLBID; DROP TABLE tab_JXSB"), QStringLiteral("x")), TBidError);

    // A deleted category leaves its machines without a category name.
    TNameTable categories = sb.MachineCategories();
    categories.Load();
    categories.Delete(category);
    EXPECT_TRUE(sb.Machine(earth)->JXLBName.isEmpty());
}
