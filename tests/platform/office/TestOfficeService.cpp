// The LibreOffice service with a real LibreOffice: legacy .doc/.xls made by
// LibreOffice convert back and come from the cache the second time; an
// encrypted document opens with its password; finishing makes the table of
// contents' page numbers those of the PDF.
#include "ExternalTools.h"
#include "OfficeTestSupport.h"

#include "platform/crypto/AgileEncryption.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/DocumentProtection.h"
#include "platform/office/OfficeError.h"
#include "platform/office/OfficeService.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ExternalTools;

namespace {

// All tests share one service and its cache folder, created once for the suite; each test gets its
// own temporary work folder. Because the service is shared, counters such as JobsRun keep growing
// across tests, so each test compares against a value read at its start.
class OfficeServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without LibreOffice, no service is made and service stays null. SetUp then skips every
        // test, so no test dereferences it.
        if (!OfficeTest::haveLibreOffice())
            return;
        dir = new QTemporaryDir;
        service = new TOfficeService(OfficeTest::options(dir->path()));
    }
    static void TearDownTestSuite()
    {
        // The service is deleted before dir, whose path OfficeTest::options gave the service for
        // its cache.
        delete service;
        service = nullptr;
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        if (!OfficeTest::haveLibreOffice())
            GTEST_SKIP() << "LibreOffice with python3-uno is not installed";
        if (!havePythonModules({QStringLiteral("docx"), QStringLiteral("openpyxl")}))
            GTEST_SKIP() << "python3-docx or python3-openpyxl is not installed";
        ASSERT_TRUE(work.isValid());
    }
    QString file(const QString &name) const { return work.filePath(name); }

    static QTemporaryDir *dir;
    static TOfficeService *service;
    QTemporaryDir work;
};

QTemporaryDir *OfficeServiceTest::dir = nullptr;
TOfficeService *OfficeServiceTest::service = nullptr;

TEST_F(OfficeServiceTest, LegacyFilesConvertAndTheCacheAnswersTheSecondTime)
{
    // Fixtures: a DOCX and an XLSX saved by LibreOffice as .doc and .xls.
    makeDocx(file(QStringLiteral("source.docx")), {QStringLiteral(u"#施工组织设计"), QStringLiteral(u"本工程工期为180日历天。")});
    // openpyxl writes a one-sheet workbook with a text cell in A1 and the number 12.5 in B1;
    // sys.argv[1] is the output path.
    const Result xlsx = runPython(QStringLiteral("import sys, openpyxl\n"
                                                 "wb = openpyxl.Workbook(); ws = wb.active\n"
                                                 "ws['A1'] = '机械名称'; ws['B1'] = 12.5\n"
                                                 "wb.save(sys.argv[1])\n"),
                                  {file(QStringLiteral("sheet.xlsx"))});
    ASSERT_EQ(xlsx.exitCode, 0) << xlsx.err.toStdString();
    // Both legacy fixtures come from a separate LibreOffice run with its own profile, not from the
    // service under test.
    const QString doc = OfficeTest::convertWithLibreOffice(file(QStringLiteral("source.docx")), QStringLiteral("doc"), work.path());
    const QString xls = OfficeTest::convertWithLibreOffice(file(QStringLiteral("sheet.xlsx")), QStringLiteral("xls"), work.path());
    // Checks the leading bytes of the .doc, so a failed fixture conversion stops the test before
    // the service is exercised.
    ASSERT_TRUE(readFile(doc).startsWith("\xD0\xCF\x11\xE0"));

    // The baseline is read here because earlier tests on the shared service may already have run
    // jobs.
    const int jobs = service->JobsRun();
    service->ConvertLegacy(doc, file(QStringLiteral("converted.docx")));
    service->ConvertLegacy(xls, file(QStringLiteral("converted.xlsx")));
    // Two new inputs cost two jobs.
    EXPECT_EQ(service->JobsRun(), jobs + 2);

    const Result readDocx = runPython(QStringLiteral("import sys, docx\n"
                                                     "print('\\n'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))\n"),
                                      {file(QStringLiteral("converted.docx"))});
    ASSERT_EQ(readDocx.exitCode, 0) << readDocx.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(readDocx.out).contains(QStringLiteral(u"本工程工期为180日历天。"))) << readDocx.out.toStdString();
    const Result readXlsx = runPython(QStringLiteral("import sys, openpyxl\n"
                                                     "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                     "print(ws['A1'].value, ws['B1'].value)\n"),
                                      {file(QStringLiteral("converted.xlsx"))});
    ASSERT_EQ(readXlsx.exitCode, 0) << readXlsx.err.toStdString();
    // print separates the two cell values with one space, so the text cell and 12.5 come back as
    // one line.
    EXPECT_EQ(QString::fromUtf8(readXlsx.out).trimmed(), QStringLiteral(u"机械名称 12.5"));

    // The same content under another name: the cache answers, LibreOffice is not asked.
    QFile::copy(doc, file(QStringLiteral(u"副本.doc")));
    // The copy has the same bytes under a new name. The job count staying at jobs + 2 shows the
    // result came from the cache. The cache still holds only two entries, one for the .doc content
    // and one for the .xls.
    service->ConvertLegacy(file(QStringLiteral(u"副本.doc")), file(QStringLiteral("again.docx")));
    EXPECT_EQ(service->JobsRun(), jobs + 2);
    EXPECT_TRUE(readFile(file(QStringLiteral("again.docx"))) == readFile(file(QStringLiteral("converted.docx"))));
    EXPECT_EQ(QDir(service->CacheFolder()).entryList(QDir::Files).size(), 2);

    // A damaged cache entry is converted again.
    for (const QString &entry : QDir(service->CacheFolder()).entryList(QDir::Files))
        writeFile(QDir(service->CacheFolder()).filePath(entry), "broken");
    // With every entry overwritten by the word "broken", converting the .doc again must run a
    // third job rather than return the damaged entry.
    service->ConvertLegacy(doc, file(QStringLiteral("third.docx")));
    EXPECT_EQ(service->JobsRun(), jobs + 3);
}

