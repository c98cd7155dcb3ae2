// The databases of a freshly seeded installation: every table and column the
// system uses, keys, unique names, yes/no columns and the shipped rows.
#include "DbTestSupport.h"

#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

namespace {

// The database name, the table name, and its columns in declared order; order matters because
// DbTest::Columns is compared with EXPECT_EQ.
struct TExpectedTable
{
    const char *database;
    const char *table;
    QStringList columns;
};

// Turns Latin-1 literals into a QStringList; every column name listed is ASCII.
QStringList cols(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *n : names)
        list.append(QString::fromLatin1(n));
    return list;
}

const QList<TExpectedTable> &expectedTables()
{
    // Built once and shared. For each database these tables plus SchemaInfo must be its complete
    // table set, so a table added by a step script needs an entry here, and a database with no
    // entry, such as Bid_SGJS, must hold SchemaInfo alone.
    static const QList<TExpectedTable> tables = {
        {"Bid_SysLib", "Res_BoxLX", cols({"BoxID", "Name", "SM", "Show", "InOrder", "IsSys", "StructData", "RowVer", "SavedBy", "SavedAt"})},
        {"Bid_SysLib", "Res_ResNode", cols({"NodeID", "NodeKeyWord", "FileData", "RowVer", "SavedBy", "SavedAt"})},
        {"Bid_SysLib", "Res_RecycleBox", cols({"StreamID", "NodeID", "UserID", "NodeStream"})},
        {"Bid_UserLib", "SYS_BidUser", cols({"UserID", "UserName", "UserPW", "UserSM", "IsSys", "UISet"})},
        {"Bid_UserLib", "Sys_UserBox", cols({"UserID", "BoxID", "Name", "SM", "Show", "InOrder", "IsSys", "StructData", "RowVer", "SavedBy", "SavedAt"})},
        {"Bid_UserLib", "Sys_UserBidLib", cols({"NodeID", "UserID", "NodeKeyWord", "FileData", "RowVer", "SavedBy", "SavedAt"})},
        {"Bid_UserLib", "Sys_UserRight", cols({"UserID", "NodeID", "BoxID", "NodeStream"})},
        {"Bid_UserLib", "Sys_UserRecycleBox", cols({"StreamID", "NodeID", "UserID", "NodeStream"})},
        {"Bid_UserLib", "Sys_BidProject",
         cols({"NodeID", "UserID", "PrjName", "PrjLXID", "PrjUnit", "CreateDate", "projectGK", "projectPBFF",
               "projectDSFX", "projectJZCL", "projectTBJH", "projectJCJL", "projectSHYJ", "projectPBQK",
               "projectCGJY", "projectSBJX"})},
        {"Bid_UserLib", "SYS_ProjectLX", cols({"PrjLXID", "PrjLXName", "RowVer", "SavedBy", "SavedAt"})},
        {"Bid_UserLib", "Sys_CheckAccepted", cols({"ProjectID", "FindingKey", "CheckName", "FoundText", "UserID", "AcceptedAt"})},
        {"Bid_YSJS", "tab_YSFA",
         cols({"FAID", "FAName", "EditDate", "SGJX", "SGJXBL", "SHSG", "SHSGBL", "SHJM", "SHJMBL", "V",
               "SGJXRate", "SHSGRate", "SHJMRate"})},
        {"Bid_YSJS", "tab_SetSGXC", cols({"FAID", "YSName", "Unit", "DE", "Quantity"})},
        {"Bid_YSJS", "tab_SetSGJX", cols({"FAID", "YSName", "Unit", "Quantity", "DE", "BZ"})},
        {"Bid_YSJS", "tab_SetQTCS",
         cols({"FAID", "SGXCK1", "SGXCK2", "SGXCT1", "SGXCt", "SGJXK1", "SGJXK2", "SHSGK", "SHSGRS", "SHSGDE",
               "SHSGBS", "SHJMK", "SHJMRS", "SHJMDE", "XFYSJM", "XFYSXC", "XFYSMJ"})},
        {"Bid_YSJS", "tab_SGXC", cols({"YSName", "Unit", "HSL", "DE"})},
        {"Bid_YSJS", "tab_SGJX", cols({"YSName", "Unit", "HSL", "DE", "BZ"})},
        {"Bid_YDJS", "tab_YDFA", cols({"FAID", "FAName", "EditDate", "JSFS", "K1", "K2", "K3", "K4", "JSRate", "K", "Cos"})},
        {"Bid_YDJS", "tab_SetDD", cols({"FAID", "DeviceName", "Quantity", "Power"})},
        {"Bid_YDJS", "tab_SetDH", cols({"FAID", "Quantity", "DeviceName", "Power"})},
        {"Bid_YDJS", "tab_SetIndoor", cols({"FAID", "YDName", "Unit", "Power", "Quantity"})},
        {"Bid_YDJS", "tab_SetOutdoor", cols({"FAID", "YDName", "Unit", "Power", "Quantity"})},
        {"Bid_YDJS", "tab_DDDevice", cols({"DeviceName", "Power"})},
        {"Bid_YDJS", "tab_DHDevice", cols({"DeviceName", "Power"})},
        {"Bid_YDJS", "tab_InZMItem", cols({"YDName", "Power", "Unit"})},
        {"Bid_YDJS", "tab_OutZMItem", cols({"YDName", "Power", "Unit"})},
        {"Bid_RSManage", "tab_Personnel",
         cols({"PID", "Name", "Age", "ZY", "ZC", "ZW", "BYYear", "BYMonth", "BYSchool", "BYDepartment", "XZ", "Duty",
               "Picture", "BMID"})},
        {"Bid_RSManage", "tab_PrjJL", cols({"PID", "SYear", "EYear", "PrjName", "PrjZW", "BZ"})},
        {"Bid_RSManage", "tab_ZWLB", cols({"ZWLBID", "ZWLBName"})},
        {"Bid_RSManage", "tab_Department", cols({"BMID", "BMName"})},
        {"Bid_RSManage", "tab_PrjMember", cols({"PID", "ZWLBID"})},
        {"Bid_SBManage", "tab_JXSB", cols({"JXID", "JXName", "Model", "Quantity", "CPSJ", "Degree", "Power", "JXLBID"})},
        {"Bid_SBManage", "tab_JXLB", cols({"JXLBID", "JXLBName"})},
        {"Bid_SBManage", "tab_PrjJX", cols({"JXID", "Quantity", "New", "Rent"})},
        {"Bid_CalcBest", "calculate_project", cols({"projectID", "projectName", "rule"})},
        {"Bid_CalcBest", "calculate_plan",
         cols({"planID", "prjID", "PlanOrder", "PlanName", "bestValue", "b", "xmin", "xmax", "ymin", "ymax", "zmin", "zmax"})},
        {"Bid_CalcBest", "calculate_contractor", cols({"ID", "Name", "choose", "planID"})},
        {"Bid_CalcBest", "calculate_compose", cols({"ComPoseID", "planID", "Basevalue", "Flexvalue"})},
        {"Bid_CalcBest", "calculate_value", cols({"ComposeID", "ContractorName", "value"})},
    };
    return tables;
}

