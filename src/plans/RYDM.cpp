/*
 * Reads and writes the personnel database "Bid_RSManage.db" in the data folder: people with their
 * department, their project history lines, position categories, and the assignments that link
 * people to categories. Each TRYDataModule opens its own named connection in the constructor and
 * closes it in the destructor, and every method looks it up through Db(). Reads turn NULL columns
 * into empty text or invalid QVariants, and writes turn empty text and invalid numbers back into
 * NULL. Deleting a person clears that person's dependent rows in one write transaction.
 */
#include "RYDM.h"

#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/ServerConnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// Gives each instance its own connection name, "rsmanage_0", "rsmanage_1" and so on. Being atomic,
// it gives distinct names even across threads.
QAtomicInt connectionCount;

QString TextOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

QVariant IntOrNull(const QVariant &v)
{
    // NULL or unset gives an invalid QVariant, which the SQL driver binds as NULL in UpdatePerson
    // and UpdateHistory.
    if (v.isNull() || !v.isValid())
        return QVariant();
    return v.toInt();
}

// PersonFromQuery reads these columns by index 0 to 14, so the two must change together. The last
// column is a flag computed in SQL, which avoids fetching the picture bytes.
const QString PersonColumns = QStringLiteral(
    "p.PID, p.Name, p.Age, p.ZY, p.ZC, p.ZW, p.BYYear, p.BYMonth, p.BYSchool, p.BYDepartment, p.XZ, p.Duty, p.BMID, "
    "d.BMName, p.Picture IS NOT NULL AND length(p.Picture) > 0");
// The LEFT JOIN keeps people whose BMID matches no department; their BMName then reads as empty.
const QString PersonFrom = QStringLiteral(" FROM tab_Personnel p LEFT JOIN tab_Department d ON d.BMID = p.BMID");

TRYDataModule::TPerson PersonFromQuery(const QSqlQuery &q)
{
    TRYDataModule::TPerson p;
    p.PID = q.value(0).toInt();
    p.Name = TextOf(q.value(1));
    p.Age = IntOrNull(q.value(2));
    p.ZY = TextOf(q.value(3));
    p.ZC = TextOf(q.value(4));
    p.ZW = TextOf(q.value(5));
    p.BYYear = IntOrNull(q.value(6));
    p.BYMonth = IntOrNull(q.value(7));
    p.BYSchool = TextOf(q.value(8));
    p.BYDepartment = TextOf(q.value(9));
    p.XZ = IntOrNull(q.value(10));
    p.Duty = TextOf(q.value(11));
    p.BMID = IntOrNull(q.value(12));
    p.BMName = TextOf(q.value(13));
    p.HasPicture = q.value(14).toInt() != 0;
    return p;
}

