// The style dialog and our formatting dialogs, driven as a user drives them:
// choosing styles, changing fonts, paragraphs, page setup, page numbers and
// numbering through the dialogs, confirming, cancelling, restoring; the
// template file on disk is what changes.
#include "BidDocTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "WordTestSupport.h"

#include "biddoc/BidStylesUnit.h"
#include "biddoc/FormatDialogs.h"
#include "biddoc/TFormat.h"
#include "biddoc/gui/FormatDialogUi.h"
#include "biddoc/gui/SetFormatFrm.h"

#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Each test gets its own temporary root holding copies of the shipped styles, so tests change the
// copies, never the shipped files. app and prompt live for the whole test. TearDown passes empty
// values to SetUi and SetFactory, which tests may have replaced.
class SetFormatFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BidDocGui::InstallFormatDialogs();
        // An installation root with the shipped style library.
        QDir().mkpath(folder());
        // QFile::copy does not overwrite an existing file, so these copies rely on the fresh root
        // each test gets.
        for (const QString &name : BidStyles::StyleNames())
            ASSERT_TRUE(QFile::copy(BidStyles::StyleFile(BidDocTest::ShippedStyleFolder(), name), BidStyles::StyleFile(folder(), name)));
        ASSERT_TRUE(QFile::copy(BidStyles::DefaultStyleFile(BidDocTest::ShippedStyleFolder()), BidStyles::DefaultStyleFile(folder())));
    }
    void TearDown() override
    {
        TFormatDialog::SetUi({});
        TStyleHost::SetFactory({});
    }
    // The trailing slash matters: StyleFolder derives the style folder from this path.
    QString exePath() const { return root.path() + u'/'; }
    QString folder() const { return BidStyles::StyleFolder(exePath()); }
    // Numbering starts at 1, so file(2) is the template of the second name in StyleNames.
    QString file(int i) const { return BidStyles::StyleFile(folder(), BidStyles::StyleNames().at(i - 1)); }

    // The style as a fresh reader finds it in the file.
    std::unique_ptr<TFormat> reread(int i)
    {
        auto doc = app.Documents().Open(file(i));
        auto f = std::make_unique<TFormat>(doc, file(i));
        f->LoadFromDocument();
        return f;
    }
    // Applies styleId at the end, executes the Style dialog, then reads the named field of the
    // given dialog. The document is closed before the value is returned.
    QVariant fieldOf(int i, int styleId, int dialog, const QString &field)
    {
        auto f = reread(i);
        f->ApplyStyleAtEnd(styleId);
        f->GetDialog(FormatDialog::Style)->Execute();
        const QVariant v = f->GetDialog(dialog)->Field(field);
        f->Document()->Close();
        return v;
    }

    // A missing name records a non-fatal failure naming the widget, and null is returned.
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    // Does `work` in the next modal dialog that opens (our formatting dialogs run modally).
    static void inNextDialog(std::function<void(QDialog *)> work)
    {
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                work(d);
            }
        });
        timer->start(10);
    }

    QTemporaryDir root;
    TWordApplication app;
    TScriptedPrompt prompt;
};

TEST_F(SetFormatFormTest, NothingWorksUntilAStyleIsLoaded)
{
    // Raw bytes are compared, so any write at all, even an unchanged resave, fails the test.
    const QByteArray before = WordTest::readFile(file(1));
    TSetFormatForm form(exePath());
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"设置标书生成样式"));
    EXPECT_FALSE(child<QTabWidget>(&form, "pcSettings")->isEnabled());
    EXPECT_EQ(child<QComboBox>(&form, "cbStyle")->currentIndex(), -1);
    EXPECT_TRUE(child<QLineEdit>(&form, "edHeader")->text().isEmpty());
    // Nothing loaded: the buttons do nothing.
    form.RestoreSystemStyle();
    child<QPushButton>(&form, "btnPageSetup")->click();
    child<QPushButton>(&form, "btnOK")->click();
    EXPECT_EQ(WordTest::readFile(file(1)), before);
    EXPECT_TRUE(prompt.texts().isEmpty());
}

