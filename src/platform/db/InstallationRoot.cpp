/*
 * Builds, fills and upgrades the SQLite databases of an installation root from the shipped
 * defaults. Each database is made by createFromSteps, which works in a hidden temporary file
 * beside the target. It applies the schema steps, seeds the outline titles and the sample project,
 * switches to WAL, checks integrity, flushes and renames the file into place without replacing
 * anything. SeedInstallationRoot and UpgradeInstallationRoot load every schema before they write
 * and copy missing shipped files; the upgrade also holds the data folder's exclusive lock. The
 * outline and sample-project text files are parsed into titles with depths, then written as
 * Tree/Node markup with TXMLStreamWriter.
 */
#include "InstallationRoot.h"

#include "Database.h"
#include "Dialect.h"
#include "DbFiles.h"
#include "DbFolderLock.h"
#include "SchemaSteps.h"
#include "ScopedConnection.h"
#include "ServerConnection.h"

#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/markup/TXMLStreamWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QDateTime>
#include <QMap>
#include <QRandomGenerator>

namespace Db {

namespace {

QString dataFolder(const QString &root)
{
    return QDir(root).filePath(QStringLiteral("Data"));
}

// A database file of any kind already in the folder (ours or an earlier version's).
QString existingDatabase(const QString &folder)
{
    // Sorted by name, so the first .db or .mdb file in that order is answered. The suffix is
    // lower-cased, so "A.DB" counts, and hidden files count too; the result is empty when there is
    // none.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString suffix = file.suffix().toLower();
        if (suffix == u"db" || suffix == u"mdb")
            return file.absoluteFilePath();
    }
    return {};
}

QString randomSuffix()
{
    // A random 64-bit number in base 36, at most 13 characters, which gives temporary names beside
    // a target that are unlikely to meet an existing file.
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Copies every file of the shipped folders that the root lacks, each written
// atomically; files already in the root are kept as they are. Returns the
// number of files copied.
int copyShippedFolders(const QString &root, const QString &shareDir)
{
    int copied = 0;
    for (const QString &name : ShippedFolders()) {
        const QDir source(QDir(shareDir).filePath(name));
        // A shipped folder that shareDir lacks is skipped without error.
        if (!source.exists())
            continue;
        const QDir target(QDir(root).filePath(name));
        QDirIterator it(source.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            // The path below the shipped folder is kept, e.g. <share>/help/a/b.html goes to
            // <root>/help/a/b.html.
            const QString to = target.filePath(source.relativeFilePath(from));
            // This skip is what lets an upgrade run the copy again without overwriting a file the
            // root already has or has changed.
            if (QFileInfo::exists(to))
                continue;
            QFile file(from);
            if (!file.open(QIODevice::ReadOnly))
                throw TBidError(QStringLiteral(u"文件不能读取：") + from);
            // The iterator gives only files, so each file's parent folder is made here; an empty
            // shipped folder is not reproduced.
            if (!QDir().mkpath(QFileInfo(to).absolutePath()))
                throw TBidError(QStringLiteral(u"文件夹不能建立：") + QFileInfo(to).absolutePath());
            CommonProc::WriteFileAtomically(to, file.readAll());
            ++copied;
        }
    }
    return copied;
}

// Each Load raises on a bad schema, so a caller that loads first fails before it has written
// anything. The list follows InstallationDatabases' order.
QList<TSchemaSteps> loadAllSteps(const QString &shareDir)
{
    QList<TSchemaSteps> all;
    for (const QString &name : InstallationDatabases())
        all.append(TSchemaSteps::Load(shareDir, name));
    return all;
}

// --- sample material of a new database --------------------------------------
//
// A box's starting titles live in the shipped defaults as a readable outline
// (db/<Name>/outlines/*.txt): a line "@box <box name>", then one title per
// line, two blanks of indentation per level, "#" lines are comments. They are
// written into the box's row as node markup (whole tree, GB18030), the form
// in which the program stores every box.

struct TOutlineTitle
{
    QString text;
    int depth = 0;
};

struct TOutline
{
    QString box;
    QList<TOutlineTitle> titles;
};

// Raises TBidError, with the file and line number, on a tab indent, an odd indent, a jump of more
// than one level or a title before "@box".
TOutline readOutline(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"示例资料文件不能读取：") + path);
    TOutline outline;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    const auto fail = [&path](int line, const QString &what) {
        return TBidError(QStringLiteral(u"示例资料文件有误（") + path + QStringLiteral(u" 第")
                         + QString::number(line) + QStringLiteral(u"行）：") + what);
    };
    // Starting at -1 makes the first title depth 0: a first line indented two blanks (depth 1)
    // fails the check below.
    int previousDepth = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Files with CRLF line ends read the same as LF files.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        // "@box " counts only at the line start. A later @box line replaces the name, and every
        // title of the file goes to the last name given.
        if (line.startsWith(QStringLiteral("@box "))) {
            outline.box = line.mid(5).trimmed();
            continue;
        }
        int blanks = 0;
        while (blanks < line.size() && line[blanks] == u' ')
            ++blanks;
        // Only a tab right after the leading blanks is caught; a tab inside the title is kept in
        // its text.
        if (blanks < line.size() && line[blanks] == u'\t')
            throw fail(i + 1, QStringLiteral(u"缩进只能用空格"));
        if (blanks % 2 != 0)
            throw fail(i + 1, QStringLiteral(u"缩进应为两个空格的倍数"));
        // Four blanks give depth 2, allowed only after a line of depth 1 or more.
        const int depth = blanks / 2;
        if (depth > previousDepth + 1)
            throw fail(i + 1, QStringLiteral(u"缩进比上一行深了不止一级"));
        if (outline.box.isEmpty())
            throw fail(i + 1, QStringLiteral(u"标题之前缺少“@box 箱名”"));
        outline.titles.append({line.trimmed(), depth});
        previousDepth = depth;
    }
    return outline;
}

