// The bid check of a project of 300 node documents against a library of 100
// other projects (50 in the current bid box, 50 in the archive), each of 100
// node documents of about a page: the whole command as the window runs it
// (reading the projects from the user library, then every check), with the
// library's full-text index up to date and without it, and the checks alone
// on text already read. About one paragraph in a hundred of the project is a
// near-copy of another project's, one in five comes from the system library
// (whose text is read as well, and not reported).
#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "check/ProjectCheck.h"
#include "library/BidLibGlobals.h"
#include "library/TBidArchiversBox.h"
#include "library/TBidProjectBox.h"
#include "library/TNodeTextIndex.h"
#include "library/TUserBidLib.h"
#include "platform/core/CommonProc.h"
#include "platform/core/TextCodec.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"
#include "platform/word/OpcPackage.h"
#include "users/BidUserManage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// 100 other projects of 100 nodes each give 10,000 stored node files, and the checked project adds
// 300 more.
constexpr int OtherProjects = 100;
constexpr int NodesPerOther = 100;
constexpr int ProjectNodes = 300;
constexpr int ParagraphsPerNode = 8; // about 1,500 characters: a page

// Words of bid text: two and three characters of the trade's common characters.
QStringList Vocabulary()
{
    const QString chars = QStringLiteral(
        u"工程施工基础混凝土钢筋模板脚手架安全质量进度管理措施方案设计监理单位项目经理技术负责人材料设备机械"
        u"检查验收试验记录养护浇筑振捣开挖回填防水屋面砌体砂浆抹灰装饰给水排水电气照明消防通风空调道路"
        u"桥梁隧道市政园林绿化环境保护文明现场临时用电用水排污噪声扬尘控制计划组织协调配合交底培训教育"
        u"应急预案风险识别评价整改落实责任制度标准规范要求合格优良竣工保修服务承诺投标人招标文件报价");
    // A fixed seed gives the same 2,500 words on every run. Each word has 2 or 3 characters, since
    // bounded(2) returns 0 or 1.
    QRandomGenerator random(7);
    QStringList words;
    for (int i = 0; i < 2500; ++i) {
        QString w;
        for (int k = 0, n = 2 + random.bounded(2); k < n; ++k)
            w += chars.at(random.bounded(int(chars.size())));
        words.append(w);
    }
    return words;
}

// A paragraph of 40 to 89 random words, with a punctuation mark after about one word in five and a
// closing full stop.
QString Paragraph(QRandomGenerator &random, const QStringList &words)
{
    // Commas are three of the six marks, so half of the added marks are commas.
    static const QString marks = QStringLiteral(u"，，，。；、");
    QString p;
    for (int i = 0, n = 40 + random.bounded(50); i < n; ++i) {
        p += words.at(random.bounded(int(words.size())));
        if (random.bounded(5) == 0)
            p += marks.at(random.bounded(int(marks.size())));
    }
    return p + u'。';
}