// Auto-numbers: numbers are never given twice.
const QList<std::pair<const char *, const char *>> &autoNumbers()
{
    // Keyed by table name only; the test builds one table-name map across all databases, so these
    // names must not repeat between databases.
    static const QList<std::pair<const char *, const char *>> list = {
        {"Res_BoxLX", "BoxID"},          {"Res_ResNode", "NodeID"},        {"Res_RecycleBox", "StreamID"},
        {"SYS_BidUser", "UserID"},       {"Sys_UserBidLib", "NodeID"},     {"Sys_UserRecycleBox", "StreamID"},
        {"SYS_ProjectLX", "PrjLXID"},    {"tab_YSFA", "FAID"},             {"tab_YDFA", "FAID"},
        {"tab_Personnel", "PID"},        {"tab_ZWLB", "ZWLBID"},           {"tab_Department", "BMID"},
        {"tab_JXSB", "JXID"},            {"tab_JXLB", "JXLBID"},           {"calculate_project", "projectID"},
        {"calculate_plan", "planID"},    {"calculate_contractor", "ID"},   {"calculate_compose", "ComPoseID"},
    };
    return list;
}

// One installation root is seeded for the whole suite and shared by every test, so a test that
// writes must undo its writes with a savepoint or a delete, or later tests see changed rows.
class SeededRoot : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        // Seeding uses the real shipped share, so these tests check what an installation actually
        // receives.
        Db::SeedInstallationRoot(s_dir->path(), DbTest::ShareDir());
    }
    // Resetting deletes the temporary directory together with the seeded root.
    static void TearDownTestSuite() { s_dir.reset(); }

    static QString file(const QString &name) { return Db::DatabaseFile(s_dir->filePath(QStringLiteral("Data")), name); }

    // A connection to database `name` for the test's duration.
    QSqlDatabase open(const QString &name)
    {
        // Each call adds another connection, even for a name already opened, and keeps it until
        // the fixture is destroyed at the end of the test; unique_ptr keeps each connection at a
        // fixed address while the vector grows.
        m_connections.push_back(std::make_unique<Db::TScopedConnection>(file(name), false));
        return m_connections.back()->db();
    }

    static std::unique_ptr<QTemporaryDir> s_dir;
    std::vector<std::unique_ptr<Db::TScopedConnection>> m_connections;
};