QVariant TextOrNull(const QString &text)
{
    // Empty text is stored as NULL, not as an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

QString TRYDataModule::FileIn(const QString &dataPath)
{
    return QDir(dataPath).filePath(QStringLiteral("Bid_RSManage.db"));
}

TRYDataModule::TRYDataModule(const QString &dataPath)
    : m_connection(QStringLiteral("rsmanage_%1").arg(connectionCount.fetchAndAddRelaxed(1)))
{
    Db::OpenInstallationDatabase(m_connection, dataPath, QStringLiteral("Bid_RSManage"),
                                 QStringLiteral(u"系统文件丢失，请重新安装系统（选择修复安装方式）！（找不到人员数据库 %1）"));
}

TRYDataModule::~TRYDataModule()
{
    Db::Close(m_connection);
}

QSqlDatabase TRYDataModule::Db() const
{
    // false means the connection is only looked up, never opened; the constructor opened it.
    return QSqlDatabase::database(m_connection, false);
}

QList<TRYDataModule::TPerson> TRYDataModule::People(std::optional<int> department) const
{
    QList<TPerson> list;
    // With a department, only its people are returned; without one, everyone. Both are ordered by
    // PID.
    QSqlQuery q = department
        ? Db::Exec(Db(), QStringLiteral("SELECT ") + PersonColumns + PersonFrom + QStringLiteral(" WHERE p.BMID = ? ORDER BY p.PID"),
                   {*department})
        : Db::Exec(Db(), QStringLiteral("SELECT ") + PersonColumns + PersonFrom + QStringLiteral(" ORDER BY p.PID"));
    while (q.next())
        list.append(PersonFromQuery(q));
    return list;
}

std::optional<TRYDataModule::TPerson> TRYDataModule::Person(int pid) const
{
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT ") + PersonColumns + PersonFrom + QStringLiteral(" WHERE p.PID = ?"), {pid});
    if (!q.next())
        return std::nullopt;
    return PersonFromQuery(q);
}

int TRYDataModule::AddPerson(std::optional<int> department)
{
    // A new person gets a placeholder name, and the department or NULL; the returned PID is the
    // new key.
    return int(Db::InsertReturningKey(Db(), QStringLiteral("INSERT INTO tab_Personnel (Name, BMID) VALUES (?, ?)"),
                                      {QStringLiteral(u"输入名称"), department ? QVariant(*department) : QVariant()},
                                      QStringLiteral("PID")));
}

void TRYDataModule::UpdatePerson(const TPerson &p)
{
    // Every column except Picture is overwritten, so callers pass a fully loaded TPerson; the
    // picture changes only through SetPicture.
    Db::Exec(Db(),
             QStringLiteral("UPDATE tab_Personnel SET Name = ?, Age = ?, ZY = ?, ZC = ?, ZW = ?, BYYear = ?, BYMonth = ?, "
                            "BYSchool = ?, BYDepartment = ?, XZ = ?, Duty = ?, BMID = ? WHERE PID = ?"),
             {TextOrNull(p.Name), IntOrNull(p.Age), TextOrNull(p.ZY), TextOrNull(p.ZC), TextOrNull(p.ZW), IntOrNull(p.BYYear),
              IntOrNull(p.BYMonth), TextOrNull(p.BYSchool), TextOrNull(p.BYDepartment), IntOrNull(p.XZ), TextOrNull(p.Duty),
              IntOrNull(p.BMID), p.PID});
}

void TRYDataModule::DeletePerson(int pid)
{
    // History and assignments go before the person, and commit runs only after all three deletes.
    Db::TWriteTransaction tx(Db());
    Db::Exec(Db(), QStringLiteral("DELETE FROM tab_PrjJL WHERE PID = ?"), {pid});
    Db::Exec(Db(), QStringLiteral("DELETE FROM tab_PrjMember WHERE PID = ?"), {pid});
    Db::Exec(Db(), QStringLiteral("DELETE FROM tab_Personnel WHERE PID = ?"), {pid});
    tx.commit();
}

QByteArray TRYDataModule::Picture(int pid) const
{
    const QVariant v = Db::Scalar(Db(), QStringLiteral("SELECT Picture FROM tab_Personnel WHERE PID = ?"), {pid});
    // A NULL picture gives an empty array.
    return v.isNull() ? QByteArray() : v.toByteArray();
}

void TRYDataModule::SetPicture(int pid, const QByteArray &bytes)
{
    Db::Exec(Db(), QStringLiteral("UPDATE tab_Personnel SET Picture = ? WHERE PID = ?"),
             {bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes), pid});
}

QList<TRYDataModule::THistoryLine> TRYDataModule::History(std::optional<int> pid) const
{
    QList<THistoryLine> list;
    // No pid means an empty list without a query.
    if (!pid)
        return list;
    // Ordered by rowid, the key that AddHistory returns and that UpdateHistory and DeleteHistory
    // address lines by.
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT rowid, PID, SYear, EYear, PrjName, PrjZW, BZ FROM tab_PrjJL "
                                                "WHERE PID = ? ORDER BY rowid"),
                           {*pid});
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toInt(), IntOrNull(q.value(2)), IntOrNull(q.value(3)),
                     TextOf(q.value(4)), TextOf(q.value(5)), TextOf(q.value(6))});
    return list;
}

qint64 TRYDataModule::AddHistory(int pid)
{
    return Db::InsertReturningKey(Db(), QStringLiteral("INSERT INTO tab_PrjJL (PID) VALUES (?)"), {pid},
                                  QStringLiteral("rowid"));
}

