/*
 * Stores water schemes and their libraries in the Bid_YSJS database. A scheme has three parts: a
 * head row in tab_YSFA keyed by FAID, one parameter row in tab_SetQTCS, and site and machine lists
 * in tab_SetSGXC and tab_SetSGJX. The YSColumns lists give the fields, types, input rules and
 * display formats each table reads and writes. Each TdmYS instance owns its own named connection,
 * and saves and deletes each run in one write transaction.
 */
#include "YSData.h"

#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/ServerConnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// Gives each instance a distinct connection name, so the first is ysjs_0 and the next ysjs_1.
QAtomicInt connectionCount;

// These input rules are shared by parameter and list columns. Each pairs a bound text with the
// message shown for input that breaks it.
const TFieldConstraint AtLeastZero{QStringLiteral("0"), QStringLiteral(u"输入数据应该大于0，请重新输入！")};
const TFieldConstraint Shifts{QStringLiteral("1,3"), QStringLiteral(u"输入数据范围（1～3），请重新输入！")};
const TFieldConstraint AtLeastOne{QStringLiteral("0.999"), QStringLiteral(u"输入数据应该大于0，请重新输入！")};

// The constraint and format default to empty, and the constraint is moved into the column.
TCalcColumn col(const char16_t *field, const char16_t *label, TCalcType type, TFieldConstraint check = {},
                const char16_t *format = u"")
{
    return {QString::fromUtf16(field), QString::fromUtf16(label), type, std::move(check), QString::fromUtf16(format)};
}

} // namespace

