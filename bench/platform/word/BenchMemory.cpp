// What documents cost in memory: each case runs in a child process of its
// own and reports the child's peak resident size above that of a child that
// does nothing ("cost_MB"), so one case cannot hide in another's pages.
//
//   build/bench/bench_word_memory
//
// Cases: the 100-page node document opened and saved; the same document
// merged into a new one; a package of a few hundred kilobytes holding 40 MB
// of empty paragraphs (refused by the memory budget: its cost is what
// refusing takes); and 8 MB of them (inside the budget: what the model
// costs per element).
#include "../container/NodeDocument.h"

#include "platform/word/DocxDocument.h"
#include "platform/word/WordError.h"
#include "platform/word/WordJobs.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString nodeDocument()
{
    const QString path = folder().filePath(QStringLiteral("node100.docx"));
    if (!QFile::exists(path))
        WriteNodeDocument(path);
    return path;
}

// A package whose main part is `megabytes` MB of empty paragraphs.
QString flatDocument(int megabytes)
{
    const QString path = folder().filePath(QStringLiteral("flat%1.docx").arg(megabytes));
    if (QFile::exists(path))
        return path;
    TDocxDocument doc;
    QFile normal(nodeDocument());
    normal.open(QIODevice::ReadOnly);
    doc.load(&normal);
    QByteArray xml = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    QRandomGenerator random(7);
    while (xml.size() < (qsizetype(megabytes) << 20)) {
        xml += "<w:p/><w:p/><w:p/><w:p/><w:p/><w:p/><w:p/><w:p/>";
        if (random.bounded(4) == 0)
            xml += ' ';
    }
    xml += "</w:body></w:document>";
    TOpcPackage package = doc.package();
    package.setPart(doc.mainPart(), xml);
    package.writeFile(path);
    return path;
}

// Peak resident kilobytes of a child process that runs `work`; -1 when it failed.
long childPeak(const std::function<void()> &work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            work();
        } catch (const TDocxTooLargeError &) {
            code = 3; // refused by the budget: what the refusal cost is the measurement
        } catch (...) {
            code = 1;
        }
        _exit(code);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)
        || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3))
        return -1;
    return usage.ru_maxrss;
}

void measure(benchmark::State &state, const std::function<void()> &work)
{
    const long idle = childPeak([] {});
    long peak = 0;
    for (auto _ : state)
        peak = std::max(peak, childPeak(work));
    if (peak < 0 || idle < 0) {
        state.SkipWithError("the child process failed");
        return;
    }
    state.counters["cost_MB"] = double(peak - idle) / 1024.0;
}

void openAndSave(const QString &path)
{
    TDocxDocument doc;
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    doc.load(&file);
    benchmark::DoNotOptimize(doc.saveBytes(false));
}

} // namespace

static void NodeDocumentOpenAndSave(benchmark::State &state)
{
    const QString path = nodeDocument();
    measure(state, [&] { openAndSave(path); });
}
BENCHMARK(NodeDocumentOpenAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

static void NodeDocumentMergedTwice(benchmark::State &state)
{
    const QString path = nodeDocument();
    const QString out = folder().filePath(QStringLiteral("merged.docx"));
    measure(state, [&] { WordJobs::MergeDocuments(out, {path, path}, QString(), false); });
}
BENCHMARK(NodeDocumentMergedTwice)->Unit(benchmark::kMillisecond)->Iterations(3);

static void FlatParagraphs40MBRefused(benchmark::State &state)
{
    const QString path = flatDocument(40);
    measure(state, [&] { openAndSave(path); });
    state.counters["file_KB"] = double(QFile(path).size()) / 1024.0;
}
BENCHMARK(FlatParagraphs40MBRefused)->Unit(benchmark::kMillisecond)->Iterations(3);

static void FlatParagraphs8MBOpened(benchmark::State &state)
{
    const QString path = flatDocument(8);
    measure(state, [&] { openAndSave(path); });
    state.counters["file_KB"] = double(QFile(path).size()) / 1024.0;
}
BENCHMARK(FlatParagraphs8MBOpened)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
