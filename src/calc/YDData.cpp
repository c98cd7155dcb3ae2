/*
 * Stores electricity schemes and device libraries in the Bid_YDJS database. A scheme is a head row
 * in tab_YDFA plus rows in four list tables that share its FAID. A TList value picks both a
 * scheme's list table and the library that list is chosen from, and the YDColumns lists define
 * what each table reads and writes. Each module instance owns a separately named connection. Every
 * write runs in one write transaction that is committed only after all of its statements succeed.
 */
#include "YDData.h"

#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/ServerConnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// Numbers the connections so that each instance opens its own. fetchAndAddRelaxed returns the old
// value, so the first instance gets ydjs_0 and the next gets ydjs_1.
QAtomicInt connectionCount;

// Columns built here carry no input constraint and no display format.
TCalcColumn col(const char16_t *field, const char16_t *label, TCalcType type)
{
    return {QString::fromUtf16(field), QString::fromUtf16(label), type, {}, {}};
}

// Outdoor breaks to the final return, which also answers any value outside the enum, so every path
// returns a member.
QList<TCalcRow> &ListOf(TYDScheme &s, TYDDataModule::TList list)
{
    switch (list) {
    case TYDDataModule::Motors:
        return s.Motors;
    case TYDDataModule::Welders:
        return s.Welders;
    case TYDDataModule::Indoor:
        return s.Indoor;
    case TYDDataModule::Outdoor:
        break;
    }
    return s.Outdoor;
}

// The order equals the enum values. The what[] arrays and the table-name arrays below are indexed
// by these values.
constexpr TYDDataModule::TList AllLists[] = {TYDDataModule::Motors, TYDDataModule::Welders, TYDDataModule::Indoor,
                                             TYDDataModule::Outdoor};

} // namespace

namespace YDColumns {

const QList<TCalcColumn> &Head()
{
    static const QList<TCalcColumn> c = {
        col(u"FAID", u"方案编号", TCalcType::Integer),   col(u"FAName", u"计算方案名称", TCalcType::Text),
        col(u"EditDate", u"修改时间", TCalcType::DateTime), col(u"JSFS", u"照明用电的计算方式", TCalcType::Integer),
        col(u"K1", u"K1", TCalcType::Number),             col(u"K2", u"K2", TCalcType::Number),
        col(u"K3", u"K3", TCalcType::Number),             col(u"K4", u"K4", TCalcType::Number),
        col(u"JSRate", u"百分比", TCalcType::Number),      col(u"K", u"K", TCalcType::Number),
        col(u"Cos", u"cosφ", TCalcType::Number),
    };
    return c;
}

const QList<TCalcColumn> &Devices()
{
    static const QList<TCalcColumn> c = {
        col(u"FAID", u"方案编号", TCalcType::Integer),
        col(u"DeviceName", u"设备名称及规格", TCalcType::Text),
        col(u"Quantity", u"数量", TCalcType::Integer),
        col(u"Power", u"单台功率(kW)", TCalcType::Number),
    };
    return c;
}

const QList<TCalcColumn> &Lights()
{
    // Unlike the device columns, lighting Quantity is a Number and Unit is a LightUnit. YDDocument
    // writes a Unit of 2 as Km and any other value as ㎡.
    static const QList<TCalcColumn> c = {
        col(u"FAID", u"方案编号", TCalcType::Integer),    col(u"YDName", u"用电对象", TCalcType::Text),
        col(u"Unit", u"单位", TCalcType::LightUnit),       col(u"Power", u"需用容量", TCalcType::Number),
        col(u"Quantity", u"照明大小", TCalcType::Number),
    };
    return c;
}

const QList<TCalcColumn> &DeviceLibrary()
{
    static const QList<TCalcColumn> c = {
        col(u"DeviceName", u"设备名称及规格", TCalcType::Text),
        col(u"Power", u"单台功率", TCalcType::Number),
    };
    return c;
}

const QList<TCalcColumn> &LightLibrary()
{
    static const QList<TCalcColumn> c = {
        col(u"YDName", u"用电对象", TCalcType::Text),
        col(u"Power", u"需用容量", TCalcType::Number),
        col(u"Unit", u"单位", TCalcType::LightUnit),
    };
    return c;
}

} // namespace YDColumns