namespace YSColumns {

const QList<TCalcColumn> &Head()
{
    // Each optional water kind has two flags: whether it counts at all, and whether it is taken as
    // a percentage of q1. YSCalc reads the matching Rate column only in the percentage case.
    static const QList<TCalcColumn> c = {
        col(u"FAID", u"方案ID", TCalcType::Integer),
        col(u"FAName", u"方案名称", TCalcType::Text),
        col(u"EditDate", u"日期", TCalcType::DateTime),
        col(u"SGJX", u"施工机械用水", TCalcType::Flag),
        col(u"SGJXBL", u"（按施工用水的百分比记入）：", TCalcType::Flag),
        col(u"SHSG", u"施工现场生活用水", TCalcType::Flag),
        col(u"SHSGBL", u"（按施工用水的百分比记入）：", TCalcType::Flag),
        col(u"SHJM", u"生活区用水", TCalcType::Flag),
        col(u"SHJMBL", u"（按施工用水的百分比记入）：", TCalcType::Flag),
        col(u"V", u"管网中水流速度υ（m/s）", TCalcType::Number),
        col(u"SGJXRate", u"施工机械用水百分比", TCalcType::Number),
        col(u"SHSGRate", u"施工现场生活用水百分比", TCalcType::Number),
        col(u"SHJMRate", u"生活区用水百分比", TCalcType::Number),
    };
    return c;
}

const QList<TCalcColumn> &Params()
{
    // Holds one row per scheme with every coefficient YSCalc::Calculate reads. The #.## entries
    // are display formats.
    static const QList<TCalcColumn> c = {
        col(u"FAID", u"方案ID", TCalcType::Integer),
        col(u"SGXCK1", u"用水不均衡系数K1", TCalcType::Number, AtLeastZero, u"#.##"),
        col(u"SGXCK2", u"用水不均衡系数K2", TCalcType::Number, AtLeastZero, u"#.##"),
        col(u"SGXCT1", u"有效工作日T1", TCalcType::Number, AtLeastZero, u"#.##"),
        col(u"SGXCt", u"每天工作班数t", TCalcType::Integer, Shifts),
        col(u"SGJXK1", u"用水不均衡系数K1", TCalcType::Number, AtLeastZero, u"#.##"),
        col(u"SGJXK2", u"用水不均衡系数K3", TCalcType::Number, AtLeastZero, u"#.##"),
        col(u"SHSGK", u"用水不均衡系数K4", TCalcType::Number, AtLeastZero),
        col(u"SHSGRS", u"施工现场高峰昼夜人数P1", TCalcType::Integer, AtLeastZero),
        col(u"SHSGDE", u"施工现场用水定额N3", TCalcType::Number, AtLeastZero, u"#.##"),
        col(u"SHSGBS", u"每天工作班数t", TCalcType::Integer, AtLeastOne),
        col(u"SHJMK", u"用水不均衡系数K3", TCalcType::Number, AtLeastZero, u"#.##"),
        col(u"SHJMRS", u"居民人数P2", TCalcType::Integer, AtLeastZero),
        col(u"SHJMDE", u"昼夜全部生活用水定额N4", TCalcType::Number, AtLeastZero, u"#.##"),
        col(u"XFYSJM", u"居民区消防用水", TCalcType::Number, AtLeastZero, u"#.##"),
        col(u"XFYSXC", u"施工现场消防用水", TCalcType::Number, AtLeastZero, u"#.##"),
        col(u"XFYSMJ", u"施工工地面积", TCalcType::Number, AtLeastZero, u"#.##"),
    };
    return c;
}

const QList<TCalcColumn> &Site()
{
    // Site quantities are Numbers, while machine quantities below are Integers. Both lists feed
    // Quantity × DE sums.
    static const QList<TCalcColumn> c = {
        col(u"FAID", u"方案ID", TCalcType::Integer),
        col(u"YSName", u"用水对象名称", TCalcType::Text),
        col(u"Unit", u"单位", TCalcType::Text),
        col(u"DE", u"用水定额", TCalcType::Number, AtLeastZero),
        col(u"Quantity", u"计算期工程量", TCalcType::Number, AtLeastZero),
    };
    return c;
}

const QList<TCalcColumn> &Machines()
{
    static const QList<TCalcColumn> c = {
        col(u"FAID", u"方案ID", TCalcType::Integer),
        col(u"YSName", u"用水机械名称", TCalcType::Text),
        col(u"Unit", u"单位", TCalcType::Text),
        col(u"Quantity", u"数量", TCalcType::Integer, AtLeastZero),
        col(u"DE", u"用水定额", TCalcType::Number, AtLeastZero),
        col(u"BZ", u"备注", TCalcType::Text),
    };
    return c;
}

const QList<TCalcColumn> &SiteLibrary()
{
    static const QList<TCalcColumn> c = {
        col(u"YSName", u"用水对象名称", TCalcType::Text),
        col(u"Unit", u"单位", TCalcType::Text),
        col(u"HSL", u"耗水量", TCalcType::Text),
        col(u"DE", u"用水定额", TCalcType::Number, AtLeastZero),
    };
    return c;
}

const QList<TCalcColumn> &MachineLibrary()
{
    static const QList<TCalcColumn> c = {
        col(u"YSName", u"用水机械名称", TCalcType::Text),
        col(u"Unit", u"单位", TCalcType::Text),
        col(u"HSL", u"耗水量", TCalcType::Text),
        col(u"DE", u"用水定额", TCalcType::Number, AtLeastZero),
        col(u"BZ", u"备注", TCalcType::Text),
    };
    return c;
}

// Searches linearly by field name, and an unknown field raises TBidError. The returned reference
// points into a static list, so it stays valid.
const TCalcColumn &Column(const QList<TCalcColumn> &columns, const QString &field)
{
    for (const TCalcColumn &c : columns)
        if (c.Field == field)
            return c;
    throw TBidError(QStringLiteral(u"没有名为“%1”的数据项。").arg(field));
}

} // namespace YSColumns

QString TdmYS::FileIn(const QString &dataPath)
{
    return QDir(dataPath).filePath(QStringLiteral("Bid_YSJS.db"));
}

// Opens the database under this instance's connection name, and the destructor closes it by the
// same name.
TdmYS::TdmYS(const QString &dataPath)
    : m_connection(QStringLiteral("ysjs_%1").arg(connectionCount.fetchAndAddRelaxed(1)))
{
    Db::OpenInstallationDatabase(m_connection, dataPath, QStringLiteral("Bid_YSJS"),
                                 QStringLiteral(u"施工用水计算数据库（%1）不存在，无法进行用水计算。"));
}

TdmYS::~TdmYS()
{
    Db::Close(m_connection);
}

QSqlDatabase TdmYS::Db() const
{
    // Passing false looks up the connection without opening it again.
    return QSqlDatabase::database(m_connection, false);
}

