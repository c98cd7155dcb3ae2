#pragma once

#include "NameTable.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The machinery plan's database (Data/Bid_SBManage.db): the company's
// machine register by category and the project's list of machines with the
// units owned, bought and rented. Every edit is written at once; a machine
// deleted from the register leaves the project list in the same transaction.
// Failures raise TBidError with the system's message.
class TMachDataModule
{
public:
    struct TMachine
    {
        int JXID = 0;
        QString JXName;
        QString Model;
        QVariant Quantity;   // null when not given
        QString CPSJ;
        QVariant Degree;
        QString Power;
        QVariant JXLBID;
        QString JXLBName;    // looked up; empty for no or a missing category
    };
    struct TProjectRow
    {
        qint64 RowId = 0;
        int JXID = 0;
        QString JXName;      // empty when the machine is missing from the register
        QVariant Quantity;   // 拥有
        QVariant New;        // 新购
        QVariant Rent;       // 租赁
        int Total = 0;       // 小计: the three counts, an empty one counting 0
    };
    // A machine checked in the chooser: its number, name and the register's 数量 text.
    struct TChosen
    {
        int JXID = 0;
        QString JXName;
        QString Quantity;
    };
    // The columns of the register and of the project list that take typed whole numbers.
    enum class TCount { Quantity, Degree, Owned, New, Rent };

    // Opens the installation's Bid_SBManage (on its database server, or the file
    // `dataPath`/Bid_SBManage.db); raises TBidError when it is missing or is not
    // that database.
    explicit TMachDataModule(const QString &dataPath);
    ~TMachDataModule();
    TMachDataModule(const TMachDataModule &) = delete;
    TMachDataModule &operator=(const TMachDataModule &) = delete;

    static QString FileIn(const QString &dataPath);
    QSqlDatabase Db() const;

    // The register in table order; with a category only its machines.
    QList<TMachine> Machines(std::optional<int> category = std::nullopt) const;
    std::optional<TMachine> Machine(int jxid) const;
    // A new machine of the category shown by name (none matches "全部": no
    // category, JXLBID 0); returns its JXID.
    int AddMachine(const QString &shownCategory);
    // Writes a text column (JXName, Model, CPSJ, Power) of a machine.
    void SetMachineText(int jxid, const QString &column, const QString &text);
    void SetMachineCategory(int jxid, int category);
    // The machine and its project row, in one transaction.
    void DeleteMachine(int jxid);

    QList<TNameTable::TRow> Categories() const;
    TNameTable MachineCategories() const { return TNameTable(TNameTableKind::MachineCategories(), Db()); }

    QList<TProjectRow> ProjectRows() const;
    // Adds the chosen machines in order, each with 拥有 = the register's
    // 数量; a machine already in the list (or refused otherwise) is left out.
    // Returns the names left out, each followed by "；".
    QString AddToProject(const QList<TChosen> &chosen);
    void DeleteProjectRow(qint64 rowId);

    // Reads typed text for a count: a whole number, optionally signed, that
    // fits the column; otherwise (empty text too) nothing.
    static std::optional<int> ParseCount(TCount column, const QString &text);
    // Writes a typed count; false (after "您输入的为非法值") when the text is
    // refused, and the stored value stays as it was.
    bool SetMachineCount(int jxid, TCount column, const QString &text);
    bool SetProjectCount(qint64 rowId, TCount column, const QString &text);

private:
    QString m_connection;
};
