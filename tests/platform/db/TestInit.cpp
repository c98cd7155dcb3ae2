// Creating and upgrading an installation root: the set-up's seeding, its
// refusal to touch existing databases, all-or-nothing creation, the CLI, and
// upgrades step by step with rollback.
#include "DbTestSupport.h"
#include "support/RunCli.h"

#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/DbFolderLock.h"
#include "platform/db/InstallationRoot.h"
#include "platform/db/SqlScript.h"

#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Every database file of a root lives in its Data subfolder, so each check of what seeding or
// upgrading made or left behind lists or opens files through this path.
QString dataOf(const QString &root)
{
    return QDir(root).filePath(QStringLiteral("Data"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first so nested share paths such as "标书样式库/样式.dotx" can be written;
    // the ASSERT_TRUE below only returns from this void helper when the open fails, and the
    // calling test goes on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file fails a comparison
    // with any non-empty expected content instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the shipped defaults that a test may change.
QString copyOfShare(const QTemporaryDir &dir)
{
    // Every file under the shipped share is recreated at the same relative path under dir/share,
    // so a test can add or break step scripts without touching the share other tests read.
    const QString target = dir.filePath(QStringLiteral("share"));
    const QDir source(DbTest::ShareDir());
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = QDir(target).filePath(source.relativeFilePath(from));
        QDir().mkpath(QFileInfo(to).absolutePath());
        // QFile::copy does not overwrite an existing target; here the target folder is new in a
        // fresh temporary directory, so every copy lands.
        QFile::copy(from, to);
    }
    return target;
}

int version(const QString &root, const QString &name)
{
    // The version is read from SchemaInfo inside the file itself, which records how many step
    // scripts were applied to that database.
    Db::TScopedConnection c(Db::DatabaseFile(dataOf(root), name), false);
    return Db::Scalar(c.db(), QStringLiteral("SELECT Version FROM SchemaInfo")).toInt();
}

TEST(InstallationRoot, SeedingMakesEveryDatabaseAndCopiesTheShippedFolders)
{
    QTemporaryDir dir;
    const QString share = copyOfShare(dir);
    writeFile(QDir(share).filePath(QStringLiteral(u"help/index.html")), "<html>帮助</html>");
    writeFile(QDir(share).filePath(QStringLiteral(u"标书样式库/样式.dotx")), "style");
    const QString root = dir.filePath(QStringLiteral("root"));

    // The root folder does not exist yet, so seeding has to create the root and its Data folder as
    // well as the files.
    Db::SeedInstallationRoot(root, share);

    // One "<name>.db" per installation database, sorted because the folder listing is compared in
    // order; an exact match also proves no temporary file was left beside them.
    QStringList expected;
    for (const QString &name : Db::InstallationDatabases())
        expected.append(name + QStringLiteral(".db"));
    expected.sort();
    EXPECT_EQ(DbTest::FolderFiles(dataOf(root)), expected) << "no temporary file is left";
    EXPECT_EQ(readFile(QDir(root).filePath(QStringLiteral(u"help/index.html"))), QByteArray("<html>帮助</html>"));
    EXPECT_EQ(readFile(QDir(root).filePath(QStringLiteral(u"标书样式库/样式.dotx"))), QByteArray("style"));
    EXPECT_FALSE(QFileInfo::exists(QDir(root).filePath(QStringLiteral("db")))) << "schemas stay in the share folder";
    // The program's own opening accepts every file.
    for (const QString &name : Db::InstallationDatabases()) {
        // The same connection name is reused for each file, so each one is closed before the next
        // is opened.
        Db::Open(QStringLiteral("seeded"), Db::DatabaseFile(dataOf(root), name));
        Db::Close(QStringLiteral("seeded"));
    }
}

TEST(InstallationRoot, ARootWithDatabasesIsNeverTouched)
{
    const struct
    {
        const char *file;
    } cases[] = {{"Bid_UserLib.db"}, {"Bid_SGJS.db"}, {"Bid_UserLib.mdb"}, {"other.DB"}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString existing = QDir(dataOf(dir.path())).filePath(QString::fromLatin1(c.file));
        writeFile(existing, "precious");
        try {
            Db::SeedInstallationRoot(dir.path(), DbTest::ShareDir());
            ADD_FAILURE() << "seeded over " << c.file;
        } catch (const TBidError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(u"安装目录中已经有数据库，不能重新初始化"))) << qPrintable(e.message());
        }
        // After the refusal the existing file keeps its bytes and is still the only entry in Data.
        EXPECT_EQ(readFile(existing), QByteArray("precious"));
        EXPECT_EQ(DbTest::FolderFiles(dataOf(dir.path())), QStringList{QString::fromLatin1(c.file)});
    }
}

