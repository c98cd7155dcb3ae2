/*
 * Wraps one named SQL connection to the machinery database and maps its two tables to plain
 * structs. These are the register tab_JXSB, joined to its category names in tab_JXLB, and the
 * project list tab_PrjJX. Reads run fixed SELECTs and turn nulls into empty strings or null
 * variants. Writes go straight through Db::Exec with bound values, and column names are spliced
 * into SQL only from fixed lists. Typed counts pass ParseCount and a check of which table takes
 * the column before they are written.
 */
#include "MachineDM.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/ServerConnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <limits>

namespace {

// fetchAndAddRelaxed returns the old value, so successive modules get the connection names
// "sbmanage_0", "sbmanage_1" and so on, and no two share a Qt connection name.
QAtomicInt connectionCount;

QString TextOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

QVariant IntOrNull(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QVariant() : QVariant(v.toInt());
}

QVariant NumberOrNull(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    const double d = v.toDouble();
    if (d == double(qint64(d)))
        return QVariant(qint64(d));
    return QVariant(d);
}

const QString MachineSelect = QStringLiteral(
    "SELECT m.JXID, m.JXName, m.Model, m.Quantity, m.CPSJ, m.Degree, m.Power, m.JXLBID, c.JXLBName "
    "FROM tab_JXSB m LEFT JOIN tab_JXLB c ON c.JXLBID = m.JXLBID");

// The field order follows the SELECT list; a machine with no matching category row gets an empty
// JXLBName from the left join.
TMachDataModule::TMachine MachineFrom(const QSqlQuery &q)
{
    return {q.value(0).toInt(), TextOf(q.value(1)), TextOf(q.value(2)), IntOrNull(q.value(3)), TextOf(q.value(4)),
            NumberOrNull(q.value(5)), TextOf(q.value(6)), IntOrNull(q.value(7)), TextOf(q.value(8))};
}

const QString IllegalValue = QStringLiteral(u"您输入的为非法值");

// The register's 数量 and the project's 拥有 are both stored in a column named Quantity, so Quantity
// and Owned map to the same name. The result is only ever one of these fixed names, which is what
// lets the callers splice it into SQL.
QString CountColumn(TMachDataModule::TCount column)
{
    switch (column) {
    case TMachDataModule::TCount::Quantity:
    case TMachDataModule::TCount::Owned:
        return QStringLiteral("Quantity");
    case TMachDataModule::TCount::Degree:
        return QStringLiteral("Degree");
    case TMachDataModule::TCount::New:
        return QStringLiteral("New");
    case TMachDataModule::TCount::Rent:
        return QStringLiteral("Rent");
    }
    return {};
}

} // namespace

QString TMachDataModule::FileIn(const QString &dataPath)
{
    return QDir(dataPath).filePath(QStringLiteral("Bid_SBManage.db"));
}

TMachDataModule::TMachDataModule(const QString &dataPath)
    : m_connection(QStringLiteral("sbmanage_%1").arg(connectionCount.fetchAndAddRelaxed(1)))
{
    Db::OpenInstallationDatabase(m_connection, dataPath, QStringLiteral("Bid_SBManage"),
                                 QStringLiteral(u"系统文件丢失，请重新安装系统（选择修复安装方式）！（找不到机械设备数据库 %1）"));
}

TMachDataModule::~TMachDataModule()
{
    Db::Close(m_connection);
}

QSqlDatabase TMachDataModule::Db() const
{
    // Looks the connection up by its unique name; passing false returns it without trying to open
    // it again.
    return QSqlDatabase::database(m_connection, false);
}

QList<TMachDataModule::TMachine> TMachDataModule::Machines(std::optional<int> category) const
{
    QList<TMachine> list;
    QSqlQuery q = category ? Db::Exec(Db(), MachineSelect + QStringLiteral(" WHERE m.JXLBID = ? ORDER BY m.JXID"), {*category})
                           : Db::Exec(Db(), MachineSelect + QStringLiteral(" ORDER BY m.JXID"));
    while (q.next())
        list.append(MachineFrom(q));
    return list;
}

std::optional<TMachDataModule::TMachine> TMachDataModule::Machine(int jxid) const
{
    QSqlQuery q = Db::Exec(Db(), MachineSelect + QStringLiteral(" WHERE m.JXID = ?"), {jxid});
    if (!q.next())
        return std::nullopt;
    return MachineFrom(q);
}

int TMachDataModule::AddMachine(const QString &shownCategory)
{
    // When names repeat, the lowest JXLBID wins. With no match the scalar is invalid and the
    // machine gets JXLBID 0, and the other columns start empty.
    const QVariant category = Db::Scalar(Db(), QStringLiteral("SELECT JXLBID FROM tab_JXLB WHERE JXLBName = ? ORDER BY JXLBID"),
                                         {shownCategory});
    return int(Db::InsertReturningKey(Db(), QStringLiteral("INSERT INTO tab_JXSB (JXLBID) VALUES (?)"),
                                      {category.isValid() ? category.toInt() : 0}, QStringLiteral("JXID")));
}

void TMachDataModule::SetMachineText(int jxid, const QString &column, const QString &text)
{
    static const QStringList columns = {QStringLiteral("JXName"), QStringLiteral("Model"), QStringLiteral("CPSJ"),
                                        QStringLiteral("Power")};
    // The column name goes into the SQL text, so only these four are allowed; empty text is stored
    // as NULL.
    if (!columns.contains(column))
        throw TBidError(QStringLiteral(u"机械设备没有“%1”这一栏").arg(column));
    Db::Exec(Db(), QStringLiteral("UPDATE tab_JXSB SET %1 = ? WHERE JXID = ?").arg(column),
             {text.isEmpty() ? QVariant() : QVariant(text), jxid});
}