TEST_F(OfficeServiceTest, EncryptedDocumentOpensInLibreOfficeOnlyWithItsPassword)
{
    const QString password = QStringLiteral(u"标书2024");
    const QString path = file(QStringLiteral(u"加密标书.docx"));
    makeDocx(path, {QStringLiteral(u"#投标函"), QStringLiteral(u"我方愿意按招标文件的要求承担本工程。")});
    // After this call the file at path must be detected as encrypted, which the next assertion
    // checks.
    ASSERT_TRUE(ProtectDocument(path, password));
    ASSERT_TRUE(DocumentProtection::IsEncryptedFile(path));

    // The password is the third argument, and the PDF text must contain the body paragraph.
    service->ExportPdf(path, file(QStringLiteral("opened.pdf")), password);
    const QStringList pages = OfficeTest::pdfPages(file(QStringLiteral("opened.pdf")));
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral(u"我方愿意按招标文件的要求承担本工程。")));

    // A wrong password must throw TWrongPasswordError with the file's base name in the message;
    // returning normally counts as a failure.
    try {
        service->ExportPdf(path, file(QStringLiteral("wrong.pdf")), QStringLiteral("wrong"));
        ADD_FAILURE() << "LibreOffice opened it with a wrong password";
    } catch (const TWrongPasswordError &e) {
        EXPECT_EQ(e.message(), QStringLiteral(u"密码不正确，无法打开文档“加密标书.docx”。"));
    }
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("wrong.pdf"))));
    // No password at all is refused the same way as a wrong one.
    EXPECT_THROW(service->ExportPdf(path, file(QStringLiteral("none.pdf"))), TWrongPasswordError);
    // The service still works after a refused document.
    service->ExportPdf(path, file(QStringLiteral("again.pdf")), password);
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("again.pdf"))));
}

