// Opening a 100-page node document into the container's editor (the
// document read, shown on pages and ready to type in), showing its first
// screen, and saving it after an edit of one paragraph.
#include "NodeDocument.h"

#include "platform/container/BidContainer.h"
#include "platform/container/WordEditor.h"
#include "platform/container/WordPageView.h"
#include "platform/core/CommonProc.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

#include <benchmark/benchmark.h>

namespace {

// Because it is static, the directory is created on first use and shared by every case for the
// life of the process; QTemporaryDir removes it when it is destroyed at exit.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The 100-page node document, made once.
QString nodeDocument()
{
    // The static path doubles as a "built" flag: it is empty until the first call, which writes
    // the document; later calls return the same file.
    static QString path;
    if (!path.isEmpty())
        return path;
    path = folder().filePath(QStringLiteral("node.docx"));
    WriteNodeDocument(path);
    return path;
}

void OpenNodeDocumentInEditor(benchmark::State &state)
{
    const QString path = nodeDocument();
    // The container is never shown here, so each iteration measures reading and activating the
    // document without any painting.
    TBidContainer container;
    container.resize(1200, 900);
    for (auto _ : state) {
        container.LoadFile(path);
        container.ActivateDocument();
        benchmark::DoNotOptimize(container.IsActive());
    }
    // The count is read after the loop, from the document loaded on the last iteration.
    state.counters["blocks"] = double(container.WordEditor()->textDocument()->blockCount());
}
BENCHMARK(OpenNodeDocumentInEditor)->Unit(benchmark::kMillisecond);

void OpenAndShowFirstScreen(benchmark::State &state)
{
    const QString path = nodeDocument();
    TBidContainer container;
    container.resize(1200, 900);
    // Showing the container before the loop lets grab() render the real window, which puts
    // painting of the first screen inside the timed loop.
    container.show();
    for (auto _ : state) {
        container.LoadFile(path);
        container.ActivateDocument();
        benchmark::DoNotOptimize(container.grab());
    }
}
BENCHMARK(OpenAndShowFirstScreen)->Unit(benchmark::kMillisecond);

void SaveAfterEditingOneParagraph(benchmark::State &state)
{
    const QString path = nodeDocument();
    const QString out = folder().filePath(QStringLiteral("saved.docx"));
    TBidContainer container;
    // Loading happens once outside the loop; only the edit and the save are timed.
    container.LoadFile(path);
    container.ActivateDocument();
    int n = 0;
    for (auto _ : state) {
        // A cursor made from a block sits at that block's start, so each number goes in front of
        // the previous one ("0", then "10", then "210"), and every save sees a changed document.
        // The document must have at least 501 blocks.
        QTextCursor c(container.WordEditor()->textDocument()->findBlockByNumber(500));
        c.insertText(QString::number(n++));
        container.SaveAsDocument(out);
    }
}
BENCHMARK(SaveAfterEditingOneParagraph)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set only when none is given, so a run can still choose a real
    // platform and watch the window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