// The outline as the stored form of a system-library box's tree: title
// nodes with NodeID 0, levels one per depth (never above 8).
QByteArray outlineMarkup(const TOutline &outline, int boxId)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TXMLStreamWriter writer(&buffer);
    writer.WriteTag("Tree", xtkStart, true);
    writer.WriteIntAttribute("BidLibID", 0);
    writer.WriteIntAttribute("BidBoxID", boxId);
    writer.CloseTag(xtkStart);
    // Counts the Node elements started but not yet ended. Before each title, nodes are closed
    // until this equals the title's depth, so the title becomes a child of the last open node one
    // level up.
    int open = 0;
    for (const TOutlineTitle &title : outline.titles) {
        // Depths 0,1,1,0 give: A opened (1), B opened inside A (2), B closed and C opened (2), C
        // and A closed and D opened (1). The final loop closes D.
        for (; open > title.depth; --open)
            writer.WriteTag("Node", xtkEnd);
        writer.WriteTag("Node", xtkStart, true);
        writer.WriteTextAttribute("name", title.text);
        writer.WriteIntAttribute("NodeID", 0);
        // Depth 0 gives level 1; depth 7 or deeper gives 8.
        writer.WriteIntAttribute("NodeLevel", qMin(title.depth + 1, 8));
        writer.WriteIntAttribute("NodeType", 0);
        writer.WriteIntAttribute("FileKind", 0);
        writer.WriteAttribute("Finished", "false");
        writer.WriteAttribute("PageBreak", "false");
        writer.WriteAttribute("Shared", "false");
        writer.CloseTag(xtkStart);
        ++open;
    }
    for (; open > 0; --open)
        writer.WriteTag("Node", xtkEnd);
    writer.WriteTag("Tree", xtkEnd);
    return bytes;
}