TEST(InstallationRoot, TheStartSetsUpAFileRootOnceAndAServerRootWithoutDatabaseFiles)
{
    QTemporaryDir dir;
    int asked = 0;
    // The share is handed over as a callable, and the counter shows whether PrepareRootForStart
    // needed the shipped folders at all on a given call.
    const auto share = [&asked] {
        ++asked;
        return DbTest::ShareDir();
    };
    // An empty root of files: every database, once.
    const QString files = dir.filePath(QStringLiteral("files"));
    Db::PrepareRootForStart(files, share);
    EXPECT_EQ(DbTest::FolderFiles(dataOf(files)).size(), Db::InstallationDatabases().size());
    // A root that already has its databases is left alone: the share callable is not called again,
    // so asked stays 1.
    Db::PrepareRootForStart(files, share);
    EXPECT_EQ(asked, 1) << "a set-up root is left alone";

    // A root whose settings name a server: the shipped folders, no database file.
    const QString server = dir.filePath(QStringLiteral("server"));
    // These settings name a server engine, host, database and user; with them the start copies the
    // shipped folders but makes no file in Data.
    writeFile(QDir(server).filePath(QStringLiteral("settings.ini")),
              "[Server]\nEngine=PostgreSQL\nHost=/nowhere\nDatabase=tendrix\nUser=tendrix\n");
    Db::PrepareRootForStart(server, share);
    EXPECT_TRUE(QFileInfo::exists(QDir(server).filePath(QStringLiteral("Template/Normal.dotx"))));
    EXPECT_TRUE(DbTest::FolderFiles(dataOf(server)).isEmpty());
    Db::PrepareRootForStart(server, share);
    EXPECT_EQ(asked, 2) << "the shipped folders are copied on the first start only";

    // Settings that name a server incompletely stop the start with their message.
    writeFile(QDir(server).filePath(QStringLiteral("settings.ini")), "[Server]\nEngine=PostgreSQL\nHost=/nowhere\n");
    try {
        // Without Database and User the server settings are incomplete, and the start stops with a
        // message containing "不完整" instead of falling back to database files.
        Db::PrepareRootForStart(server, share);
        ADD_FAILURE() << "incomplete server settings were taken";
    } catch (const TBidError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"不完整"))) << qPrintable(e.message());
    }
    EXPECT_TRUE(DbTest::FolderFiles(dataOf(server)).isEmpty());
}