// A DOCX with a table of contents field whose stored entries are stale, and
// headings that begin on pages 2, 3, 5 and 6.
void makeTocDocument(const QString &path)
{
    // Python builds the file: a contents paragraph, then a TOC field inside a Table of Contents
    // content control whose stored result is stale text, then four chapters, each after a page
    // break. Page counts 1, 2, 1, 1 give: contents on page 1, chapter one on 2, chapter two on 3
    // and 4, chapter three on 5, chapter four on 6. Inserting at body index 1 places the field
    // right after the contents paragraph.
    const QString script = QStringLiteral(R"PY(
import sys, docx
from docx.oxml import parse_xml
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
d = docx.Document()
d.add_paragraph('目录')
toc = parse_xml(
    '<w:sdt xmlns:w="%s"><w:sdtPr><w:docPartObj><w:docPartGallery w:val="Table of Contents"/>'
    '<w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent>'
    '<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r>'
    '<w:r><w:instrText xml:space="preserve"> TOC \\o "1-3" \\h \\z \\u </w:instrText></w:r>'
    '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>旧的目录 99</w:t></w:r></w:p>'
    '<w:p><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>'
    '</w:sdtContent></w:sdt>' % W)
d.element.body.insert(1, toc)
chapters = [('第一章 工程概况', 1), ('第二章 施工部署', 2), ('第三章 质量保证措施', 1), ('第四章 安全文明施工', 1)]
for title, pages in chapters:
    d.add_page_break()
    d.add_heading(title, level=1)
    for page in range(pages):
        if page:
            d.add_page_break()
        d.add_paragraph('正文内容。' * 40)
d.save(sys.argv[1])
)PY");
    // The target path reaches the script as sys.argv[1].
    const Result r = runPython(script, {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TEST_F(OfficeServiceTest, FinishingMakesTheTableOfContentsMatchThePdf)
{
    const QString source = file(QStringLiteral("toc.docx"));
    makeTocDocument(source);
    const QString finished = file(QStringLiteral("finished.docx"));
    const QString pdf = file(QStringLiteral("finished.pdf"));
    // Passing a PDF path asks FinishDocument for both the updated DOCX and the PDF.
    service->FinishDocument(source, finished, pdf);

    const QStringList pages = OfficeTest::pdfPages(pdf);
    ASSERT_GE(pages.size(), 6);
    const QStringList headings = {QStringLiteral(u"第一章 工程概况"), QStringLiteral(u"第二章 施工部署"),
                                  QStringLiteral(u"第三章 质量保证措施"), QStringLiteral(u"第四章 安全文明施工")};
    const QList<int> expectedPages = {2, 3, 5, 6};
    // Index 0 of pages is the contents page, and the stale entry must be gone from it.
    EXPECT_FALSE(pages.at(0).contains(QStringLiteral(u"旧的目录")));
    for (qsizetype i = 0; i < headings.size(); ++i) {
        // The page the heading is on (after the contents page) ...
        int onPage = 0;
        // Starts at index 1 to skip the contents page, which also lists every heading. p + 1 turns
        // the 0-based index into a page number, so a heading found at index 1 is on page 2. onPage
        // stays 0 when no page has the heading.
        for (qsizetype p = 1; p < pages.size() && !onPage; ++p) {
            if (pages.at(p).contains(headings.at(i)))
                onPage = int(p + 1);
        }
        EXPECT_EQ(onPage, expectedPages.at(i)) << headings.at(i).toStdString();
        // ... is the number the contents give it.
        const QRegularExpression entry(QRegularExpression::escape(headings.at(i)) + QStringLiteral(R"([\s.·…]*(\d+)\s*$)"),
                                       QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = entry.match(pages.at(0));
        ASSERT_TRUE(m.hasMatch()) << "no entry for " << headings.at(i).toStdString() << " in:\n" << pages.at(0).toStdString();
        EXPECT_EQ(m.captured(1).toInt(), onPage) << headings.at(i).toStdString();
    }

    // The finished DOCX keeps the updated entries (python3-docx reads it).
    const Result r = runPython(QStringLiteral("import sys, docx\n"
                                              "print(docx.Document(sys.argv[1]).element.xml)\n"),
                               {finished});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString xml = QString::fromUtf8(r.out);
    // The TOC instruction must still be present, so the contents stay an updatable field and not
    // plain text.
    EXPECT_TRUE(xml.contains(QStringLiteral(" TOC ")) && xml.contains(QStringLiteral("\\o"))) << "the table of contents is still a field";
    EXPECT_FALSE(xml.contains(QStringLiteral(u"旧的目录")));
    EXPECT_TRUE(xml.contains(QStringLiteral(u"第四章 安全文明施工")));
}

TEST_F(OfficeServiceTest, FinishingAnEncryptedDocumentKeepsItsPassword)
{
    const QString source = file(QStringLiteral("toc-encrypted.docx"));
    makeTocDocument(source);
    ASSERT_TRUE(ProtectDocument(source, QStringLiteral("pw")));
    // Without a password, and with a wrong one, FinishDocument refuses and writes nothing.
    EXPECT_THROW(service->FinishDocument(source, file(QStringLiteral("x.docx"))), TWrongPasswordError);
    EXPECT_THROW(service->FinishDocument(source, file(QStringLiteral("x.docx")), QString(), QStringLiteral("bad")),
                 TWrongPasswordError);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("x.docx"))));
    // The arguments are source, output, no PDF, and the password.
    service->FinishDocument(source, file(QStringLiteral("finished.docx")), QString(), QStringLiteral("pw"));
    // The output must be encrypted again, and decrypting it with the same password must give bytes
    // that include the main document part's name.
    ASSERT_TRUE(DocumentProtection::IsEncryptedFile(file(QStringLiteral("finished.docx"))));
    const QByteArray plain = DocumentProtection::DecryptFile(file(QStringLiteral("finished.docx")), QStringLiteral("pw"));
    EXPECT_TRUE(plain.contains("word/document.xml"));
}

} // namespace