// Writes the sample titles of a new system library into its empty boxes.
void seedOutlines(const QSqlDatabase &db, const QString &dbName, const QString &shareDir)
{
    // Only the system library gets outlines, and nothing happens without a share folder.
    if (dbName != u"Bid_SysLib" || shareDir.isEmpty())
        return;
    const QDir folder(QDir(shareDir).filePath(QStringLiteral("db/") + dbName + QStringLiteral("/outlines")));
    // Each outline file fills one box, in file-name order.
    const QStringList files = folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        const TOutline outline = readOutline(folder.filePath(name));
        // An outline without titles leaves its box NULL.
        if (outline.titles.isEmpty())
            continue;
        // Only a box whose StructData is still NULL is filled, so a box that already has a tree is
        // never overwritten.
        QSqlQuery box = Exec(db, QStringLiteral("SELECT BoxID FROM Res_BoxLX WHERE Name = ? AND StructData IS NULL"),
                             {outline.box});
        if (!box.next())
            continue; // no such empty box: nothing to fill
        const int boxId = box.value(0).toInt();
        // The SELECT is finished before the UPDATE on the same table runs.
        box.finish();
        Exec(db, QStringLiteral("UPDATE Res_BoxLX SET StructData = ? WHERE BoxID = ?"),
             {outlineMarkup(outline, boxId), boxId});
    }
}

// --- the sample bid project of a new installation -------------------------------
//
// A new installation's current bid box holds one sample project, so that a
// contractor sees at once what a project looks like and what generating it
// gives. Its outline (sample/project.txt: "@key value" lines for the
// project's information, then one title per line, two blanks a level,
// "title = NAME" for a title with a document) and its documents
// (sample/docs/NAME.docx, written at build time) come from the shipped
// defaults; the project's own document is the blank document.

struct TSampleTitle
{
    QString text;
    int depth = 0;
    QString document; // NAME of sample/docs/NAME.docx, or empty
};

struct TSampleProject
{
    QMap<QString, QString> info; // "project", "type", "unit", "gk", "pbff", ...
    QList<TSampleTitle> titles;
};

TSampleProject readSampleProject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"示例工程文件不能读取：") + path);
    const auto fail = [&path](int line, const QString &what) {
        return TBidError(QStringLiteral(u"示例工程文件有误（") + path + QStringLiteral(u" 第")
                         + QString::number(line) + QStringLiteral(u"行）：") + what);
    };
    TSampleProject project;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    int previousDepth = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        // The key is the text between "@" and the first blank. A bare "@project" raises, and a
        // repeated key keeps its last value.
        if (line.startsWith(u'@')) {
            const qsizetype blank = line.indexOf(u' ');
            if (blank < 0)
                throw fail(i + 1, QStringLiteral(u"项目信息缺少内容"));
            project.info.insert(line.mid(1, blank - 1), line.mid(blank + 1).trimmed());
            continue;
        }
        int blanks = 0;
        // No tab check here: a leading tab is trimmed off, so such a line counts at the depth of
        // its leading blanks.
        while (blanks < line.size() && line[blanks] == u' ')
            ++blanks;
        if (blanks % 2 != 0)
            throw fail(i + 1, QStringLiteral(u"缩进应为两个空格的倍数"));
        const int depth = blanks / 2;
        if (depth > previousDepth + 1)
            throw fail(i + 1, QStringLiteral(u"缩进比上一行深了不止一级"));
        TSampleTitle title;
        title.depth = depth;
        // The last "=" splits, so "a = b = Tech" gives title "a = b" and document "Tech".
        const qsizetype eq = line.lastIndexOf(u'=');
        title.text = (eq < 0 ? line : line.left(eq)).trimmed();
        if (eq >= 0)
            title.document = line.mid(eq + 1).trimmed();
        // Both "Title =" and "= Tech" are rejected.
        if (title.text.isEmpty() || (eq >= 0 && title.document.isEmpty()))
            throw fail(i + 1, QStringLiteral(u"标题或文档名称是空的"));
        project.titles.append(title);
        previousDepth = depth;
    }
    if (project.info.value(QStringLiteral("project")).isEmpty())
        throw TBidError(QStringLiteral(u"示例工程文件缺少“@project 项目名称”：") + path);
    return project;
}

QByteArray readShippedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"示例工程的文档不能读取：") + path);
    return file.readAll();
}