TEST_F(SetFormatFormTest, ChoosingAStyleFillsTheControls)
{
    TSetFormatForm form(exePath());
    // Loading a style enables the settings tab and fills the controls from that template file.
    form.ChooseStyle(QStringLiteral(u"系统样式3"));
    ASSERT_TRUE(form.Format());
    EXPECT_TRUE(child<QTabWidget>(&form, "pcSettings")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&form, "chkMakeTOC")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&form, "spTOCLevels")->value(), 2);
    EXPECT_TRUE(child<QCheckBox>(&form, "chkHeader")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&form, "edHeader")->text(), QStringLiteral(u"施工组织设计"));
    EXPECT_EQ(child<QComboBox>(&form, "cbHeaderAlign")->currentIndex(), 0);
    EXPECT_FALSE(child<QCheckBox>(&form, "chkFooter")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(&form, "edFooter")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&form, "chkPageNumbers")->isChecked());
    EXPECT_TRUE(child<QPushButton>(&form, "btnPageNumbers")->isEnabled());
    EXPECT_EQ(child<QComboBox>(&form, "cbHeading")->currentText(), QStringLiteral(u"标题1"));
}

TEST_F(SetFormatFormTest, AMissingStyleFolderOrFileCannotBeOpened)
{
    QTemporaryDir empty;
    // The first failure comes from a root with no style folder at all. The second comes from a
    // root where only the second file was removed. Both give the same error and leave Format()
    // null.
    TSetFormatForm form(empty.path() + u'/');
    form.ChooseStyle(QStringLiteral(u"系统样式1"));
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"打开格式文件时出错"));
    EXPECT_FALSE(form.Format());
    EXPECT_FALSE(child<QTabWidget>(&form, "pcSettings")->isEnabled());

    prompt.clear();
    QFile::remove(file(2));
    TSetFormatForm second(exePath());
    second.ChooseStyle(QStringLiteral(u"系统样式2"));
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"打开格式文件时出错"));
    EXPECT_FALSE(second.Format());
}

TEST_F(SetFormatFormTest, AHostThatCannotBeMadeClosesTheDialog)
{
    // The factory throws. Execute reports it with a prompt and returns false; an escaping
    // exception would end the test before the checks.
    TStyleHost::SetFactory([]() -> std::unique_ptr<TStyleHost> { throw std::runtime_error("no engine"); });
    EXPECT_FALSE(TSetFormatForm::Execute(exePath(), nullptr));
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"Word包容器应用异常，将关闭本窗口"));
}

TEST_F(SetFormatFormTest, ChoosingASecondStyleWritesTheFirst)
{
    TSetFormatForm form(exePath());
    form.ChooseStyle(QStringLiteral(u"系统样式1"));
    child<QLineEdit>(&form, "edHeader")->setText(QStringLiteral(u"滨江花园二期工程施工投标文件"));
    // The activated signal is emitted directly, as a user's pick would; setCurrentIndex would not
    // emit it.
    child<QComboBox>(&form, "cbHeaderAlign")->activated(2);
    // Switching styles writes the first template before loading the second, as the reread of file
    // 1 shows.
    form.ChooseStyle(QStringLiteral(u"系统样式2"));
    EXPECT_EQ(child<QLineEdit>(&form, "edHeader")->text(), QStringLiteral(u"投标文件·技术部分"));
    auto first = reread(1);
    EXPECT_EQ(first->HeaderText(), QStringLiteral(u"滨江花园二期工程施工投标文件"));
    EXPECT_EQ(first->HeaderAlign(), 2);
}

TEST_F(SetFormatFormTest, ConfirmWritesAndCancelDoesNot)
{
    {
        // Each form lives in its own block, so it is destroyed before the file is reread.
        TSetFormatForm form(exePath());
        form.ChooseStyle(QStringLiteral(u"系统样式4"));
        // click() toggles the box, so page numbers, on in this template, are turned off.
        child<QCheckBox>(&form, "chkPageNumbers")->click();
        child<QLineEdit>(&form, "edHeader")->setText(QStringLiteral(u"不会保存的页眉"));
        child<QPushButton>(&form, "btnCancel")->click();
    }
    auto kept = reread(4);
    EXPECT_TRUE(kept->InsertPageNumbers());
    EXPECT_EQ(kept->HeaderText(), QStringLiteral(u"××××工程 投标文件"));
    kept->Document()->Close();
    {
        TSetFormatForm form(exePath());
        form.ChooseStyle(QStringLiteral(u"系统样式4"));
        child<QCheckBox>(&form, "chkPageNumbers")->click();
        child<QCheckBox>(&form, "chkMakeTOC")->click();
        child<QCheckBox>(&form, "chkFooter")->click();
        child<QLineEdit>(&form, "edFooter")->setText(QStringLiteral(u"华建集团第三工程公司"));
        child<QPushButton>(&form, "btnOK")->click();
    }
    auto changed = reread(4);
    EXPECT_FALSE(changed->InsertPageNumbers());
    EXPECT_FALSE(changed->MakeTOC());
    EXPECT_EQ(changed->FooterText(), QStringLiteral(u"华建集团第三工程公司"));
}

