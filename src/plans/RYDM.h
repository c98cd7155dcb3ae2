#pragma once

#include "NameTable.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// The personnel plan's database (Data/Bid_RSManage.db): the company's
// management staff with photos and professional history, the departments,
// the position categories of a project and the assignments of people to
// positions. Every edit is written at once; deleting a person or a position
// category takes their history lines and assignments along in one
// transaction (the tables' foreign keys hold the same rule). Failures raise
// TBidError with the system's message.
class TRYDataModule
{
public:
    struct TPerson
    {
        int PID = 0;
        QString Name;
        QVariant Age;          // whole numbers, null when not given
        QString ZY;            // 专业
        QString ZC;            // 职称
        QString ZW;            // 职务
        QVariant BYYear;
        QVariant BYMonth;
        QString BYSchool;
        QString BYDepartment;  // 系（科）
        QVariant XZ;           // 学制
        QString Duty;
        QVariant BMID;
        QString BMName;        // looked up; empty for a missing department
        bool HasPicture = false;
    };
    struct THistoryLine
    {
        qint64 RowId = 0;
        int PID = 0;
        QVariant SYear;
        QVariant EYear;
        QString PrjName;
        QString PrjZW;
        QString BZ;
    };
    struct TCategory
    {
        int ZWLBID = 0;
        QString ZWLBName;
    };
    struct TAssignment
    {
        int PID = 0;
        int ZWLBID = 0;
    };

    // Opens the installation's Bid_RSManage (on its database server, or the file
    // `dataPath`/Bid_RSManage.db); raises TBidError when it is missing or is not
    // that database.
    explicit TRYDataModule(const QString &dataPath);
    ~TRYDataModule();
    TRYDataModule(const TRYDataModule &) = delete;
    TRYDataModule &operator=(const TRYDataModule &) = delete;

    static QString FileIn(const QString &dataPath);
    QSqlDatabase Db() const;

    // People in table order; with a department only its people.
    QList<TPerson> People(std::optional<int> department = std::nullopt) const;
    std::optional<TPerson> Person(int pid) const;
    // A new person named "输入名称" (in `department` when given); returns the PID.
    int AddPerson(std::optional<int> department = std::nullopt);
    // Writes every field of the person but the photo.
    void UpdatePerson(const TPerson &person);
    // The person with their history lines and assignments, in one transaction.
    void DeletePerson(int pid);
    QByteArray Picture(int pid) const;
    // Stores a photo's bytes (empty clears it).
    void SetPicture(int pid, const QByteArray &bytes);

    // The person's history lines in table order; the filter of the lines
    // follows the current person (no person: no lines).
    QList<THistoryLine> History(std::optional<int> pid) const;
    // A new, empty line of the person; returns its row.
    qint64 AddHistory(int pid);
    void UpdateHistory(const THistoryLine &line);
    void DeleteHistory(qint64 rowId);

    QList<TCategory> Categories() const;
    TNameTable PositionCategories() const { return TNameTable(TNameTableKind::PositionCategories(), Db()); }
    TNameTable Departments() const { return TNameTable(TNameTableKind::Departments(), Db()); }
    // The department of this exact name, as the people filter finds it.
    std::optional<int> DepartmentId(const QString &name) const;

    // Assignments in table order (all, or of one category).
    QList<TAssignment> Assignments(std::optional<int> category = std::nullopt) const;
    bool IsAssigned(int pid, int category) const;
    // Writes the assignment when it is not there; true when a row was written.
    bool Assign(int pid, int category);
    // Removes the assignment; true when there was one.
    bool Unassign(int pid, int category);
    // The names of the person's categories in assignment order, each followed by "；".
    QString PositionsText(int pid) const;
    // A 项目职务 text without the first item equal to `name` (items end with
    // "；"); a longer name that merely ends or begins with `name` stays.
    static QString WithoutPosition(const QString &text, const QString &name);

private:
    QString m_connection;
};