void writeSampleNode(TXMLStreamWriter &writer, const QString &caption, int nodeId, int level, int type)
{
    writer.WriteTag("Node", xtkStart, true);
    writer.WriteTextAttribute("name", caption);
    writer.WriteIntAttribute("NodeID", nodeId);
    writer.WriteIntAttribute("NodeLevel", level);
    writer.WriteIntAttribute("NodeType", type);
    writer.WriteIntAttribute("FileKind", 0);
    writer.WriteAttribute("Finished", "false");
    writer.WriteAttribute("PageBreak", "false");
    writer.WriteAttribute("Shared", "false");
    writer.CloseTag(xtkStart);
}

// Puts the sample project into the administrator's empty current bid box.
void seedSampleProject(const QSqlDatabase &db, const QString &shareDir)
{
    const QDir folder(QDir(shareDir).filePath(QStringLiteral("sample")));
    // Without sample/project.txt there is no sample project, and that is not an error.
    if (shareDir.isEmpty() || !QFileInfo::exists(folder.filePath(QStringLiteral("project.txt"))))
        return;
    // The file is parsed before the checks below, so a faulty project.txt raises even when no
    // project would be written.
    const TSampleProject project = readSampleProject(folder.filePath(QStringLiteral("project.txt")));
    // The administrator is the system user with the lowest UserID; without one nothing is written.
    QSqlQuery admin = Exec(db, QStringLiteral("SELECT UserID FROM SYS_BidUser WHERE IsSys = 1 ORDER BY UserID LIMIT 1"));
    if (!admin.next())
        return;
    const int userId = admin.value(0).toInt();
    admin.finish();
    // The project is written only when that user's box 1 exists and has no tree yet.
    QSqlQuery box = Exec(db, QStringLiteral("SELECT count(*) FROM Sys_UserBox WHERE UserID = ? AND BoxID = 1 AND StructData IS NULL"),
                         {userId});
    if (!box.next() || box.value(0).toInt() == 0)
        return;
    box.finish();
    const QString typeName = project.info.value(QStringLiteral("type"));
    // The project's type must already be a row of SYS_ProjectLX (made by the schema steps);
    // otherwise this raises.
    QSqlQuery type = Exec(db, QStringLiteral("SELECT PrjLXID FROM SYS_ProjectLX WHERE PrjLXName = ?"), {typeName});
    if (!type.next())
        throw TBidError(QStringLiteral(u"示例工程的工程类型不存在：") + typeName);
    const int typeId = type.value(0).toInt();
    type.finish();

    // Compresses the document, stores it as a new row of the user's library and answers the NodeID
    // it got.
    const auto store = [&](const QByteArray &bytes, const QString &keywords) {
        return int(InsertReturningKey(db,
                                      QStringLiteral("INSERT INTO Sys_UserBidLib (UserID, NodeKeyWord, FileData) VALUES (?, ?, ?)"),
                                      {userId, keywords, CommonProc::Compress(bytes)}, QStringLiteral("NodeID")));
    };
    const QString name = project.info.value(QStringLiteral("project"));
    // The blank document's NodeID becomes the project's NodeID in Sys_BidProject and in the tree.
    const int projectId =
        store(readShippedFile(QDir(shareDir).filePath(QStringLiteral("Template/BlankDoc.docx"))), name);
    // Same order as the columns projectGK … projectSBJX below. A key the file lacks gives an empty
    // string, so the 6 leading values plus these 10 always fill the 16 placeholders.
    const QString info[] = {QStringLiteral("gk"),   QStringLiteral("pbff"), QStringLiteral("dsfx"), QStringLiteral("jzcl"),
                            QStringLiteral("tbjh"), QStringLiteral("jcjl"), QStringLiteral("shyj"), QStringLiteral("pbqk"),
                            QStringLiteral("cgjy"), QStringLiteral("sbjx")};
    QVariantList values = {projectId, userId, name, typeId, project.info.value(QStringLiteral("unit")),
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))};
    for (const QString &key : info)
        values.append(project.info.value(key));
    Exec(db, QStringLiteral("INSERT INTO Sys_BidProject (NodeID, UserID, PrjName, PrjLXID, PrjUnit, CreateDate, "
                            "projectGK, projectPBFF, projectDSFX, projectJZCL, projectTBJH, projectJCJL, projectSHYJ, "
                            "projectPBQK, projectCGJY, projectSBJX) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         values);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TXMLStreamWriter writer(&buffer);
    writer.WriteTag("Tree", xtkStart, true);
    writer.WriteIntAttribute("BidLibID", 1);
    writer.WriteIntAttribute("BidBoxID", 1);
    writer.CloseTag(xtkStart);
    // The project node stays open around all titles and is closed after the loop.
    writeSampleNode(writer, name, projectId, -1, 2); // the levels a loaded tree gives them
    int open = 0; // titles open below the project node
    for (const TSampleTitle &title : project.titles) {
        // Same closing rule as outlineMarkup, with depth counted below the project node.
        for (; open > title.depth; --open)
            writer.WriteTag("Node", xtkEnd);
        // Unlike the system-library outline, level is the depth itself (depth 0 gives level 0),
        // capped at 8.
        const int level = qMin(title.depth, 8);
        writeSampleNode(writer, title.text, 0, level, 0);
        ++open;
        if (!title.document.isEmpty()) {
            const QString docx = folder.filePath(QStringLiteral("docs/") + title.document + QStringLiteral(".docx"));
            // A titled document becomes a child node with the same caption and the NodeID its
            // stored file got, closed at once. "Plan = tech" reads sample/docs/tech.docx.
            writeSampleNode(writer, title.text, store(readShippedFile(docx), title.text), level, 1);
            writer.WriteTag("Node", xtkEnd);
        }
    }
    for (; open > 0; --open)
        writer.WriteTag("Node", xtkEnd);
    writer.WriteTag("Node", xtkEnd);
    writer.WriteTag("Tree", xtkEnd);
    // The tree markup is stored as written; only the documents went through Compress.
    Exec(db, QStringLiteral("UPDATE Sys_UserBox SET StructData = ? WHERE UserID = ? AND BoxID = 1"), {bytes, userId});
}

void createFromSteps(const QString &file, const TSchemaSteps &steps, const QString &shareDir = {},
                     bool withSample = false)
{
    const QFileInfo target(file);
    // An existing file is never rebuilt or replaced.
    if (target.exists())
        throw TBidError(QStringLiteral(u"数据库文件已经存在，不能重新建立：") + file);
    const QString folder = target.absolutePath();
    const QString temporary = QDir(folder).filePath(u'.' + target.fileName() + QStringLiteral(".new-") + randomSuffix());
    try {
        {
            // The inner block closes the connection before the side files are looked at, flushed
            // and renamed.
            TScopedConnection connection(temporary, true);
            steps.Apply(connection.db());
            seedOutlines(connection.db(), steps.dbName(), shareDir);
            if (withSample && steps.dbName() == u"Bid_UserLib")
                seedSampleProject(connection.db(), shareDir);
            // WAL is switched on last, so the file is handed over in write-ahead-log mode.
            Exec(connection.db(), QStringLiteral("PRAGMA journal_mode=WAL"));
            QSqlQuery check = Exec(connection.db(), QStringLiteral("PRAGMA integrity_check"));
            // integrity_check answers a single "ok" row when it finds no problem.
            if (!check.next() || check.value(0).toString() != u"ok")
                throw TBidError(QStringLiteral(u"新建的数据库检查有误：") + file);
        }
        // A write-ahead log with content left after the close means pages are not yet in the main
        // file; renaming would leave them behind.
        if (DbFiles::SideFileSize(temporary, QStringLiteral("-wal")) > 0)
            throw TBidError(QStringLiteral(u"新建的数据库的日志不能并入数据库：") + file);
        // Flushed before the rename so the renamed name never points at unwritten data.
        DbFiles::SyncFile(temporary);
        // Fails rather than overwrite if the target appeared meanwhile.
        DbFiles::RenameNoReplace(temporary, file);
    } catch (...) {
        // On any failure the temporary file and its side files go, and the error is passed on.
        DbFiles::RemoveDatabaseFiles(temporary);
        throw;
    }
    DbFiles::RemoveDatabaseFiles(temporary); // its -shm, if SQLite left one
    // Flushes the folder so the rename itself persists.
    DbFiles::SyncFolder(folder);
}

} // namespace

