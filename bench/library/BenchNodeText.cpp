// The full-text index of node files: taking in 20,000 node documents of
// generated bid text (extraction and indexing, per file), and queries of 1,
// 2, 3 and 6 characters and a Latin word over them.
#include "library/TNodeTextIndex.h"
#include "platform/core/CommonProc.h"
#include "platform/db/Database.h"
#include "platform/word/OpcPackage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Twenty sentences of construction text; paragraphs are drawn from them with repeats.
const char16_t *const kSentences[] = {
    u"本工程基础采用钢筋混凝土独立基础，基础垫层为C15素混凝土，厚度100mm。",
    u"土方开挖采用反铲挖掘机分层开挖，每层开挖深度不超过2米，人工配合清底。",
    u"模板采用18mm厚覆膜胶合板，背楞采用50×100木方，间距不大于300mm。",
    u"钢筋进场后应按批次进行复试，合格后方可使用，严禁使用不合格钢筋。",
    u"混凝土浇筑前应对模板、钢筋及预埋件进行检查验收，并做好隐蔽工程记录。",
    u"施工现场设专职安全员，每日进行安全巡查，发现隐患及时整改。",
    u"脚手架搭设必须按专项施工方案执行，搭设完毕经验收合格后方可使用。",
    u"雨季施工时应做好排水措施，基坑周边设置挡水墙和排水沟。",
    u"冬季施工混凝土应采取保温养护措施，防止早期受冻，养护时间不少于14天。",
    u"项目经理部设质量管理小组，严格执行三检制度，确保工程质量一次验收合格。",
    u"砌体工程采用M5混合砂浆砌筑，灰缝饱满，横平竖直，砂浆饱满度不小于80%。",
    u"屋面防水采用SBS改性沥青防水卷材两道，卷材搭接宽度不小于100mm。",
    u"施工总工期为365日历天，关键线路为主体结构施工，确保按期竣工。",
    u"现场临时用电采用TN-S系统，实行三级配电两级保护，一机一闸一漏一箱。",
    u"文明施工方面，现场道路全部硬化，出入口设洗车台，防止扬尘污染。",
    u"测量放线采用全站仪控制，建立平面和高程控制网，定期复测。",
    u"装饰装修工程应在主体结构验收合格后进行，先上后下，先湿后干。",
    u"给水管道安装完毕后应进行水压试验，试验压力为工作压力的1.5倍。",
    u"电气配管应随主体结构同步预埋，管口封堵严密，防止混凝土进入。",
    u"大体积混凝土采用分层浇筑，内外温差控制在25摄氏度以内。",
};

// Each paragraph joins 4 to 11 random sentences and ends with a paragraph number from 0 to 99,999.
// So most text recurs across files, while any given number is rare.
QByteArray DocumentXml(QRandomGenerator &random, int paragraphs)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                 "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>");
    const int count = int(std::size(kSentences));
    for (int p = 0; p < paragraphs; ++p) {
        xml += QStringLiteral("<w:p><w:r><w:t>");
        // Any '<' becomes its full-width form, so no sentence can open an XML tag.
        for (int s = 0, n = 4 + random.bounded(8); s < n; ++s)
            xml += QString::fromUtf16(kSentences[random.bounded(count)]).replace(u'<', u'＜');
        xml += QStringLiteral(u"第%1段。</w:t></w:r></w:p>").arg(random.bounded(100000));
    }
    xml += QStringLiteral("<w:sectPr/></w:body></w:document>");
    return xml.toUtf8();
}

// Wraps document.xml in a minimal Word package of content types, relationships and the document
// part.
QByteArray Docx(const QByteArray &documentXml)
{
    TOpcPackage package;
    package.setPart(QStringLiteral("[Content_Types].xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    package.setPart(QStringLiteral("_rels/.rels"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    package.setPart(QStringLiteral("word/document.xml"), documentXml);
    return package.toBytes();
}

// A library of `files` stored node documents, indexed once.
struct Library
{
    QTemporaryDir dir;
    QSqlDatabase db;
    // Seconds taken by the single Create and IndexStale run, which IndexAll reports.
    double indexSeconds = 0;
    // Byte length of all extracted text stored in NodeText.
    qint64 textBytes = 0;

    explicit Library(int files)
    {
        // A named connection, so it doesn't take the place of the default one.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-nodetext"));
        db.setDatabaseName(dir.filePath(QStringLiteral("lib.db")));
        db.open();
        // Only the one table the index reads from is created.
        Db::Exec(db, QStringLiteral("CREATE TABLE Res_ResNode (NodeID INTEGER PRIMARY KEY AUTOINCREMENT, NodeKeyWord TEXT, FileData BLOB)"));
        // A fixed seed gives the same 20,000 documents, of 3 to 12 paragraphs each, on every run.
        QRandomGenerator random(20261213);
        Db::TWriteTransaction transaction(db);
        for (int i = 0; i < files; ++i)
            Db::Exec(db, QStringLiteral("INSERT INTO Res_ResNode (NodeKeyWord, FileData) VALUES ('', ?)"),
                     {CommonProc::Compress(Docx(DocumentXml(random, 3 + random.bounded(10))))});
        transaction.commit();
        TNodeTextIndex index(db, 0);
        QElapsedTimer timer;
        timer.start();
        // Creating the index and taking in every file are timed together, once, outside any
        // benchmark loop.
        index.Create();
        index.IndexStale();
        indexSeconds = timer.nsecsElapsed() / 1e9;
        textBytes = Db::Scalar(db, QStringLiteral("SELECT sum(length(CAST(Body AS BLOB))) FROM NodeText")).toLongLong();
    }
};

Library &Shared()
{
    // Built on first use, by whichever benchmark runs first.
    static Library library(20000);
    return library;
}

void IndexAll(benchmark::State &state)
{
    Library &library = Shared();
    // The one iteration reports the stored time as manual time; the loop itself does no work.
    for (auto _ : state)
        state.SetIterationTime(library.indexSeconds);
    // For example, 40 seconds gives 500 files per second.
    state.counters["files_per_s"] = 20000 / library.indexSeconds;
    state.counters["text_MB"] = library.textBytes / 1e6;
}
BENCHMARK(IndexAll)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void Query(benchmark::State &state, const QString &words)
{
    TNodeTextIndex index(Shared().db, 0);
    qsizetype found = 0;
    for (auto _ : state) {
        // Snippets for up to the first 20 results are fetched as well, as a result list would show
        // them.
        const QList<int> ids = index.Find(words);
        // The first lines of the result list with their snippets.
        for (int i = 0; i < std::min<qsizetype>(20, ids.size()); ++i)
            benchmark::DoNotOptimize(index.Snippet(ids[i], words));
        found = ids.size();
    }
    // Number of files found by the last run.
    state.counters["found"] = double(found);
}
BENCHMARK_CAPTURE(Query, one_char, QStringLiteral(u"砂"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, two_chars, QStringLiteral(u"模板"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, three_chars, QStringLiteral(u"混凝土"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, six_chars, QStringLiteral(u"大体积混凝土"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, latin, QStringLiteral("SBS"))->Unit(benchmark::kMillisecond);
// Matches the mortar sentence where the digit of M5 meets the next character.
BENCHMARK_CAPTURE(Query, mixed_short, QStringLiteral(u"5混"))->Unit(benchmark::kMillisecond);
// Only files holding paragraph number 12345 match, so the result is small or empty.
BENCHMARK_CAPTURE(Query, rare_paragraph, QStringLiteral(u"第12345段"))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
