// The formatting dialogs of a style template: each reads the template's
// values into its fields and writes changed fields back; python3-docx and
// LibreOffice see the change in a document made from the template.
#include "BidDocTestSupport.h"
#include "WordTestSupport.h"

#include "biddoc/FormatDialogs.h"
#include "biddoc/TFormat.h"

#include "platform/core/BidError.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordSelection.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Fixture giving each test a new document and a TFormat over it. The members are built in
// declaration order, so dir exists before SetUp asks it for a path, and they are destroyed in
// reverse, so format goes before doc, app and dir.
class FormatDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The document comes from the fixture's own app. TFormat is given this document and the
        // style.dotx path, which saveSample later writes the template to.
        doc = app.Documents().Add();
        format = std::make_unique<TFormat>(doc, dir.filePath(QStringLiteral("style.dotx")));
    }
    // SetUi is set on the class, not on one dialog, so a callback installed by one test would stay
    // for the next. An empty one puts back the state in which ShowDialog returns false.
    void TearDown() override { TFormatDialog::SetUi({}); }

    // The font and paragraph dialogs of a built-in style, chosen the way the style dialog does.
    void define(int styleId)
    {
        // In the tests below, -2 leads to the style named 标题 1 and -1 to 正文, as the StyleName
        // checks show.
        format->ApplyStyleAtEnd(styleId);
        // Executing the Style dialog is what makes the later StyleFont and StyleParagraph dialogs
        // refer to this style. ASSERT_TRUE inside a void helper only leaves define, so the calling
        // test carries on.
        auto d = format->GetDialog(FormatDialog::Style);
        ASSERT_TRUE(d);
        d->Execute();
    }
    QString saveSample()
    {
        // The same path TFormat was built with in SetUp.
        const QString dot = dir.filePath(QStringLiteral("style.dotx"));
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. A failed save still lets WriteSample run and fail visibly.
        EXPECT_TRUE(format->SaveTemplate(dot));
        const QString docx = dir.filePath(QStringLiteral("sample.docx"));
        // WriteSample makes sample.docx from the saved template, so the external readers see the
        // styles as a new document inherits them.
        BidDocTest::WriteSample(app, dot, docx);
        return docx;
    }

    // Declared first so that it outlives every file and object made from it.
    QTemporaryDir dir;
    TWordApplication app;
    TWordDocumentPtr doc;
    // Held by pointer because it can only be built in SetUp, after doc exists.
    std::unique_ptr<TFormat> format;
};

TEST_F(FormatDialogTest, UnknownNumbersGiveNoDialogAndUnknownFieldsAreRefused)
{
    // No dialog for a number outside FormatDialog, so the result tests false.
    EXPECT_FALSE(format->GetDialog(999));
    auto d = format->GetDialog(FormatDialog::PageSetup);
    ASSERT_TRUE(d);
    // A misspelt field name is an error, not a silent no-op.
    EXPECT_THROW(d->SetField(QStringLiteral("NoSuchField"), 1), TBidError);
    // Without a user interface nothing is shown and nothing changes.
    EXPECT_FALSE(format->ShowDialog(FormatDialog::PageSetup));
}