void SeedNewDatabase(const QSqlDatabase &db, const QString &dbName, const QString &shareDir, bool withSample)
{
    // The same seeding, in the same order, that createFromSteps does, here on a connection the
    // caller opened.
    seedOutlines(db, dbName, shareDir);
    if (withSample && dbName == u"Bid_UserLib")
        seedSampleProject(db, shareDir);
}

const QStringList &InstallationDatabases()
{
    // This order is the order of creation and of the upgrade's result entries.
    static const QStringList names = {
        QStringLiteral("Bid_SysLib"),   QStringLiteral("Bid_UserLib"), QStringLiteral("Bid_YSJS"),
        QStringLiteral("Bid_YDJS"),     QStringLiteral("Bid_RSManage"), QStringLiteral("Bid_SBManage"),
        QStringLiteral("Bid_CalcBest"), QStringLiteral("Bid_SGJS"),
    };
    return names;
}

QString DatabaseFile(const QString &dataPath, const QString &name)
{
    // ("/r/Data", "Bid_SysLib") gives "/r/Data/Bid_SysLib.db".
    return QDir(dataPath).filePath(name + QStringLiteral(".db"));
}

const QStringList &ShippedFolders()
{
    static const QStringList names = {QStringLiteral("help"), QStringLiteral("Template"),
                                      QStringLiteral(u"标书样式库")};
    return names;
}

