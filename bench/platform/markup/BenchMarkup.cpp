// Markup writer and reader on box-shaped documents, beside a plain expat
// parse of the same bytes.
#include "MarkupBenchDocument.h"

#include "platform/markup/TTagNode.h"
#include "platform/markup/TXMLTagStringReader.h"

#include <benchmark/benchmark.h>
#include <expat.h>

// Each iteration builds a new writer over a new buffer, so the timing covers writing the whole
// document with the writer's default arguments.
static void BM_WriteMarkup(benchmark::State &state)
{
    const int nodes = int(state.range(0));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TXMLStreamWriter w(&buffer);
        WriteBenchDocument(w, nodes);
        benchmark::DoNotOptimize(buffer.data().size());
    }
    state.SetItemsProcessed(state.iterations() * nodes);
}

static void BM_WriteMarkupBuffered(benchmark::State &state)
{
    const int nodes = int(state.range(0));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TXMLStreamWriter w(&buffer, false, true);
        WriteBenchDocument(w, nodes);
        // Flush is called before the buffer's size is read, as BenchDocument does with the same
        // constructor arguments.
        w.Flush();
        benchmark::DoNotOptimize(buffer.data().size());
    }
    state.SetItemsProcessed(state.iterations() * nodes);
}

static void BM_ReadMarkup(benchmark::State &state)
{
    const QByteArray text = BenchDocument(int(state.range(0)));
    for (auto _ : state) {
        // A new root on each iteration keeps children from earlier parses from accumulating;
        // ChildCount keeps the parse result in use.
        TTagNode root(QByteArray("Document"));
        TXMLTagStringReader(text).Parse(root);
        benchmark::DoNotOptimize(root.ChildCount());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

static void BM_ExpatParse(benchmark::State &state)
{
    const QByteArray text = BenchDocument(int(state.range(0)));
    for (auto _ : state) {
        // The bytes are GB18030; expat reads them as Latin-1, which accepts every byte.
        XML_Parser parser = XML_ParserCreate("ISO-8859-1");
        int elements = 0;
        XML_SetUserData(parser, &elements);
        // The lambdas capture nothing, so they convert to the plain function pointers expat takes.
        // The user data points at the local counter, which ends at nodes + 1 because the Tree
        // element is counted too.
        XML_SetStartElementHandler(parser, [](void *data, const XML_Char *, const XML_Char **) {
            ++*static_cast<int *>(data);
        });
        // The end handler does nothing; it only puts the end-tag callback into the path being
        // timed.
        XML_SetEndElementHandler(parser, [](void *, const XML_Char *) {});
        // The final flag is 1 because the whole document is passed in one call. On failure the
        // case is marked skipped with expat's message, but the parser is still freed.
        if (XML_Parse(parser, text.constData(), int(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError(XML_ErrorString(XML_GetErrorCode(parser)));
        // Creating and freeing the parser on every iteration places that cost inside the
        // measurement, as constructing the reader does in BM_ReadMarkup.
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    // Items are reported as the node count, the same as BM_ReadMarkup, so the two rates can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every case runs at 10000 and 50000 nodes and reports milliseconds.
BENCHMARK(BM_WriteMarkup)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMarkupBuffered)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMarkup)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatParse)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