TEST_F(FormatDialogTest, StyleFontReachesTheHeadingStyle)
{
    // Selects the heading style; see define.
    define(-2);
    auto font = format->GetDialog(FormatDialog::StyleFont);
    EXPECT_EQ(font->Text(QStringLiteral("StyleName")), QStringLiteral(u"标题 1"));
    EXPECT_EQ(font->Text(QStringLiteral("FontEastAsia")), QStringLiteral(u"黑体")); // from the Normal template
    // Each SetField only stages a value. Nothing reaches the style until Execute.
    font->SetField(QStringLiteral("FontEastAsia"), QStringLiteral(u"楷体"));
    font->SetField(QStringLiteral("Points"), 22.0);
    // Bold is an integer flag, so 0 switches it off even though the heading style has it on.
    font->SetField(QStringLiteral("Bold"), 0);
    // Colour as six hex digits; python-docx prints the same digits back as its rgb value.
    font->SetField(QStringLiteral("Color"), QStringLiteral("C00000"));
    font->Execute();
    // Fetched again, the dialog shows what the style now holds.
    auto again = format->GetDialog(FormatDialog::StyleFont);
    EXPECT_EQ(again->Text(QStringLiteral("FontEastAsia")), QStringLiteral(u"楷体"));
    EXPECT_DOUBLE_EQ(again->Real(QStringLiteral("Points")), 22.0);
    EXPECT_EQ(again->Int(QStringLiteral("Bold")), 0);

    // The checks inside the program above have already run; only the outside reading is skipped.
    if (!WordTest::haveDocxModule())
        GTEST_SKIP() << "python3-docx missing";
    // The east Asian font is read straight from the rFonts element, because python-docx's font
    // object does not expose it.
    const QString out = WordTest::runDocxScript(saveSample(), QStringLiteral(
        "import docx,sys\n"
        "from docx.oxml.ns import qn\n"
        "s=docx.Document(sys.argv[1]).styles['Heading 1']\n"
        "print(s.font.size.pt, s.font.bold, s.font.color.rgb, s.element.rPr.rFonts.get(qn('w:eastAsia')))\n"));
    // Traced: Points 22.0 gives size.pt 22.0, Bold 0 gives False, and the colour and font come
    // back as they were set.
    EXPECT_EQ(out.trimmed(), QStringLiteral(u"22.0 False C00000 楷体"));
}

TEST_F(FormatDialogTest, StyleParagraphReachesTheBodyStyle)
{
    define(-1);
    auto para = format->GetDialog(FormatDialog::StyleParagraph);
    EXPECT_EQ(para->Text(QStringLiteral("StyleName")), QStringLiteral(u"正文"));
    // The body style starts with a first-line indent of 2 characters.
    EXPECT_DOUBLE_EQ(para->Real(QStringLiteral("FirstLine")), 2.0);
    para->SetField(QStringLiteral("Alignment"), 1);
    para->SetField(QStringLiteral("LineRule"), 4);
    para->SetField(QStringLiteral("LineSpacing"), 22.0);
    para->SetField(QStringLiteral("SpaceAfter"), 6.0);
    // A negative FirstLine is taken as a hanging indent and is read back unchanged.
    para->SetField(QStringLiteral("FirstLine"), -1.5);
    para->Execute();
    auto again = format->GetDialog(FormatDialog::StyleParagraph);
    // LineRule and LineSpacing are read back as they were set, so the dialog keeps the rule and
    // the amount as separate fields.
    EXPECT_EQ(again->Int(QStringLiteral("LineRule")), 4);
    EXPECT_DOUBLE_EQ(again->Real(QStringLiteral("LineSpacing")), 22.0);
    EXPECT_DOUBLE_EQ(again->Real(QStringLiteral("FirstLine")), -1.5);

    if (!WordTest::haveDocxModule())
        GTEST_SKIP() << "python3-docx missing";
    // python-docx reports the line spacing as a length, so .pt gives points.
    const QString out = WordTest::runDocxScript(saveSample(), QStringLiteral(
        "import docx,sys\n"
        "f=docx.Document(sys.argv[1]).styles['Normal'].paragraph_format\n"
        "print(f.alignment, f.line_spacing.pt, f.space_after.pt, f.first_line_indent.pt)\n"));
    // A hanging indent of 1.5 characters of 12 points.
    EXPECT_EQ(out.trimmed(), QStringLiteral("CENTER (1) 22.0 6.0 -18.0"));
}