QString FindShareDir(const QString &programDir)
{
    const auto holdsSchemas = [](const QString &dir) {
        // A folder counts as the defaults only when it has db/Bid_UserLib as a folder.
        return QFileInfo(QDir(dir).filePath(QStringLiteral("db/Bid_UserLib"))).isDir();
    };
    const QString fromEnvironment = qEnvironmentVariable("TENDRIX_SHARE");
    // A set variable is final: a wrong folder raises instead of falling back to the program's
    // folders.
    if (!fromEnvironment.isEmpty()) {
        if (!holdsSchemas(fromEnvironment))
            throw TBidError(QStringLiteral(u"TENDRIX_SHARE 所指的文件夹中没有数据库结构文件：") + fromEnvironment);
        return QDir(fromEnvironment).absolutePath();
    }
    // The folder beside the program is tried before the one in the folder above.
    const QStringList candidates = {QDir(programDir).filePath(QStringLiteral("share/tendrix")),
                                    QDir(programDir).filePath(QStringLiteral("../share/tendrix"))};
    for (const QString &dir : candidates) {
        if (holdsSchemas(dir))
            return QDir::cleanPath(QDir(dir).absolutePath());
    }
    throw TBidError(QStringLiteral(u"找不到系统的默认数据（share/tendrix），请设置 TENDRIX_SHARE：") + programDir);
}

void CreateDatabaseFile(const QString &file, const QString &name, const QString &shareDir)
{
    createFromSteps(file, TSchemaSteps::Load(shareDir, name), shareDir);
}