// Packs the paragraphs as a minimal Word document of three parts: content types, the package
// relationship and document.xml, with each paragraph as one run of text.
QByteArray Docx(const QStringList &paragraphs)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                 "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>");
    for (const QString &p : paragraphs)
        xml += QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(p);
    xml += QStringLiteral("<w:sectPr/></w:body></w:document>");
    TOpcPackage package;
    package.setPart(QStringLiteral("[Content_Types].xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    package.setPart(QStringLiteral("_rels/.rels"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    package.setPart(QStringLiteral("word/document.xml"), xml.toUtf8());
    return package.toBytes();
}

// Every node built here is marked Finished.
QString NodeMarkup(const QString &name, int id, int type, const QString &children = QString())
{
    return QStringLiteral("<Node name=\"%1\" NodeID=\"%2\" NodeLevel=\"1\" NodeType=\"%3\" FileKind=\"0\" Finished=\"true\" "
                          "PageBreak=\"false\" Shared=\"false\">%4</Node>")
        .arg(name)
        .arg(id)
        .arg(type)
        .arg(children);
}

// An installation root with the library described above, logged in as the administrator.
struct Library
{
    // Fields are destroyed in reverse order: lib, data, info and finally the temporary root, after
    // the destructor has cleared the globals.
    QTemporaryDir root;
    std::unique_ptr<TBidSysInfo> info;
    std::unique_ptr<TBidData> data;
    std::unique_ptr<TUserBidLib> lib;
    TBidNode *project = nullptr;
    TCheckInput input; // what the command reads, for the checks alone

    Library()
    {
        const QString dataDir = root.path() + QStringLiteral("/Data");
        QDir().mkpath(dataDir);
        // The share folder comes from TENDRIX_SHARE; otherwise it is a path relative to the
        // working folder.
        const QString share = qEnvironmentVariable("TENDRIX_SHARE", QStringLiteral("build/share/tendrix"));
        for (const QString &name : {QStringLiteral("Bid_SysLib"), QStringLiteral("Bid_UserLib")})
            Db::CreateDatabaseFile(Db::DatabaseFile(dataDir, name), name, share);
        info = std::make_unique<TBidSysInfo>(root.path());
        SetBidSysInfo(info.get());
        data = std::make_unique<TBidData>(*info);
        SetBidData(data.get());
        TBidUserManage &user = BidUserManage();
        user.UserID = 1;
        user.UserName = QStringLiteral(u"系统管理员");
        user.IsSys = true;
        // User 1 is set directly as the logged-in administrator, and its boxes are selected.
        data->SelectUserBoxes(1);

        const QStringList words = Vocabulary();
        // One generator feeds the pool, every node's text and the picks among them. The order of
        // the steps below therefore fixes the text, and moving one changes everything generated
        // after it.
        QRandomGenerator random(11);
        QStringList pool; // chapters of the system library every project takes from
        for (int i = 0; i < 3000; ++i)
            pool.append(Paragraph(random, words));
        QList<QStringList> others;
        const QSqlDatabase db = data->conUserBidLib();
        // All user-library rows go into one transaction, which is committed once the project rows
        // are written.
        Db::TWriteTransaction transaction(db);
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO Sys_UserBidLib (UserID, FileData) VALUES (1, ?)"));
        // Binds the compressed document to the prepared INSERT and returns the new row's id, which
        // becomes the node's NodeID.
        const auto store = [&](const QStringList &paragraphs) {
            insert.addBindValue(CommonProc::Compress(Docx(paragraphs)));
            insert.exec();
            return insert.lastInsertId().toInt();
        };
        const auto paragraphsOf = [&](QStringList *copiedFrom) {
            QStringList list;
            for (int p = 0; p < ParagraphsPerNode; ++p) {
                // A kind of 0..19 takes a pool paragraph (20%). A kind of 20 copies another
                // project's paragraph and adds a suffix (1%), but only when there is text to copy.
                // Every other kind is new text, so with nullptr a kind of 20 also gives new text.
                const int kind = random.bounded(100);
                if (kind < 20)
                    list.append(pool.at(random.bounded(int(pool.size()))));
                else if (kind < 21 && copiedFrom && !copiedFrom->isEmpty())
                    list.append(copiedFrom->at(random.bounded(int(copiedFrom->size()))) + QStringLiteral(u"，特此说明。"));
                else
                    list.append(Paragraph(random, words));
            }
            return list;
        };
        QString bidBox, archive;
        QStringList otherText;
        for (int o = 0; o < OtherProjects; ++o) {
            QString nodes;
            for (int n = 0; n < NodesPerOther; ++n) {
                const QStringList paragraphs = paragraphsOf(nullptr);
                // Only the first 3 nodes of each other project serve as copy sources: 100 × 3 × 8
                // = 2,400 paragraphs.
                if (n < 3)
                    otherText += paragraphs;
                nodes += NodeMarkup(QStringLiteral(u"节点%1").arg(n), store(paragraphs), 1);
            }
            // Each project node has its own one-paragraph document, stored after its nodes.
            const int id = store({QStringLiteral(u"空白")});
            // Only the other projects get a projectGK value.
            Db::Exec(db, QStringLiteral("INSERT INTO Sys_BidProject (NodeID, UserID, PrjName, PrjUnit, projectGK) VALUES (?, 1, ?, ?, ?)"),
                     {id, QStringLiteral(u"其他项目%1号楼工程").arg(o), QStringLiteral(u"江城第三建筑工程有限公司"),
                      QStringLiteral(u"招标人：第%1建设投资有限公司").arg(o)});
            // Even o go straight into the bid box, 50 projects in all. Odd o go into the archive,
            // 50 as well, each wrapped in a month node with NodeID 0 and type 0, numbered o % 12 +
            // 1 (o = 13 gives 2).
            const QString markup = NodeMarkup(QStringLiteral(u"其他项目%1号楼工程").arg(o), id, 2, nodes);
            (o % 2 ? archive : bidBox) += o % 2 ? NodeMarkup(QStringLiteral(u"2026年%1月").arg(o % 12 + 1), 0, 0, markup) : markup;
        }
        QString nodes;
        for (int n = 0; n < ProjectNodes; ++n)
            nodes += NodeMarkup(QStringLiteral(u"本项目节点%1").arg(n), store(paragraphsOf(&otherText)), 1);
        const int id = store({QStringLiteral(u"空白")});
        Db::Exec(db, QStringLiteral("INSERT INTO Sys_BidProject (NodeID, UserID, PrjName, PrjUnit) VALUES (?, 1, ?, ?)"),
                 {id, QStringLiteral(u"城南中学教学楼工程"), QStringLiteral(u"江城第三建筑工程有限公司")});
        // Prepended, so the checked project comes first in the bid box.
        bidBox = NodeMarkup(QStringLiteral(u"城南中学教学楼工程"), id, 2, nodes) + bidBox;
        transaction.commit();

        lib = std::make_unique<TUserBidLib>();
        SetUserBidLib(lib.get());
        lib->LoadBoxes();
        lib->ProjectBox()->LoadNodes(TextCodec::toGb18030(QStringLiteral("<Tree>") + bidBox + QStringLiteral("</Tree>")), nullptr);
        lib->ArchiversBox()->LoadNodes(TextCodec::toGb18030(QStringLiteral("<Tree>") + archive + QStringLiteral("</Tree>")), nullptr);
        // The checked project is looked up by name.
        project = ProjectCheck::FindProject(lib.get(), QStringLiteral(u"城南中学教学楼工程"));
        // The pool as the system library's documents, ten paragraphs each.
        const QSqlDatabase sys = data->conSysBidLib();
        Db::TWriteTransaction sysTransaction(sys);
        // The 3,000 pool paragraphs, taken ten at a time, give 300 system-library documents.
        for (qsizetype i = 0; i < pool.size(); i += 10)
            Db::Exec(sys, QStringLiteral("INSERT INTO Res_ResNode (FileData) VALUES (?)"), {CommonProc::Compress(Docx(pool.mid(i, 10)))});
        sysTransaction.commit();
        // Collected last, after the system rows are written, so the checks alone work on the same
        // text the command reads.
        input = ProjectCheck::Collect(project, lib.get(), db, sys);
    }
    // The globals are cleared before the objects they point at are freed.
    ~Library()
    {
        SetUserBidLib(nullptr);
        lib.reset();
        SetBidData(nullptr);
        data.reset();
        SetBidSysInfo(nullptr);
    }
};

Library &Shared()
{
    // Built on first use and shared by both benchmarks, so its construction falls outside every
    // timed loop.
    static Library library;
    return library;
}

void WholeCommand(benchmark::State &state)
{
    Library &l = Shared();
    TNodeTextIndex index(l.data->conUserBidLib(), 1);
    // Arg 1 builds the index if it is missing and indexes stale files before timing. Arg 0 runs
    // second and marks every stored file stale, so the command takes the text from the files; OR
    // IGNORE skips files already marked.
    if (state.range(0)) {
        if (!index.Exists())
            index.Create();
        index.IndexStale();
    } else if (index.Exists()) {
        // Every file's text is out of date: the command takes it out of the files.
        Db::Exec(l.data->conUserBidLib(), QStringLiteral("INSERT OR IGNORE INTO NodeTextStale (NodeID) SELECT NodeID FROM Sys_UserBidLib"));
    }
    int findings = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const ProjectCheck::TResult r =
            ProjectCheck::CheckProject(l.project, l.lib.get(), l.data->conUserBidLib(), l.data->conSysBidLib());
        findings = int(r.findings.size());
        // Each iteration prints its own time in seconds and its finding count; the counter keeps
        // the last iteration's count.
        std::printf("  check of %d nodes against %d projects (%s): %.2f s, %d findings\n", ProjectNodes, OtherProjects,
                    state.range(0) ? "text index up to date" : "text taken from the files", double(t.elapsed()) / 1000.0, findings);
    }
    state.counters["findings"] = findings;
}
BENCHMARK(WholeCommand)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(2);

void ChecksAlone(benchmark::State &state)
{
    Library &l = Shared();
    qint64 characters = 0;
    // Sums the characters of all collected other-project paragraphs, reported as library_chars.
    for (const TOtherProject &o : l.input.others)
        for (const QString &p : o.paragraphs)
            characters += p.size();
    int findings = 0;
    // RunAll works on the text collected in the constructor, so no database is read inside the
    // loop.
    for (auto _ : state)
        findings = int(ProjectCheck::RunAll(l.input).size());
    state.counters["findings"] = findings;
    state.counters["library_chars"] = double(characters);
}
BENCHMARK(ChecksAlone)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
