// Printing the container's document to a PDF file, and page setup.
#include "ContainerTestSupport.h"
#include "support/ScriptedPrompt.h"

#include "platform/container/BidContainer.h"
#include "platform/sheet/SheetTemplate.h"
#include "platform/sheet/SheetWorkbook.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordSelection.h"

#include <QPageLayout>
#include <QPrinter>
#include <QTest>

#include <gtest/gtest.h>

using namespace ContainerTest;

namespace {

// Text as the PDF reader gives it: compatibility forms folded (，as , and ⼯ as 工).
bool has(const QString &text, const QString &needle) { return text.contains(needle.normalized(QString::NormalizationForm_KC)); }

bool printTo(TBidContainer &c, const QString &pdf)
{
    // A high-resolution printer writing a PDF to the given file. The result is whatever PrintTo
    // returns, which is false when nothing was printed.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return c.PrintTo(printer);
}

} // namespace

TEST(Printing, AWordDocumentPrintsItsTextOnPagesWithHeaderAndPageNumbers)
{
    const QString doc = tempDir() + QStringLiteral("/print.docx");
    writeFile(doc, readFile(qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/BlankDoc.docx")));
    TBidContainer c;
    c.LoadFile(doc);
    // When TENDRIX_SCREENSHOTS is set, the PDF is kept there to look at; otherwise it goes to the
    // temporary directory.
    const QString pdf = qEnvironmentVariable("TENDRIX_SCREENSHOTS", tempDir()) + QStringLiteral("/print.pdf");
    EXPECT_FALSE(printTo(c, pdf)); // not active: nothing printed
    c.ActivateDocument();
    TWordApplication *app = c.Application();
    TWordSelection &s = app->Selection();
    s.TypeText(QStringLiteral(u"施工组织设计"));
    s.TypeParagraph();
    // A hundred long paragraphs make the text run over several pages before the break.
    for (int i = 0; i < 100; ++i) {
        s.TypeText(QStringLiteral(u"第%1段：混凝土浇筑应连续进行，不得留设施工缝。").arg(i + 1));
        s.TypeParagraph();
    }
    // After this break, the appendix text is expected to stand alone on the last page.
    s.InsertBreak(7);
    s.TypeText(QStringLiteral(u"附录在新的一页"));
    // The first header of the first section gets the header text and a page number field, so each
    // page carries both.
    auto header = app->ActiveDocument()->Sections().Item(1)->Headers().Item(1);
    header->Range()->SetText(QStringLiteral(u"某工程投标文件"));
    header->PageNumbers().Add(1);
    // A short wait lets pending events run before printing.
    QTest::qWait(10);
    ASSERT_TRUE(printTo(c, pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(has(text, QString::fromUtf16(u"施工组织设计"))) << text.toStdString();
    EXPECT_TRUE(has(text, QString::fromUtf16(u"第100段：混凝土浇筑应连续进行"))) << text.toStdString();
    EXPECT_TRUE(has(text, QString::fromUtf16(u"某工程投标文件")));
    EXPECT_TRUE(has(text, QString::fromUtf16(u"附录在新的一页")));
    // pdfText separates pages with form feeds, so counting them gives the number of pages.
    const int pages = int(text.count(QChar(u'\f')));
    EXPECT_GE(pages, 3);
    // The appendix starts a page of its own; the page numbers count the pages.
    const QStringList pageTexts = text.split(QChar(u'\f'), Qt::SkipEmptyParts);
    EXPECT_TRUE(has(pageTexts.last(), QString::fromUtf16(u"附录在新的一页")));
    EXPECT_FALSE(has(pageTexts.last(), QString::fromUtf16(u"第100段")));
    EXPECT_TRUE(pageTexts.last().contains(QString::number(pageTexts.size())));
}

TEST(Printing, ASpreadsheetPrintsItsCells)
{
    const QString path = tempDir() + QStringLiteral("/print.xlsx");
    TSheetWorkbook wb;
    // The workbook is built and saved outside the container, so the container prints what it loads
    // from the file.
    wb.loadBytes(SheetTemplate::blankWorkbook(false));
    wb.sheet(0).setInput(0, 0, QStringLiteral(u"设备名称"));
    wb.sheet(0).setInput(1, 0, QStringLiteral(u"塔式起重机"));
    wb.sheet(0).setInput(1, 1, QStringLiteral("2"));
    wb.saveFile(path);
    TBidContainer c;
    c.LoadFile(path);
    // The document is activated first, since an inactive document prints nothing.
    c.ActivateDocument();
    const QString pdf = qEnvironmentVariable("TENDRIX_SCREENSHOTS", tempDir()) + QStringLiteral("/print-sheet.pdf");
    ASSERT_TRUE(printTo(c, pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(has(text, QString::fromUtf16(u"设备名称")));
    EXPECT_TRUE(has(text, QString::fromUtf16(u"塔式起重机")));
}

TEST(Printing, PageLayoutGoesIntoEverySection)
{
    const QString doc = tempDir() + QStringLiteral("/layout.docx");
    writeFile(doc, readFile(qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/BlankDoc.docx")));
    TBidContainer c;
    c.LoadFile(doc);
    c.ActivateDocument();
    const QPageLayout a4 = c.DocumentPageLayout();
    // The blank template is A4, 210 mm wide, allowing 1 mm for rounding.
    EXPECT_NEAR(a4.pageSize().size(QPageSize::Millimeter).width(), 210, 1);
    // Landscape A4 with margins of 20 mm left and right and 15 mm top and bottom. The change must
    // apply to every section and mark the document modified.
    c.ApplyPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter));
    EXPECT_TRUE(c.IsDocumentModified());
    const QString out = tempDir() + QStringLiteral("/layout-out.docx");
    c.SaveAsDocument(out);
    const QByteArray xml = packagePart(out, QStringLiteral("word/document.xml"));
    // Word stores sizes in twentieths of a point. The landscape width of 297 mm is 297 / 25.4 ×
    // 1440 ≈ 16838, and the 20 mm left margin is 20 / 25.4 × 1440 ≈ 1134.
    EXPECT_TRUE(xml.contains("w:orient=\"landscape\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("w:w=\"16838\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("w:left=\"1134\""));
}