TEST(InstallationRoot, AFailingSchemaLeavesNoDatabaseBehind)
{
    QTemporaryDir dir;
    const QString share = copyOfShare(dir);
    // The fifth database cannot be made.
    writeFile(QDir(share).filePath(QStringLiteral("db/Bid_RSManage/001-create.sql")),
              "CREATE TABLE tab_ZWLB (ZWLBID INTEGER PRIMARY KEY);\nINSERT INTO no_such_table VALUES (1);\n");
    // Creation must be all-or-nothing both when seeding makes the Data folder and when an empty
    // Data folder already exists.
    for (const bool dataExists : {false, true}) {
        const QString root = dir.filePath(dataExists ? QStringLiteral("with-data") : QStringLiteral("fresh"));
        if (dataExists)
            QDir().mkpath(dataOf(root));
        try {
            Db::SeedInstallationRoot(root, share);
            ADD_FAILURE() << "a broken schema was seeded";
        } catch (const TBidError &e) {
            // The error names both the database being made and the table from the failing
            // statement, so the broken script can be found from the message.
            EXPECT_TRUE(e.message().contains(QStringLiteral("Bid_RSManage"))) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"))) << qPrintable(e.message());
        }
        // Databases made before Bid_RSManage failed are removed as well, leaving Data empty or
        // absent.
        EXPECT_EQ(DbTest::FolderFiles(dataOf(root)), QStringList()) << "data folder existed: " << dataExists;
        // No half-built data folder either (the shipped folders may have been copied).
        EXPECT_EQ(QDir(root).entryList({QStringLiteral("Data*"), QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  dataExists ? QStringList{QStringLiteral("Data")} : QStringList());
    }
    // With the schema repaired the same root is seeded.
    QFile::remove(QDir(share).filePath(QStringLiteral("db/Bid_RSManage/001-create.sql")));
    // The broken script is removed first because QFile::copy will not replace it.
    QFile::copy(QDir(DbTest::ShareDir()).filePath(QStringLiteral("db/Bid_RSManage/001-create.sql")),
                QDir(share).filePath(QStringLiteral("db/Bid_RSManage/001-create.sql")));
    // The same root that failed before is seeded now, so the failed attempt left nothing that
    // blocks a retry.
    Db::SeedInstallationRoot(dir.filePath(QStringLiteral("fresh")), share);
    // 8 must equal the number of installation databases, since a seeded Data folder holds one file
    // for each.
    EXPECT_EQ(DbTest::FolderFiles(dataOf(dir.filePath(QStringLiteral("fresh")))).size(), 8);
}

TEST(InstallationRoot, CliInitCreatesARootAndRefusesItTheSecondTime)
{
    QTemporaryDir dir;
    // A root path with a space and non-ASCII characters checks that the CLI receives it as one
    // argument.
    const QString root = dir.filePath(QStringLiteral(u"安装 目录"));
    const TCliRun first = RunCli({QStringLiteral("init"), root});
    EXPECT_EQ(first.code, 0) << qPrintable(first.err);
    EXPECT_TRUE(first.out.contains(QStringLiteral(u"已建立安装目录"))) << qPrintable(first.out);
    EXPECT_TRUE(QFileInfo::exists(Db::DatabaseFile(dataOf(root), QStringLiteral("Bid_UserLib"))));

    // The bytes are kept so the refused second init can be shown to leave the database unchanged.
    const QByteArray before = readFile(Db::DatabaseFile(dataOf(root), QStringLiteral("Bid_UserLib")));
    const TCliRun second = RunCli({QStringLiteral("init"), root});
    EXPECT_NE(second.code, 0);
    EXPECT_TRUE(second.err.contains(QStringLiteral(u"安装目录中已经有数据库，不能重新初始化"))) << qPrintable(second.err);
    EXPECT_EQ(readFile(Db::DatabaseFile(dataOf(root), QStringLiteral("Bid_UserLib"))), before);

    const TCliRun upgrade = RunCli({QStringLiteral("upgrade"), root});
    EXPECT_EQ(upgrade.code, 0) << qPrintable(upgrade.err);
    // Just after init every database is already current; version 4 follows from the share holding
    // four step scripts for Bid_UserLib.
    EXPECT_TRUE(upgrade.out.contains(QStringLiteral(u"Bid_UserLib: 已是最新（版本 4）"))) << qPrintable(upgrade.out);
    // Upgrading a root that does not exist ends with a non-zero exit code.
    EXPECT_NE(RunCli({QStringLiteral("upgrade"), dir.filePath(QStringLiteral("nothing"))}).code, 0);
}

TEST(InstallationRoot, UpgradeAppliesPendingStepsEachAllOrNothing)
{
    QTemporaryDir dir;
    const QString share = copyOfShare(dir);
    const QString root = dir.filePath(QStringLiteral("root"));
    Db::SeedInstallationRoot(root, share);
    {
        Db::TScopedConnection c(Db::DatabaseFile(dataOf(root), QStringLiteral("Bid_YDJS")), false);
        // A user row added before the upgrade must survive it, showing that steps change the
        // schema in place and do not recreate the file.
        Db::Exec(c.db(), QStringLiteral(u"INSERT INTO tab_YDFA (FAName) VALUES ('保留的方案')"));
    }
    // A deleted database file is made again by the upgrade and brought to its last shipped
    // version, which the end of this test checks.
    QFile::remove(Db::DatabaseFile(dataOf(root), QStringLiteral("Bid_SGJS")));

    // Step 2 works; step 3 fails half way and must leave no trace of itself.
    const QString steps = QDir(share).filePath(QStringLiteral("db/Bid_YDJS/"));
    // The ';' inside the string literal must not split the statement; the stored Note "a;b" proves
    // the script was split correctly.
    writeFile(steps + QStringLiteral("002-notes.sql"), "CREATE TABLE tab_Notes (FAID INTEGER, Note TEXT);\n"
                                                       "INSERT INTO tab_Notes VALUES (1, 'a;b');\n");
    // Step 3 changes the table and then fails, so its ALTER must be rolled back with the rest of
    // the step.
    writeFile(steps + QStringLiteral("003-broken.sql"), "ALTER TABLE tab_Notes ADD COLUMN Extra TEXT;\n"
                                                        "INSERT INTO tab_Missing VALUES (1);\n");
    try {
        Db::UpgradeInstallationRoot(root, share);
        ADD_FAILURE() << "a broken step was applied";
    } catch (const TBidError &e) {
        // The error names the failing script file.
        EXPECT_TRUE(e.message().contains(QStringLiteral("003-broken.sql"))) << qPrintable(e.message());
    }
    // Version 2 means step 2 stayed committed while step 3 was undone as a whole: each step is its
    // own all-or-nothing unit.
    EXPECT_EQ(version(root, QStringLiteral("Bid_YDJS")), 2);
    {
        Db::TScopedConnection c(Db::DatabaseFile(dataOf(root), QStringLiteral("Bid_YDJS")), false);
        // Only FAID and Note: the Extra column added by the failed step is gone.
        EXPECT_EQ(DbTest::Columns(c.db(), QStringLiteral("tab_Notes")), (QStringList{QStringLiteral("FAID"), QStringLiteral("Note")}));
        EXPECT_EQ(Db::Scalar(c.db(), QStringLiteral("SELECT Note FROM tab_Notes")).toString(), QStringLiteral("a;b"));
        EXPECT_EQ(Db::Scalar(c.db(), QStringLiteral("SELECT FAName FROM tab_YDFA")).toString(), QStringLiteral(u"保留的方案"));
    }

    // Repaired, the upgrade goes on from step 3.
    writeFile(steps + QStringLiteral("003-broken.sql"), "ALTER TABLE tab_Notes ADD COLUMN Extra TEXT;\n");
    // The result holds one entry per database the upgrade touched, with the versions before and
    // after; Bid_YDJS is found by name.
    const QList<Db::TUpgradeStep> result = Db::UpgradeInstallationRoot(root, share);
    const auto ys = std::find_if(result.begin(), result.end(), [](const Db::TUpgradeStep &s) { return s.database == u"Bid_YDJS"; });
    ASSERT_NE(ys, result.end());
    EXPECT_EQ(ys->fromVersion, 2);
    EXPECT_EQ(ys->toVersion, 3);
    EXPECT_EQ(version(root, QStringLiteral("Bid_YDJS")), 3);
    EXPECT_TRUE(QFileInfo::exists(Db::DatabaseFile(dataOf(root), QStringLiteral("Bid_SGJS")))) << "missing file made again";
    EXPECT_EQ(version(root, QStringLiteral("Bid_SGJS")), 1);

    // A file newer than the program is refused, not downgraded.
    QFile::remove(steps + QStringLiteral("003-broken.sql"));
    // With step 3 removed the program's last step for Bid_YDJS is 2, while the file is at 3; the
    // upgrade throws and the file stays at version 3.
    EXPECT_THROW(Db::UpgradeInstallationRoot(root, share), TBidError);
    EXPECT_EQ(version(root, QStringLiteral("Bid_YDJS")), 3);
}

TEST(InstallationRoot, UpgradeWaitsForEveryProgramToLeave)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    Db::SeedInstallationRoot(root, DbTest::ShareDir());
    {
        // A shared lock on the Data folder stands for a program that is still running, and the
        // upgrade refuses to replace files while it is held.
        DbTest::TForeignLock running(dataOf(root), LOCK_SH);
        ASSERT_TRUE(running.ok());
        try {
            Db::UpgradeInstallationRoot(root, DbTest::ShareDir());
            ADD_FAILURE() << "upgraded under a running program";
        } catch (const TBidError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(u"标书系统正在使用这些数据库"))) << qPrintable(e.message());
        }
    }
    // Once that lock is released the same upgrade succeeds.
    EXPECT_NO_THROW(Db::UpgradeInstallationRoot(root, DbTest::ShareDir()));
}

