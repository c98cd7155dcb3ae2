/*
 * Runs the bid simulation's reads and writes on a named Qt SQL connection. Each instance gets its
 * own connection name, opens it in the constructor and closes it in the destructor. Each statement
 * binds its values through Db::Exec, and reads turn NULL columns into empty text. Changes that
 * take several statements run inside a TWriteTransaction that is committed as the last step.
 * Deletions remove values, then combinations, contractors and plans, so children go before the
 * rows they hang from.
 */
#include "BestPlanDM.h"

#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/ServerConnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// fetchAndAddRelaxed returns the old value, so instances are named calcbest_0, calcbest_1 and so
// on, even across threads.
QAtomicInt connectionCount;

// Turns input text into a bound value. Trimmed empty text, a lone "-" and unparsable text all give
// a null QVariant. As an integer " 12 " gives 12, while "1.5" fails toInt and gives null.
QVariant NumberOrNull(const QString &text, bool integer)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QStringLiteral("-"))
        return QVariant();
    bool ok = false;
    if (integer) {
        const int v = t.toInt(&ok);
        if (ok)
            return v;
    } else {
        const double v = t.toDouble(&ok);
        if (ok)
            return v;
    }
    return QVariant();
}

QString TextOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

QString TPlanDataModule::FileIn(const QString &dataPath)
{
    return QDir(dataPath).filePath(QStringLiteral("Bid_CalcBest.db"));
}

// The message is used when the installation's database cannot be found.
TPlanDataModule::TPlanDataModule(const QString &dataPath)
    : m_connection(QStringLiteral("calcbest_%1").arg(connectionCount.fetchAndAddRelaxed(1)))
{
    Db::OpenInstallationDatabase(m_connection, dataPath, QStringLiteral("Bid_CalcBest"),
                                 QStringLiteral(u"测算数据库（%1）不存在，无法测算最佳标价"));
}

TPlanDataModule::~TPlanDataModule()
{
    Db::Close(m_connection);
}

// The false argument looks the connection up by name without opening it; the constructor has
// already opened it.
QSqlDatabase TPlanDataModule::Db() const
{
    return QSqlDatabase::database(m_connection, false);
}

QList<TPlanDataModule::TProject> TPlanDataModule::Projects() const
{
    QList<TProject> list;
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT projectID, projectName, rule FROM calculate_project ORDER BY projectID"));
    while (q.next())
        list.append({q.value(0).toInt(), TextOf(q.value(1)), TextOf(q.value(2))});
    return list;
}

int TPlanDataModule::AddProject(const QString &name, const QString &rule)
{
    Db::TWriteTransaction tx(Db());
    // InsertReturningKey yields the new projectID, which is returned after commit.
    const int id = int(Db::InsertReturningKey(Db(), QStringLiteral("INSERT INTO calculate_project (projectName, rule) VALUES (?, ?)"),
                                              {name, rule}, QStringLiteral("projectID")));
    tx.commit();
    return id;
}

// Single statement, so no transaction; an unknown id changes nothing.
void TPlanDataModule::UpdateProject(int projectId, const QString &name, const QString &rule)
{
    Db::Exec(Db(), QStringLiteral("UPDATE calculate_project SET projectName = ?, rule = ? WHERE projectID = ?"),
             {name, rule, projectId});
}

// No transaction of its own; DeletePlan and DeleteProject wrap it. The values delete finds its
// rows through calculate_compose, so it must run before those compose rows go.
void TPlanDataModule::DeletePlanRows(int planId)
{
    Db::Exec(Db(),
             QStringLiteral("DELETE FROM calculate_value WHERE ComposeID IN "
                            "(SELECT ComPoseID FROM calculate_compose WHERE planID = ?)"),
             {planId});
    Db::Exec(Db(), QStringLiteral("DELETE FROM calculate_compose WHERE planID = ?"), {planId});
    Db::Exec(Db(), QStringLiteral("DELETE FROM calculate_contractor WHERE planID = ?"), {planId});
    Db::Exec(Db(), QStringLiteral("DELETE FROM calculate_plan WHERE planID = ?"), {planId});
}

void TPlanDataModule::DeleteProject(int projectId)
{
    Db::TWriteTransaction tx(Db());
    QList<int> plans;
    // All plan ids are read before deleting, so the query is not read while its rows are being
    // removed.
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT planID FROM calculate_plan WHERE prjID = ?"), {projectId});
    while (q.next())
        plans.append(q.value(0).toInt());
    for (int planId : plans)
        DeletePlanRows(planId);
    Db::Exec(Db(), QStringLiteral("DELETE FROM calculate_project WHERE projectID = ?"), {projectId});
    tx.commit();
}

