// Opening and saving a 300-page document (about 6000 paragraphs and 150
// tables of Chinese text), building one through the selection, and going
// through its paragraphs, tables and fields one index after another.
#include "platform/word/DocxDocument.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordFields.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The static buffer doubles as a "built" flag: the document is built through the selection on the
// first call only, and later calls return the cached bytes. 300 pages of 18 paragraphs give 5400
// typed paragraphs, and every even page adds a 3×4 table, 150 in all.
static QByteArray largeDocument()
{
    static QByteArray bytes;
    if (!bytes.isEmpty())
        return bytes;
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    TWordSelection &sel = word.Selection();
    for (int page = 0; page < 300; ++page) {
        for (int i = 0; i < 18; ++i)
            sel.TypeText(QStringLiteral(u"第%1页第%2段：施工组织设计中关于混凝土浇筑、养护和质量检验的说明文字。\r").arg(page).arg(i));
        if (page % 2 == 0) {
            auto t = doc->Tables().Add(sel.Range(), 3, 4);
            for (int c = 0; c < 12; ++c) {
                sel.TypeText(QStringLiteral(u"单元格%1").arg(c));
                if (c < 11)
                    sel.MoveRight(Wd::Cell);
            }
            sel.EndKey(Wd::Story);
        }
    }
    bytes = doc->model().saveBytes(false);
    return bytes;
}

static void OpenLargeDocument(benchmark::State &state)
{
    // Generation happens before the loop, so each iteration times only parsing the bytes into a
    // new document; reading main's length keeps the result in use.
    const QByteArray bytes = largeDocument();
    for (auto _ : state) {
        TDocxDocument doc;
        doc.loadBytes(bytes);
        benchmark::DoNotOptimize(doc.main().length());
    }
    // The counter reports the package's size in bytes, so timings can be read against the input.
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(OpenLargeDocument)->Unit(benchmark::kMillisecond);

static void OpenAndSaveLargeDocument(benchmark::State &state)
{
    const QByteArray bytes = largeDocument();
    for (auto _ : state) {
        TDocxDocument doc;
        doc.loadBytes(bytes);
        // Each iteration loads and then saves back to bytes, so the time includes both directions.
        benchmark::DoNotOptimize(doc.saveBytes(false));
    }
}
BENCHMARK(OpenAndSaveLargeDocument)->Unit(benchmark::kMillisecond);

// What `docx info` does: Item(i) for every i of each collection.
static void EveryItemByIndex(benchmark::State &state)
{
    // Documents().Open takes a path, so the cached bytes are first written to a file in a
    // directory that lives as long as this function.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.docx"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(largeDocument());
    f.close();
    TWordApplication word;
    // The document is opened once outside the loop; only walking the collections is timed.
    TWordDocumentPtr doc = word.Documents().Open(path);
    for (auto _ : state) {
        int levels = 0;
        TWordParagraphs paras = doc->Paragraphs();
        // Item is indexed from 1 to Count inclusive. Summing the outline levels keeps each fetched
        // paragraph in use.
        for (int i = 1; i <= paras.Count(); ++i)
            levels += paras.Item(i)->OutlineLevel();
        TWordTables tables = doc->Tables();
        for (int i = 1; i <= tables.Count(); ++i)
            benchmark::DoNotOptimize(tables.Item(i));
        TWordFields fields = doc->Fields();
        for (int i = 1; i <= fields.Count(); ++i)
            benchmark::DoNotOptimize(fields.Item(i));
        benchmark::DoNotOptimize(levels);
        // The counter is set again on every iteration, always to the same paragraph count.
        state.counters["paragraphs"] = paras.Count();
    }
}
BENCHMARK(EveryItemByIndex)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // QCoreApplication is enough, because no widget is created.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
