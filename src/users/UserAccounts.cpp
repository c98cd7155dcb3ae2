/*
 * Reads and writes the user rows and box rows through the Db helpers, on the connection fetched
 * from m_data for each call. Every write goes through m_data.ApplyUserUpdates with a lambda, and
 * the checks run inside it, so a check that throws TBidError leaves nothing written. Password
 * values are produced and checked by PasswordHash. Only CheckLogin and HasPassword read UserPW,
 * and neither returns it.
 */
#include "UserAccounts.h"

#include "PasswordHash.h"

#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"

#include <exception>

namespace {

// The column order must match the indexes 0 to 3 in readRow.
const QString kUserColumns = QStringLiteral("SELECT UserID, UserName, UserSM, IsSys FROM SYS_BidUser");

TUserRow readRow(const QSqlQuery &q)
{
    return {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toBool()};
}

QString duplicateNameMessage() { return QStringLiteral(u"用户名重复!请输入新的用户名."); }

// Text columns get empty text rather than null.
QString text(const QString &value)
{
    // A null string becomes empty text; an empty but non-null string is returned unchanged.
    return value.isNull() ? QStringLiteral("") : value;
}

QString checkedName(const QString &name)
{
    // Trimming comes before the emptiness check, so a name made only of blanks is rejected.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw TBidError(QStringLiteral(u"用户名不能为空!"));
    return trimmed;
}

} // namespace

TUserAccounts::TUserAccounts(TBidData &data) : m_data(data) {}

QSqlDatabase TUserAccounts::db() const
{
    return m_data.conUserBidLib();
}

QList<TUserRow> TUserAccounts::Users() const
{
    QList<TUserRow> rows;
    QSqlQuery q = Db::Exec(db(), kUserColumns + QStringLiteral(" ORDER BY UserID"));
    while (q.next())
        rows.append(readRow(q));
    return rows;
}

