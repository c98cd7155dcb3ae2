#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// A bid project's descriptive data: its row in Sys_BidProject (user library).
struct TProjectInfo
{
    QString PrjName;
    int PrjLXID = 0;
    QString PrjUnit;
    QDateTime CreateDate;
    // projectGK, projectPBFF, projectDSFX, projectJZCL, projectTBJH,
    // projectJCJL, projectSHYJ, projectPBQK, projectCGJY, projectSBJX.
    std::array<QString, 10> Memos;
};

// A row of SYS_ProjectLX: the project types every user shares.
struct TProjectType
{
    int PrjLXID = 0;
    QString PrjLXName;
    qint64 RowVer = 0; // raised by every rename
};

// The project rows and the project types of the user library. Every value is
// bound; names typed by the user never become part of a statement.
namespace ProjectRows {

// The memo columns in the order of TProjectInfo::Memos.
const std::array<const char *, 10> &MemoColumns();

// The row of the project node `nodeId`, or nothing when there is none.
std::optional<TProjectInfo> Read(int nodeId);
// A new row for the project node `nodeId` owned by `userId`.
void Insert(int nodeId, int userId, const TProjectInfo &info);
// Rewrites the row's fields (not its owner); false when there is no row.
bool Update(int nodeId, const TProjectInfo &info);
// Stores a new project name; false when there is no row.
bool Rename(int nodeId, const QString &name);
void Delete(int nodeId);

// Every project type, in the order of their numbers.
QList<TProjectType> Types();
// The name of type `id`, or nothing when there is none.
std::optional<QString> TypeName(int id);
// The type named exactly `name`, or nothing.
std::optional<int> TypeIdOf(const QString &name);
// Whether a type other than `exceptId` carries `name`, without regard to case.
bool TypeNameTaken(const QString &name, int exceptId = 0);
// Whether a project row of any user refers to type `id`.
bool TypeInUse(int id);
// A new type; its number.
int AddType(const QString &name);
// Renames type `id`. With `expectedVersion` (not negative) the type must
// still be as it was read: when another user renamed it since, raises
// TSaveConflict naming them and changes nothing. Raises TBidError when the
// type is gone.
void RenameType(int id, const QString &name, qint64 expectedVersion = -1);
// Deletes type `id` unless a project uses it (checked in the same
// transaction: raises TBidError) or, with `expectedVersion`, another user
// renamed it since it was read (TSaveConflict). A type already gone is no error.
void DeleteType(int id, qint64 expectedVersion = -1);

// The creation time as stored (ISO 8601 text) and as read back.
QString StoredDate(const QDateTime &time);
QDateTime DateFromStored(const QString &text);
// A creation time as the project dialog shows it, and the reading of such a
// text (also the other usual ways of writing a date); invalid when the text is no date.
QString DateText(const QDateTime &time);
QDateTime ParseDateText(const QString &text);
// The archive group of a month: "2003-12", "2003-7".
QString MonthKey(const QDateTime &time);

} // namespace ProjectRows
