// Reading and writing the settings of a bid style in its template: the table
// of contents, the header and footer, the page numbers; what outside readers
// (python3-docx, LibreOffice) find in the template written.
#include "BidDocTestSupport.h"
#include "WordTestSupport.h"

#include "biddoc/StyleXml.h"
#include "biddoc/TFormat.h"

#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTablesOfContents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// Each test gets a fresh temporary directory for its template paths and one Word application whose
// Documents collection creates and opens every document used.
class FormatTest : public ::testing::Test
{
protected:
    // Each call adds a separate document to the same application and types one body word into it.
    // The selection is left after that text, so later TypeText or TypeParagraph calls continue
    // from there.
    TWordDocumentPtr newTemplate()
    {
        TWordDocumentPtr doc = app.Documents().Add();
        doc->selection().TypeText(QStringLiteral(u"正文"));
        return doc;
    }
    // Joins the name into the temporary directory without creating any subfolder, so a name with
    // missing folders gives a path that cannot be written.
    QString path(const QString &name) const { return dir.filePath(name); }

    // Declared before app, so app is destroyed first and the directory with its saved templates
    // outlives the application.
    QTemporaryDir dir;
    TWordApplication app;
};

// Both helpers take the first header or footer of the first section, using the 1-based indexes of
// the Word collections.
std::shared_ptr<TWordHeaderFooter> header(const TWordDocumentPtr &doc) { return doc->Sections().Item(1)->Headers().Item(1); }
std::shared_ptr<TWordHeaderFooter> footer(const TWordDocumentPtr &doc) { return doc->Sections().Item(1)->Footers().Item(1); }

// Loading a document with no table of contents clears MakeTOC but leaves TOCLevels as it was: 0
// for a fresh object, 4 after SetTOCLevels(4).
TEST_F(FormatTest, ATemplateWithoutTableOfContentsKeepsTheEarlierLevelCount)
{
    TFormat fresh(newTemplate(), path(QStringLiteral("a.dotx")));
    fresh.LoadFromDocument();
    EXPECT_FALSE(fresh.MakeTOC());
    EXPECT_EQ(fresh.TOCLevels(), 0);

    TFormat used(newTemplate(), path(QStringLiteral("b.dotx")));
    used.SetTOCLevels(4);
    used.LoadFromDocument();
    EXPECT_FALSE(used.MakeTOC());
    EXPECT_EQ(used.TOCLevels(), 4);
}

// The rejected values show the accepted ranges: 3 is kept for levels while 0, 10 and -1 are
// dropped, and alignments 2 and 4 are kept while 5 and -1 are dropped.
TEST_F(FormatTest, SettersIgnoreValuesOutOfRange)
{
    TFormat f(newTemplate(), path(QStringLiteral("a.dotx")));
    f.SetTOCLevels(3);
    f.SetHeaderAlign(2);
    f.SetFooterAlign(4);
    for (int bad : {0, 10, -1})
        f.SetTOCLevels(bad);
    for (int bad : {5, -1}) {
        f.SetHeaderAlign(bad);
        f.SetFooterAlign(bad);
    }
    EXPECT_EQ(f.TOCLevels(), 3);
    EXPECT_EQ(f.HeaderAlign(), 2);
    EXPECT_EQ(f.FooterAlign(), 4);
}

// With numbers in both stories the footer one is reported: Type 1 with Position 2 for
// AlignPageNumberRight. With numbers in the header only, Type is 0 and centre gives Position 1.
TEST_F(FormatTest, FooterPageNumbersWinOverHeaderPageNumbers)
{
    TWordDocumentPtr doc = newTemplate();
    header(doc)->PageNumbers().Add(Wd::AlignPageNumberLeft);
    footer(doc)->PageNumbers().Add(Wd::AlignPageNumberRight);
    TFormat f(doc, path(QStringLiteral("a.dotx")));
    f.LoadFromDocument();
    EXPECT_TRUE(f.InsertPageNumbers());
    EXPECT_EQ(f.PageNumberPlace().Type, 1);
    EXPECT_EQ(f.PageNumberPlace().Position, 2);

    TWordDocumentPtr onlyHeader = newTemplate();
    header(onlyHeader)->PageNumbers().Add(Wd::AlignPageNumberCenter);
    TFormat g(onlyHeader, path(QStringLiteral("b.dotx")));
    g.LoadFromDocument();
    EXPECT_TRUE(g.InsertPageNumbers());
    EXPECT_EQ(g.PageNumberPlace().Type, 0);
    EXPECT_EQ(g.PageNumberPlace().Position, 1);
}

