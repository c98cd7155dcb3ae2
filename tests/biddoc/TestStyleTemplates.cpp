// The four shipped bid styles and the factory default: each carries what
// the style dialog and the generation read (table of contents, header,
// page numbers, numbered headings), and each looks different.
#include "BidDocTestSupport.h"
#include "WordTestSupport.h"

#include "biddoc/BidStylesUnit.h"
#include "biddoc/FormatDialogs.h"
#include "biddoc/TFormat.h"

#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Gathers what one style file carries, read back through TFormat and its dialogs. The fields start
// at 0, -1 or empty, so a style that lacks a setting fails the at-least checks in the first test.
// For example, numberType stays -1 when page numbers are off.
struct Look
{
    QString header;
    int tocLevels = 0;
    int numberType = -1, numberPattern = -1;
    QString headingFont, numbering;
    double headingPoints = 0;
    int lineRule = -1;
    double leftMargin = 0;
    // Joins only the heading font, heading size, numbering format, page-number pattern and line
    // rule. Header, TOC levels, number type and left margin stay out, so two styles that differ
    // only in those count as one look in the QSet.
    QString key() const
    {
        return QStringLiteral("%1|%2|%3|%4|%5").arg(headingFont).arg(headingPoints).arg(numbering).arg(numberPattern).arg(lineRule);
    }
};

// Opens the file in the caller's Word application and loads it into a TFormat, then reads the
// document-wide settings directly. The per-style fields come after a style id is applied at the
// end of the document and the Style dialog is executed. The document is closed before returning,
// so the caller can open the next file in the same application.
Look lookOf(TWordApplication &app, const QString &file)
{
    Look look;
    TWordDocumentPtr doc = app.Documents().Open(file);
    TFormat f(doc, file);
    f.LoadFromDocument();
    look.header = f.HeaderText();
    // A style without a table of contents reports 0 levels, whatever TOCLevels() holds.
    look.tocLevels = f.MakeTOC() ? f.TOCLevels() : 0;
    look.numberType = f.InsertPageNumbers() ? f.PageNumberPlace().Type : -1;
    look.numberPattern = f.PageNumberFormat().PgNumberingStyle;
    // Style id -2 is the one whose font and numbering fill the heading fields. The Style dialog is
    // executed after applying it and before StyleFont and HeadingNumbering are read.
    f.ApplyStyleAtEnd(-2);
    f.GetDialog(FormatDialog::Style)->Execute();
    auto font = f.GetDialog(FormatDialog::StyleFont);
    look.headingFont = font->Text(QStringLiteral("FontEastAsia"));
    look.headingPoints = font->Real(QStringLiteral("Points"));
    look.numbering = f.GetDialog(FormatDialog::HeadingNumbering)->Text(QStringLiteral("Format1"));
    // Switching to id -1 and executing the Style dialog again comes before LineRule is read from
    // the paragraph dialog.
    f.ApplyStyleAtEnd(-1);
    f.GetDialog(FormatDialog::Style)->Execute();
    look.lineRule = f.GetDialog(FormatDialog::StyleParagraph)->Int(QStringLiteral("LineRule"));
    look.leftMargin = f.GetDialog(FormatDialog::PageSetup)->Real(QStringLiteral("LeftMargin"));
    doc->Close();
    return look;
}

TEST(StyleTemplates, EveryShippedStyleCarriesTheSettingsAndEachLooksDifferent)
{
    const QString folder = BidDocTest::ShippedStyleFolder();
    TWordApplication app;
    QSet<QString> looks;
    for (const QString &name : BidStyles::StyleNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString file = BidStyles::StyleFile(folder, name);
        // ASSERT stops the whole test at the first listed name whose file is absent, printing the
        // path.
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        const Look look = lookOf(app, file);
        EXPECT_FALSE(look.header.isEmpty());
        EXPECT_GE(look.tocLevels, 2);
        EXPECT_GE(look.numberType, 0);
        EXPECT_FALSE(look.numbering.isEmpty());
        EXPECT_GE(look.headingPoints, 14.0);
        EXPECT_GE(look.leftMargin, 20.0);
        looks.insert(look.key());
    }
    // Four distinct keys need four styles whose keys all differ. A repeated look, or a StyleNames
    // list of another length, changes the count.
    EXPECT_EQ(looks.size(), 4);

    // The factory default is a style like the others.
    const QString factory = BidStyles::DefaultStyleFile(folder);
    ASSERT_TRUE(QFile::exists(factory));
    // The default file has to equal the first listed style on every field key() joins. Both are
    // opened again through the same application.
    EXPECT_EQ(lookOf(app, factory).key(), lookOf(app, BidStyles::StyleFile(folder, BidStyles::StyleNames().first())).key());
}

TEST(StyleTemplates, DocumentsMadeFromEachStyleShowItsHeaderNumbersAndContents)
{
    const QString folder = BidDocTest::ShippedStyleFolder();
    // chapterOne and headers are indexed in step with the first four StyleNames, so reordering the
    // names means reordering both lists.
    const QStringList chapterOne = {QStringLiteral(u"第一章 施工组织设计"), QStringLiteral(u"第一章 施工组织设计"),
                                    QStringLiteral(u"一、 施工组织设计"), QStringLiteral(u"1 施工组织设计")};
    const QStringList headers = {QStringLiteral(u"××××工程施工投标文件"), QStringLiteral(u"投标文件·技术部分"),
                                 QStringLiteral(u"施工组织设计"), QStringLiteral(u"××××工程 投标文件")};
    QTemporaryDir dir;
    TWordApplication app;
    for (int i = 0; i < 4; ++i) {
        const QString name = BidStyles::StyleNames().at(i);
        SCOPED_TRACE(name.toStdString());
        const QString docx = dir.filePath(QStringLiteral("%1.docx").arg(name));
        // WriteSample builds a sample document from the style into docx, and its text is taken
        // from a PDF rendering. When that rendering yields nothing, the test is skipped with the
        // reason pdfText gives, not failed.
        BidDocTest::WriteSample(app, BidStyles::StyleFile(folder, name), docx);
        QString whyNot;
        const QString pdf = WordTest::pdfText(docx, &whyNot);
        if (pdf.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        QString flat = pdf;
        // Runs of spaces and tabs collapse to one space, so a heading whose number and title are
        // split by a tab or several spaces still matches the single-space strings above.
        flat.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        EXPECT_TRUE(flat.contains(chapterOne.at(i))) << pdf.toStdString();
        EXPECT_TRUE(flat.contains(headers.at(i))) << pdf.toStdString();
        // The table of contents lists the chapters with their numbers.
        EXPECT_GE(flat.count(chapterOne.at(i)), 2) << pdf.toStdString();
    }
}

} // namespace
