/*
 * Reads and edits the box rows of one library, picking the table, key condition and key values by
 * libKind: Res_BoxLX keyed by BoxID alone for the system library, Sys_UserBox keyed by BoxID and
 * the current user for the user library. Rows are read fresh from the open BidData on every call,
 * and Row, NameTaken, Append, Rename, Delete and SwapOrder all build on that read. Append, Rename,
 * Delete and SwapOrder first pass RequireAdminForSystem; SetShow does not, so anyone may show or
 * hide a box.
 */
#include "TBidBoxRows.h"

#include "TBidDataBox.h"

#include "base/BidGlobals.h"
#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"

TBidBoxRows::TBidBoxRows(int libKind) : m_libKind(libKind)
{
}

QString TBidBoxRows::Table() const
{
    return m_libKind == 1 ? QStringLiteral("Sys_UserBox") : QStringLiteral("Res_BoxLX");
}

QString TBidBoxRows::KeyCondition() const
{
    return m_libKind == 1 ? QStringLiteral("BoxID = ? AND UserID = ?") : QStringLiteral("BoxID = ?");
}

// The values follow KeyCondition's placeholders in order, so callers append them after the values
// of any SET clause.
QVariantList TBidBoxRows::Key(int boxId) const
{
    if (m_libKind == 1)
        return {boxId, TBidDataBox::CurrentUserID()};
    return {boxId};
}

void TBidBoxRows::RequireAdminForSystem() const
{
    // Only the system library is guarded; for the user library this never throws.
    if (m_libKind == 0 && !TBidDataBox::CurrentUserIsAdmin())
        throw TBidError(QStringLiteral(u"只有系统管理员才能修改系统标书库。"));
}

QList<TBoxRow> TBidBoxRows::Rows() const
{
    // Without an open BidData every query here fails with this error rather than returning no
    // rows.
    if (!BidData())
        throw TBidError(QStringLiteral(u"标书库没有打开。"));
    return m_libKind == 1 ? BidData()->UserBoxes() : BidData()->SysBoxes();
}

std::optional<TBoxRow> TBidBoxRows::Row(int boxId) const
{
    for (const TBoxRow &row : Rows())
        if (row.BoxID == boxId)
            return row;
    return std::nullopt;
}