namespace {

// xmin and xmax are written quoted in upper case: unquoted they name a
// system column on the database server.
const QString PlanColumns =
    QStringLiteral("planID, prjID, PlanOrder, PlanName, bestValue, b, \"XMIN\", \"XMAX\", ymin, ymax, zmin, zmax");

// Reads by position, so it depends on the column order of PlanColumns: indexes 5 to 11 are b,
// XMIN, XMAX, ymin, ymax, zmin, zmax, in the order of the params braces.
TPlanDataModule::TPlan PlanFrom(const QSqlQuery &q)
{
    TPlanDataModule::TPlan plan;
    plan.id = q.value(0).toInt();
    plan.prjId = q.value(1).toInt();
    plan.order = q.value(2).toInt();
    plan.name = TextOf(q.value(3));
    plan.bestValue = TextOf(q.value(4));
    plan.params = {TextOf(q.value(5)), TextOf(q.value(6)), TextOf(q.value(7)), TextOf(q.value(8)),
                   TextOf(q.value(9)), TextOf(q.value(10)), TextOf(q.value(11))};
    return plan;
}

} // namespace

QList<TPlanDataModule::TPlan> TPlanDataModule::Plans(int projectId) const
{
    QList<TPlan> list;
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT ") + PlanColumns
                                     + QStringLiteral(" FROM calculate_plan WHERE prjID = ? ORDER BY planID"),
                           {projectId});
    while (q.next())
        list.append(PlanFrom(q));
    return list;
}

TPlanDataModule::TPlan TPlanDataModule::Plan(int planId) const
{
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT ") + PlanColumns + QStringLiteral(" FROM calculate_plan WHERE planID = ?"),
                           {planId});
    // A missing plan raises TBidError instead of returning an empty TPlan.
    if (!q.next())
        throw TBidError(QStringLiteral(u"该测算已不存在"));
    return PlanFrom(q);
}

TPlanDataModule::TPlan TPlanDataModule::AddPlan(int projectId)
{
    Db::TWriteTransaction tx(Db());
    const QVariant last = Db::Scalar(
        Db(), QStringLiteral("SELECT PlanOrder FROM calculate_plan WHERE prjID = ? ORDER BY planID DESC LIMIT 1"),
        {projectId});
    // The run with the highest planID gives the order. If its PlanOrder is 3, the new run gets 4
    // and the name "第 4 次测算"; with no runs it gets 1.
    const int order = last.isValid() ? last.toInt() + 1 : 1;
    const QString name = QStringLiteral(u"第 ") + QString::number(order) + QStringLiteral(u" 次测算");
    const int id = int(Db::InsertReturningKey(
        Db(), QStringLiteral("INSERT INTO calculate_plan (prjID, PlanOrder, PlanName) VALUES (?, ?, ?)"),
        {projectId, order, name}, QStringLiteral("planID")));
    tx.commit();
    // bestValue and params are left empty, as the new row has none written.
    TPlan plan;
    plan.id = id;
    plan.prjId = projectId;
    plan.order = order;
    plan.name = name;
    return plan;
}

void TPlanDataModule::DeletePlan(int planId)
{
    Db::TWriteTransaction tx(Db());
    DeletePlanRows(planId);
    tx.commit();
}

void TPlanDataModule::WriteParams(int planId, const Pricing::TPlanParams &p)
{
    // b is stored as a double and the six bounds as integers. Text that does not parse, such as
    // xmin "3.5", is stored as NULL.
    Db::Exec(Db(),
             QStringLiteral("UPDATE calculate_plan SET b = ?, \"XMIN\" = ?, \"XMAX\" = ?, ymin = ?, ymax = ?, zmin = ?, zmax = ? "
                            "WHERE planID = ?"),
             {NumberOrNull(p.b, false), NumberOrNull(p.xmin, true), NumberOrNull(p.xmax, true),
              NumberOrNull(p.ymin, true), NumberOrNull(p.ymax, true), NumberOrNull(p.zmin, true),
              NumberOrNull(p.zmax, true), planId});
}

void TPlanDataModule::WriteBestValue(int planId, const QString &bestValue)
{
    Db::Exec(Db(), QStringLiteral("UPDATE calculate_plan SET bestValue = ? WHERE planID = ?"), {bestValue, planId});
}

