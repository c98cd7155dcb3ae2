// Loading box-shaped node markup of 10k and 50k nodes into a tree (model
// only, and shown in a view on the offscreen platform), and writing it back.
#include "../platform/markup/MarkupBenchDocument.h"

#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "library/TBidTreeStream.h"
#include "library/gui/TBidTreeView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// The markup is generated once before the loop, so only loading is timed, and the same tree is
// reloaded on every iteration. Reading TopCount after each load keeps the result in use.
void LoadModel(benchmark::State &state)
{
    const QByteArray markup = BenchDocument(int(state.range(0)));
    TBidTree tree;
    for (auto _ : state) {
        TBidTreeStream(&tree).LoadBytes(markup, nullptr, true);
        benchmark::DoNotOptimize(tree.Model()->TopCount());
    }
    // Items are nodes, not bytes: for example, 5 iterations at 50000 report 250000 items, while
    // the byte rate comes from the markup's size.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * markup.size());
}

// The box as the user opens it: loaded into the tree of a shown view and painted.
void LoadShownView(benchmark::State &state, bool expandAll)
{
    const QByteArray markup = BenchDocument(int(state.range(0)));
    TBidTree tree;
    TBidTreeView view;
    // The view is attached, sized, shown and given one pass of events before timing starts, so its
    // first appearance is not measured; only loading into a tree that is already visible is.
    view.SetTree(&tree);
    view.resize(400, 800);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        TBidTreeStream(&tree).LoadBytes(markup, nullptr, true);
        if (expandAll) {
            // In the expanded case every top-level item is expanded after each load, so the cost
            // of expansion falls inside the timed loop.
            for (int i = 0; i < tree.Model()->TopCount(); ++i)
                tree.Expand(tree.Model()->Top(i), true);
        }
        // repaint() paints the viewport at once rather than scheduling it, so painting is part of
        // the measured time; processEvents then drains whatever the load queued.
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void WriteTree(benchmark::State &state)
{
    TBidTree tree;
    // The tree is filled once outside the loop, so only writing is timed.
    TBidTreeStream(&tree).LoadBytes(BenchDocument(int(state.range(0))), nullptr, true);
    for (auto _ : state) {
        // A fresh buffer on each iteration keeps output from earlier iterations from piling up.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TBidTreeStream(&tree).WriteTree(&buffer);
        benchmark::DoNotOptimize(buffer.data().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(LoadModel)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
// BENCHMARK_CAPTURE passes false or true as expandAll and names the two cases collapsed and
// expanded.
BENCHMARK_CAPTURE(LoadShownView, collapsed, false)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadShownView, expanded, true)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteTree)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The platform has to be set before QApplication is constructed, because the platform plugin
    // is chosen then; offscreen lets the view be shown and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
