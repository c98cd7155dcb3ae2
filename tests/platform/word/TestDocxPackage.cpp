// Reading and writing packages: documents of other programs survive a round
// trip, damaged input gives a clear error, the engine's templates are sound.
#include "WordTestSupport.h"

#include "platform/core/CommonProc.h"
#include "platform/core/PrivateTemp.h"
#include "platform/core/TextCodec.h"
#include "platform/word/DocxChecker.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/TemplateFactory.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordError.h"
#include "platform/word/WordJobs.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <zip.h>

using namespace WordTest;

namespace {

// What an outside reader sees of a document.
const QString Summary = QStringLiteral(
    "d = docx.Document(sys.argv[1])\n"
    "print([p.text for p in d.paragraphs])\n"
    "print([[[c.text for c in r.cells] for r in t.rows] for t in d.tables])\n"
    "print([(s.header.is_linked_to_previous, [p.text for p in s.header.paragraphs], s.footer.is_linked_to_previous, [p.text for p in s.footer.paragraphs]) for s in d.sections])\n"
    "print(len(d.inline_shapes), [s.orientation for s in d.sections])\n");

QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    zip_error_t err;
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t *za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    zip_source_keep(src);
    for (const auto &e : entries)
        zip_file_add(za, e.first.constData(), zip_source_buffer(za, e.second.constData(), zip_uint64_t(e.second.size()), 0), 0);
    zip_close(za);
    zip_source_open(src);
    zip_source_seek(src, 0, SEEK_END);
    QByteArray out(qsizetype(zip_source_tell(src)), '\0');
    zip_source_seek(src, 0, SEEK_SET);
    zip_source_read(src, out.data(), zip_uint64_t(out.size()));
    zip_source_close(src);
    zip_source_free(src);
    return out;
}

const QByteArray MinimalTypes = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
const QByteArray MinimalRels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";

} // namespace

class DocxRoundtrip : public ::testing::TestWithParam<QString>
{
};