QList<TdmYS::TSchemeInfo> TdmYS::Schemes(int except) const
{
    // The column order fixes the value indexes read below: 0 is FAID, 1 is EditDate and 2 is
    // FAName.
    QString sql = QStringLiteral("SELECT FAID, EditDate, FAName FROM tab_YSFA");
    QVariantList values;
    // A positive except leaves that scheme out, while 0 or a negative value lists every scheme.
    if (except > 0) {
        sql += QStringLiteral(" WHERE FAID <> ?");
        values.append(except);
    }
    QSqlQuery q = Db::Exec(Db(), sql + QStringLiteral(" ORDER BY FAID"), values);
    QList<TSchemeInfo> list;
    while (q.next())
        list.append({q.value(0).toInt(), QDateTime::fromString(q.value(1).toString(), Qt::ISODate), q.value(2).toString()});
    return list;
}

int TdmYS::FindScheme(const QString &name) const
{
    // Duplicate names resolve to the lowest FAID.
    return Db::Scalar(Db(), QStringLiteral("SELECT FAID FROM tab_YSFA WHERE FAName = ? ORDER BY FAID LIMIT 1"), {name}).toInt();
}

TYSScheme TdmYS::NewScheme()
{
    TYSScheme s;
    // Every optional water flag starts off and V starts at 0. YSCalc::Calculate therefore raises
    // its flow-speed error until a speed is entered.
    s.Head = CalcRows::Blank(YSColumns::Head(),
                             {{QStringLiteral("FAID"), 0},
                              {QStringLiteral("FAName"), QStringLiteral(u"默认方案")},
                              {QStringLiteral("EditDate"), QDateTime::currentDateTime()},
                              {QStringLiteral("V"), 0.0},
                              {QStringLiteral("SGJXRate"), 0.0},
                              {QStringLiteral("SHSGRate"), 0.0},
                              {QStringLiteral("SHJMRate"), 0.0},
                              {QStringLiteral("SGJX"), 0},
                              {QStringLiteral("SGJXBL"), 0},
                              {QStringLiteral("SHSG"), 0},
                              {QStringLiteral("SHSGBL"), 0},
                              {QStringLiteral("SHJM"), 0},
                              {QStringLiteral("SHJMBL"), 0}});
    // T1 1 and t 2 keep q1's divisor nonzero. An area of 5.0 is not under 5, so when S ≤ q5 the
    // total follows the q5 + S/2 rule.
    s.Params = CalcRows::Blank(YSColumns::Params(),
                               {{QStringLiteral("SGXCK1"), 1.1},
                                {QStringLiteral("SGXCK2"), 1.5},
                                {QStringLiteral("SGXCT1"), 1.0},
                                {QStringLiteral("SGXCt"), 2},
                                {QStringLiteral("SGJXK1"), 1.1},
                                {QStringLiteral("SGJXK2"), 2.0},
                                {QStringLiteral("SHSGK"), 1.1},
                                {QStringLiteral("SHSGRS"), 1},
                                {QStringLiteral("SHSGDE"), 1.0},
                                {QStringLiteral("SHSGBS"), 1},
                                {QStringLiteral("SHJMK"), 1.2},
                                {QStringLiteral("SHJMRS"), 1},
                                {QStringLiteral("SHJMDE"), 1.0},
                                {QStringLiteral("XFYSMJ"), 5.0},
                                {QStringLiteral("XFYSJM"), 10.0},
                                {QStringLiteral("XFYSXC"), 10.0}});
    return s;
}