QList<TPlanDataModule::TContractor> TPlanDataModule::Contractors(int planId) const
{
    QList<TContractor> list;
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT ID, Name FROM calculate_contractor WHERE planID = ? ORDER BY ID"),
                           {planId});
    while (q.next())
        list.append({q.value(0).toInt(), TextOf(q.value(1))});
    return list;
}

QStringList TPlanDataModule::ContractorNames() const
{
    QStringList names;
    // Names from every plan, without NULLs or repeats.
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT DISTINCT Name FROM calculate_contractor WHERE Name IS NOT NULL "
                                                "ORDER BY Name"));
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

int TPlanDataModule::AddContractor(int planId, const QString &name)
{
    Db::TWriteTransaction tx(Db());
    const int id = int(Db::InsertReturningKey(Db(), QStringLiteral("INSERT INTO calculate_contractor (planID, Name) VALUES (?, ?)"),
                                              {planId, name}, QStringLiteral("ID")));
    tx.commit();
    return id;
}

void TPlanDataModule::RenameContractor(int contractorId, const QString &name)
{
    Db::Exec(Db(), QStringLiteral("UPDATE calculate_contractor SET Name = ? WHERE ID = ?"), {name, contractorId});
}

void TPlanDataModule::DeleteContractor(int contractorId)
{
    Db::Exec(Db(), QStringLiteral("DELETE FROM calculate_contractor WHERE ID = ?"), {contractorId});
}

QList<TPlanDataModule::TCombination> TPlanDataModule::Combinations(int planId) const
{
    QList<TCombination> list;
    // One extra query per combination loads its bids. Bids are tied to a competitor by
    // ContractorName text, not by contractor ID, and rowid keeps insertion order among equal
    // names.
    QSqlQuery q = Db::Exec(Db(),
                           QStringLiteral("SELECT ComPoseID, Basevalue, Flexvalue FROM calculate_compose WHERE planID = ? "
                                          "ORDER BY ComPoseID"),
                           {planId});
    while (q.next())
        list.append({q.value(0).toInt(), TextOf(q.value(1)), TextOf(q.value(2)), {}});
    for (TCombination &c : list) {
        QSqlQuery v = Db::Exec(Db(),
                               QStringLiteral("SELECT ContractorName, value FROM calculate_value WHERE ComposeID = ? "
                                              "ORDER BY ContractorName, rowid"),
                               {c.composeId});
        while (v.next())
            c.values.append({TextOf(v.value(0)), TextOf(v.value(1))});
    }
    return list;
}

void TPlanDataModule::DeleteCombination(int composeId)
{
    Db::TWriteTransaction tx(Db());
    Db::Exec(Db(), QStringLiteral("DELETE FROM calculate_value WHERE ComposeID = ?"), {composeId});
    Db::Exec(Db(), QStringLiteral("DELETE FROM calculate_compose WHERE ComPoseID = ?"), {composeId});
    tx.commit();
}

// Deletes all of the plan's combinations and bids, then inserts rows in order. The ids are
// returned in the same order, so ids[i] belongs to rows[i]. Base and flex are stored as numbers or
// NULL; bids are stored as trimmed text.
QList<int> TPlanDataModule::ReplaceCombinations(int planId, const QList<TNewCombination> &rows)
{
    Db::TWriteTransaction tx(Db());
    Db::Exec(Db(),
             QStringLiteral("DELETE FROM calculate_value WHERE ComposeID IN "
                            "(SELECT ComPoseID FROM calculate_compose WHERE planID = ?)"),
             {planId});
    Db::Exec(Db(), QStringLiteral("DELETE FROM calculate_compose WHERE planID = ?"), {planId});
    QList<int> ids;
    for (const TNewCombination &row : rows) {
        const int id = int(Db::InsertReturningKey(
            Db(), QStringLiteral("INSERT INTO calculate_compose (planID, Basevalue, Flexvalue) VALUES (?, ?, ?)"),
            {planId, NumberOrNull(row.base, false), NumberOrNull(row.flex, false)}, QStringLiteral("ComposeID")));
        ids.append(id);
        for (const auto &[name, value] : row.values)
            Db::Exec(Db(), QStringLiteral("INSERT INTO calculate_value (ComposeID, ContractorName, value) VALUES (?, ?, ?)"),
                     {id, name, value.trimmed()});
    }
    tx.commit();
    return ids;
}
