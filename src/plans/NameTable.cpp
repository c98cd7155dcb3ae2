/*
 * Keeps one editable list of names, the id and name columns of the table that a TNameTableKind
 * describes; each of the three kinds is built once, on first use. Load reads the rows and also
 * refills m_names, the cache that Refusal checks new names against. Post and Delete write first
 * and then call Load again, so the cache follows the database. Post refuses an empty or cached
 * name before writing anything, and Delete removes dependent rows and the row itself in one write
 * transaction. Table and column names are spliced into the SQL text from the kind; only values are
 * bound.
 */
#include "NameTable.h"

#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"

const TNameTableKind &TNameTableKind::PositionCategories()
{
    // A function-local static is built on the first call and lives for the rest of the program.
    // TNameTable depends on this, because m_kind holds it by reference. The one dependent,
    // "tab_PrjMember.ZWLBID", makes Delete remove the assignments of a category along with it.
    static const TNameTableKind kind{QStringLiteral("tab_ZWLB"),
                                     QStringLiteral("ZWLBID"),
                                     QStringLiteral("ZWLBName"),
                                     QStringLiteral(u"设置职务类别"),
                                     QStringLiteral(u"请输入职务类别名称"),
                                     QStringLiteral(u"您输入的职务已经存在"),
                                     QStringLiteral(u"该职务可能正被使用，您确定删除该职务吗？"),
                                     {QStringLiteral("tab_PrjMember.ZWLBID")}};
    return kind;
}

const TNameTableKind &TNameTableKind::Departments()
{
    // People of a deleted department keep its number; their department shows empty.
    static const TNameTableKind kind{QStringLiteral("tab_Department"),
                                     QStringLiteral("BMID"),
                                     QStringLiteral("BMName"),
                                     QStringLiteral(u"设置企业部门"),
                                     QStringLiteral(u"请输入部门名称"),
                                     QStringLiteral(u"您输入的部门已经存在"),
                                     QStringLiteral(u"该部门有可能被使用，您确定删除该部门吗？"),
                                     {}};
    return kind;
}

const TNameTableKind &TNameTableKind::MachineCategories()
{
    // No dependents, so Delete removes only the category row.
    static const TNameTableKind kind{QStringLiteral("tab_JXLB"),
                                     QStringLiteral("JXLBID"),
                                     QStringLiteral("JXLBName"),
                                     QStringLiteral(u"设置机械设备类别"),
                                     QStringLiteral(u"请输入机械类别名称"),
                                     QStringLiteral(u"您输入的机械类型已经存在"),
                                     QStringLiteral(u"该机械类别可能正被使用，您确定删除该机械类别吗？"),
                                     {}};
    return kind;
}

QList<TNameTable::TRow> TNameTable::Load()
{
    QList<TRow> rows;
    // Cleared before reading, so names of rows deleted elsewhere drop out of the cache.
    m_names.clear();
    // %1 appears twice, so rows come in ascending id order, for example "SELECT ZWLBID, ZWLBName
    // FROM tab_ZWLB ORDER BY ZWLBID".
    QSqlQuery q = Db::Exec(m_db, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                                     .arg(m_kind.IdColumn, m_kind.NameColumn, m_kind.Table));
    while (q.next()) {
        rows.append({q.value(0).toInt(), q.value(1).toString()});
        m_names.append(rows.last().name);
    }
    return rows;
}

QString TNameTable::Refusal(const QString &name) const
{
    if (name.isEmpty())
        return m_kind.EmptyMessage;
    // Exact text comparison against the cache. The cache holds the row's own name too, so posting
    // an unchanged name for an existing id is refused with the "exists" message.
    if (m_names.contains(name))
        return m_kind.ExistsMessage;
    return {};
}

int TNameTable::Post(int id, const QString &name)
{
    // Checked before any write, so a refused name leaves the database untouched.
    const QString refusal = Refusal(name);
    if (!refusal.isEmpty())
        throw TBidError(refusal);
    int result = id;
    try {
        // Id 0 means a new row; its id comes from the key the insert returns.
        if (id == 0) {
            result = int(Db::InsertReturningKey(
                m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(m_kind.Table, m_kind.NameColumn), {name},
                m_kind.IdColumn));
        } else {
            Db::Exec(m_db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(m_kind.Table, m_kind.NameColumn, m_kind.IdColumn),
                     {name, id});
        }
    } catch (const Db::TDbError &e) {
        // Another program wrote the same name since the list was loaded.
        if (e.failure() == Db::TDbFailure::Constraint)
            throw TBidError(m_kind.ExistsMessage);
        // Every other database failure propagates unchanged.
        throw;
    }
    // The returned rows are discarded; only the refreshed cache matters, which now holds the new
    // name and not the old one.
    Load();
    return result;
}

void TNameTable::Delete(int id)
{
    {
        // Dependents go before the row that they refer to, and commit runs only after every delete
        // has returned.
        Db::TWriteTransaction tx(m_db);
        for (const QString &dependent : m_kind.Dependents) {
            // For example, "tab_PrjMember.ZWLBID" splits into the table and the column, giving
            // "DELETE FROM tab_PrjMember WHERE ZWLBID = ?".
            const QStringList parts = dependent.split(u'.');
            Db::Exec(m_db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(parts.at(0), parts.at(1)), {id});
        }
        Db::Exec(m_db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_kind.Table, m_kind.IdColumn), {id});
        tx.commit();
    }
    // Refreshes the cache after the inner block has ended the transaction object.
    Load();
}

int TNameTable::IdOf(const QString &name) const
{
    // Asks the database rather than the cache, so it also finds names written since the last Load.
    // The result 0 matches the id that Post treats as a new row.
    const QVariant v = Db::Scalar(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(m_kind.IdColumn, m_kind.Table, m_kind.NameColumn),
                                  {name});
    return v.isValid() ? v.toInt() : 0;
}