// The header gets two paragraphs split by \r plus a page number, yet HeaderText returns just the
// two lines.
TEST_F(FormatTest, HeaderTextLoadsWithoutThePageNumberAndTheFinalMark)
{
    TWordDocumentPtr doc = newTemplate();
    header(doc)->Range()->InsertBefore(QStringLiteral(u"某某工程投标文件\r技术部分"));
    header(doc)->PageNumbers().Add(Wd::AlignPageNumberRight);
    TFormat f(doc, path(QStringLiteral("a.dotx")));
    f.LoadFromDocument();
    EXPECT_EQ(f.HeaderText(), QStringLiteral(u"某某工程投标文件\r技术部分"));
    EXPECT_TRUE(f.ShowHeader());
    EXPECT_EQ(f.PageNumberPlace().Type, 0);
    // The footer exists only as an empty story: no footer text.
    footer(doc)->Range();
    // Loading again after the footer story has been touched must still report no footer.
    f.LoadFromDocument();
    EXPECT_EQ(f.FooterText(), QString());
    EXPECT_FALSE(f.ShowFooter());
}

// Loading overwrites the earlier ShowHeader true and text "x", unlike the TOC level count, which
// is kept when nothing is found.
TEST_F(FormatTest, AnEmptyHeaderLoadsAsNoHeader)
{
    TWordDocumentPtr doc = newTemplate();
    TFormat f(doc, path(QStringLiteral("a.dotx")));
    f.SetShowHeader(true);
    f.SetHeaderText(QStringLiteral("x"));
    f.LoadFromDocument();
    EXPECT_FALSE(f.ShowHeader());
    EXPECT_EQ(f.HeaderText(), QString());
    EXPECT_FALSE(f.InsertPageNumbers());
}

TEST_F(FormatTest, SavingWithoutTableOfContentsRemovesEveryOne)
{
    TWordDocumentPtr doc = newTemplate();
    // Each pass moves to the story end, opens a new paragraph and adds a table of contents for
    // levels 1 to 3 there, giving three separate tables.
    for (int i = 0; i < 3; ++i) {
        doc->selection().EndKey(Wd::Story);
        doc->selection().TypeParagraph();
        doc->TablesOfContents().Add(doc->selection().Range(), false, 1, 3, false);
    }
    ASSERT_EQ(doc->TablesOfContents().Count(), 3);
    TFormat f(doc, path(QStringLiteral("a.dotx")));
    f.LoadFromDocument();
    EXPECT_TRUE(f.MakeTOC());
    EXPECT_EQ(f.TOCLevels(), 3);
    // With MakeTOC false, saving removes all three tables, not just the first.
    f.SetMakeTOC(false);
    f.SaveToDocument();
    EXPECT_EQ(doc->TablesOfContents().Count(), 0);
}

TEST_F(FormatTest, InsertTableOfContentsOnlyWithALevelCountAndReplacesTheOldOne)
{
    TWordDocumentPtr doc = newTemplate();
    TFormat f(doc, path(QStringLiteral("a.dotx")));
    // The second call builds a two-level table. The third, with 5 levels and the selection at the
    // end, must replace it rather than add one, leaving a single table for levels 1 to 5.
    f.InsertTableOfContents(doc); // TOCLevels 0: nothing
    EXPECT_EQ(doc->TablesOfContents().Count(), 0);
    f.SetTOCLevels(2);
    f.InsertTableOfContents(doc);
    f.SetTOCLevels(5);
    doc->selection().EndKey(Wd::Story);
    f.InsertTableOfContents(doc);
    ASSERT_EQ(doc->TablesOfContents().Count(), 1);
    EXPECT_EQ(doc->TablesOfContents().Item(1)->LowerHeadingLevel(), 5);
    EXPECT_EQ(doc->TablesOfContents().Item(1)->UpperHeadingLevel(), 1);
}