void TRYDataModule::UpdateHistory(const THistoryLine &l)
{
    // The line is addressed by rowid; its PID stays as inserted.
    Db::Exec(Db(), QStringLiteral("UPDATE tab_PrjJL SET SYear = ?, EYear = ?, PrjName = ?, PrjZW = ?, BZ = ? WHERE rowid = ?"),
             {IntOrNull(l.SYear), IntOrNull(l.EYear), TextOrNull(l.PrjName), TextOrNull(l.PrjZW), TextOrNull(l.BZ), l.RowId});
}

void TRYDataModule::DeleteHistory(qint64 rowId)
{
    Db::Exec(Db(), QStringLiteral("DELETE FROM tab_PrjJL WHERE rowid = ?"), {rowId});
}

QList<TRYDataModule::TCategory> TRYDataModule::Categories() const
{
    QList<TCategory> list;
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT ZWLBID, ZWLBName FROM tab_ZWLB ORDER BY ZWLBID"));
    while (q.next())
        list.append({q.value(0).toInt(), TextOf(q.value(1))});
    return list;
}

std::optional<int> TRYDataModule::DepartmentId(const QString &name) const
{
    // When several departments share the name, the lowest BMID wins; no row gives an invalid
    // value, hence nullopt.
    const QVariant v = Db::Scalar(Db(), QStringLiteral("SELECT BMID FROM tab_Department WHERE BMName = ? ORDER BY BMID"), {name});
    if (!v.isValid())
        return std::nullopt;
    return v.toInt();
}

QList<TRYDataModule::TAssignment> TRYDataModule::Assignments(std::optional<int> category) const
{
    QList<TAssignment> list;
    // No category means every assignment, in rowid order.
    QSqlQuery q = category
        ? Db::Exec(Db(), QStringLiteral("SELECT PID, ZWLBID FROM tab_PrjMember WHERE ZWLBID = ? ORDER BY rowid"), {*category})
        : Db::Exec(Db(), QStringLiteral("SELECT PID, ZWLBID FROM tab_PrjMember ORDER BY rowid"));
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toInt()});
    return list;
}

bool TRYDataModule::IsAssigned(int pid, int category) const
{
    // A valid scalar means a matching row exists.
    return Db::Scalar(Db(), QStringLiteral("SELECT 1 FROM tab_PrjMember WHERE PID = ? AND ZWLBID = ?"), {pid, category}).isValid();
}

bool TRYDataModule::Assign(int pid, int category)
{
    // The unique key (PID, ZWLBID) keeps a second row out even when another
    // program wrote the same assignment meanwhile.
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("INSERT INTO tab_PrjMember (PID, ZWLBID) VALUES (?, ?) ON CONFLICT DO NOTHING"), {pid, category});
    // A skipped conflict affects no rows, so an existing assignment returns false.
    return q.numRowsAffected() > 0;
}

bool TRYDataModule::Unassign(int pid, int category)
{
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("DELETE FROM tab_PrjMember WHERE PID = ? AND ZWLBID = ?"), {pid, category});
    // False when there was no such assignment.
    return q.numRowsAffected() > 0;
}

QString TRYDataModule::PositionsText(int pid) const
{
    QString text;
    QSqlQuery q = Db::Exec(Db(), QStringLiteral("SELECT z.ZWLBName FROM tab_PrjMember m JOIN tab_ZWLB z ON z.ZWLBID = m.ZWLBID "
                                                "WHERE m.PID = ? ORDER BY m.rowid"),
                           {pid});
    while (q.next())
        text += q.value(0).toString() + QStringLiteral(u"；");
    return text;
}

QString TRYDataModule::WithoutPosition(const QString &text, const QString &name)
{
    const QString item = name + QStringLiteral(u"；");
    // Walks the items ended by "；" and removes only the first exact match. Take text "A；B；" and
    // name "B": "A；" fails, "B；" matches, and the result is "A；". A final piece without "；" never
    // matches.
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = text.indexOf(u'；', at);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (text.mid(at, next - at) == item)
            return text.left(at) + text.mid(next);
        at = next;
    }
    return text;
}
