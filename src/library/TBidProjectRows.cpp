/*
 * Reads and writes bid project rows of Sys_BidProject and the shared project types of
 * SYS_ProjectLX, all through the user library's database, and converts creation times between
 * stored text, dialog text and archive month keys. Project row statements are built from one
 * column list, Columns, and one value list, Values, that keep the same order: name, type, unit,
 * stored date, then the memos in MemoColumns order. Read, Insert and Update all depend on that
 * order. Type renames and deletes run in a write transaction and, given an expected RowVer, change
 * only a row still at that version, raising a conflict that names who changed it.
 */
#include "TBidProjectRows.h"

#include "TBidDataBox.h"

#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "users/BidUserManage.h"

namespace {

QSqlDatabase UserDb()
{
    return TBidDataBox::DatabaseOf(1);
}

// Fourteen columns in all, four fixed ones then the ten memo columns; Read picks values by these
// positions, so a column added here shifts its indexes.
QString Columns()
{
    QString text = QStringLiteral("PrjName, PrjLXID, PrjUnit, CreateDate");
    for (const char *column : ProjectRows::MemoColumns())
        text += QStringLiteral(", ") + QLatin1String(column);
    return text;
}

// Must follow the order of Columns; the date is bound as stored text, so an invalid CreateDate
// goes in as an empty string.
QVariantList Values(const TProjectInfo &info)
{
    QVariantList values{info.PrjName, info.PrjLXID, info.PrjUnit, ProjectRows::StoredDate(info.CreateDate)};
    for (const QString &memo : info.Memos)
        values.append(memo);
    return values;
}

} // namespace

namespace ProjectRows {

const std::array<const char *, 10> &MemoColumns()
{
    static const std::array<const char *, 10> columns = {"projectGK",   "projectPBFF", "projectDSFX", "projectJZCL",
                                                         "projectTBJH", "projectJCJL", "projectSHYJ", "projectPBQK",
                                                         "projectCGJY", "projectSBJX"};
    return columns;
}

std::optional<TProjectInfo> Read(int nodeId)
{
    QSqlQuery q = Db::Exec(UserDb(), QStringLiteral("SELECT ") + Columns() + QStringLiteral(" FROM Sys_BidProject WHERE NodeID = ?"),
                           {nodeId});
    if (!q.next())
        return std::nullopt;
    TProjectInfo info;
    info.PrjName = q.value(0).toString();
    info.PrjLXID = q.value(1).toInt();
    info.PrjUnit = q.value(2).toString();
    info.CreateDate = DateFromStored(q.value(3).toString());
    // Memo i sits at result column 4 + i, after name, type, unit and date.
    for (int i = 0; i < 10; ++i)
        info.Memos[size_t(i)] = q.value(4 + i).toString();
    return info;
}

void Insert(int nodeId, int userId, const TProjectInfo &info)
{
    // NodeID and UserID come first, so the statement needs 2 + 14 = 16 placeholders.
    QVariantList values{nodeId, userId};
    values += Values(info);
    Db::Exec(UserDb(),
             QStringLiteral("INSERT INTO Sys_BidProject (NodeID, UserID, ") + Columns()
                 + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             values);
}

bool Update(int nodeId, const TProjectInfo &info)
{
    QString sets;
    // Turns the column list into "PrjName = ?, PrjLXID = ?, ..." pairs; NodeID is appended last
    // for the WHERE clause, and UserID is never set.
    for (const QString &column : Columns().split(QStringLiteral(", ")))
        sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + column + QStringLiteral(" = ?");
    QVariantList values = Values(info);
    values.append(nodeId);
    return Db::Exec(UserDb(), QStringLiteral("UPDATE Sys_BidProject SET ") + sets + QStringLiteral(" WHERE NodeID = ?"),
                    values)
               .numRowsAffected()
        > 0;
}

bool Rename(int nodeId, const QString &name)
{
    return Db::Exec(UserDb(), QStringLiteral("UPDATE Sys_BidProject SET PrjName = ? WHERE NodeID = ?"), {name, nodeId})
               .numRowsAffected()
        > 0;
}

void Delete(int nodeId)
{
    Db::Exec(UserDb(), QStringLiteral("DELETE FROM Sys_BidProject WHERE NodeID = ?"), {nodeId});
}

QList<TProjectType> Types()
{
    QList<TProjectType> types;
    // RowVer is read along so that a later RenameType or DeleteType can check the type is
    // unchanged.
    QSqlQuery q = Db::Exec(UserDb(), QStringLiteral("SELECT PrjLXID, PrjLXName, RowVer FROM SYS_ProjectLX ORDER BY PrjLXID"));
    while (q.next())
        types.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toLongLong()});
    return types;
}

std::optional<QString> TypeName(int id)
{
    // An invalid QVariant from Scalar is taken to mean there is no such row.
    const QVariant name = Db::Scalar(UserDb(), QStringLiteral("SELECT PrjLXName FROM SYS_ProjectLX WHERE PrjLXID = ?"), {id});
    if (!name.isValid())
        return std::nullopt;
    return name.toString();
}

std::optional<int> TypeIdOf(const QString &name)
{
    // Exactly as typed: the column compares without case, this lookup does not.
    QSqlQuery q = Db::Exec(UserDb(), QStringLiteral("SELECT PrjLXID, PrjLXName FROM SYS_ProjectLX ORDER BY PrjLXID"));
    // Rows are scanned in PrjLXID order and compared case-sensitively, so the lowest number whose
    // name matches exactly wins.
    while (q.next())
        if (q.value(1).toString() == name)
            return q.value(0).toInt();
    return std::nullopt;
}

