// What the word-processor editor shows on screen: white pages with their text
// on the grey desk for documents of any page size and origin, and a layout
// that comes to rest at every window size.
#include "ContainerTestSupport.h"
#include "support/ScriptedPrompt.h"

#include "platform/container/BidContainer.h"
#include "platform/container/WordEditor.h"
#include "platform/container/WordPageView.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordSelection.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace ContainerTest;

namespace {

// A heading and a paragraph as python-docx writes them with its own template: a Letter page
// (12240×15840 twips, margins 1440/1800, docGrid linePitch 360), or the same changed to A4.
QString pythonDocx(const QString &name, bool a4)
{
    const QString path = tempDir() + u'/' + name;
    runPython(path, QStringLiteral(R"(
import docx
from docx.shared import Twips
d = docx.Document()
d.add_heading('第一章 工程概况', 1)
d.add_paragraph('本工程位于某市开发区，总建筑面积12000平方米，地上十八层，地下二层。')
if %1:
    d.sections[0].page_width = Twips(11906)
    d.sections[0].page_height = Twips(16838)
d.save(sys.argv[1])
)").arg(a4 ? QStringLiteral("True") : QStringLiteral("False")));
    return path;
}

// A document the tools write through the object model, on the shipped template (A4).
void typeToolDocument(TBidContainer &c)
{
    TWordSelection &s = c.Application()->Selection();
    auto doc = c.Application()->ActiveDocument();
    s.TypeText(QStringLiteral(u"第一章 施工组织设计"));
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("heading 1"));
    s.TypeParagraph();
    doc->Paragraphs().Last()->SetStyle(QStringLiteral("Normal"));
    for (int i = 0; i < 40; ++i) {
        s.TypeText(QStringLiteral(u"本工程为某市政道路改造工程，全长2.3公里，主要包括道路、排水、照明及绿化工程。"));
        s.TypeParagraph();
    }
}

// Counts what a window does while it lays itself out: its parts resized, shown and hidden.
class LayoutEvents : public QObject
{
public:
    explicit LayoutEvents(TWordPageView *view) : m_view(view)
    {
        for (QObject *o : watched())
            o->installEventFilter(this);
    }
    ~LayoutEvents() override
    {
        for (QObject *o : watched())
            o->removeEventFilter(this);
    }
    int count = 0;
    static constexpr int Runaway = 100000;

    // Processes events until nothing is resized, shown or hidden for `quiet` rounds in a row:
    // the rounds that took, or -1 when the layout still moves after `limit` rounds.
    int settle(int limit = 300, int quiet = 20)
    {
        int still = 0;
        for (int round = 1; round <= limit; ++round) {
            const int before = count;
            QApplication::processEvents();
            if (count > Runaway)
                return -1;
            still = count == before ? still + 1 : 0;
            if (still >= quiet)
                return round - quiet;
        }
        return -1;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide || t == QEvent::LayoutRequest || t == QEvent::MetaCall)
            ++count;
        // A layout that never settles does so inside one round of posted events: past a bound, the
        // queued calls that show and hide the scroll bars are dropped so that the test ends and fails.
        return count > Runaway && (t == QEvent::MetaCall || t == QEvent::LayoutRequest);
    }

private:
    QList<QObject *> watched() const
    {
        return {m_view, m_view->viewport(), m_view->verticalScrollBar(), m_view->horizontalScrollBar()};
    }
    TWordPageView *m_view;
};

struct Look
{
    int ink = 0;   // dark pixels: text
    int white = 0; // page
    int pixels = 0;
};

Look lookAt(const QImage &image, const QRect &rect)
{
    Look l;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            ++l.pixels;
            if (qGray(p) < 128)
                ++l.ink;
            else if (p == qRgb(255, 255, 255))
                ++l.white;
        }
    return l;
}