bool TBidBoxRows::NameTaken(const QString &name, const QString &exceptName) const
{
    // Only the first row whose name equals exceptName exactly is skipped: with rows "A" and "b",
    // the name "B" and exceptName "A", row "A" is passed over and "b" still matches without regard
    // to case.
    bool skipped = exceptName.isEmpty();
    for (const TBoxRow &row : Rows()) {
        if (!skipped && row.Name == exceptName) {
            skipped = true; // the row being edited may keep its own name
            continue;
        }
        if (row.Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TBoxRow TBidBoxRows::Append(const QString &name, const QString &description)
{
    RequireAdminForSystem();
    const QList<TBoxRow> rows = Rows();
    TBoxRow row;
    row.Name = name;
    row.SM = description;
    row.Show = true;
    // The new row goes after the last row read: with rows at InOrder 1, 2 and 4 it gets 5, and an
    // empty library starts at 1.
    row.InOrder = (rows.isEmpty() ? 0 : rows.last().InOrder) + 1;
    const QSqlDatabase db = TBidDataBox::DatabaseOf(m_libKind);
    try {
        Db::TWriteTransaction transaction(db);
        if (m_libKind == 1) {
            row.UserID = TBidDataBox::CurrentUserID();
            // Max over no rows gives NULL, which toInt turns into 0, so a user's first added box
            // gets BoxID 1.
            const QVariant max = Db::Scalar(db, QStringLiteral("SELECT Max(BoxID) FROM Sys_UserBox WHERE UserID = ?"),
                                            {row.UserID});
            row.BoxID = max.toInt() + 1;
            Db::Exec(db,
                     QStringLiteral("INSERT INTO Sys_UserBox (UserID, BoxID, Name, SM, Show, InOrder, IsSys) "
                                    "VALUES (?, ?, ?, ?, 1, ?, 0)"),
                     {row.UserID, row.BoxID, row.Name, row.SM, row.InOrder});
        } else {
            row.BoxID = int(Db::InsertReturningKey(db,
                                                   QStringLiteral("INSERT INTO Res_BoxLX (Name, SM, Show, InOrder, IsSys) "
                                                                  "VALUES (?, ?, 1, ?, 0)"),
                                                   {row.Name, row.SM, row.InOrder}, QStringLiteral("BoxID")));
        }
        // The returned row carries the BoxID chosen above; it is returned only after the commit.
        transaction.commit();
    } catch (const Db::TDbError &e) {
        // Only a violated unique name is a taken name; a locked or full
        // database says so.
        if (e.failure() == Db::TDbFailure::Constraint)
            throw TBidError(QStringLiteral(u"标书箱不能重名！"));
        // Any other database failure passes on unchanged.
        throw;
    }
    return row;
}

void TBidBoxRows::Rename(int boxId, const QString &name, const QString &description)
{
    RequireAdminForSystem();
    const std::optional<TBoxRow> row = Row(boxId);
    // A missing row is not refused here; the UPDATE then matches nothing.
    if (row && row->IsSys)
        throw TBidError(QStringLiteral(u"该箱为系统提供的箱，不允许重命名"));
    QVariantList values{name, description};
    // Name and SM fill the first two placeholders and the key fills the WHERE clause.
    values += Key(boxId);
    Db::Exec(TBidDataBox::DatabaseOf(m_libKind),
             QStringLiteral("UPDATE ") + Table() + QStringLiteral(" SET Name = ?, SM = ? WHERE ") + KeyCondition(),
             values);
}

void TBidBoxRows::SetShow(int boxId, bool show)
{
    QVariantList values{show ? 1 : 0};
    values += Key(boxId);
    Db::Exec(TBidDataBox::DatabaseOf(m_libKind),
             QStringLiteral("UPDATE ") + Table() + QStringLiteral(" SET Show = ? WHERE ") + KeyCondition(), values);
}

void TBidBoxRows::Delete(int boxId)
{
    RequireAdminForSystem();
    const std::optional<TBoxRow> row = Row(boxId);
    if (row && row->IsSys)
        throw TBidError(row->Name + QStringLiteral(u"为系统提供的箱，不允许删除"));
    const QSqlDatabase db = TBidDataBox::DatabaseOf(m_libKind);
    Db::TWriteTransaction transaction(db);
    // The key list serves both statements because both conditions name BoxID before UserID.
    Db::Exec(db, QStringLiteral("DELETE FROM ") + Table() + QStringLiteral(" WHERE ") + KeyCondition(), Key(boxId));
    // What the box shared goes with it.
    if (m_libKind == 1)
        Db::Exec(db, QStringLiteral("DELETE FROM Sys_UserRight WHERE BoxID = ? AND UserID = ?"), Key(boxId));
    transaction.commit();
}

void TBidBoxRows::SwapOrder(int boxIdA, int boxIdB)
{
    RequireAdminForSystem();
    const std::optional<TBoxRow> a = Row(boxIdA);
    const std::optional<TBoxRow> b = Row(boxIdB);
    // An unknown BoxID on either side leaves both rows as they were.
    if (!a || !b)
        return;
    const QSqlDatabase db = TBidDataBox::DatabaseOf(m_libKind);
    Db::TWriteTransaction transaction(db);
    const QString sql = QStringLiteral("UPDATE ") + Table() + QStringLiteral(" SET InOrder = ? WHERE ") + KeyCondition();
    // Each row takes the other's InOrder read beforehand, so rows at 3 and 5 end at 5 and 3; the
    // commit is reached only after both updates have run.
    QVariantList first{b->InOrder};
    first += Key(boxIdA);
    Db::Exec(db, sql, first);
    QVariantList second{a->InOrder};
    second += Key(boxIdB);
    Db::Exec(db, sql, second);
    transaction.commit();
}
