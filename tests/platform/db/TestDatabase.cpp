// Opening database files and write transactions.
#include "DbTestSupport.h"

#include "platform/core/BidError.h"
#include "platform/db/Database.h"

#include <QSqlDriver>

#include <functional>

#include <gtest/gtest.h>

namespace {

class DatabaseFile : public ::testing::Test
{
protected:
    // Closes both connection names the tests open, so a failed test cannot hand a connection on to
    // the next one.
    void TearDown() override
    {
        Db::Close(QStringLiteral("main"));
        Db::Close(QStringLiteral("other"));
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString makeDatabase(const QString &name)
    {
        // Table t gets one row with id 1, which the duplicate key in the rollback test reuses.
        Db::TScopedConnection c(path(name), true);
        Db::Exec(c.db(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
        Db::Exec(c.db(), QStringLiteral("INSERT INTO t (v) VALUES ('one')"));
        return path(name);
    }

    QTemporaryDir m_dir;
};

TEST_F(DatabaseFile, AMissingDamagedOrEmptyFileGivesAClearError)
{
    struct TCase
    {
        const char *name;
        QByteArray bytes; // empty name: no file at all
        QString message;
    };
    // Deterministic bytes that do not begin with the SQLite header.
    QByteArray garbage(8192, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) & 0xff);
    // Only the SQLite header text, without its terminating zero and with nothing after it.
    QByteArray truncatedHeader("SQLite format 3");
    // QByteArray("") is empty but not null, so an empty file is written. Only QByteArray() means
    // that no file is created.
    const TCase cases[] = {
        {"missing.db", QByteArray(), QStringLiteral(u"数据库文件不存在：")},
        {"garbage.db", garbage, QStringLiteral(u"数据库文件打不开：")},
        {"header.db", truncatedHeader, QStringLiteral(u"数据库文件打不开：")},
        {"empty.db", QByteArray(""), QStringLiteral(u"数据库文件是空的（已损坏）：")},
    };
    for (const TCase &c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        if (!c.bytes.isNull()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        try {
            Db::Open(QStringLiteral("main"), file);
            ADD_FAILURE() << c.name << " opened";
        } catch (const TBidError &e) {
            EXPECT_TRUE(e.message().startsWith(c.message)) << c.name << ": " << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(file)) << qPrintable(e.message());
        }
        // A failed open must remove the connection it added.
        EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("main"))) << "no connection is left behind";
        // Opening must neither rewrite a bad file nor create a missing one.
        if (!c.bytes.isNull()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.bytes) << c.name << " was changed";
        } else {
            EXPECT_FALSE(QFileInfo::exists(file)) << "opening never creates a file";
        }
    }
}

