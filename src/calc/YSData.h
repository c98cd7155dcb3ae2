#pragma once

#include "CalcTables.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// One water scheme as the dialog edits it: the scheme row (tab_YSFA), its
// parameter row (tab_SetQTCS) and its two lists. FAID is 0 until the scheme
// is first saved.
struct TYSScheme
{
    TCalcRow Head;
    TCalcRow Params;
    QList<TCalcRow> Site;     // tab_SetSGXC
    QList<TCalcRow> Machines; // tab_SetSGJX

    int FAID() const { return CalcRows::Integer(Head, QStringLiteral("FAID")); }
    QString Name() const { return CalcRows::Text(Head, QStringLiteral("FAName")); }
};

// The columns of the water tool's tables, with their labels and the checks
// made on every change.
namespace YSColumns {
const QList<TCalcColumn> &Head();     // tab_YSFA
const QList<TCalcColumn> &Params();   // tab_SetQTCS
const QList<TCalcColumn> &Site();     // tab_SetSGXC
const QList<TCalcColumn> &Machines(); // tab_SetSGJX
const QList<TCalcColumn> &SiteLibrary();    // tab_SGXC
const QList<TCalcColumn> &MachineLibrary(); // tab_SGJX
// The column `field` of `columns` (raises TBidError for an unknown name).
const TCalcColumn &Column(const QList<TCalcColumn> &columns, const QString &field);
} // namespace YSColumns

// The water tool's database (Data/Bid_YSJS.db): the saved schemes and the
// two libraries. Nothing the user edits is written before SaveScheme or
// SaveLibrary, and each of those writes in one transaction: a failure
// leaves the file as it was. Failures raise TBidError with the system's message.
class TdmYS
{
public:
    enum TLibrary { SiteLibrary, MachineLibrary };
    struct TSchemeInfo
    {
        int FAID = 0;
        QDateTime EditDate;
        QString FAName;
    };

    // Opens the installation's Bid_YSJS (on its database server, or the file
    // `dataPath`/Bid_YSJS.db); raises TBidError when it is missing or is not
    // that database.
    explicit TdmYS(const QString &dataPath);
    ~TdmYS();
    TdmYS(const TdmYS &) = delete;
    TdmYS &operator=(const TdmYS &) = delete;

    static QString FileIn(const QString &dataPath);
    QSqlDatabase Db() const;

    // The saved schemes in table order, without `except` (the open scheme).
    QList<TSchemeInfo> Schemes(int except = 0) const;
    // The saved scheme of that name (the first one), 0 when there is none.
    int FindScheme(const QString &name) const;
    // A new scheme "默认方案" with the starting parameters (not stored).
    static TYSScheme NewScheme();
    // A saved scheme; a scheme that is gone, lacks its parameter row or holds
    // a value that is not a number raises TBidError and nothing is opened.
    TYSScheme LoadScheme(int faid) const;
    // Stores the scheme, its lists and parameters in one transaction; a new
    // scheme gets its FAID; EditDate becomes `now`.
    void SaveScheme(TYSScheme &scheme, const QDateTime &now = QDateTime::currentDateTime());
    // The scheme and every row of its lists and parameters.
    void DeleteScheme(int faid);

    QList<TCalcRow> Library(TLibrary library) const;
    // Replaces the library's rows by `rows`, in one transaction.
    void SaveLibrary(TLibrary library, const QList<TCalcRow> &rows);

private:
    QString m_connection;
};