// Checks the picture of the container as its user sees it: the page white around the first text,
// the text dark on it, and the desk grey beside the page.
void expectPageWithText(TBidContainer &c, const QString &shot)
{
    // Taken first: a window not shown is laid out for the picture.
    const QImage image = QImage(grab(&c, shot)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    TWordPageView *view = c.WordEditor()->view();
    QTextDocument *doc = view->document();
    const QPoint scroll(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    // The first paragraph with text that the view shows its full height (and some width) of.
    QRect inView;
    for (QTextBlock b = doc->begin(); b.isValid() && inView.isNull(); b = b.next()) {
        const QRect r = doc->documentLayout()->blockBoundingRect(b).toAlignedRect().translated(-scroll);
        const QRect shown = r & view->viewport()->rect();
        if (!b.text().trimmed().isEmpty() && shown.height() == r.height() && shown.width() > 150)
            inView = shown;
    }
    ASSERT_FALSE(inView.isNull()) << "no paragraph shown in " << shot.toStdString();
    const QRect text(view->viewport()->mapTo(&c, inView.topLeft()), inView.size());
    const Look onText = lookAt(image, text);
    ASSERT_GT(onText.pixels, 100) << shot.toStdString();
    EXPECT_GT(onText.ink, 30) << "no text where the first paragraph is in " << shot.toStdString();
    EXPECT_GT(onText.white, onText.pixels / 3) << "no white page where the first paragraph is in " << shot.toStdString();
    // The page's top margin, above the first text, is white from the page's left edge on.
    const QPoint pageTopLeft = view->viewport()->mapTo(&c, QPoint(0, 0) - scroll);
    const Look margin = lookAt(image, QRect(pageTopLeft + QPoint(8, 8), QSize(60, 40)));
    if (scroll.y() == 0) {
        EXPECT_EQ(margin.white, margin.pixels) << "the page's margin is not white in " << shot.toStdString();
    }
    // The desk left of the page is grey (when there is room beside the page).
    const QPoint viewOrigin = view->mapTo(&c, QPoint(0, 0));
    if (view->viewport()->x() > 10) {
        const QRgb desk = image.pixel(viewOrigin + QPoint(view->viewport()->x() / 2, view->height() / 2));
        EXPECT_NE(desk, qRgb(255, 255, 255)) << shot.toStdString();
    }
}

// The view can be scrolled to the end of the last page.
void expectScrollToLastPageEnd(TBidContainer &c)
{
    TWordPageView *view = c.WordEditor()->view();
    const double pageHeight = view->page().height;
    const double docHeight = view->document()->documentLayout()->documentSize().height();
    const int pages = std::max(1, int(std::ceil(docHeight / pageHeight - 0.001)));
    EXPECT_GE(view->verticalScrollBar()->maximum() + view->viewport()->height(), int(pages * pageHeight));
}

struct Sample
{
    const char *name;
    std::function<void(TBidContainer &)> open; // loads and activates the document
    bool atTop;                                // the view shows the top of the first page
};

class WordPages : public ::testing::TestWithParam<Sample>
{
protected:
    void SetUp() override
    {
        if (!havePythonModule("docx"))
            GTEST_SKIP() << "python3-docx is not installed";
    }
    TScriptedPrompt prompt;
};

void openFile(TBidContainer &c, const QString &path)
{
    c.LoadFile(path);
    c.ActivateDocument();
}

const Sample Samples[] = {
    {"python-docx-letter", [](TBidContainer &c) { openFile(c, pythonDocx(QStringLiteral("letter.docx"), false)); }, true},
    {"python-docx-a4", [](TBidContainer &c) { openFile(c, pythonDocx(QStringLiteral("a4.docx"), true)); }, true},
    {"python-docx-table-picture", [](TBidContainer &c) { openFile(c, makeDocx(QStringLiteral("table-picture.docx"))); }, true},
    {"tool-made",
     [](TBidContainer &c) {
         const QString path = tempDir() + QStringLiteral("/tool-made-pages.docx");
         writeFile(path, QByteArray());
         openFile(c, path); // an empty file: a new document on the shipped template
         typeToolDocument(c);
     },
     false}, // it shows where the tool stopped typing
};

} // namespace

// Shown at once, as the library panel shows a node's document, and then resized as a user drags
// the window's edge: every size settles, shows the page with its text and scrolls to the page's end.
TEST_P(WordPages, ShowWhitePagesWithTextAndSettleAtEverySize)
{
    const Sample &sample = GetParam();
    TBidContainer c;
    c.resize(900, 700);
    sample.open(c);
    c.show();
    LayoutEvents events(c.WordEditor()->view());
    ASSERT_GE(events.settle(), 0) << "the layout never settles at 900x700";
    if (sample.atTop) {
        EXPECT_EQ(c.WordEditor()->view()->verticalScrollBar()->value(), 0) << "a document opens at the top of its first page";
    }
    expectPageWithText(c, QStringLiteral("pages-%1-900x700.png").arg(QString::fromLatin1(sample.name)));
    for (const QSize size : {QSize(700, 500), QSize(800, 700), QSize(850, 600), QSize(900, 700), QSize(1000, 800),
                             QSize(1100, 700), QSize(1200, 900), QSize(1300, 1300), QSize(1000, 1300), QSize(760, 400)}) {
        c.resize(size);
        const int rounds = events.settle();
        ASSERT_GE(rounds, 0) << "the layout never settles at " << size.width() << "x" << size.height();
        const QString shot = QStringLiteral("pages-%1-%2x%3.png").arg(QString::fromLatin1(sample.name)).arg(size.width()).arg(size.height());
        expectPageWithText(c, shot);
        expectScrollToLastPageEnd(c);
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, WordPages, ::testing::ValuesIn(Samples),
                         [](const ::testing::TestParamInfo<Sample> &info) {
                             return QString::fromLatin1(info.param.name).replace(u'-', u'_').toStdString();
                         });

// Not shown at all: a picture taken of it (a preview, a print preview) still shows the page.
TEST(WordPagesOffScreen, APictureOfAnEditorNotShownShowsThePage)
{
    if (!havePythonModule("docx"))
        GTEST_SKIP() << "python3-docx is not installed";
    TScriptedPrompt prompt;
    TBidContainer c;
    c.resize(1000, 800);
    c.LoadFile(pythonDocx(QStringLiteral("letter-hidden.docx"), false));
    c.ActivateDocument();
    expectPageWithText(c, QStringLiteral("pages-not-shown.png"));
}