void SeedInstallationRoot(const QString &rootPath, const QString &shareDir)
{
    const QString root = QDir(rootPath).absolutePath();
    const QString data = dataFolder(root);
    if (QFileInfo(root).exists() && !QFileInfo(root).isDir())
        throw TBidError(QStringLiteral(u"安装目录的位置上有一个文件：") + root);
    if (QFileInfo(data).exists() && !QFileInfo(data).isDir())
        throw TBidError(QStringLiteral(u"安装目录的 Data 位置上有一个文件：") + data);
    // Any .db or .mdb file refuses, so a root is never initialised twice.
    const QString existing = existingDatabase(data);
    if (!existing.isEmpty())
        throw TBidError(QStringLiteral(u"安装目录中已经有数据库，不能重新初始化（数据不会被覆盖）：") + existing);

    // Every schema is read and checked before anything is written.
    const QList<TSchemaSteps> all = loadAllSteps(shareDir);
    // Reached only after every schema has loaded.
    if (!QDir().mkpath(root))
        throw TBidError(QStringLiteral(u"安装目录不能建立：") + root);
    // Shipped files are copied before the databases and stay if building a database fails.
    copyShippedFolders(root, shareDir);

    if (!QFileInfo::exists(data)) {
        // All databases are made in a folder of their own that becomes Data
        // in one rename: a root has either all of them or none.
        const QString building = QDir(root).filePath(QStringLiteral(".Data.new-") + randomSuffix());
        if (!QDir().mkdir(building))
            throw TBidError(QStringLiteral(u"文件夹不能建立：") + building);
        try {
            for (const TSchemaSteps &steps : all)
                createFromSteps(DatabaseFile(building, steps.dbName()), steps, shareDir, true);
            // Data appears complete in one rename, or not at all.
            DbFiles::RenameNoReplace(building, data);
        } catch (...) {
            // On failure the building folder and everything in it is removed; Data was never made.
            QDir(building).removeRecursively();
            throw;
        }
        DbFiles::SyncFolder(root);
        return;
    }

    // An existing data folder without databases: each file is made atomically,
    // and the ones made here are removed again when a later one fails.
    QStringList made;
    try {
        for (const TSchemaSteps &steps : all) {
            const QString file = DatabaseFile(data, steps.dbName());
            // Each file is renamed into place only when complete, but earlier files already stand,
            // hence the list below.
            createFromSteps(file, steps, shareDir, true);
            made.append(file);
        }
    } catch (...) {
        for (const QString &file : std::as_const(made))
            DbFiles::RemoveDatabaseFiles(file);
        throw;
    }
}

void PrepareRootForStart(const QString &rootPath, const std::function<QString()> &shareDir)
{
    const QString root = QDir(rootPath).absolutePath();
    const QString data = dataFolder(root);
    // A server root gets no database files; the share folder is asked for only when Template is
    // missing, its first start.
    if (InstallationServer(data).isServer()) {
        if (!QFileInfo::exists(QDir(root).filePath(QStringLiteral("Template"))))
            copyShippedFolders(root, shareDir());
        return;
    }
    // A local root with any database in Data is left as it is.
    if (existingDatabase(data).isEmpty())
        SeedInstallationRoot(root, shareDir());
}

QList<TUpgradeStep> UpgradeInstallationRoot(const QString &rootPath, const QString &shareDir)
{
    const QString root = QDir(rootPath).absolutePath();
    const QString data = dataFolder(root);
    // A root without databases is refused rather than set up here.
    if (existingDatabase(data).isEmpty())
        throw TBidError(QStringLiteral(u"这里不是标书系统的安装目录（Data 文件夹中没有数据库），请先初始化：") + root);
    // Loaded before the lock so a bad schema fails without touching the folder.
    const QList<TSchemaSteps> all = loadAllSteps(shareDir);

    // Held until return, so the shipped-file copy below also runs under the lock; a process that
    // has the databases open makes this fail at once.
    const TDbFolderLock lock = TDbFolderLock::TryExclusive(data);
    if (lock.mode() != TDbFolderLock::TMode::Exclusive)
        throw TBidError(QStringLiteral(u"标书系统正在使用这些数据库，请先退出所有标书系统程序再升级：") + data);

    QList<TUpgradeStep> result;
    for (const TSchemaSteps &steps : all) {
        TUpgradeStep entry;
        entry.database = steps.dbName();
        const QString file = DatabaseFile(data, steps.dbName());
        // A missing database is made without sample material and reports fromVersion 0.
        if (!QFileInfo::exists(file)) {
            createFromSteps(file, steps, shareDir);
            entry.created = true;
            entry.toVersion = steps.latestVersion();
        } else {
            TScopedConnection connection(file, false);
            // Read before Apply, so the entry shows the version the file had.
            entry.fromVersion = TSchemaSteps::InstalledVersion(connection.db(), steps.dbName());
            steps.Apply(connection.db());
            entry.toVersion = steps.latestVersion();
        }
        result.append(entry);
    }
    copyShippedFolders(root, shareDir);
    return result;
}

} // namespace Db