TEST_F(FormatDialogTest, ValuesOutOfRangeAreRefusedWithTheUsersMessage)
{
    // One refused value: the dialog it belongs to, the field, the bad value and the exact message
    // the user must see.
    struct Case
    {
        int dialog;
        const char *field;
        QVariant value;
        QString message;
    };
    // Each case breaks one rule: size, sign, range, an empty font, a colour name that is not hex,
    // an unknown page number format, or a heading format that refers to a deeper level than its
    // own.
    const Case cases[] = {
        {FormatDialog::PageSetup, "LeftMargin", 170.0, QStringLiteral(u"页边距太大，页面上没有留下书写的地方。")},
        {FormatDialog::PageSetup, "TopMargin", -1.0, QStringLiteral(u"页边距不能为负数。")},
        {FormatDialog::PageSetup, "PageWidth", 20.0, QStringLiteral(u"纸张大小必须在 50 到 1000 毫米之间。")},
        {FormatDialog::StyleFont, "Points", 0.0, QStringLiteral(u"字号必须在 1 到 1638 磅之间。")},
        {FormatDialog::StyleFont, "FontEastAsia", QString(), QStringLiteral(u"请选择中文字体和西文字体。")},
        {FormatDialog::StyleFont, "Color", QStringLiteral("red"), QStringLiteral(u"颜色“red”无效。")},
        {FormatDialog::StyleParagraph, "LeftIndent", 60.0, QStringLiteral(u"缩进必须在 0 到 50 个字符之间。")},
        {FormatDialog::PageNumberFormat, "NumFormat", 42, QStringLiteral(u"页码格式 42 无效。")},
        {FormatDialog::HeadingNumbering, "Format2", QStringLiteral("%3.%2"),
         QStringLiteral(u"标题2的编号格式“%3.%2”只能引用第1到第2级的编号。")},
    };
    // The style dialogs need a chosen style; see define.
    define(-1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh dialog for each case, so a bad value from an earlier case cannot carry over.
        auto d = format->GetDialog(c.dialog);
        d->SetField(QString::fromLatin1(c.field), c.value);
        try {
            // Check only validates and reports by throwing TBidError. Reaching the next line means
            // the value was accepted.
            d->Check();
            ADD_FAILURE() << "accepted";
        } catch (const TBidError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // Execute refuses the same value, so the rules run before anything is written back, not
        // only when Check is called.
        EXPECT_THROW(d->Execute(), TBidError);
    }
}

TEST_F(FormatDialogTest, PageSetupChangesPaperAndMargins)
{
    auto d = format->GetDialog(FormatDialog::PageSetup);
    // A new template starts on paper 210 mm wide.
    EXPECT_DOUBLE_EQ(d->Real(QStringLiteral("PageWidth")), 210.0);
    // Orientation 1 swaps the sides, so the width read back afterwards is 297.
    d->SetField(QStringLiteral("Orientation"), 1);
    d->SetField(QStringLiteral("LeftMargin"), 30.0);
    d->SetField(QStringLiteral("Gutter"), 10.0);
    d->SetField(QStringLiteral("TopMargin"), 20.0);
    d->Execute();
    auto again = format->GetDialog(FormatDialog::PageSetup);
    EXPECT_DOUBLE_EQ(again->Real(QStringLiteral("PageWidth")), 297.0);
    EXPECT_EQ(again->Int(QStringLiteral("Orientation")), 1);

    if (!WordTest::haveDocxModule())
        GTEST_SKIP() << "python3-docx missing";
    const QString out = WordTest::runDocxScript(saveSample(), QStringLiteral(
        "import docx,sys\n"
        "s=docx.Document(sys.argv[1]).sections[0]\n"
        "print(s.orientation, round(s.page_width.mm), round(s.left_margin.mm), round(s.gutter.mm), round(s.top_margin.mm))\n"));
    // Rounding is needed because python-docx converts the stored units to millimetres with small
    // fractions. Expected: landscape, 297 wide, and the three margins exactly as set.
    EXPECT_EQ(out.trimmed(), QStringLiteral("LANDSCAPE (1) 297 30 10 20"));
}

TEST_F(FormatDialogTest, PageNumbersAreWordedAndPlacedAsChosen)
{
    // EditPageNumbers hands this callback the placement dialog. The callback sets fields as a user
    // would, and its return value decides between OK (true) and cancel (false).
    TFormatDialog::SetUi([](TFormatDialog &d) {
        // The user puts the number at the right of the header, as "第1页 共N页" in Roman figures.
        d.SetField(QStringLiteral("Type"), 0);
        d.SetField(QStringLiteral("Position"), 2);
        // Companion gives the number format dialog tied to the placement dialog; its fields end up
        // in PageNumberFormat.
        TFormatDialog *f = d.Companion();
        f->SetField(QStringLiteral("PgNumberingStyle"), 2);
        f->SetField(QStringLiteral("NumFormat"), 5);
        return true;
    });
    // OK was returned, so both parts are taken over at once.
    EXPECT_TRUE(format->EditPageNumbers());
    EXPECT_EQ(format->PageNumberPlace().Type, 0);
    EXPECT_EQ(format->PageNumberFormat().PgNumberingStyle, 2);
    format->SetInsertPageNumbers(true);
    // Saving and loading again shows the settings are stored in the document, not only held in
    // TFormat.
    format->SaveToDocument();
    format->LoadFromDocument();
    EXPECT_EQ(format->PageNumberPlace().Position, 2);
    EXPECT_EQ(format->PageNumberFormat().NumFormat, 5);

    // Cancelling keeps what was there.
    TFormatDialog::SetUi([](TFormatDialog &d) {
        d.SetField(QStringLiteral("Type"), 1);
        return false;
    });
    // Returning false must leave Type at the 0 set above, not the 1 the callback staged.
    EXPECT_FALSE(format->EditPageNumbers());
    EXPECT_EQ(format->PageNumberPlace().Type, 0);

    QString whyNot;
    // pdfText leaves an empty result and a reason in whyNot when no PDF could be made; the test is
    // then skipped with that reason.
    const QString pdf = WordTest::pdfText(saveSample(), &whyNot);
    if (pdf.isEmpty())
        GTEST_SKIP() << whyNot.toStdString();
    // The expected text has no spaces because it is compared with the text as BidDocTest::Flat
    // returns it.
    EXPECT_TRUE(BidDocTest::Flat(pdf).contains(QStringLiteral(u"第I页共II页"))) << pdf.toStdString();
}

TEST_F(FormatDialogTest, HeadingNumberingNumbersTheHeadings)
{
    auto d = format->GetDialog(FormatDialog::HeadingNumbering);
    // A new template has no heading numbering: the level 1 format is empty.
    EXPECT_EQ(d->Text(QStringLiteral("Format1")), QString());
    const FormatChoices::TNumberingScheme &scheme = FormatChoices::NumberingSchemes().at(1); // 第一章 / 1.1 / 1.1.1
    // All nine levels get a format and a number style from the chosen scheme.
    for (int i = 0; i < 9; ++i) {
        d->SetField(QStringLiteral("Format%1").arg(i + 1), scheme.formats.at(i));
        d->SetField(QStringLiteral("NumStyle%1").arg(i + 1), scheme.styles.at(i));
    }
    d->Execute();
    // A table of contents over three levels, so the numbered level 2 and 3 headings appear in it.
    format->SetMakeTOC(true);
    format->SetTOCLevels(3);
    format->SaveToDocument();
    auto again = format->GetDialog(FormatDialog::HeadingNumbering);
    EXPECT_EQ(again->Text(QStringLiteral("Format1")), QStringLiteral(u"第%1章"));
    EXPECT_EQ(again->Text(QStringLiteral("NumStyle2")), QStringLiteral("decimal"));
    // Level 2 previews as 1.1 with these formats and styles, matching what the PDF check below
    // expects.
    EXPECT_EQ(FormatChoices::PreviewNumber(scheme.formats, scheme.styles, 2), QStringLiteral("1.1"));

    QString whyNot;
    const QString pdf = WordTest::pdfText(saveSample(), &whyNot);
    if (pdf.isEmpty())
        GTEST_SKIP() << whyNot.toStdString();
    const QString flat = BidDocTest::Flat(pdf);
    EXPECT_TRUE(flat.contains(QStringLiteral(u"第一章施工组织设计"))) << pdf.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral(u"第二章质量保证措施"))) << pdf.toStdString();
    // Below a chapter the numbers are in figures ("1.1", not "一.1"): the table of
    // contents shows them as written out (LibreOffice 7.4 itself does not do this
    // for the headings; Word and WPS do).
    EXPECT_TRUE(flat.contains(QStringLiteral(u"1.1工程概况"))) << pdf.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral(u"1.1.1工程特点"))) << pdf.toStdString();

    // No numbering again: the headings lose their numbers.
    auto none = format->GetDialog(FormatDialog::HeadingNumbering);
    // Empty formats on all nine levels turn the numbering off.
    for (int i = 1; i <= 9; ++i)
        none->SetField(QStringLiteral("Format%1").arg(i), QString());
    none->Execute();
    format->SaveToDocument();
    // The earlier skip has shown that a PDF can be made, so this result is used without a second
    // check.
    const QString plain = WordTest::pdfText(saveSample(), &whyNot);
    // Checked on the unflattened text. The heading words stay; only the numbers go.
    EXPECT_FALSE(plain.contains(QStringLiteral(u"第一章"))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral(u"施工组织设计")));
}

} // namespace