QString TYDDataModule::FileIn(const QString &dataPath)
{
    return QDir(dataPath).filePath(QStringLiteral("Bid_YDJS.db"));
}

TYDDataModule::TYDDataModule(const QString &dataPath)
    : m_connection(QStringLiteral("ydjs_%1").arg(connectionCount.fetchAndAddRelaxed(1)))
{
    Db::OpenInstallationDatabase(m_connection, dataPath, QStringLiteral("Bid_YDJS"),
                                 QStringLiteral(u"施工用电计算数据库（%1）不存在，无法进行用电计算。"));
}

TYDDataModule::~TYDDataModule()
{
    Db::Close(m_connection);
}

QSqlDatabase TYDDataModule::Db() const
{
    // Passing false looks up the connection the constructor opened without trying to open it
    // again.
    return QSqlDatabase::database(m_connection, false);
}

QList<TCalcRow> TYDDataModule::Schemes() const
{
    QList<TCalcColumn> columns;
    // Only FAID, FAName and EditDate are read, which is enough to list the schemes without loading
    // their coefficients.
    for (const TCalcColumn &c : YDColumns::Head())
        if (c.Field == u"FAID" || c.Field == u"FAName" || c.Field == u"EditDate")
            columns.append(c);
    return CalcRows::Select(Db(), QStringLiteral("tab_YDFA"), columns, QStringLiteral(u"计算方案表"));
}

int TYDDataModule::FindScheme(const QString &name) const
{
    // When several schemes share a name, the lowest FAID wins.
    return Db::Scalar(Db(), QStringLiteral("SELECT FAID FROM tab_YDFA WHERE FAName = ? ORDER BY FAID LIMIT 1"), {name}).toInt();
}

TYDScheme TYDDataModule::NewScheme()
{
    TYDScheme s;
    // FAID 0 marks the scheme as not yet stored. Cos 0.7 keeps YDCalc::Calculate from rejecting a
    // fresh scheme, and JSFS 1 selects the mode without lighting.
    s.Head = CalcRows::Blank(YDColumns::Head(), {{QStringLiteral("FAID"), 0},
                                                 {QStringLiteral("FAName"), QString()},
                                                 {QStringLiteral("JSFS"), 1},
                                                 {QStringLiteral("JSRate"), 10.0},
                                                 {QStringLiteral("K"), 1.07},
                                                 {QStringLiteral("K1"), 0.5},
                                                 {QStringLiteral("K2"), 0.5},
                                                 {QStringLiteral("K3"), 0.8},
                                                 {QStringLiteral("K4"), 1.0},
                                                 {QStringLiteral("Cos"), 0.7}});
    return s;
}

QString TYDDataModule::ListTable(TList list)
{
    static const QString names[] = {QStringLiteral("tab_SetDD"), QStringLiteral("tab_SetDH"), QStringLiteral("tab_SetIndoor"),
                                    QStringLiteral("tab_SetOutdoor")};
    // The array is indexed by the enum value, so its order must stay Motors, Welders, Indoor,
    // Outdoor. The same holds in LibraryTable.
    return names[list];
}

QString TYDDataModule::LibraryTable(TList list)
{
    static const QString names[] = {QStringLiteral("tab_DDDevice"), QStringLiteral("tab_DHDevice"), QStringLiteral("tab_InZMItem"),
                                    QStringLiteral("tab_OutZMItem")};
    return names[list];
}

const QList<TCalcColumn> &TYDDataModule::ListColumns(TList list)
{
    // Motors and welders share the device columns, and both lighting lists share the light
    // columns.
    return list == Motors || list == Welders ? YDColumns::Devices() : YDColumns::Lights();
}