TEST_F(SetFormatFormTest, TheTableOfContentsLevelSpinnerTakesOneDigit)
{
    TSetFormatForm form(exePath());
    form.ChooseStyle(QStringLiteral(u"系统样式1"));
    auto *spin = child<QSpinBox>(&form, "spTOCLevels");
    // 5 is taken, then 0 and A both leave the value at 5, and 2 replaces it.
    for (const auto &[key, expected] : std::vector<std::pair<Qt::Key, int>>{{Qt::Key_5, 5}, {Qt::Key_0, 5}, {Qt::Key_A, 5}, {Qt::Key_2, 2}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QKeySequence(key).toString());
        QApplication::sendEvent(spin, &press);
        EXPECT_EQ(spin->value(), expected);
    }
    // The new level reaches the loaded TFormat before anything is confirmed.
    EXPECT_EQ(form.Format()->TOCLevels(), 2);
    // The level count was saved with the template; confirming writes the table of contents.
    child<QPushButton>(&form, "btnOK")->click();
    EXPECT_EQ(reread(1)->TOCLevels(), 2);
}

// Each formatting dialog, as a user fills it in, changes the style's template.
TEST_F(SetFormatFormTest, FormattingDialogsChangeTheTemplate)
{
    // Each case gives the form button that opens a dialog, what to fill in there, and where to
    // read the result back: style id, dialog, field and expected value.
    struct Case
    {
        const char *name;
        const char *button;
        std::function<void(QDialog *)> fill;
        int styleId, dialog;
        const char *field;
        QVariant expected;
    };
    // Example: picking the size 小二 in the heading font dialog is expected to read back as 18.0
    // Points.
    const Case cases[] = {
        {"heading font", "btnHeadingFont",
         [](QDialog *d) {
             child<QComboBox>(d, "cbEastAsia")->setCurrentText(QStringLiteral(u"楷体"));
             child<QComboBox>(d, "cbSize")->setCurrentText(QStringLiteral(u"小二"));
         },
         -2, FormatDialog::StyleFont, "Points", 18.0},
        {"heading paragraph", "btnHeadingPara",
         [](QDialog *d) { child<QComboBox>(d, "cbAlignment")->setCurrentIndex(2); }, -2, FormatDialog::StyleParagraph,
         "Alignment", 2},
        {"header font", "btnHeaderFont", [](QDialog *d) { child<QCheckBox>(d, "chkBold")->setChecked(true); }, -32,
         FormatDialog::StyleFont, "Bold", 1},
        {"body font", "btnBodyFont",
         [](QDialog *d) { child<QComboBox>(d, "cbEastAsia")->setCurrentText(QStringLiteral(u"仿宋")); }, -1,
         FormatDialog::StyleFont, "FontEastAsia", QStringLiteral(u"仿宋")},
        {"body paragraph", "btnBodyPara",
         [](QDialog *d) {
             child<QComboBox>(d, "cbLineRule")->setCurrentIndex(4);
             child<QDoubleSpinBox>(d, "spLine")->setValue(25);
         },
         -1, FormatDialog::StyleParagraph, "LineSpacing", 25.0},
        {"page setup", "btnPageSetup", [](QDialog *d) { child<QDoubleSpinBox>(d, "spLeft")->setValue(35); }, -1,
         FormatDialog::PageSetup, "LeftMargin", 35.0},
        {"numbering", "btnNumbering", [](QDialog *d) { child<QListWidget>(d, "lstSchemes")->setCurrentRow(4); }, -2,
         FormatDialog::HeadingNumbering, "Format1", QStringLiteral("%1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case works on style 1 through a fresh form, so each starts from the template the
        // previous case confirmed.
        TSetFormatForm form(exePath());
        form.ChooseStyle(QStringLiteral(u"系统样式1"));
        // Queued before the click, since the click blocks until the dialog closes.
        inNextDialog([&c](QDialog *d) {
            c.fill(d);
            child<QPushButton>(d, "btnOK")->click();
        });
        child<QPushButton>(&form, c.button)->click();
        // Confirming the form writes the template, and fieldOf then reads the value from disk.
        child<QPushButton>(&form, "btnOK")->click();
        EXPECT_EQ(fieldOf(1, c.styleId, c.dialog, QString::fromLatin1(c.field)), c.expected);
    }
    // No case may raise a prompt; any that did are printed, one per line.
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(u'\n').toStdString();
}

TEST_F(SetFormatFormTest, ADialogRefusesValuesTheTemplateCannotTake)
{
    TSetFormatForm form(exePath());
    form.ChooseStyle(QStringLiteral(u"系统样式1"));
    bool stayedOpen = false;
    // Left and right margins of 150 and 100 leave no width to write in. OK shows the error and
    // keeps the dialog open, and Cancel then closes it.
    inNextDialog([&](QDialog *d) {
        child<QDoubleSpinBox>(d, "spLeft")->setValue(150);
        child<QDoubleSpinBox>(d, "spRight")->setValue(100);
        child<QPushButton>(d, "btnOK")->click();
        // Checked right after the OK click, while the refused dialog is still running its own
        // loop.
        stayedOpen = d->isVisible();
        child<QPushButton>(d, "btnCancel")->click();
    });
    child<QPushButton>(&form, "btnPageSetup")->click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"页边距太大，页面上没有留下书写的地方。"));
    child<QPushButton>(&form, "btnOK")->click();
    // The cancelled values never reach the file; the left margin reads back as 33.
    EXPECT_DOUBLE_EQ(fieldOf(1, -1, FormatDialog::PageSetup, QStringLiteral("LeftMargin")).toDouble(), 33.0);
}