void TMachDataModule::SetMachineCategory(int jxid, int category)
{
    Db::Exec(Db(), QStringLiteral("UPDATE tab_JXSB SET JXLBID = ? WHERE JXID = ?"), {category, jxid});
}

void TMachDataModule::DeleteMachine(int jxid)
{
    // The project rows are deleted first, and the commit is reached only if both deletes return
    // without throwing.
    Db::TWriteTransaction tx(Db());
    Db::Exec(Db(), QStringLiteral("DELETE FROM tab_PrjJX WHERE JXID = ?"), {jxid});
    Db::Exec(Db(), QStringLiteral("DELETE FROM tab_JXSB WHERE JXID = ?"), {jxid});
    tx.commit();
}

QList<TNameTable::TRow> TMachDataModule::Categories() const
{
    QList<TNameTable::TRow> list;
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT JXLBID, JXLBName FROM tab_JXLB ORDER BY JXLBID"));
    while (q.next())
        list.append({q.value(0).toInt(), TextOf(q.value(1))});
    return list;
}

QList<TMachDataModule::TProjectRow> TMachDataModule::ProjectRows() const
{
    QList<TProjectRow> list;
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT p.rowid, p.JXID, m.JXName, p.Quantity, p.New, p.Rent FROM tab_PrjJX p "
                                                "LEFT JOIN tab_JXSB m ON m.JXID = p.JXID ORDER BY p.rowid"));
    while (q.next()) {
        TProjectRow r{q.value(0).toLongLong(), q.value(1).toInt(), TextOf(q.value(2)), IntOrNull(q.value(3)),
                      IntOrNull(q.value(4)), IntOrNull(q.value(5)), 0};
        // toInt of a null count is 0, so counts 2, null and 1 give a Total of 3; the 0 in the
        // initializer is only a placeholder.
        r.Total = r.Quantity.toInt() + r.New.toInt() + r.Rent.toInt();
        list.append(r);
    }
    return list;
}

QString TMachDataModule::AddToProject(const QList<TChosen> &chosen)
{
    QString repeats;
    for (const TChosen &c : chosen) {
        // The register's quantity as its text shows it; empty stays empty.
        QVariant quantity;
        // Text that is not a whole number, such as "3台", is stored as NULL, the same as empty
        // text.
        if (!c.Quantity.isEmpty()) {
            bool ok = false;
            const int n = c.Quantity.toInt(&ok);
            quantity = ok ? QVariant(n) : QVariant();
        }
        try {
            Db::Exec(Db(), QStringLiteral("INSERT INTO tab_PrjJX (JXID, Quantity) VALUES (?, ?)"), {c.JXID, quantity});
        } catch (const TBidError &) {
            // The unique JXID refuses a machine already chosen.
            repeats += c.JXName + QStringLiteral(u"；");
        }
    }
    // Empty when every chosen machine went in.
    return repeats;
}

void TMachDataModule::DeleteProjectRow(qint64 rowId)
{
    Db::Exec(Db(), QStringLiteral("DELETE FROM tab_PrjJX WHERE rowid = ?"), {rowId});
}

std::optional<int> TMachDataModule::ParseCount(TCount column, const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    // The pattern rejects empty text, spaces, decimals and anything other than an optional sign
    // and digits; toLongLong still fails for values beyond 64 bits.
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // 新旧程度 is stored as a floating-point number but typed as a whole one
    // that fits a 32-bit integer; the counts are 16-bit.
    const qlonglong low = column == TCount::Degree ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint16>::min();
    const qlonglong high = column == TCount::Degree ? std::numeric_limits<qint32>::max() : std::numeric_limits<qint16>::max();
    // Example: "40000" passes for Degree but not for Rent, and "-5" passes for both.
    if (n < low || n > high)
        return std::nullopt;
    return int(n);
}

bool TMachDataModule::SetMachineCount(int jxid, TCount column, const QString &text)
{
    const std::optional<int> n = ParseCount(column, text);
    // The register takes only Quantity and Degree. Owned, New and Rent belong to the project list,
    // so they are refused here just like bad text.
    if (!n || (column != TCount::Quantity && column != TCount::Degree)) {
        ShowMessage(QString(), IllegalValue, TMsgIcon::None);
        return false;
    }
    Db::Exec(Db(), QStringLiteral("UPDATE tab_JXSB SET %1 = ? WHERE JXID = ?").arg(CountColumn(column)), {*n, jxid});
    return true;
}

bool TMachDataModule::SetProjectCount(qint64 rowId, TCount column, const QString &text)
{
    const std::optional<int> n = ParseCount(column, text);
    // The mirror of SetMachineCount: only Owned, New and Rent reach tab_PrjJX, and Owned writes
    // its Quantity column.
    if (!n || column == TCount::Quantity || column == TCount::Degree) {
        ShowMessage(QString(), IllegalValue, TMsgIcon::None);
        return false;
    }
    Db::Exec(Db(), QStringLiteral("UPDATE tab_PrjJX SET %1 = ? WHERE rowid = ?").arg(CountColumn(column)), {*n, rowId});
    return true;
}
