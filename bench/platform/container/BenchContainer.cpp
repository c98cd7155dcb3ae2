// Opening a 100-page node document into the container's editor (the
// document read, shown on pages and ready to type in), showing its first
// screen, and saving it after an edit of one paragraph.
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

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// About 100 pages: headings, 18 paragraphs of Chinese text a page, a table every other page.
QString nodeDocument()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    TWordSelection &sel = word.Selection();
    for (int page = 0; page < 100; ++page) {
        if (page % 10 == 0) {
            sel.TypeText(QStringLiteral(u"第%1章 施工部署").arg(page / 10 + 1));
            doc->Paragraphs().Last()->SetOutlineLevel(1);
            sel.TypeParagraph();
        }
        for (int i = 0; i < 18; ++i)
            sel.TypeText(QStringLiteral(u"第%1页第%2段：施工组织设计中关于混凝土浇筑、养护和质量检验的说明文字，"
                                        u"模板支设与钢筋绑扎应符合规范要求。\r").arg(page).arg(i));
        if (page % 2 == 0) {
            doc->Tables().Add(sel.Range(), 3, 4);
            for (int c = 0; c < 12; ++c) {
                sel.TypeText(QStringLiteral(u"单元格%1").arg(c));
                if (c < 11)
                    sel.MoveRight(Wd::Cell);
            }
            sel.EndKey(Wd::Story);
        }
    }
    path = folder().filePath(QStringLiteral("node.docx"));
    doc->SaveAs(path);
    return path;
}

void OpenNodeDocumentInEditor(benchmark::State &state)
{
    const QString path = nodeDocument();
    TBidContainer container;
    container.resize(1200, 900);
    for (auto _ : state) {
        container.LoadFile(path);
        container.ActivateDocument();
        benchmark::DoNotOptimize(container.IsActive());
    }
    state.counters["blocks"] = double(container.WordEditor()->textDocument()->blockCount());
}
BENCHMARK(OpenNodeDocumentInEditor)->Unit(benchmark::kMillisecond);

void OpenAndShowFirstScreen(benchmark::State &state)
{
    const QString path = nodeDocument();
    TBidContainer container;
    container.resize(1200, 900);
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
    container.LoadFile(path);
    container.ActivateDocument();
    int n = 0;
    for (auto _ : state) {
        QTextCursor c(container.WordEditor()->textDocument()->findBlockByNumber(500));
        c.insertText(QString::number(n++));
        container.SaveAsDocument(out);
    }
}
BENCHMARK(SaveAfterEditingOneParagraph)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