// Fixtures written by python3-docx in the test, one per feature.
TEST_P(DocxRoundtrip, OutsideReaderSeesTheSameDocument)
{
    if (!haveDocxModule())
        GTEST_SKIP() << "python3-docx is not installed";
    const QString name = GetParam();
    const QString in = tempDir() + u'/' + name + QStringLiteral(".docx");
    const QString out = tempDir() + u'/' + name + QStringLiteral("-out.docx");
    const QString script = QStringLiteral(
        "import struct, zlib\n"
        "from docx.shared import Inches\n"
        "from docx.enum.section import WD_SECTION, WD_ORIENT\n"
        "def png(w,h):\n"
        "  raw=b''.join(b'\\x00'+b'\\x10\\x80\\xf0'*w for _ in range(h))\n"
        "  ch=lambda t,d: struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)\n"
        "  return b'\\x89PNG\\r\\n\\x1a\\n'+ch(b'IHDR',struct.pack('>IIBBBBB',w,h,8,2,0,0,0))+ch(b'IDAT',zlib.compress(raw))+ch(b'IEND',b'')\n"
        "kind=sys.argv[1].split('/')[-1][:-5]\n"
        "d=docx.Document()\n"
        "if kind=='lists':\n"
        "  d.add_heading('第一章 总则',1)\n"
        "  for i in range(3): d.add_paragraph(f'项目{i}', style='List Number')\n"
        "  d.add_paragraph('圆点', style='List Bullet')\n"
        "if kind=='tables':\n"
        "  t=d.add_table(rows=4, cols=4); t.style='Table Grid'\n"
        "  for r in range(4):\n"
        "    for c in range(4): t.cell(r,c).text=f'格{r}{c}'\n"
        "  t.cell(0,0).merge(t.cell(0,2)); t.cell(1,3).merge(t.cell(3,3))\n"
        "  t.cell(2,1).add_table(rows=1, cols=2).cell(0,1).text='嵌套'\n"
        "  d.add_paragraph('表后')\n"
        "if kind=='pictures':\n"
        "  open('/tmp/_p.png','wb').write(png(64,32))\n"
        "  d.add_paragraph('图片如下：'); d.add_picture('/tmp/_p.png', width=Inches(2)); d.add_picture('/tmp/_p.png')\n"
        "if kind=='sections':\n"
        "  d.sections[0].header.paragraphs[0].text='封面页眉'\n"
        "  d.add_paragraph('第一节')\n"
        "  s=d.add_section(WD_SECTION.NEW_PAGE); s.orientation=WD_ORIENT.LANDSCAPE; s.page_width, s.page_height = s.page_height, s.page_width\n"
        "  s.header.is_linked_to_previous=False; s.header.paragraphs[0].text='目录页眉'\n"
        "  s.footer.is_linked_to_previous=False; s.footer.paragraphs[0].text='第二节页脚'\n"
        "  d.add_paragraph('第二节')\n"
        "  s3=d.add_section(WD_SECTION.CONTINUOUS); d.add_paragraph('第三节，页眉同前')\n"
        "if kind=='chinese':\n"
        "  p=d.add_paragraph(); r=p.add_run('施工用水量 '); r.bold=True; r2=p.add_run('q'); r3=p.add_run('1'); r3.font.subscript=True\n"
        "  d.add_paragraph('  前后有空格  的文字\\t制表符')\n"
        "  d.add_paragraph('𠀀扩展汉字与“引号”…')\n"
        "d.save(sys.argv[1])\n");
    runDocxScript(in, script);
    ASSERT_TRUE(QFile::exists(in));
    {
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Open(in);
        doc->SaveAs(out);
    }
    EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
    const QString before = runDocxScript(in, Summary);
    const QString after = runDocxScript(out, Summary);
    EXPECT_FALSE(before.isEmpty());
    EXPECT_EQ(after.toStdString(), before.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocxRoundtrip,
                         ::testing::Values(QStringLiteral("lists"), QStringLiteral("tables"), QStringLiteral("pictures"),
                                           QStringLiteral("sections"), QStringLiteral("chinese")),
                         [](const auto &info) { return info.param.toStdString(); });

// A document whose namespaces use other prefixes (a default namespace, "ns0")
// is read by meaning, and written back with the usual ones.
TEST(DocxPackage, NamespacesAreReadByUriNotPrefix)
{
    const QByteArray body = "<?xml version=\"1.0\"?><document xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                            "xmlns:x=\"urn:unknown\"><body><p><r><t>默认命名空间</t></r><x:keep a=\"1\"/></p>"
                            "<ns0:p xmlns:ns0=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><ns0:r><ns0:t>第二段</ns0:t></ns0:r></ns0:p>"
                            "</body></document>";
    TDocxDocument doc;
    doc.loadBytes(zipOf({{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", MinimalRels}, {"word/document.xml", body}}));
    EXPECT_EQ(doc.main().visibleText(0, doc.main().length()), QStringLiteral(u"默认命名空间\r第二段\r"));
    const QByteArray saved = doc.saveBytes(false);
    TOpcPackage pkg;
    pkg.readBytes(saved);
    const QByteArray xml = pkg.part(QStringLiteral("word/document.xml"));
    EXPECT_TRUE(xml.contains("<w:t>第二段</w:t>"));
    EXPECT_TRUE(xml.contains("xmlns:x=\"urn:unknown\""));
    EXPECT_TRUE(xml.contains("<x:keep a=\"1\"/>"));
    EXPECT_EQ(DocxChecker::check(saved), QStringList());
}

// Damaged input of every kind ends in the engine's error, never a crash.
TEST(DocxPackage, DamagedInputGivesAClearError)
{
    const QByteArray good = TemplateFactory::normalPackage(false);
    QByteArray truncated = good.left(good.size() / 2);
    QByteArray flipped = good;
    for (qsizetype i = 200; i < flipped.size(); i += 97)
        flipped[i] = char(flipped[i] ^ 0x5A);
    const QByteArray noMain = zipOf({{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", MinimalRels}});
    const QByteArray noTypes = zipOf({{"_rels/.rels", MinimalRels}, {"word/document.xml", "<w:document/>"}});
    const QByteArray badXml = zipOf({{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", MinimalRels}, {"word/document.xml", "<w:document><w:body><w:p>"}});
    const QByteArray deep = [] {
        QByteArray x = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
        for (int i = 0; i < 2000; ++i)
            x += "<w:tbl><w:tr><w:tc>";
        return zipOf({{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", MinimalRels}, {"word/document.xml", x}});
    }();
    // A zip bomb: one entry of 600 MiB of zeros (about 600 KiB compressed).
    const QByteArray bomb = zipOf({{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", MinimalRels},
                                   {"word/document.xml", QByteArray(600 << 20, '\0')}});
    const QByteArray legacy = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0');
    const QList<QPair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()}, {"text", "hello"}, {"truncated", truncated}, {"flipped", flipped},
        {"no main part", noMain}, {"no content types", noTypes}, {"malformed xml", badXml}, {"deep nesting", deep},
        {"zip bomb", bomb}, {"legacy binary", legacy}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        TDocxDocument doc;
        try {
            doc.loadBytes(c.second.isEmpty() ? QByteArray("\0", 1) : c.second);
            ADD_FAILURE() << "read without an error";
        } catch (const TDocxFormatError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    TWordApplication word;
    const QString path = tempDir() + QStringLiteral("/bomb.docx");
    writeFile(path, bomb);
    try {
        word.Documents().Open(path);
        ADD_FAILURE() << "opened a zip bomb";
    } catch (const TWordError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("bomb.docx"))) << e.message().toStdString();
    }
    EXPECT_EQ(word.Windows().Count(), 0);
}

// Entry names decide where a part lands when the package is written again
// or unpacked: a name that leaves the package, or two entries for one part
// (programs differ in which of them they read), is refused, never copied.
TEST(DocxPackage, UnsafeOrAmbiguousEntryNamesAreRefused)
{
    const QByteArray body = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>正文</w:t></w:r></w:p></w:body></w:document>";
    const QByteArray other = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>另一份</w:t></w:r></w:p></w:body></w:document>";
    const auto with = [&](const QByteArray &name, const QByteArray &bytes) {
        return zipOf({{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", MinimalRels}, {"word/document.xml", body}, {name, bytes}});
    };
    // libzip will not add a name twice: the second entry is written under a
    // name of the same length and renamed in the archive's bytes.
    QByteArray twice = with("word/documenX.xml", other);
    twice.replace("word/documenX.xml", "word/document.xml");

    struct Case { const char *name; QByteArray bytes; const char16_t *says; };
    const Case cases[] = {
        {"parent folders", with("../../evil.xml", "<x/>"), u"不合法"},
        {"inner parent folder", with("word/../../evil.xml", "<x/>"), u"不合法"},
        {"backslashes", with("..\\..\\evil.xml", "<x/>"), u"不合法"},
        {"drive", with("C:/evil.xml", "<x/>"), u"不合法"},
        {"empty segment", with("word//evil.xml", "<x/>"), u"不合法"},
        {"the main part twice", twice, u"同名"},
        {"the main part twice in another case", with("Word/Document.xml", other), u"同名"},
        {"with and without a leading slash", with("/word/document.xml", other), u"同名"},
    };
    for (const Case &c : cases) {
        TDocxDocument doc;
        try {
            doc.loadBytes(c.bytes);
            ADD_FAILURE() << c.name << ": read, main text " << doc.main().rawText(0, doc.main().length()).toStdString();
        } catch (const TDocxFormatError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.says))) << c.name << ": " << e.message().toStdString();
        }
    }
    // A name with a leading slash alone is the same part without it.
    TDocxDocument slash;
    slash.loadBytes(zipOf({{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", MinimalRels}, {"/word/document.xml", body}}));
    EXPECT_EQ(slash.main().rawText(0, slash.main().length()), QStringLiteral(u"正文\r"));
    EXPECT_TRUE(slash.saveBytes(false).contains("word/document.xml"));
}

// A document of a few kilobytes may expand into millions of elements: what
// it would cost in memory is counted while it is read and it is refused
// before the cost is paid. A real document of hundreds of pages opens.
TEST(DocxPackage, DocumentsBeyondTheMemoryBudgetAreRefused)
{
    const QByteArray head = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    const QByteArray tail = "</w:body></w:document>";
    // 40 MB of empty paragraphs, with a space here and there so that the
    // package compresses about as well as real ones (well inside the ratio limit).
    QByteArray paragraphs = head;
    paragraphs.reserve(41 << 20);
    QRandomGenerator random(7);
    while (paragraphs.size() < (40 << 20)) {
        paragraphs += "<w:p/><w:p/><w:p/><w:p/><w:p/><w:p/><w:p/><w:p/>";
        if (random.bounded(4) == 0)
            paragraphs += ' ';
    }
    paragraphs += tail;
    const QByteArray flat = zipOf({{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", MinimalRels}, {"word/document.xml", paragraphs}});
    paragraphs.clear();
    paragraphs.squeeze();
    ASSERT_LT(flat.size(), 1 << 20);
    try {
        TDocxDocument doc;
        doc.loadBytes(flat);
        ADD_FAILURE() << "read " << doc.main().length() << " positions";
    } catch (const TDocxTooLargeError &e) {
        EXPECT_EQ(e.message(), TOpcPackage::TooLargeMessage());
    }

    // Opened as a file (as the editor opens it): the message names the file.
    const QString path = tempDir() + QStringLiteral(u"/段落过多.docx");
    writeFile(path, flat);
    TWordApplication word;
    try {
        word.Documents().Open(path);
        ADD_FAILURE() << "opened";
    } catch (const TDocxFormatError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"段落过多.docx"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"内存超过了1024 MB的上限"))) << e.message().toStdString();
    }
    EXPECT_EQ(word.Documents().Count(), 0);

    // A thousand pages of ordinary text are well inside the budget.
    QByteArray pages = head;
    for (int i = 0; i < 30000; ++i)
        pages += "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:rFonts w:hint=\"eastAsia\"/></w:rPr>"
                 "<w:t>" + QStringLiteral(u"第%1段：施工组织设计中关于混凝土浇筑、养护和质量检验的说明文字。").arg(i).toUtf8() + "</w:t></w:r></w:p>";
    pages += tail;
    TDocxDocument doc;
    doc.loadBytes(zipOf({{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", MinimalRels}, {"word/document.xml", pages}}));
    EXPECT_EQ(doc.main().blocks.size(), 30000u);
}

TEST(DocxPackage, AnUnreadablePartIsExplainedInChinese)
{
    // A stored part whose checksum no longer fits its data.
    QByteArray package = zipOf({{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", MinimalRels},
                                {"word/document.xml", "<w:document/>"}});
    const QByteArray name = "word/document.xml";
    int patched = 0;
    for (qsizetype at = package.indexOf(name); at >= 0; at = package.indexOf(name, at + 1)) {
        if (at >= 30 && package.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4))
            package[at - 30 + 14] = char(package[at - 30 + 14] ^ 0x01), ++patched; // local header CRC
        if (at >= 46 && package.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4))
            package[at - 46 + 16] = char(package[at - 46 + 16] ^ 0x01), ++patched; // central directory CRC
    }
    ASSERT_EQ(patched, 2);
    TDocxDocument doc;
    try {
        doc.loadBytes(package);
        ADD_FAILURE() << "read without an error";
    } catch (const TDocxFormatError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"解压失败：校验和不符，数据已损坏"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("error"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
}

TEST(DocxPackage, TemplatesAreSoundAndCarryTheBidStyles)
{
    const QString folder = qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template");
    for (const QString &name : {QStringLiteral("Normal.dotx"), QStringLiteral("BlankDoc.docx")}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readFile(folder + u'/' + name);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(DocxChecker::check(bytes), QStringList());
    }
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add(QStringLiteral("Normal"));
    TWordStyles styles = doc->Styles();
    EXPECT_EQ(styles.Item(-2)->NameLocal(), QStringLiteral(u"标题 1"));
    EXPECT_EQ(styles.Item(-2)->Font().Name(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(styles.Item(-2)->Font().Size(), 16.0);
    EXPECT_EQ(styles.Item(-10)->ParagraphFormat().OutlineLevel(), 9);
    EXPECT_EQ(styles.Item(-1)->ParagraphFormat().OutlineLevel(), 10);
    EXPECT_EQ(styles.Item(-32)->ParagraphFormat().Alignment(), 1);
    EXPECT_EQ(styles.Item(-28)->NameLocal(), QStringLiteral(u"目录 9"));
    EXPECT_EQ(doc->PageSetup().PageWidth(), 595.3);
}

TEST(DocxPackage, TextFileBecomesADocument)
{
    const QString dir = tempDir();
    writeFile(dir + QStringLiteral("/gb.TXT"), TextCodec::toGb18030(QStringLiteral(u"第一行\r\n第二行\t制表")));
    writeFile(dir + QStringLiteral("/utf8.txt"), QStringLiteral(u"UTF-8 文本\n下一段").toUtf8());
    writeFile(dir + QStringLiteral("/word.doc"), "x");
    const QString a = WordJobs::ConvertTextToDoc(dir + QStringLiteral("/gb.TXT"));
    const QString b = WordJobs::ConvertTextToDoc(dir + QStringLiteral("/utf8.txt"));
    EXPECT_TRUE(WordJobs::ConvertTextToDoc(dir + QStringLiteral("/word.doc")).isEmpty());
    EXPECT_TRUE(WordJobs::ConvertTextToDoc(dir + QStringLiteral("/missing.txt")).isEmpty());
    ASSERT_FALSE(a.isEmpty());
    // Made in the run's private working folder through the register of temporary files.
    EXPECT_EQ(QFileInfo(a).absolutePath(), PrivateTemp::RunFolder());
    EXPECT_TRUE(QFileInfo(a).fileName().endsWith(QStringLiteral("tempDoc.docx")));
    EXPECT_TRUE(CommonProc::TempFiles().contains(a));
    EXPECT_TRUE(CommonProc::TempFiles().contains(b));
    EXPECT_NE(a, b);
    TWordApplication word;
    EXPECT_EQ(word.Documents().Open(a)->Range()->Text(), QStringLiteral(u"第一行\r第二行\t制表\r"));
    EXPECT_EQ(word.Documents().Open(b)->Range()->Text(), QStringLiteral(u"UTF-8 文本\r下一段\r"));
    CommonProc::DeleteTempFiles();
    EXPECT_FALSE(QFile::exists(a));
}