TEST(InstallationRoot, AFileOfAnotherDatabaseIsRefused)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    Db::SeedInstallationRoot(root, DbTest::ShareDir());
    const QString user = Db::DatabaseFile(dataOf(root), QStringLiteral("Bid_UserLib"));
    QFile::remove(user);
    // The copy still records itself as Bid_YSJS, so the upgrade refuses it under the name
    // Bid_UserLib.
    QFile::copy(Db::DatabaseFile(dataOf(root), QStringLiteral("Bid_YSJS")), user);
    try {
        Db::UpgradeInstallationRoot(root, DbTest::ShareDir());
        ADD_FAILURE() << "accepted a swapped file";
    } catch (const TBidError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"是数据库 Bid_YSJS，不是 Bid_UserLib"))) << qPrintable(e.message());
    }
}

TEST(SqlScript, StatementsAreSplitTheWaySQLiteReadsThem)
{
    // Semicolons inside line comments, block comments, quoted strings and a trigger body do not
    // end a statement; two statements on one line are split; a trailing comment adds nothing. The
    // result is 4 statements: CREATE, both INSERTs and the trigger.
    const QStringList statements = Db::SplitSqlScript(QStringLiteral(
        "-- a comment; with a semicolon\n"
        "CREATE TABLE t (a TEXT DEFAULT ';');\n"
        "/* block; comment */\n"
        "INSERT INTO t VALUES ('x;y'); INSERT INTO t VALUES (\"q\");\n"
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = 'z'; END;\n"
        "-- trailing comment\n"));
    ASSERT_EQ(statements.size(), 4);
    EXPECT_TRUE(statements[0].endsWith(QStringLiteral("DEFAULT ';');")));
    // A block comment before a statement stays attached to that statement's text.
    EXPECT_EQ(statements[1], QStringLiteral("/* block; comment */\nINSERT INTO t VALUES ('x;y');"));
    EXPECT_TRUE(statements[3].startsWith(QStringLiteral("CREATE TRIGGER")));
    EXPECT_TRUE(statements[3].endsWith(QStringLiteral("END;")));
    // Text after the last ';' that is not a comment is a statement without its terminator, and the
    // whole script is refused.
    EXPECT_THROW(Db::SplitSqlScript(QStringLiteral("SELECT 1; SELECT 2")), TBidError);
}

} // namespace