TYSScheme TdmYS::LoadScheme(int faid) const
{
    TYSScheme s;
    const QList<TCalcRow> heads = CalcRows::Select(Db(), QStringLiteral("tab_YSFA"), YSColumns::Head(),
                                                   QStringLiteral(u"计算方案"), faid);
    if (heads.isEmpty())
        throw TBidError(QStringLiteral(u"该计算方案已不存在。"));
    s.Head = heads.first();
    // The name is read once after the head is set and used in each description below.
    const QString name = s.Name();
    const QList<TCalcRow> params = CalcRows::Select(Db(), QStringLiteral("tab_SetQTCS"), YSColumns::Params(),
                                                    QStringLiteral(u"计算方案“%1”的计算参数").arg(name), faid);
    // The lists may be empty, but the parameter row is required, and the load throws without it.
    if (params.isEmpty())
        throw TBidError(QStringLiteral(u"计算方案“%1”缺少计算参数，无法打开。").arg(name));
    s.Params = params.first();
    s.Site = CalcRows::Select(Db(), QStringLiteral("tab_SetSGXC"), YSColumns::Site(),
                              QStringLiteral(u"计算方案“%1”的现场施工用水对象").arg(name), faid);
    s.Machines = CalcRows::Select(Db(), QStringLiteral("tab_SetSGJX"), YSColumns::Machines(),
                                  QStringLiteral(u"计算方案“%1”的施工机械").arg(name), faid);
    return s;
}

void TdmYS::SaveScheme(TYSScheme &scheme, const QDateTime &now)
{
    // The head is edited as a copy holding the new EditDate, so the scheme passed in changes only
    // after commit.
    Db::TWriteTransaction tx(Db());
    TCalcRow head = scheme.Head;
    head.insert(QStringLiteral("EditDate"), now);
    const int faid = CalcRows::SaveHead(Db(), QStringLiteral("tab_YSFA"), YSColumns::Head(), head);
    // The parameter row is replaced along with both lists. All three child tables lose this FAID's
    // rows and then receive the current ones.
    for (const QString &table : {QStringLiteral("tab_SetSGXC"), QStringLiteral("tab_SetSGJX"), QStringLiteral("tab_SetQTCS")})
        Db::Exec(Db(), QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE FAID = ?"), {faid});
    CalcRows::Insert(Db(), QStringLiteral("tab_SetSGXC"), YSColumns::Site(), scheme.Site, faid);
    CalcRows::Insert(Db(), QStringLiteral("tab_SetSGJX"), YSColumns::Machines(), scheme.Machines, faid);
    // Params is a single row, so it is wrapped in a one-item list for Insert.
    CalcRows::Insert(Db(), QStringLiteral("tab_SetQTCS"), YSColumns::Params(), {scheme.Params}, faid);
    tx.commit();
    // The rows in memory take the stored state only once it is committed.
    head.insert(QStringLiteral("FAID"), faid);
    scheme.Head = head;
    scheme.Params.insert(QStringLiteral("FAID"), faid);
    for (TCalcRow &r : scheme.Site)
        r.insert(QStringLiteral("FAID"), faid);
    for (TCalcRow &r : scheme.Machines)
        r.insert(QStringLiteral("FAID"), faid);
}

void TdmYS::DeleteScheme(int faid)
{
    Db::TWriteTransaction tx(Db());
    // Child tables are cleared before tab_YSFA, all within one transaction.
    for (const QString &table : {QStringLiteral("tab_SetSGJX"), QStringLiteral("tab_SetSGXC"), QStringLiteral("tab_SetQTCS"),
                                 QStringLiteral("tab_YSFA")})
        Db::Exec(Db(), QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE FAID = ?"), {faid});
    tx.commit();
}

QList<TCalcRow> TdmYS::Library(TLibrary library) const
{
    // Any value other than SiteLibrary reads the machine library.
    return library == SiteLibrary
               ? CalcRows::Select(Db(), QStringLiteral("tab_SGXC"), YSColumns::SiteLibrary(), QStringLiteral(u"用水对象库"))
               : CalcRows::Select(Db(), QStringLiteral("tab_SGJX"), YSColumns::MachineLibrary(), QStringLiteral(u"用水机械库"));
}

void TdmYS::SaveLibrary(TLibrary library, const QList<TCalcRow> &rows)
{
    const QString table = library == SiteLibrary ? QStringLiteral("tab_SGXC") : QStringLiteral("tab_SGJX");
    Db::TWriteTransaction tx(Db());
    // The library table is emptied and rewritten from rows in one transaction, so an empty rows
    // list leaves it empty.
    Db::Exec(Db(), QStringLiteral("DELETE FROM ") + table);
    CalcRows::Insert(Db(), table, library == SiteLibrary ? YSColumns::SiteLibrary() : YSColumns::MachineLibrary(), rows);
    tx.commit();
}