// The suite-wide root is defined once here and filled by SetUpTestSuite.
std::unique_ptr<QTemporaryDir> SeededRoot::s_dir;

TEST_F(SeededRoot, EveryDatabaseHasExactlyTheTablesAndColumnsOfTheSystem)
{
    for (const QString &name : Db::InstallationDatabases()) {
        const QSqlDatabase db = open(name);
        // SchemaInfo is expected in every database on top of its listed tables.
        QStringList tables = {QStringLiteral("SchemaInfo")};
        for (const TExpectedTable &t : expectedTables()) {
            if (name == QLatin1StringView(t.database)) {
                tables.append(QString::fromLatin1(t.table));
                EXPECT_EQ(DbTest::Columns(db, QString::fromLatin1(t.table)), t.columns) << t.database << '.' << t.table;
            }
        }
        // Sorted case-sensitively to match the listing: "SYS_BidUser" comes before
        // "Sys_BidProject" because 'Y' (0x59) sorts before 'y' (0x79).
        tables.sort(Qt::CaseSensitive);
        EXPECT_EQ(DbTest::Tables(db), tables) << qPrintable(name);
        // At the version of the database's last shipped step.
        const int steps = int(QDir(DbTest::ShareDir() + QStringLiteral("/db/") + name)
                                  .entryList({QStringLiteral("[0-9][0-9][0-9]-*.sql")}, QDir::Files)
                                  .size());
        // The name and version are checked together; with four matching step files for Bid_UserLib
        // the expected value is "Bid_UserLib:4", which also catches a file recorded under another
        // database's name.
        EXPECT_EQ(Db::Scalar(db, QStringLiteral("SELECT DbName || ':' || Version FROM SchemaInfo")).toString(),
                  name + u':' + QString::number(steps));
        // Every seeded database must already be in WAL journal mode.
        EXPECT_EQ(Db::Scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        EXPECT_EQ(Db::Scalar(db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
}

TEST_F(SeededRoot, AutoNumbersAreKeysThatAreNeverGivenTwice)
{
    QHash<QString, QString> sqlOf;
    for (const QString &name : Db::InstallationDatabases()) {
        // Collects the CREATE statement of every table across all databases, keyed by table name.
        QSqlQuery q = Db::Exec(open(name), QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'"));
        while (q.next())
            sqlOf.insert(q.value(0).toString(), q.value(1).toString());
    }
    for (const auto &[table, column] : autoNumbers()) {
        // simplified() collapses line breaks and repeated spaces in the stored SQL, so the text
        // search does not depend on how the script was formatted.
        const QString sql = sqlOf.value(QString::fromLatin1(table)).simplified();
        EXPECT_TRUE(sql.contains(QString::fromLatin1(column) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")))
            << table << ": " << qPrintable(sql);
    }

    // The behaviour itself: the highest number deleted is not given again.
    const QSqlDatabase db = open(QStringLiteral("Bid_UserLib"));
    // Without AUTOINCREMENT SQLite gives a new row max(rowid)+1, so after the highest row is
    // deleted its number would be reused; with it, if the first insert gets 1 and is deleted, the
    // next gets 2.
    Db::Exec(db, QStringLiteral("INSERT INTO Sys_UserBidLib (UserID, FileData) VALUES (1, x'78')"));
    const qint64 first = Db::Scalar(db, QStringLiteral("SELECT max(NodeID) FROM Sys_UserBidLib")).toLongLong();
    Db::Exec(db, QStringLiteral("DELETE FROM Sys_UserBidLib WHERE NodeID = ?"), {first});
    Db::Exec(db, QStringLiteral("INSERT INTO Sys_UserBidLib (UserID, FileData) VALUES (1, x'78')"));
    EXPECT_GT(Db::Scalar(db, QStringLiteral("SELECT max(NodeID) FROM Sys_UserBidLib")).toLongLong(), first);
    // The shared root is left without the test rows.
    Db::Exec(db, QStringLiteral("DELETE FROM Sys_UserBidLib"));
}

TEST_F(SeededRoot, LongColumnsHoldBytesAndYesNoColumnsOnlyZeroOrOne)
{
    struct TTyped { const char *database, *table, *column, *type; };
    const TTyped typed[] = {
        {"Bid_SysLib", "Res_BoxLX", "StructData", "BLOB"},       {"Bid_SysLib", "Res_ResNode", "FileData", "BLOB"},
        {"Bid_SysLib", "Res_RecycleBox", "NodeStream", "BLOB"},  {"Bid_UserLib", "SYS_BidUser", "UISet", "BLOB"},
        {"Bid_UserLib", "Sys_UserBox", "StructData", "BLOB"},    {"Bid_UserLib", "Sys_UserBidLib", "FileData", "BLOB"},
        {"Bid_UserLib", "Sys_UserRight", "NodeStream", "BLOB"},  {"Bid_UserLib", "Sys_UserRecycleBox", "NodeStream", "BLOB"},
        {"Bid_RSManage", "tab_Personnel", "Picture", "BLOB"},    {"Bid_UserLib", "Sys_BidProject", "projectGK", "TEXT"},
        {"Bid_UserLib", "SYS_BidUser", "UserName", "TEXT"},      {"Bid_UserLib", "Sys_UserBox", "Show", "INTEGER"},
    };
    for (const TTyped &t : typed) {
        QSqlQuery q = Db::Exec(open(QString::fromLatin1(t.database)),
                               QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ?"),
                               {QString::fromLatin1(t.table), QString::fromLatin1(t.column)});
        ASSERT_TRUE(q.next()) << t.table << '.' << t.column;
        EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(t.type)) << t.table << '.' << t.column;
    }

    // Bytes come back unchanged, and a yes/no column refuses anything but 0 and 1.
    const QSqlDatabase db = open(QStringLiteral("Bid_UserLib"));
    // The explicit length of 10 keeps the leading NUL and the high bytes 0xff and 0x80 that a
    // C-string constructor would cut or misread.
    const QByteArray bytes("\x00\xff\x80<Tree/>", 10);
    Db::Exec(db, QStringLiteral("UPDATE SYS_BidUser SET UISet = ? WHERE UserID = 1"), {bytes});
    EXPECT_EQ(Db::Scalar(db, QStringLiteral("SELECT UISet FROM SYS_BidUser WHERE UserID = 1")).toByteArray(), bytes);
    // UISet is put back to NULL because the administrator test expects it unset in the shared
    // root.
    Db::Exec(db, QStringLiteral("UPDATE SYS_BidUser SET UISet = NULL WHERE UserID = 1"));
    // Show = 2 is rejected and surfaces as TBidError.
    EXPECT_THROW(Db::Exec(db, QStringLiteral("UPDATE Sys_UserBox SET Show = 2 WHERE BoxID = 1")), TBidError);
    // In SQLite true and false are 1 and 0; box 4 ends at 0, its seeded value, which the
    // administrator test checks.
    Db::Exec(db, QStringLiteral("UPDATE Sys_UserBox SET Show = true WHERE BoxID = 4"));
    Db::Exec(db, QStringLiteral("UPDATE Sys_UserBox SET Show = false WHERE BoxID = 4"));
}

TEST_F(SeededRoot, UniqueNamesAreRefusedTwice)
{
    struct TCase
    {
        const char *database;
        QString first;
        QString second; // refused after `first`
    };
    // Cases with an empty first statement clash with a shipped row. The others insert a row and
    // then a duplicate that differs only in letter case, or repeat a key pair or a JXID.
    const TCase cases[] = {
        {"Bid_SysLib", QStringLiteral(u"INSERT INTO Res_BoxLX (Name) VALUES ('Box')"),
         QStringLiteral(u"INSERT INTO Res_BoxLX (Name) VALUES ('box')")},
        {"Bid_SysLib", QString(), QStringLiteral(u"INSERT INTO Res_BoxLX (Name) VALUES ('回收箱')")},
        {"Bid_UserLib", QStringLiteral(u"INSERT INTO Sys_UserBox (UserID, BoxID, Name) VALUES (1, 7, 'Mine')"),
         QStringLiteral(u"INSERT INTO Sys_UserBox (UserID, BoxID, Name) VALUES (1, 8, 'MINE')")},
        {"Bid_UserLib", QString(), QStringLiteral(u"INSERT INTO Sys_UserBox (UserID, BoxID, Name) VALUES (1, 1, '别的名字')")},
        {"Bid_UserLib", QString(), QStringLiteral(u"INSERT INTO SYS_BidUser (UserName) VALUES ('系统管理员')")},
        {"Bid_UserLib", QString(), QStringLiteral(u"INSERT INTO SYS_ProjectLX (PrjLXName) VALUES ('公路工程')")},
        {"Bid_UserLib", QStringLiteral(u"INSERT INTO SYS_ProjectLX (PrjLXName) VALUES ('Type A')"),
         QStringLiteral(u"INSERT INTO SYS_ProjectLX (PrjLXName) VALUES ('type a')")},
        {"Bid_RSManage", QString(), QStringLiteral(u"INSERT INTO tab_ZWLB (ZWLBName) VALUES ('项目经理')")},
        {"Bid_RSManage", QString(), QStringLiteral(u"INSERT INTO tab_Department (BMName) VALUES ('财务部')")},
        {"Bid_RSManage", QStringLiteral(u"INSERT INTO tab_PrjMember (PID, ZWLBID) VALUES (1, 1)"),
         QStringLiteral(u"INSERT INTO tab_PrjMember (PID, ZWLBID) VALUES (1, 1)")},
        {"Bid_SBManage", QStringLiteral(u"INSERT INTO tab_PrjJX (JXID, Quantity) VALUES (5, 1)"),
         QStringLiteral(u"INSERT INTO tab_PrjJX (JXID, Quantity) VALUES (5, 2)")},
        {"Bid_SBManage", QString(), QStringLiteral(u"INSERT INTO tab_JXLB (JXLBName) VALUES ('土方机械')")},
    };
    for (const TCase &c : cases) {
        const QSqlDatabase db = open(QString::fromLatin1(c.database));
        // A savepoint per case undoes the first insert, so the shared root keeps only its shipped
        // rows.
        Db::Exec(db, QStringLiteral("SAVEPOINT t"));
        if (!c.first.isEmpty())
            Db::Exec(db, c.first);
        EXPECT_THROW(Db::Exec(db, c.second), TBidError) << qPrintable(c.second);
        // ROLLBACK TO undoes the writes but leaves the savepoint open, and RELEASE then ends it.
        Db::Exec(db, QStringLiteral("ROLLBACK TO t"));
        Db::Exec(db, QStringLiteral("RELEASE t"));
    }
    // A name is unique within a user only: another user may use it.
    const QSqlDatabase db = open(QStringLiteral("Bid_UserLib"));
    Db::Exec(db, QStringLiteral("SAVEPOINT t"));
    // User 2 may reuse both BoxID 1 and the name of the administrator's first box, so uniqueness
    // holds within one user.
    Db::Exec(db, QStringLiteral(u"INSERT INTO Sys_UserBox (UserID, BoxID, Name) VALUES (2, 1, '当前标书箱')"));
    Db::Exec(db, QStringLiteral("ROLLBACK TO t"));
    Db::Exec(db, QStringLiteral("RELEASE t"));
}

TEST_F(SeededRoot, TheAdministratorHasTheSixStandardBoxes)
{
    const QSqlDatabase db = open(QStringLiteral("Bid_UserLib"));
    // The last column is 1 when UISet is NULL, the state the byte test restores.
    QSqlQuery user = Db::Exec(db, QStringLiteral("SELECT UserID, UserName, UserPW, IsSys, UISet IS NULL FROM SYS_BidUser"));
    ASSERT_TRUE(user.next());
    const int adminId = user.value(0).toInt();
    EXPECT_EQ(user.value(1).toString(), QStringLiteral(u"系统管理员"));
    // NULL and an empty string both read as a value equal to QString(), so either counts as no
    // password.
    EXPECT_EQ(user.value(2).toString(), QString()); // no password
    EXPECT_EQ(user.value(3).toInt(), 1);
    EXPECT_EQ(user.value(4).toInt(), 1);
    EXPECT_FALSE(user.next()) << "only the administrator";

    struct TBox { int boxId; QString name; int show; };
    const TBox expected[] = {
        {1, QStringLiteral(u"当前标书箱"), 1}, {2, QStringLiteral(u"素材箱"), 1}, {3, QStringLiteral(u"回收箱"), 1},
        {4, QStringLiteral(u"共享箱"), 0},     {5, QStringLiteral(u"存档箱"), 0}, {6, QStringLiteral(u"模板箱"), 0},
    };
    // rowid order is insertion order, so the six boxes must have been seeded in BoxID order.
    QSqlQuery boxes = Db::Exec(db, QStringLiteral("SELECT UserID, BoxID, Name, SM, Show, InOrder, IsSys, "
                                                  "StructData IS NULL FROM Sys_UserBox ORDER BY rowid"));
    for (const TBox &box : expected) {
        ASSERT_TRUE(boxes.next());
        EXPECT_EQ(boxes.value(0).toInt(), adminId);
        EXPECT_EQ(boxes.value(1).toInt(), box.boxId);
        EXPECT_EQ(boxes.value(2).toString(), box.name);
        // SM equals Name, InOrder equals BoxID, and every box is a system box.
        EXPECT_EQ(boxes.value(3).toString(), box.name);
        EXPECT_EQ(boxes.value(4).toInt(), box.show) << qPrintable(box.name);
        EXPECT_EQ(boxes.value(5).toInt(), box.boxId);
        EXPECT_EQ(boxes.value(6).toInt(), 1);
        // The current bid box holds the sample project; the others start empty.
        EXPECT_EQ(boxes.value(7).toInt(), box.boxId == 1 ? 0 : 1) << qPrintable(box.name);
    }
    // Exactly six boxes exist: the administrator has no extra rows.
    EXPECT_FALSE(boxes.next());

    const QStringList wantedTypes = {QStringLiteral(u"房屋建筑工程"), QStringLiteral(u"市政公用工程"), QStringLiteral(u"公路工程"),
                                     QStringLiteral(u"水利水电工程"), QStringLiteral(u"机电安装工程"), QStringLiteral(u"装饰装修工程"),
                                     QStringLiteral(u"园林绿化工程")};
    // Each shipped project type appears exactly once.
    for (const QString &type : wantedTypes)
        EXPECT_EQ(Db::Scalar(db, QStringLiteral("SELECT count(*) FROM SYS_ProjectLX WHERE PrjLXName = ?"), {type}).toInt(), 1)
            << qPrintable(type);
}

TEST_F(SeededRoot, TheSystemLibraryHasItsSpecialAndResourceBoxes)
{
    const QSqlDatabase db = open(QStringLiteral("Bid_SysLib"));
    // Every box row is read ordered by display order, and each must be shown.
    QSqlQuery q = Db::Exec(db, QStringLiteral("SELECT Name, Show, IsSys, StructData IS NULL, InOrder FROM Res_BoxLX ORDER BY InOrder"));
    QStringList names;
    // A repeated InOrder would collapse in the set, making it smaller than the list of names.
    QSet<int> orders;
    while (q.next()) {
        names.append(q.value(0).toString());
        orders.insert(q.value(4).toInt());
        EXPECT_EQ(q.value(1).toInt(), 1) << qPrintable(names.last());
        // The two special boxes are found by name: they cannot be renamed or
        // deleted, and start empty; the resource boxes carry sample chapters.
        if (names.last() == u"封面箱" || names.last() == u"回收箱") {
            EXPECT_EQ(q.value(2).toInt(), 1);
            EXPECT_EQ(q.value(3).toInt(), 1) << qPrintable(names.last());
        } else {
            EXPECT_EQ(q.value(3).toInt(), 0) << qPrintable(names.last());
        }
    }
    EXPECT_EQ(orders.size(), names.size()) << "display orders are distinct";
    for (const QString &name : {QStringLiteral(u"封面箱"), QStringLiteral(u"回收箱"), QStringLiteral(u"技术标"),
                                QStringLiteral(u"商务标"), QStringLiteral(u"资格审查")})
        EXPECT_TRUE(names.contains(name)) << qPrintable(name);
}

TEST_F(SeededRoot, ToolLibrariesShipSensibleReferenceData)
{
    struct TCheck { const char *database; const char *sql; int atLeast; };
    // Each query counts rows that are usable; each library has some and none is unusable.
    const TCheck checks[] = {
        {"Bid_YSJS", "SELECT count(*) FROM tab_SGXC WHERE YSName <> '' AND Unit <> '' AND DE > 0", 20},
        {"Bid_YSJS", "SELECT count(*) FROM tab_SGJX WHERE YSName <> '' AND Unit <> '' AND DE > 0", 20},
        {"Bid_YDJS", "SELECT count(*) FROM tab_DDDevice WHERE DeviceName <> '' AND Power > 0", 15},
        {"Bid_YDJS", "SELECT count(*) FROM tab_DHDevice WHERE DeviceName <> '' AND Power > 0", 5},
        {"Bid_YDJS", "SELECT count(*) FROM tab_InZMItem WHERE YDName <> '' AND Power > 0 AND Unit = 1", 15},
        {"Bid_YDJS", "SELECT count(*) FROM tab_OutZMItem WHERE YDName <> '' AND Power > 0 AND Unit IN (1, 2)", 10},
        {"Bid_RSManage", "SELECT count(*) FROM tab_ZWLB WHERE ZWLBName <> ''", 10},
        {"Bid_RSManage", "SELECT count(*) FROM tab_Department WHERE BMName <> ''", 5},
        {"Bid_SBManage", "SELECT count(*) FROM tab_JXLB WHERE JXLBName <> ''", 10},
    };
    for (const TCheck &c : checks) {
        const QSqlDatabase db = open(QString::fromLatin1(c.database));
        const QString sql = QString::fromLatin1(c.sql);
        // The table is the fourth space-separated word of each query, e.g. "tab_SGXC" in "SELECT
        // count(*) FROM tab_SGXC WHERE …", so every check query has to keep that shape.
        const QString table = sql.section(u' ', 3, 3);
        const int usable = Db::Scalar(db, sql).toInt();
        EXPECT_GE(usable, c.atLeast) << c.sql;
        // The usable count must equal the table's total count, so no shipped row fails the check.
        EXPECT_EQ(usable, Db::Scalar(db, QStringLiteral("SELECT count(*) FROM ") + table).toInt()) << c.sql;
    }
    // A new electricity scheme starts with the usual coefficients.
    const QSqlDatabase yd = open(QStringLiteral("Bid_YDJS"));
    Db::Exec(yd, QStringLiteral("SAVEPOINT t"));
    // A new scheme takes only the column defaults; the read below takes the first row, which is
    // this one only while the seeded root has no schemes.
    Db::Exec(yd, QStringLiteral("INSERT INTO tab_YDFA DEFAULT VALUES"));
    QSqlQuery q = Db::Exec(yd, QStringLiteral("SELECT JSFS, JSRate, K, K1, K2, K3, K4, Cos, FAName FROM tab_YDFA"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 10);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 1.07);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 0.8);
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 0.7);
    EXPECT_EQ(q.value(8).toString(), QString());
    // The query is finished before the rollback, so no statement on this connection is still
    // reading tab_YDFA.
    q = QSqlQuery();
    Db::Exec(yd, QStringLiteral("ROLLBACK TO t"));
    // Releasing the savepoint leaves the shared root without the inserted scheme.
    Db::Exec(yd, QStringLiteral("RELEASE t"));
}

} // namespace