// Everything written is read back the same from the saved file.
TEST_F(FormatTest, SettingsSurviveSavingAndReopening)
{
    // One row per case. The fields are written through the setters and then expected back from the
    // reopened file. A toc of 0 means no table of contents.
    struct Case
    {
        const char *name;
        bool header, footer;
        int headerAlign, footerAlign;
        bool numbers;
        int type, position, firstPage, numFormat, pattern;
        int toc;
    };
    // Each row lists header, footer, headerAlign, footerAlign, numbers, type, position, firstPage,
    // numFormat, pattern and toc, in that order. The first row, for example, shows a header
    // aligned 1, puts numbers in the footer (type 1) at position 1 with firstPage 1, uses pattern
    // 2 and asks for three levels.
    const Case cases[] = {
        {"footer numbers with total", true, false, 1, 0, true, 1, 1, 1, 0, 2, 3},
        {"header numbers right, first page without", true, true, 2, 3, true, 0, 2, 0, 1, 1, 2},
        {"no numbers, footer text, no contents", false, true, 0, 2, false, 1, 1, 1, 0, 0, 0},
        {"numbers only, Chinese figures", false, false, 4, 1, true, 1, 0, 1, 6, 3, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, spaces and commas included.
        const QString file = path(QString::fromUtf8(c.name) + QStringLiteral(".dotx"));
        {
            TWordDocumentPtr doc = newTemplate();
            TFormat f(doc, file);
            f.SetShowHeader(c.header);
            f.SetHeaderText(QStringLiteral(u"某某大厦工程施工投标文件"));
            f.SetShowFooter(c.footer);
            f.SetFooterText(QStringLiteral(u"某某建设集团有限公司"));
            f.SetHeaderAlign(c.headerAlign);
            f.SetFooterAlign(c.footerAlign);
            f.SetInsertPageNumbers(c.numbers);
            // Braced in the order Type, Position, FirstPage.
            f.SetPageNumberPlace({c.type, c.position, c.firstPage});
            TFormat::TPageNumberFormat nf;
            nf.NumFormat = c.numFormat;
            nf.PgNumberingStyle = c.pattern;
            f.SetPageNumberFormat(nf);
            f.SetMakeTOC(c.toc > 0);
            // For toc 0 this call is ignored, as SettersIgnoreValuesOutOfRange shows;
            // SetMakeTOC(false) is what asks for no table.
            f.SetTOCLevels(c.toc);
            f.SaveToDocument();
            // Saving twice must not add a second page number or table of contents.
            f.SaveToDocument();
            ASSERT_TRUE(f.SaveTemplate(file));
            // Closing before reopening makes the checks below read what SaveTemplate wrote to
            // disk.
            doc->Close();
        }
        TWordDocumentPtr doc = app.Documents().Open(file);
        TFormat g(doc, file);
        g.LoadFromDocument();
        EXPECT_EQ(g.ShowHeader(), c.header);
        // A hidden header is expected back with empty text even though text was set, matching
        // AnEmptyHeaderLoadsAsNoHeader.
        EXPECT_EQ(g.HeaderText(), c.header ? QStringLiteral(u"某某大厦工程施工投标文件") : QString());
        EXPECT_EQ(g.ShowFooter(), c.footer);
        EXPECT_EQ(g.FooterText(), c.footer ? QStringLiteral(u"某某建设集团有限公司") : QString());
        EXPECT_EQ(g.HeaderAlign(), c.headerAlign);
        EXPECT_EQ(g.FooterAlign(), c.footerAlign);
        EXPECT_EQ(g.InsertPageNumbers(), c.numbers);
        // Place and format are compared only when numbers are on; otherwise loading need not
        // restore them.
        if (c.numbers) {
            EXPECT_EQ(g.PageNumberPlace().Type, c.type);
            EXPECT_EQ(g.PageNumberPlace().Position, c.position);
            EXPECT_EQ(g.PageNumberPlace().FirstPage, c.firstPage);
            EXPECT_EQ(g.PageNumberFormat().NumFormat, c.numFormat);
            EXPECT_EQ(g.PageNumberFormat().PgNumberingStyle, c.pattern);
        }
        EXPECT_EQ(g.MakeTOC(), c.toc > 0);
        // Exactly one table is expected even though SaveToDocument ran twice.
        EXPECT_EQ(doc->TablesOfContents().Count(), c.toc > 0 ? 1 : 0);
        if (c.toc > 0)
            EXPECT_EQ(g.TOCLevels(), c.toc);
        // Page-number fields are counted over whichever of header and footer exist. The total must
        // be one when numbers are on, so the second save added none and only one of the two
        // stories holds them.
        int pageFields = 0;
        for (const auto &hf : {header(doc), footer(doc)})
            if (hf->Exists())
                pageFields += hf->PageNumbers().Count();
        EXPECT_EQ(pageFields, c.numbers ? 1 : 0);
    }
}

TEST_F(FormatTest, SaveTemplateReportsAFileThatCannotBeWritten)
{
    TFormat f(newTemplate(), path(QStringLiteral("a.dotx")));
    EXPECT_FALSE(f.SaveTemplate(path(QStringLiteral("missing/folder/a.dotx"))));
    EXPECT_TRUE(f.SaveTemplate(path(QStringLiteral("a.dotx"))));
}

TEST_F(FormatTest, ApplyStyleAtEndStylesTheLastParagraph)
{
    TWordDocumentPtr doc = newTemplate();
    doc->selection().TypeParagraph();
    doc->selection().TypeText(QStringLiteral(u"最后一段"));
    doc->selection().HomeKey(Wd::Story);
    TFormat f(doc, path(QStringLiteral("a.dotx")));
    f.ApplyStyleAtEnd(-3);
    EXPECT_EQ(doc->Paragraphs().Last()->OutlineLevel(), 2);
    EXPECT_EQ(doc->Paragraphs().First()->OutlineLevel(), 10);
}

// What Word, WPS and LibreOffice find in a written template.
TEST_F(FormatTest, OutsideReadersSeeTheHeaderFooterAndPageNumbers)
{
    // The writing happens in an inner block so f and doc are gone before the outside readers look
    // at the file.
    const QString file = path(QStringLiteral("style.dotx"));
    {
        TWordDocumentPtr doc = newTemplate();
        TFormat f(doc, file);
        f.SetShowHeader(true);
        f.SetHeaderText(QStringLiteral(u"滨江花园工程投标文件"));
        f.SetHeaderAlign(2);
        f.SetShowFooter(true);
        f.SetFooterText(QStringLiteral(u"华建集团"));
        f.SetInsertPageNumbers(true);
        f.SetPageNumberPlace({1, 1, 1});
        TFormat::TPageNumberFormat nf;
        nf.PgNumberingStyle = 2;
        f.SetPageNumberFormat(nf);
        f.SetMakeTOC(true);
        f.SetTOCLevels(2);
        f.SaveToDocument();
        ASSERT_TRUE(f.SaveTemplate(file));
    }
    // This part runs only when the docx module is present. The PDF check below always runs and
    // skips only when no text comes back.
    if (WordTest::haveDocxModule()) {
        // python-docx opens documents only: look at a copy made from the template.
        const QString docx = path(QStringLiteral("sample.docx"));
        BidDocTest::WriteSample(app, file, docx);
        // The script prints four tagged lines: H and F give the header and footer paragraph texts
        // joined by |, A gives the Header style alignment, and P tells whether the PAGE and
        // NUMPAGES field codes appear in the footer XML.
        const QString out = WordTest::runDocxScript(docx, QStringLiteral(
            "import docx,sys\n"
            "d=docx.Document(sys.argv[1])\n"
            "s=d.sections[0]\n"
            "print('H', '|'.join(p.text for p in s.header.paragraphs))\n"
            "print('F', '|'.join(p.text for p in s.footer.paragraphs))\n"
            "print('A', d.styles['Header'].paragraph_format.alignment)\n"
            "x=s.footer._element.xml\n"
            "print('P', 'PAGE' in x, 'NUMPAGES' in x)\n"));
        EXPECT_TRUE(out.contains(QStringLiteral(u"H 滨江花园工程投标文件"))) << out.toStdString();
        // The leading | shows the footer text follows at least one other footer paragraph.
        EXPECT_TRUE(out.contains(QStringLiteral(u"|华建集团"))) << out.toStdString();
        // HeaderAlign 2 shows up as RIGHT alignment of the Header style.
        EXPECT_TRUE(out.contains(QStringLiteral("A RIGHT"))) << out.toStdString();
        // Numbers placed in the footer (type 1) with pattern 2 bring both the PAGE and NUMPAGES
        // fields into the footer.
        EXPECT_TRUE(out.contains(QStringLiteral("P True True"))) << out.toStdString();
    }
    QString whyNot;
    const QString docx = path(QStringLiteral("pdfsample.docx"));
    // A separate sample copy is written for the PDF reader, whether or not the python check ran.
    BidDocTest::WriteSample(app, file, docx);
    const QString pdf = WordTest::pdfText(docx, &whyNot);
    // pdfText fills whyNot when it returns no text, and that reason is passed on as the skip
    // message.
    if (pdf.isEmpty())
        GTEST_SKIP() << whyNot.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral(u"滨江花园工程投标文件")));
    EXPECT_TRUE(pdf.contains(QStringLiteral(u"华建集团")));
    // The number and the total are fields the reader fills in.
    EXPECT_TRUE(BidDocTest::Flat(pdf).contains(QStringLiteral(u"第1页共2页"))) << pdf.toStdString();
}

} // namespace