std::optional<TUserRow> TUserAccounts::FindByName(const QString &name) const
{
    // The comparison is exact whatever the column's collation.
    QSqlQuery q = Db::Exec(db(),
                           kUserColumns + QStringLiteral(" WHERE UserName = ?") + Db::ExactCollation(db())
                               + QStringLiteral(" ORDER BY UserID"),
                           {name});
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

std::optional<TUserRow> TUserAccounts::FindByID(int userId) const
{
    QSqlQuery q = Db::Exec(db(), kUserColumns + QStringLiteral(" WHERE UserID = ?"), {userId});
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

bool TUserAccounts::NameTaken(const QString &name, int exceptUserId) const
{
    // With the default exceptUserId of 0, no user with a positive UserID is excluded, so every
    // user counts.
    return Db::Scalar(db(),
                      QStringLiteral("SELECT count(*) FROM SYS_BidUser WHERE UserName = ?") + Db::ExactCollation(db())
                          + QStringLiteral(" AND UserID <> ?"),
                      {name, exceptUserId})
               .toInt()
        > 0;
}

TUserRow TUserAccounts::RequireUser(int userId) const
{
    const std::optional<TUserRow> row = FindByID(userId);
    if (!row)
        throw TBidError(QStringLiteral(u"该用户已不存在。"));
    return *row;
}

QList<TBoxRow> TUserAccounts::NewUserBoxes()
{
    // Each row is UserID, BoxID, Name, SM, Show, InOrder and IsSys. The UserID 0 here is not
    // written; AddUser inserts the new user's ID instead. The first three boxes are shown and the
    // last three hidden, and all six are system boxes.
    return {
        {0, 1, QStringLiteral(u"当前标书箱"), QStringLiteral(u"当前标书箱"), true, 1, true},
        {0, 2, QStringLiteral(u"素材箱"), QStringLiteral(u"素材箱"), true, 2, true},
        {0, 3, QStringLiteral(u"回收箱"), QStringLiteral(u"回收箱"), true, 3, true},
        {0, 4, QStringLiteral(u"共享箱"), QStringLiteral(u"共享箱"), false, 4, true},
        {0, 5, QStringLiteral(u"存档箱"), QStringLiteral(u"存档箱"), false, 5, true},
        {0, 6, QStringLiteral(u"模板箱"), QStringLiteral(u"模板箱"), false, 6, true},
    };
}

int TUserAccounts::AddUser(const QString &name, const QString &remark)
{
    const QString userName = checkedName(name);
    int userId = 0;
    m_data.ApplyUserUpdates([&](const QSqlDatabase &con) {
        // The name is checked inside the transaction, so no other write can take it between the
        // check and the insert.
        if (NameTaken(userName))
            throw TBidError(duplicateNameMessage());
        // The new user gets an empty password and IsSys 0. The key is read back from the UserID
        // column.
        userId = int(Db::InsertReturningKey(
            con, QStringLiteral("INSERT INTO SYS_BidUser (UserName, UserPW, UserSM, IsSys) VALUES (?, '', ?, 0)"),
            {userName, text(remark)}, QStringLiteral("UserID")));
        if (userId <= 0)
            throw TBidError(QStringLiteral(u"新用户的编号读取失败。"));
        // The six box rows are written under the new ID, with the flags as 0 or 1.
        for (const TBoxRow &box : NewUserBoxes())
            Db::Exec(con,
                     QStringLiteral("INSERT INTO Sys_UserBox (UserID, BoxID, Name, SM, Show, InOrder, IsSys) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {userId, box.BoxID, box.Name, box.SM, int(box.Show), box.InOrder, int(box.IsSys)});
    });
    return userId;
}

void TUserAccounts::EditUser(int userId, const QString &name, const QString &remark)
{
    const QString userName = checkedName(name);
    m_data.ApplyUserUpdates([&](const QSqlDatabase &con) {
        // Throws when the user was deleted in the meantime.
        RequireUser(userId);
        // The user's own row is excluded, so keeping the current name is not a duplicate.
        if (NameTaken(userName, userId))
            throw TBidError(duplicateNameMessage());
        Db::Exec(con, QStringLiteral("UPDATE SYS_BidUser SET UserName = ?, UserSM = ? WHERE UserID = ?"),
                 {userName, text(remark), userId});
    });
}

int TUserAccounts::SavedBoxCount(int userId) const
{
    return Db::Scalar(db(),
                      QStringLiteral("SELECT Count(BoxID) AS BoxNo FROM Sys_UserBox "
                                     "WHERE UserID = ? AND StructData IS NOT NULL"),
                      {userId})
        .toInt();
}

void TUserAccounts::DeleteUser(int userId)
{
    // The checks run inside the transaction, so that no box can be saved
    // between the check and the deletion.
    m_data.ApplyUserUpdates(
        [&](const QSqlDatabase &con) {
            if (RequireUser(userId).IsSys)
                throw TBidError(QStringLiteral(u"不能删除系统管理员！"));
            if (SavedBoxCount(userId) > 0)
                throw TBidError(QStringLiteral(u"当前用户已挂接有数据，不能删除。"));
            Db::Exec(con, QStringLiteral("DELETE FROM SYS_BidUser WHERE UserID = ?"), {userId});
        },
        QStringLiteral("DELETE FROM Sys_UserBox WHERE UserID = ?"), {userId});
}

void TUserAccounts::ClearPassword(int userId)
{
    m_data.ApplyUserUpdates([&](const QSqlDatabase &con) {
        RequireUser(userId);
        // Empty text is what Matches and HasPassword treat as no password.
        Db::Exec(con, QStringLiteral("UPDATE SYS_BidUser SET UserPW = '' WHERE UserID = ?"), {userId});
    });
}

QString TUserAccounts::ChangePassword(int userId, const QString &password, const std::optional<QByteArray> &uiSet)
{
    const QString trimmed = password.trimmed();
    // Hashing takes a moment: done before the write transaction starts.
    const QString stored = PasswordHash::StoredForm(trimmed);
    m_data.ApplyUserUpdates([&](const QSqlDatabase &con) {
        RequireUser(userId);
        if (uiSet)
            Db::Exec(con, QStringLiteral("UPDATE SYS_BidUser SET UserPW = ?, UISet = ? WHERE UserID = ?"),
                     {stored, *uiSet, userId});
        else
            Db::Exec(con, QStringLiteral("UPDATE SYS_BidUser SET UserPW = ? WHERE UserID = ?"), {stored, userId});
    });
    // Returns the trimmed value, which is empty when the password was removed.
    return trimmed;
}

bool TUserAccounts::CheckLogin(int userId, const QString &password)
{
    const QVariant stored = Db::Scalar(db(), QStringLiteral("SELECT UserPW FROM SYS_BidUser WHERE UserID = ?"),
                                       {userId});
    // An invalid value means no row with this UserID, and the login fails.
    if (!stored.isValid() || !PasswordHash::Matches(stored, password))
        return false;
    // The new hash is made from the password exactly as typed, the same text that Matches just
    // accepted.
    if (PasswordHash::NeedsUpgrade(stored)) {
        try {
            const QString upgraded = PasswordHash::StoredForm(password);
            m_data.ApplyUserUpdates([&](const QSqlDatabase &con) {
                // Only when the value is still the one just checked.
                Db::Exec(con, QStringLiteral("UPDATE SYS_BidUser SET UserPW = ? WHERE UserID = ? AND UserPW IS ?"),
                         {upgraded, userId, stored});
            });
        } catch (const TBidError &) {
            // The login stands; the value is replaced at a later login.
        }
    }
    return true;
}

bool TUserAccounts::HasPassword(int userId) const
{
    const QVariant stored = Db::Scalar(db(), QStringLiteral("SELECT UserPW FROM SYS_BidUser WHERE UserID = ?"),
                                       {userId});
    // Null or empty text means no password; a hash or a legacy value both count as one.
    return !stored.isNull() && !stored.toString().isEmpty();
}

void TUserAccounts::RunMaintenance(const std::function<void()> &maintenance)
{
    // The connections are closed before the maintenance runs, and any exception it throws is held
    // until they are reopened. If ReopenConnections itself throws, that error goes on instead. An
    // empty maintenance function is skipped.
    m_data.CloseConnections();
    std::exception_ptr failure;
    try {
        if (maintenance)
            maintenance();
    } catch (...) {
        failure = std::current_exception();
    }
    m_data.ReopenConnections();
    if (failure)
        std::rethrow_exception(failure);
}