TEST_F(SetFormatFormTest, PageNumbersAreSetThroughTheirTwoDialogs)
{
    {
        TSetFormatForm form(exePath());
        form.ChooseStyle(QStringLiteral(u"系统样式1"));
        // The page-number dialog opens a second, format dialog from btnFormat. The inner call is
        // queued inside the outer work, so it catches that second dialog. Its OK returns control
        // to the outer work before the outer OK.
        inNextDialog([](QDialog *d) {
            child<QComboBox>(d, "cbType")->setCurrentIndex(0);
            child<QComboBox>(d, "cbPosition")->setCurrentIndex(2);
            inNextDialog([](QDialog *format) {
                child<QComboBox>(format, "cbPattern")->setCurrentIndex(1);
                child<QComboBox>(format, "cbFormat")->setCurrentIndex(6);
                child<QPushButton>(format, "btnOK")->click();
            });
            child<QPushButton>(d, "btnFormat")->click();
            child<QPushButton>(d, "btnOK")->click();
        });
        child<QPushButton>(&form, "btnPageNumbers")->click();
        child<QPushButton>(&form, "btnOK")->click();
    }
    auto f = reread(1);
    // The values read back equal the combo indexes chosen: type 0, position 2, pattern 1, format
    // 6.
    EXPECT_EQ(f->PageNumberPlace().Type, 0);
    EXPECT_EQ(f->PageNumberPlace().Position, 2);
    EXPECT_EQ(f->PageNumberFormat().PgNumberingStyle, 1);
    EXPECT_EQ(f->PageNumberFormat().NumFormat, 6);
    f->Document()->Close();

    QTemporaryDir out;
    const QString docx = out.filePath(QStringLiteral("sample.docx"));
    BidDocTest::WriteSample(app, file(1), docx);
    QString whyNot;
    const QString pdf = WordTest::pdfText(docx, &whyNot);
    // A sample made from the changed template must show its page numbers in the chosen format. No
    // PDF text skips the test rather than failing it.
    if (pdf.isEmpty())
        GTEST_SKIP() << whyNot.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral(u"第一页"))) << pdf.toStdString();
}

TEST_F(SetFormatFormTest, RestoringBringsBackTheFactoryStyle)
{
    TSetFormatForm form(exePath());
    form.ChooseStyle(QStringLiteral(u"系统样式2"));
    child<QLineEdit>(&form, "edHeader")->setText(QStringLiteral(u"改过的页眉"));
    // Restoring copies the default file over the second style's template byte for byte and reloads
    // the controls. That drops the unsaved header edit, and the default's header is shown. A
    // format stays loaded afterwards.
    child<QPushButton>(&form, "btnRestore")->click();
    EXPECT_EQ(child<QLineEdit>(&form, "edHeader")->text(), QStringLiteral(u"××××工程施工投标文件"));
    EXPECT_EQ(WordTest::readFile(file(2)), WordTest::readFile(BidStyles::DefaultStyleFile(folder())));
    EXPECT_TRUE(form.Format());
}

} // namespace
