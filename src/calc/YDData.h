#pragma once

#include "CalcTables.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// One electricity scheme as the dialog edits it: the scheme row (tab_YDFA)
// and its four lists. FAID is 0 until the scheme is first saved.
struct TYDScheme
{
    TCalcRow Head;
    QList<TCalcRow> Motors;   // tab_SetDD
    QList<TCalcRow> Welders;  // tab_SetDH
    QList<TCalcRow> Indoor;   // tab_SetIndoor
    QList<TCalcRow> Outdoor;  // tab_SetOutdoor

    int FAID() const { return CalcRows::Integer(Head, QStringLiteral("FAID")); }
    QString Name() const { return CalcRows::Text(Head, QStringLiteral("FAName")); }
};

namespace YDColumns {
const QList<TCalcColumn> &Head();     // tab_YDFA
const QList<TCalcColumn> &Devices();  // tab_SetDD, tab_SetDH
const QList<TCalcColumn> &Lights();   // tab_SetIndoor, tab_SetOutdoor
const QList<TCalcColumn> &DeviceLibrary(); // tab_DDDevice, tab_DHDevice
const QList<TCalcColumn> &LightLibrary();  // tab_InZMItem, tab_OutZMItem
} // namespace YDColumns

// The electricity tool's database (Data/Bid_YDJS.db): the saved schemes and
// the four device libraries. Edits are held in memory until SaveScheme or
// SaveLibrary writes them in one transaction; a failure rolls back and
// leaves the file as it was. Failures raise TBidError with the system's message.
class TYDDataModule
{
public:
    // The scheme's lists and the libraries they are chosen from, in page order.
    enum TList { Motors, Welders, Indoor, Outdoor };

    // Opens the installation's Bid_YDJS (on its database server, or the file
    // `dataPath`/Bid_YDJS.db); raises TBidError when it is missing or is not
    // that database.
    explicit TYDDataModule(const QString &dataPath);
    ~TYDDataModule();
    TYDDataModule(const TYDDataModule &) = delete;
    TYDDataModule &operator=(const TYDDataModule &) = delete;

    static QString FileIn(const QString &dataPath);
    QSqlDatabase Db() const;

    // The saved schemes (FAID, FAName, EditDate) in table order.
    QList<TCalcRow> Schemes() const;
    int FindScheme(const QString &name) const;
    // A new scheme with the starting values (not stored).
    static TYDScheme NewScheme();
    // A saved scheme with its lists; one that is gone or holds a value that
    // is not a number raises TBidError and nothing is opened.
    TYDScheme LoadScheme(int faid) const;
    void SaveScheme(TYDScheme &scheme, const QDateTime &now = QDateTime::currentDateTime());
    // The scheme with the rows of its four lists.
    void DeleteScheme(int faid);

    static QString ListTable(TList list);
    static QString LibraryTable(TList list);
    static const QList<TCalcColumn> &ListColumns(TList list);
    static const QList<TCalcColumn> &LibraryColumns(TList list);
    QList<TCalcRow> Library(TList list) const;
    void SaveLibrary(TList list, const QList<TCalcRow> &rows);

private:
    QString m_connection;
};