bool TypeNameTaken(const QString &name, int exceptId)
{
    // The comparison is done here, not in SQL; a rename passes the type's own id as exceptId so
    // its current name does not count against it.
    QSqlQuery q = Db::Exec(UserDb(), QStringLiteral("SELECT PrjLXID, PrjLXName FROM SYS_ProjectLX"));
    while (q.next())
        if (q.value(0).toInt() != exceptId && q.value(1).toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TypeInUse(int id)
{
    return Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_BidProject WHERE PrjLXID = ?"), {id}).toInt() > 0;
}

int AddType(const QString &name)
{
    // The new type's number is read back from the PrjLXID key column.
    return int(Db::InsertReturningKey(UserDb(), QStringLiteral("INSERT INTO SYS_ProjectLX (PrjLXName) VALUES (?)"), {name},
                                      QStringLiteral("PrjLXID")));
}

namespace {

// The conflict of a change to type `id` that found it renamed by someone
// else; a TBidError when the type is gone.
[[noreturn]] void RaiseTypeChanged(int id, const QString &change)
{
    // The row is read again to report the name, user and time of the change that was kept.
    QSqlQuery row = Db::Exec(UserDb(), QStringLiteral("SELECT PrjLXName, SavedBy, SavedAt FROM SYS_ProjectLX WHERE PrjLXID = ?"),
                             {id});
    if (!row.next())
        throw TBidError(QStringLiteral(u"这种类型已被其他用户删除。"));
    const QString by = row.value(1).toString();
    const QString at = row.value(2).toString();
    const QString news = QStringLiteral(u"这种类型已由用户“%1”于 %2 改为“%3”，您的%4没有执行，以免覆盖对方的修改。")
                             .arg(TSaveConflict::Who(by), TSaveConflict::When(at), row.value(0).toString(), change);
    throw TSaveConflict(news, news, by, at);
}

} // namespace

void RenameType(int id, const QString &name, qint64 expectedVersion)
{
    Db::TWriteTransaction transaction(UserDb());
    // The saving user and a UTC ISO time are stored with each rename for RaiseTypeChanged to
    // report later.
    QVariantList values{name, BidUserManage().UserName, QDateTime::currentDateTimeUtc().toString(Qt::ISODate), id};
    QString sql = QStringLiteral("UPDATE SYS_ProjectLX SET PrjLXName = ?, RowVer = RowVer + 1, SavedBy = ?, SavedAt = ? "
                                 "WHERE PrjLXID = ?");
    // A negative version adds no check, so then only a missing row makes the update affect
    // nothing.
    if (expectedVersion >= 0) {
        sql += QStringLiteral(" AND RowVer = ?");
        values.append(expectedVersion);
    }
    // RaiseTypeChanged always throws, so commit is not reached after a failed update.
    if (Db::Exec(UserDb(), sql, values).numRowsAffected() <= 0)
        RaiseTypeChanged(id, QStringLiteral(u"修改"));
    transaction.commit();
}

void DeleteType(int id, qint64 expectedVersion)
{
    Db::TWriteTransaction transaction(UserDb());
    if (TypeInUse(id))
        throw TBidError(QStringLiteral(u"某个工程项目正在使用此类型，不能删除！"));
    QVariantList values{id};
    QString sql = QStringLiteral("DELETE FROM SYS_ProjectLX WHERE PrjLXID = ?");
    if (expectedVersion >= 0) {
        sql += QStringLiteral(" AND RowVer = ?");
        values.append(expectedVersion);
    }
    // When nothing was deleted but the type still has a name, its RowVer has moved on and that is
    // a conflict; when the row is gone already, the call passes.
    if (Db::Exec(UserDb(), sql, values).numRowsAffected() <= 0 && TypeName(id))
        RaiseTypeChanged(id, QStringLiteral(u"删除"));
    transaction.commit();
}

QString StoredDate(const QDateTime &time)
{
    // Written without a zone suffix, for example "2003-12-05T09:30:00"; an invalid time becomes
    // empty text.
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

QDateTime DateFromStored(const QString &text)
{
    // Text not in ISO form falls back to the looser readings of ParseDateText, and empty text
    // yields an invalid time.
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        time = ParseDateText(text);
    return time;
}

QString DateText(const QDateTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QDateTime ParseDateText(const QString &text)
{
    // Trimming and collapsing inner whitespace lets "2003-12-5   9:30" match "yyyy-M-d H:m".
    const QString s = text.trimmed().simplified();
    if (s.isEmpty())
        return {};
    static const char *const formats[] = {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d", "yyyy/M/d H:m:s",
                                          "yyyy/M/d H:m",   "yyyy/M/d",     "yyyy.M.d H:m:s", "yyyy.M.d",
                                          "yyyy年M月d日 H:m:s", "yyyy年M月d日 H:m", "yyyy年M月d日", "yyyy-M-dTH:m:s"};
    // Formats are tried in order and the first valid reading wins; for each, a full date and time
    // is tried before a date alone.
    for (const char *format : formats) {
        const QString f = QString::fromUtf8(format);
        QDateTime time = QDateTime::fromString(s, f);
        if (time.isValid())
            return time;
        // A date alone stands for its midnight.
        const QDate date = QDate::fromString(s, f);
        if (date.isValid())
            return date.startOfDay();
    }
    return {};
}

QString MonthKey(const QDateTime &time)
{
    // Only year and month are used, so every time in one month gives the same key; the month has
    // no leading zero.
    return QString::number(time.date().year()) + u'-' + QString::number(time.date().month());
}

} // namespace ProjectRows