TEST_F(DatabaseFile, AWriteTransactionRollsBackWhenItsWorkFails)
{
    const QSqlDatabase db = Db::Open(QStringLiteral("main"), makeDatabase(QStringLiteral("a.db")));
    try {
        Db::TWriteTransaction transaction(db);
        Db::Exec(db, QStringLiteral("INSERT INTO t (v) VALUES ('two')"));
        // id 1 already exists, so Exec throws before commit. The transaction's destructor then
        // rolls back and takes the 'two' row with it, which keeps the count at 1.
        Db::Exec(db, QStringLiteral("INSERT INTO t (id, v) VALUES (1, 'duplicate key')"));
        transaction.commit();
        ADD_FAILURE() << "the duplicate key was accepted";
    } catch (const TBidError &) {
    }
    EXPECT_EQ(Db::Scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
    EXPECT_TRUE(db.driver()->hasFeature(QSqlDriver::Transactions));

    {
        // A committed transaction keeps its row, which brings the count to 2.
        Db::TWriteTransaction transaction(db);
        Db::Exec(db, QStringLiteral("INSERT INTO t (v) VALUES ('two')"));
        transaction.commit();
    }
    EXPECT_EQ(Db::Scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
}

TEST_F(DatabaseFile, AWriteTransactionHoldsTheWriteLockFromItsStart)
{
    const QString file = makeDatabase(QStringLiteral("a.db"));
    const QSqlDatabase db = Db::Open(QStringLiteral("main"), file);
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    other.setDatabaseName(file);
    // A zero busy timeout makes other fail at once instead of waiting for the lock.
    other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    ASSERT_TRUE(other.open());

    // The write lock is taken when the transaction is constructed, before any statement runs, so
    // other's BEGIN IMMEDIATE is refused.
    Db::TWriteTransaction transaction(db); // nothing written yet
    EXPECT_THROW(Db::Exec(other, QStringLiteral("BEGIN IMMEDIATE")), TBidError);
    // Readers go on meanwhile (write-ahead log).
    EXPECT_EQ(Db::Scalar(other, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
    transaction.commit();
    // After the commit the lock is free again, and the ROLLBACK ends other's own transaction.
    EXPECT_NO_THROW(Db::Exec(other, QStringLiteral("BEGIN IMMEDIATE")));
    Db::Exec(other, QStringLiteral("ROLLBACK"));
    // Dropping this handle before TearDown lets Db::Close remove the connection while no copy of
    // it is still in use.
    other = QSqlDatabase();
}

TEST_F(DatabaseFile, EngineFailuresAreToldInTheSystemsWords)
{
    const QString file = makeDatabase(QStringLiteral("a.db"));
    const QSqlDatabase db = Db::Open(QStringLiteral("main"), file);
    // The unique index on v turns inserting 'one' again into a constraint failure.
    Db::Exec(db, QStringLiteral("CREATE UNIQUE INDEX t_v ON t (v)"));
    // A short busy timeout lets the busy case fail quickly.
    Db::Exec(db, QStringLiteral("PRAGMA busy_timeout=20"));
    const QSqlDatabase other = Db::Open(QStringLiteral("other"), file);

    struct Case
    {
        const char *name;
        std::function<void()> run;
        Db::TDbFailure failure;
        QString message;
    } cases[] = {
        {"taken name", [&] { Db::Exec(db, QStringLiteral("INSERT INTO t (v) VALUES ('one')")); },
         Db::TDbFailure::Constraint, QStringLiteral(u"数据与已有的记录冲突（名称重复或不符合数据规则），未能保存。")},
        {"missing table", [&] { Db::Exec(db, QStringLiteral("SELECT * FROM SYS_BidUser")); }, Db::TDbFailure::Schema,
         QStringLiteral(u"数据库中缺少所需的表或字段（SYS_BidUser），可能不是本系统的数据库，或数据库的版本不对。")},
        {"locked by another program",
         [&] {
             Db::Exec(other, QStringLiteral("BEGIN IMMEDIATE"));
             // The destructor ends other's transaction even when the TWriteTransaction below
             // throws, so the lock is not carried into the next case.
             struct TRollback
             {
                 const QSqlDatabase &db;
                 ~TRollback() { QSqlQuery(db).exec(QStringLiteral("ROLLBACK")); }
             } rollback{other};
             Db::TWriteTransaction transaction(db);
         },
         Db::TDbFailure::Busy, QStringLiteral(u"数据库正被其他程序使用，请稍后再试。")},
        {"read-only",
         [&] {
             Db::Exec(db, QStringLiteral("PRAGMA query_only=1"));
             // Switches query_only back off as the lambda unwinds, after the insert has failed as
             // read-only.
             struct TWritable
             {
                 const QSqlDatabase &db;
                 ~TWritable() { QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only=0")); }
             } writable{db};
             Db::Exec(db, QStringLiteral("INSERT INTO t (v) VALUES ('two')"));
         },
         Db::TDbFailure::ReadOnly, QStringLiteral(u"数据库文件不能写入（文件或所在的文件夹是只读的，或没有写入权限）。")},
    };
    for (const Case &c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Db::TDbError &e) {
            // Each failure carries a category, a fixed message in the system's words, and the
            // engine's own text.
            EXPECT_EQ(e.failure(), c.failure) << c.name << ": " << e.engineText().toStdString();
            EXPECT_EQ(e.message(), c.message) << c.name;
            EXPECT_FALSE(e.engineText().isEmpty()) << c.name;
        }
    }
}

} // namespace