const QList<TCalcColumn> &TYDDataModule::LibraryColumns(TList list)
{
    return list == Motors || list == Welders ? YDColumns::DeviceLibrary() : YDColumns::LightLibrary();
}

TYDScheme TYDDataModule::LoadScheme(int faid) const
{
    TYDScheme s;
    const QList<TCalcRow> heads =
        CalcRows::Select(Db(), QStringLiteral("tab_YDFA"), YDColumns::Head(), QStringLiteral(u"计算方案"), faid);
    // A missing head row stops the load before any list is read.
    if (heads.isEmpty())
        throw TBidError(QStringLiteral(u"该计算方案已不存在。"));
    s.Head = heads.first();
    static const char16_t *const what[] = {u"电动机", u"电焊机", u"室内照明", u"室外照明"};
    // Head is filled first because s.Name() goes into each list's description, where what[list]
    // names the list.
    for (TList list : AllLists)
        ListOf(s, list) = CalcRows::Select(Db(), ListTable(list), ListColumns(list),
                                           QStringLiteral(u"计算方案“%1”的%2").arg(s.Name(), QString::fromUtf16(what[list])), faid);
    return s;
}

void TYDDataModule::SaveScheme(TYDScheme &scheme, const QDateTime &now)
{
    // Everything up to commit runs in one transaction. Only the copy in head is edited before
    // then, so a throw leaves the caller's scheme untouched.
    Db::TWriteTransaction tx(Db());
    TCalcRow head = scheme.Head;
    head.insert(QStringLiteral("EditDate"), now);
    const int faid = CalcRows::SaveHead(Db(), QStringLiteral("tab_YDFA"), YDColumns::Head(), head);
    for (TList list : AllLists) {
        // Lists are replaced, not merged. The old rows for this FAID are deleted and the current
        // ones inserted, so rows removed in memory also leave the table.
        Db::Exec(Db(), QStringLiteral("DELETE FROM ") + ListTable(list) + QStringLiteral(" WHERE FAID = ?"), {faid});
        CalcRows::Insert(Db(), ListTable(list), ListColumns(list), ListOf(scheme, list), faid);
    }
    tx.commit();
    // Only after commit does the caller's scheme take the stored FAID and EditDate, and each of
    // its list rows take the FAID.
    head.insert(QStringLiteral("FAID"), faid);
    scheme.Head = head;
    for (TList list : AllLists)
        for (TCalcRow &r : ListOf(scheme, list))
            r.insert(QStringLiteral("FAID"), faid);
}

void TYDDataModule::DeleteScheme(int faid)
{
    Db::TWriteTransaction tx(Db());
    // List rows are deleted before the head row, all within one transaction.
    for (TList list : AllLists)
        Db::Exec(Db(), QStringLiteral("DELETE FROM ") + ListTable(list) + QStringLiteral(" WHERE FAID = ?"), {faid});
    Db::Exec(Db(), QStringLiteral("DELETE FROM tab_YDFA WHERE FAID = ?"), {faid});
    tx.commit();
}

QList<TCalcRow> TYDDataModule::Library(TList list) const
{
    static const char16_t *const what[] = {u"电动机库", u"电焊机库", u"室内照明库", u"室外照明库"};
    return CalcRows::Select(Db(), LibraryTable(list), LibraryColumns(list), QString::fromUtf16(what[list]));
}

void TYDDataModule::SaveLibrary(TList list, const QList<TCalcRow> &rows)
{
    Db::TWriteTransaction tx(Db());
    // The whole library table is emptied and rewritten from rows, so an empty rows list leaves it
    // empty.
    Db::Exec(Db(), QStringLiteral("DELETE FROM ") + LibraryTable(list));
    CalcRows::Insert(Db(), LibraryTable(list), LibraryColumns(list), rows);
    tx.commit();
}
