// Merging documents part by part: documents written by python-docx and by
// LibreOffice merged with InsertFile, each checked item by item on the
// package, read back by python-docx and shown by LibreOffice.
#include "WordTestSupport.h"

#include "platform/word/DocxChecker.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/TemplateFactory.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordError.h"
#include "platform/word/WordJobs.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTablesOfContents.h"
#include "platform/word/XmlNamespaces.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <functional>

using namespace WordTest;

namespace {

// The inputs: a.docx and b.docx (python-docx), c.docx (LibreOffice, when installed).
QString fixtures(QString *whyNot)
{
    // These statics make fixture generation run at most once per process. Every later call returns
    // the same directory, or the same empty directory and reason after a failure.
    static QString dir;
    static QString problem;
    static bool made = false;
    if (!made) {
        // `made` is set before any work is tried, so a failed generation is not retried. Every
        // later caller skips with the first failure's message.
        made = true;
        if (!haveDocxModule() || !haveLibreOffice()) {
            problem = QStringLiteral("python3-docx and LibreOffice are needed to make the merge fixtures");
        } else {
            // The fixture directory is passed to the script as its one argument, and the script
            // writes a.docx, b.docx and c.docx there.
            dir = tempDir() + QStringLiteral("/merge-fixtures");
            QProcess p;
            p.start(python(), {QStringLiteral(WORD_TEST_SOURCE_DIR "/fixtures/merge_fixtures.py"), dir});
            // The wait allows up to 300000 ms, which is five minutes. A timeout or a nonzero exit
            // clears `dir`, and callers take an empty directory as the signal to skip, with the
            // script's stderr as the reason.
            if (!p.waitForFinished(300000) || p.exitCode() != 0) {
                problem = QStringLiteral("making the fixtures failed: ") + QString::fromUtf8(p.readAllStandardError());
                dir.clear();
            }
        }
    }
    // `whyNot` is optional. A caller that passes null gets only the directory, which is empty on
    // failure.
    if (whyNot)
        *whyNot = problem;
    return dir;
}

// A part of a package, parsed with canonical prefixes.
struct Part
{
    // The nodes returned by `root()` and `all()` point into this document, so a `Part` must
    // outlive every node taken from it.
    pugi::xml_document doc;
    explicit Part(const QByteArray &xml)
    {
        // The parse result is not checked. Unparseable XML leaves an empty document, so `root()`
        // is null and `all()` is empty, and checks then fail on counts instead of crashing.
        doc.load_buffer(xml.constData(), size_t(xml.size()));
        TXmlNamespaces ns;
        // pugixml XPath has no namespace support and matches qualified names as plain strings. The
        // queries here spell names like "w:p", so they depend on the prefixes having been
        // rewritten.
        ns.normalize(doc);
    }
    pugi::xml_node root() const { return doc.document_element(); }
    std::vector<pugi::xml_node> all(const char *name) const
    {
        std::vector<pugi::xml_node> out;
        // The query is "//" plus the name, so every descendant with that qualified name is
        // returned in document order. The section check relies on this order: `all("w:sectPr")`
        // lists sections as they appear in the body.
        for (pugi::xpath_node n : doc.select_nodes(QByteArray(QByteArray("//") + name).constData()))
            out.push_back(n.node());
        return out;
    }
};

// All `w:t` descendants are joined in document order without separators. A paragraph whose text is
// split across several runs therefore still compares equal to its whole text.
QString text(pugi::xml_node n)
{
    QString out;
    for (pugi::xpath_node t : n.select_nodes(".//w:t"))
        out += QString::fromUtf8(t.node().child_value());
    return out;
}

// Holds the result of the one shared merge. An empty `path` means the fixtures could not be made,
// and `problem` then says why.
struct Merged
{
    QString path;
    TOpcPackage package;
    QString problem;
    QByteArray part(const QString &name) const { return package.part(name); }
};

// a, b and c merged once for the whole suite, keeping the inputs' look.
const Merged &merged()
{
    // The same once-only pattern as `fixtures()`. `done` is set first, so a failure is cached and
    // every checklist row skips with the same reason.
    static Merged m;
    static bool done = false;
    if (!done) {
        done = true;
        const QString dir = fixtures(&m.problem);
        // On failure `fixtures()` has already filled `m.problem`. `path` stays empty, which is
        // what `NEED_MERGED` tests.
        if (dir.isEmpty())
            return m;
        // The output file name holds non-ASCII characters, so both the merge and the readback work
        // through such a path.
        m.path = tempDir() + QStringLiteral("/合并结果.docx");
        // The inputs go in the order a, b, c. The checklist depends on it: footnote texts, REF
        // codes and section indices are all expected in this order.
        WordJobs::MergeDocuments(m.path, {dir + QStringLiteral("/a.docx"), dir + QStringLiteral("/b.docx"), dir + QStringLiteral("/c.docx")});
        // The package is read back from the saved file, not taken from the merge in memory, so
        // every row checks what was actually written.
        m.package.readBytes(readFile(m.path));
    }
    return m;
}

// The macro declares `M` in the caller's scope. `GTEST_SKIP` returns from the enclosing function,
// so the macro belongs at the top of a test body, not inside a helper.
#define NEED_MERGED()                                                                                                  \
    const Merged &M = merged();                                                                                        \
    if (M.path.isEmpty())                                                                                              \
        GTEST_SKIP() << M.problem.toStdString();

} // namespace

// Every item of the merging checklist, one row each, on the same merged package.
struct ChecklistRow
{
    // Becomes the test's name through the generator passed to INSTANTIATE_TEST_SUITE_P. It must
    // therefore be unique and use only letters, digits or underscores.
    const char *name;
    std::function<void(const Merged &)> check;
};

// An empty fixture, needed only because TEST_P requires a class derived from TestWithParam.
class MergeChecklist : public ::testing::TestWithParam<ChecklistRow>
{
};

TEST_P(MergeChecklist, Holds)
{
    NEED_MERGED();
    // Every row runs against the same cached `Merged`, passed as const, so no row can change what
    // another row sees.
    GetParam().check(M);
}

static const ChecklistRow Checklist[] = {
    {"PackageIsSound", [](const Merged &m) { EXPECT_EQ(DocxChecker::check(readFile(m.path)), QStringList()); }},
    {"PicturesAreStoredOnce",
     [](const Merged &m) {
         // a and b hold the same red picture, c the blue one b also holds.
         QSet<QByteArray> hashes;
         // Counts the stored media parts and their distinct SHA-1 hashes. Two parts with two
         // hashes means each picture is stored once. A duplicated red copy would give three parts
         // but still two hashes, and would fail the first check.
         int media = 0;
         for (const QString &name : m.package.partNames())
             if (name.startsWith(u"word/media/")) {
                 ++media;
                 hashes.insert(QCryptographicHash::hash(m.package.part(name), QCryptographicHash::Sha1));
             }
         EXPECT_EQ(media, 2);
         EXPECT_EQ(hashes.size(), 2);
     }},
    {"ContentTypesCoverEveryPart",
     [](const Merged &m) {
         // A part passes when a content type resolves for its name. An empty result for any part
         // name fails, and the name is printed.
         for (const QString &name : m.package.partNames())
             EXPECT_FALSE(m.package.contentType(name).isEmpty()) << name.toStdString();
     }},
    {"FootnotesGetNewIdsAfterTheSeparators",
     [](const Merged &m) {
         // The footnotes part is expected to exist. If it is missing, the empty parse makes every
         // count below fail.
         Part notes(m.part(QStringLiteral("word/footnotes.xml")));
         QStringList texts;
         QSet<QString> ids;
         int separators = 0;
         for (pugi::xml_node n : notes.all("w:footnote")) {
             ids.insert(QString::fromUtf8(n.attribute("w:id").value()));
             // Any footnote with a non-empty `w:type` is counted as special rather than as text.
             // Exactly two must remain, so the inputs' own special footnotes are not copied in
             // beside the target's.
             if (*n.attribute("w:type").value())
                 ++separators;
             else
                 texts << text(n);
         }
         EXPECT_EQ(separators, 2);
         EXPECT_EQ(texts, (QStringList{QStringLiteral(u"甲的脚注内容"), QStringLiteral(u"乙的脚注内容"), QStringLiteral(u"丙的脚注内容")}));
         // There are five ids: two special footnotes plus three text notes. The set collapses
         // duplicates, so a reused id shows up as fewer than five.
         EXPECT_EQ(ids.size(), 5);
         Part body(m.part(QStringLiteral("word/document.xml")));
         // Every reference in the body must name an existing footnote, and there must be exactly
         // one reference per input's note.
         for (pugi::xml_node r : body.all("w:footnoteReference"))
             EXPECT_TRUE(ids.contains(QString::fromUtf8(r.attribute("w:id").value())));
         EXPECT_EQ(body.all("w:footnoteReference").size(), 3u);
     }},
    {"CommentsComeAlong",
     [](const Merged &m) {
         Part comments(m.part(QStringLiteral("word/comments.xml")));
         // ASSERT stops the row before the `[0]` index below when no comment is present. Only a
         // has a comment.
         ASSERT_EQ(comments.all("w:comment").size(), 1u);
         EXPECT_EQ(text(comments.all("w:comment")[0]), QStringLiteral(u"甲的批注"));
         Part body(m.part(QStringLiteral("word/document.xml")));
         // The id is compared as raw bytes with the id of the body's comment reference, which
         // shows that the reference follows any renumbering of the comment.
         const QByteArray id = comments.all("w:comment")[0].attribute("w:id").value();
         EXPECT_EQ(body.all("w:commentRangeStart").size(), 1u);
         EXPECT_EQ(QByteArray(body.all("w:commentReference")[0].attribute("w:id").value()), id);
     }},
    {"BookmarksAreUniqueAndFieldsFollowRenames",
     [](const Merged &m) {
         Part body(m.part(QStringLiteral("word/document.xml")));
         QStringList names;
         QSet<QString> ids;
         // Collects every bookmark start's name and id.
         for (pugi::xml_node b : body.all("w:bookmarkStart")) {
             names << QString::fromUtf8(b.attribute("w:name").value());
             ids.insert(QString::fromUtf8(b.attribute("w:id").value()));
         }
         // The set has as many entries as the name list only when no two bookmark starts share an
         // id.
         EXPECT_EQ(ids.size(), names.size());
         // The `_GoBack` bookmark must not survive the merge.
         EXPECT_FALSE(names.contains(QStringLiteral("_GoBack")));
         // a and b each bring a bookmark with the same name. The first keeps it, and b's is
         // renamed with the suffix `_2`.
         EXPECT_TRUE(names.contains(QStringLiteral(u"要点")));
         EXPECT_TRUE(names.contains(QStringLiteral(u"要点_2")));
         // Collects the trimmed field codes that contain REF, in body order.
         QStringList codes;
         for (pugi::xml_node t : body.all("w:instrText"))
             if (QString::fromUtf8(t.child_value()).contains(u"REF"))
                 codes << QString::fromUtf8(t.child_value()).trimmed();
         // The field codes must track the rename: a's REF still names the original bookmark and
         // b's names the `_2` one, in the same input order.
         EXPECT_EQ(codes, (QStringList{QStringLiteral(u"REF 要点 \\h"), QStringLiteral(u"REF 要点_2 \\h")}));
     }},
    {"ListsGetNewIdsAndRestart",
     [](const Merged &m) {
         Part numbering(m.part(QStringLiteral("word/numbering.xml")));
         bool seenNum = false;
         QSet<QString> nsids;
         // Walks the direct children in order. `seenNum` becomes true at the first `w:num`, and
         // any `w:abstractNum` met after that fails.
         for (pugi::xml_node n = numbering.root().first_child(); n; n = n.next_sibling()) {
             if (!std::strcmp(n.name(), "w:num"))
                 seenNum = true;
             if (!std::strcmp(n.name(), "w:abstractNum")) {
                 EXPECT_FALSE(seenNum) << "a list definition after a list";
                 const QString nsid = QString::fromUtf8(n.child("w:nsid").attribute("w:val").value());
                 // A list definition without an nsid is not counted. Any non-empty nsid must be
                 // unique across the part.
                 if (!nsid.isEmpty()) {
                     EXPECT_FALSE(nsids.contains(nsid)) << nsid.toStdString();
                     nsids.insert(nsid);
                 }
             }
         }
         // The lists of a and b are each their own list, starting at 1.
         Part body(m.part(QStringLiteral("word/document.xml")));
         QSet<QString> listIds;
         for (pugi::xml_node p : body.all("w:p")) {
             const QString t = text(p);
             // Picks each input's first list item; a, b and c each have one. That gives the three
             // list ids expected at the end.
             if (t.contains(u"列表一")) {
                 QString numId = QString::fromUtf8(p.child("w:pPr").child("w:numPr").child("w:numId").attribute("w:val").value());
                 // When the paragraph has no direct numbering, the numId is taken from its
                 // paragraph style. If several styles share the id, the last match wins.
                 if (numId.isEmpty()) { // by its style
                     const QString style = QString::fromUtf8(p.child("w:pPr").child("w:pStyle").attribute("w:val").value());
                     Part styles(m.part(QStringLiteral("word/styles.xml")));
                     for (pugi::xml_node st : styles.all("w:style"))
                         if (style == QString::fromUtf8(st.attribute("w:styleId").value()))
                             numId = QString::fromUtf8(st.child("w:pPr").child("w:numPr").child("w:numId").attribute("w:val").value());
                 }
                 ASSERT_FALSE(numId.isEmpty()) << t.toStdString();
                 listIds.insert(numId);
                 // Searches only the direct `w:num` children of the numbering root for the
                 // matching numId.
                 pugi::xml_node num = numbering.root().find_child_by_attribute("w:num", "w:numId", numId.toUtf8().constData());
                 ASSERT_TRUE(num) << numId.toStdString();
                 // Each list's instance must carry a level override with a start override of 1, so
                 // the list restarts and does not continue the previous input's count.
                 EXPECT_STREQ(num.child("w:lvlOverride").child("w:startOverride").attribute("w:val").value(), "1") << t.toStdString();
             }
         }
         // Three distinct numIds: each input's list is its own list instance.
         EXPECT_EQ(listIds.size(), 3);
     }},
    {"StylesKeepTheSourcesLookUnderNewNames",
     [](const Merged &m) {
         Part styles(m.part(QStringLiteral("word/styles.xml")));
         QStringList names;
         for (pugi::xml_node st : styles.all("w:style"))
             names << QString::fromUtf8(st.child("w:name").attribute("w:val").value());
         // A custom paragraph style from an input is carried over by name.
         EXPECT_TRUE(names.contains(QStringLiteral(u"重点说明")));
         // a's Normal (10.5 pt) differs from the template's: a copy under a new name, with a's defaults.
         pugi::xml_node normal1 = styles.root().find_child([](pugi::xml_node st) {
             return !std::strcmp(st.child("w:name").attribute("w:val").value(), "Normal_1");
         });
         ASSERT_TRUE(normal1);
         // `w:sz` is measured in half-points, so 21 means 10.5 pt. That is a's Normal size, not
         // the template's.
         EXPECT_STREQ(normal1.child("w:rPr").child("w:sz").attribute("w:val").value(), "21");
         // The copy must carry explicit font names, with no theme font reference, so it keeps a's
         // fonts whatever theme the target uses.
         EXPECT_FALSE(normal1.child("w:rPr").child("w:rFonts").attribute("w:asciiTheme")); // theme fonts written out
         // Exactly one style is named Normal, the template's. a's differing Normal exists only as
         // Normal_1.
         EXPECT_EQ(names.count(QStringLiteral("Normal")), 1);
     }},
    {"TablesOfContentsOfTheInputsAreDropped",
     [](const Merged &m) {
         // None of the inputs' contents blocks may remain: not their title, not their entries, not
         // a TOC field code, and no structured document tag whose docPartGallery marks it as such
         // a block.
         const QString body = QString::fromUtf8(m.part(QStringLiteral("word/document.xml")));
         EXPECT_FALSE(body.contains(QStringLiteral(u"甲文件目录")));
         EXPECT_FALSE(body.contains(QStringLiteral(u"目录项")));
         EXPECT_FALSE(body.contains(QStringLiteral("TOC \\")));
         EXPECT_FALSE(body.contains(QStringLiteral("docPartGallery")));
     }},
    {"DocumentPropertiesBecomeText",
     [](const Merged &m) {
         // The DOCPROPERTY field code is gone and its shown value remains as plain text. The other
         // string listed must not appear in the body.
         const QString body = QString::fromUtf8(m.part(QStringLiteral("word/document.xml")));
         EXPECT_FALSE(body.contains(QStringLiteral("DOCPROPERTY")));
         EXPECT_TRUE(body.contains(QStringLiteral(u"甲项目投标文件")));
         EXPECT_FALSE(body.contains(QStringLiteral(u"旧标题")));
     }},
    {"SectionsKeepPageSetupGridAndOwnHeaders",
     [](const Merged &m) {
         Part body(m.part(QStringLiteral("word/document.xml")));
         const auto sections = body.all("w:sectPr");
         // Indices follow the input order: a's sections are 0 and 1, b's is 2, and c's are 3 and
         // 4.
         ASSERT_EQ(sections.size(), 5u); // a: 2, b: 1, c: 2
         // Only the last one sits in the body.
         EXPECT_STREQ(sections.back().parent().name(), "w:body");
         for (size_t i = 0; i + 1 < sections.size(); ++i)
             EXPECT_STREQ(sections[i].parent().name(), "w:pPr");
         // Section 2 is b's first section, so this checks that b's document grid line pitch
         // survives the merge.
         EXPECT_STREQ(sections[2].child("w:docGrid").attribute("w:linePitch").value(), "312");
         for (size_t i : {size_t(0), size_t(2), size_t(3)}) // each input's first section has its own headers
             EXPECT_TRUE(sections[i].child("w:headerReference")) << i;
         for (size_t i : {size_t(2), size_t(3)}) // each input starts on a new page
             EXPECT_STREQ(sections[i].child("w:type").attribute("w:val").value(), "nextPage") << i;
     }},
};

// The generator names each instance from the row's `name`, so failures read as
// Merge/MergeChecklist.Holds/PicturesAreStoredOnce and similar.
INSTANTIATE_TEST_SUITE_P(Merge, MergeChecklist, ::testing::ValuesIn(Checklist),
                         [](const ::testing::TestParamInfo<ChecklistRow> &info) { return std::string(info.param.name); });

// What python-docx reads: every input's text in order, tables, pictures, and the headers and footers of every section.
TEST(DocxMerge, OutsideReaderSeesEveryInputInOrder)
{
    NEED_MERGED();
    // The script prints one joined line of non-blank paragraphs, one line for the tables, one line
    // for the picture count, and then one line per section.
    const QString out = runDocxScript(M.path, QStringLiteral(
        "d = docx.Document(sys.argv[1])\n"
        "print('|'.join(p.text for p in d.paragraphs if p.text.strip()))\n"
        "print(len(d.tables), [[c.text for c in d.tables[i].rows[0].cells] for i in range(len(d.tables))])\n"
        "print(len(d.inline_shapes))\n"
        "for s in d.sections:\n"
        "    print(s.orientation, s.header.paragraphs[0].text if s.header.paragraphs else '', '/', "
        "          s.footer.paragraphs[0].text if s.footer.paragraphs else '')\n"));
    // Five sections plus three summary lines give eight lines, and the trailing newline adds an
    // empty ninth. Fewer than eight means the script output was cut short.
    const QStringList lines = out.split(u'\n');
    ASSERT_GE(lines.size(), 8) << out.toStdString();
    EXPECT_EQ(lines[0].toStdString(),
              "甲一 概述|正文甲带脚注|甲的批注段落|甲重点|甲列表一|甲列表二|甲列表三|甲书签段落|见甲书签段落|标题：甲项目投标文件|"
              "甲第二节正文|乙一 方案|正文乙带脚注|乙列表一|乙列表二|乙书签段落|另见乙书签段落|乙结尾|"
              "丙一 概述|正文丙带脚注|丙列表一|丙列表二|丙第二节正文");
    // The expected line lists each table's first row. Only a and c contribute tables.
    EXPECT_EQ(lines[1].toStdString(), "2 [['甲表格00', '甲表格01'], ['丙表格00', '丙表格01']]");
    // There are four inline pictures but only two media parts: a has one, b has two, c has one.
    // Several references share one stored image.
    EXPECT_EQ(lines[2].toStdString(), "4");
    EXPECT_EQ(lines[3].toStdString(), "PORTRAIT (0) 甲文件页眉 / 甲文件页脚");
    // a's second section has its own header but shows a's first-section footer, so an unset footer
    // still continues from the previous section within a's part.
    EXPECT_EQ(lines[4].toStdString(), "LANDSCAPE (1) 甲第二节页眉 / 甲文件页脚");
    EXPECT_EQ(lines[5].toStdString(), "PORTRAIT (0) 乙文件页眉 / 乙文件页脚");
    EXPECT_EQ(lines[6].toStdString(), "PORTRAIT (0) 丙文件页眉 / 丙文件页脚");
    // Only the start of the last section's line is checked, which covers its orientation and
    // header.
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral(u"LANDSCAPE (1) 丙第二节页眉"))) << lines[7].toStdString();
}

// What LibreOffice shows, page by page: each page with its own input's header and footer.
TEST(DocxMerge, LibreOfficeShowsEachInputWithItsHeaders)
{
    QString why;
    const QString dir = fixtures(&why);
    if (dir.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // a goes last: LibreOffice (7.4) shows the wrong text for every footnote
    // that follows a comment reference, in any document that has both.
    const QString path = tempDir() + QStringLiteral("/合并结果-乙丙甲.docx");
    // The order b, c, a gives a different sequence from the checklist merge, so header placement
    // is checked with another input order.
    WordJobs::MergeDocuments(path, {dir + QStringLiteral("/b.docx"), dir + QStringLiteral("/c.docx"), dir + QStringLiteral("/a.docx")});
    // When `why` is set, no text could be obtained and the test skips instead of failing.
    const QString pdf = pdfText(path, &why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The extracted text separates pages with form feeds, so each element is one page.
    const QStringList pages = pdf.split(u'\f');
    // Returns the first page containing the text, or an empty string when no page does.
    auto pageOf = [&](const QString &t) {
        for (const QString &p : pages)
            if (p.contains(t))
                return p;
        return QString();
    };
    const QList<QStringList> expected = {
        {QStringLiteral(u"甲一 概述"), QStringLiteral(u"甲文件页眉"), QStringLiteral(u"甲文件页脚"), QStringLiteral(u"甲的脚注内容"),
         QStringLiteral(u"1. 甲列表一"), QStringLiteral(u"甲表格")},
        {QStringLiteral(u"甲第二节正文"), QStringLiteral(u"甲第二节页眉")},
        {QStringLiteral(u"乙一 方案"), QStringLiteral(u"乙文件页眉"), QStringLiteral(u"乙文件页脚"), QStringLiteral(u"乙的脚注内容"),
         QStringLiteral(u"1. 乙列表一"), QStringLiteral(u"另见乙书签段落")},
        {QStringLiteral(u"丙一 概述"), QStringLiteral(u"丙文件页眉"), QStringLiteral(u"丙文件页脚"), QStringLiteral(u"丙的脚注内容"),
         QStringLiteral(u"丙表格")},
        {QStringLiteral(u"丙第二节正文"), QStringLiteral(u"丙第二节页眉")},
    };
    for (const QStringList &e : expected) {
        const QString page = pageOf(e.first());
        ASSERT_FALSE(page.isEmpty()) << e.first().toStdString() << "\n" << pdf.toStdString();
        // `simplified` collapses runs of whitespace, so text broken across lines in the extracted
        // output still matches with single spaces.
        for (const QString &t : e)
            EXPECT_TRUE(page.simplified().contains(t)) << t.toStdString() << " not on the page of " << e.first().toStdString()
                                                       << ":\n" << page.toStdString();
    }
    // a's second section comes last in this order, and its page must not show anything from b,
    // such as b's header running on.
    EXPECT_FALSE(pageOf(QStringLiteral(u"甲第二节正文")).contains(QStringLiteral(u"乙")));
    // b's first page comes first and must show its own header, not a's.
    EXPECT_FALSE(pageOf(QStringLiteral(u"乙一 方案")).contains(QStringLiteral(u"甲文件页眉")));
}

// Unifying: the template's definitions win; nothing is renamed.
TEST(DocxMerge, UnifiedStylesTakeTheTemplatesDefinitions)
{
    QString why;
    const QString dir = fixtures(&why);
    if (dir.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString path = tempDir() + QStringLiteral("/unified.docx");
    // Only a and b are merged here, in the mode the test's heading calls unifying. The output must
    // still pass the package checker.
    WordJobs::MergeDocuments(path, {dir + QStringLiteral("/a.docx"), dir + QStringLiteral("/b.docx")}, QString(), true);
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());
    TOpcPackage p;
    p.readBytes(readFile(path));
    Part styles(p.part(QStringLiteral("word/styles.xml")));
    // A name ending in an underscore and digits, such as Normal_1, would mean a style was renamed.
    // In this mode none may be.
    for (pugi::xml_node st : styles.all("w:style"))
        EXPECT_FALSE(QString::fromUtf8(st.child("w:name").attribute("w:val").value()).contains(QRegularExpression(QStringLiteral("_\\d+$"))))
            << st.child("w:name").attribute("w:val").value();
    const QString out = runDocxScript(path, QStringLiteral(
        "d = docx.Document(sys.argv[1])\n"
        "print(sorted({p.style.name for p in d.paragraphs if p.text.startswith(('甲列表', '乙列表', '甲一', '乙一', '甲重点'))}))\n"));
    // The selected paragraphs resolve to just three style names: the headings, list items and
    // custom style of both inputs share the same definitions.
    EXPECT_EQ(out.toStdString(), "['Heading 1', 'List Number', '重点说明']\n");
}

// Copy and Paste of a whole document bring the same parts along as InsertFile.
TEST(DocxMerge, PastingAWholeStoryMergesItsParts)
{
    QString why;
    const QString dir = fixtures(&why);
    if (dir.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TWordApplication word;
    TWordDocumentPtr source = word.Documents().Open(dir + QStringLiteral("/a.docx"));
    // The source is closed after Copy and before Paste, so the copied content, including its
    // footnotes, comments and bookmarks, must outlive the source document.
    source->Range()->Copy();
    source->Close();
    TWordDocumentPtr target = word.Documents().Add();
    // The typed carriage return ends the first paragraph, so the paste starts a new paragraph
    // after "开头".
    word.Selection().TypeText(QStringLiteral(u"开头\r"));
    word.Selection().Paste();
    const QString path = tempDir() + QStringLiteral("/pasted.docx");
    target->SaveAs(path);
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());
    TOpcPackage p;
    p.readBytes(readFile(path));
    EXPECT_TRUE(QString::fromUtf8(p.part(QStringLiteral("word/footnotes.xml"))).contains(QStringLiteral(u"甲的脚注内容")));
    EXPECT_TRUE(QString::fromUtf8(p.part(QStringLiteral("word/comments.xml"))).contains(QStringLiteral(u"甲的批注")));
    const QString body = QString::fromUtf8(p.part(QStringLiteral("word/document.xml")));
    // a's bookmark keeps its name, because the target has no bookmark to clash with.
    EXPECT_TRUE(body.contains(QStringLiteral(u"w:name=\"要点\"")));
    EXPECT_FALSE(body.contains(QStringLiteral(u"甲文件目录")));
    // The script prints the first three non-empty paragraphs and each section's link flag, then
    // the first two sections' header texts.
    const QString out = runDocxScript(path, QStringLiteral(
        "d = docx.Document(sys.argv[1])\n"
        "print([p.text for p in d.paragraphs if p.text][:3], [s.header.is_linked_to_previous for s in d.sections])\n"
        "print(d.sections[0].header.paragraphs[0].text, '/', d.sections[1].header.paragraphs[0].text)\n"));
    // The pasted first section keeps a's header; the document's last section,
    // where a's second section lands, shows none rather than a's.
    EXPECT_EQ(out.toStdString(), "['开头', '甲一 概述', '正文甲带脚注'] [False, False]\n甲文件页眉 / \n");
}

// Inputs that cannot be read stop the merge with a message naming the file.
TEST(DocxMerge, BadInputsAreNamed)
{
    const QString dir = tempDir() + QStringLiteral("/bad");
    QDir().mkpath(dir);
    QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    ole += QByteArray(512, '\0') + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    writeFile(dir + QStringLiteral("/加密标书.docx"), ole);
    QByteArray good;
    {
        TWordApplication word;
        TWordDocumentPtr d = word.Documents().Add();
        word.Selection().TypeText(QStringLiteral(u"好文件"));
        d->SaveAs(dir + QStringLiteral("/好文件.docx"));
        good = readFile(dir + QStringLiteral("/好文件.docx"));
    }
    // The first half of a valid package gives a truncated file.
    writeFile(dir + QStringLiteral("/损坏.docx"), good.left(good.size() / 2));
    writeFile(dir + QStringLiteral("/旧版.doc"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1024, '\0'));
    struct Case { const char16_t *file; const char16_t *reason; };
    // Each case pairs a file name with a word the error message must contain. "不存在.docx" is never
    // written, so it exercises a missing input.
    const Case cases[] = {{u"加密标书.docx", u"密码"}, {u"损坏.docx", u"损坏"}, {u"旧版.doc", u"旧版"}, {u"不存在.docx", u"不存在"}};
    for (const Case &c : cases) {
        const QString bad = dir + u'/' + QString::fromUtf16(c.file);
        const QString out = dir + QStringLiteral("/out.docx");
        try {
            // The good file comes first, so the error is raised after one input has already been
            // read, and it must still name the bad file.
            WordJobs::MergeDocuments(out, {dir + QStringLiteral("/好文件.docx"), bad});
            ADD_FAILURE() << "no error for " << bad.toStdString();
        } catch (const TWordError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.file))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.reason))) << e.message().toStdString();
        }
        // A failed merge must leave no output behind. `out` is the same path for every case, so a
        // file left by an earlier case also fails here.
        EXPECT_FALSE(QFile::exists(out));
    }
}

// InsertFile in the middle of a document: the inserted document's inner
// section keeps its header, and the section after the inserted content
// still shows the document's own header instead of taking the inserted one's.
TEST(DocxMerge, InsertingInTheMiddleKeepsTheSurroundingHeaders)
{
    QString why;
    const QString dir = fixtures(&why);
    if (dir.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    TWordSelection &sel = word.Selection();
    sel.TypeText(QStringLiteral(u"前文"));
    // The break makes two sections, "前文" and "后文". Setting the first section's header below gives
    // the document its own header.
    sel.InsertBreak(Wd::SectionBreakNextPage);
    sel.TypeText(QStringLiteral(u"后文"));
    doc->Sections().Item(1)->Headers().Item(1)->Range()->SetText(QStringLiteral(u"主文档页眉"));
    // The insertion point is the start of the second section, just before "后文".
    const int at = doc->Sections().Item(2)->Range()->Start();
    doc->Range(at, at)->InsertFile(dir + QStringLiteral("/a.docx"));
    const QString path = tempDir() + QStringLiteral("/middle.docx");
    doc->SaveAs(path);
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());
    const QString out = runDocxScript(path, QStringLiteral(
        "d = docx.Document(sys.argv[1])\n"
        "print(len(d.sections), [s.header.paragraphs[0].text for s in d.sections])\n"
        "t = [p.text for p in d.paragraphs if p.text]\n"
        "print(t[0], t[1], t[-2], t[-1])\n"));
    // Three sections result: the document's first, a's first section with a's header, and a final
    // section in which a's last section shares its properties with "后文" and shows the document's
    // header.
    EXPECT_EQ(out.toStdString(), "3 ['主文档页眉', '甲文件页眉', '主文档页眉']\n前文 甲一 概述 甲第二节正文 后文\n");
}

// The checker finds what a faulty merge would leave behind.
TEST(DocxMerge, CheckerFindsMergeFaults)
{
    struct Case
    {
        const char *name;
        QByteArray body;      // inside w:body
        QByteArray numbering; // a numbering part, or none
        const char *problem;
    };
    // One list definition with an nsid. Each numbering case adds to it to build a specific fault.
    const QByteArray list = "<w:abstractNum w:abstractNumId=\"0\"><w:nsid w:val=\"AAAA0001\"/></w:abstractNum>";
    const Case cases[] = {
        {"list definition after a list", "<w:p/>", list + "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                                                   "<w:abstractNum w:abstractNumId=\"1\"><w:nsid w:val=\"AAAA0002\"/></w:abstractNum>",
         "comes after a list"},
        {"same nsid twice", "<w:p/>", list + "<w:abstractNum w:abstractNumId=\"1\"><w:nsid w:val=\"AAAA0001\"/></w:abstractNum>",
         "duplicate list nsid"},
        {"bookmark name twice", "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"A\"/><w:bookmarkEnd w:id=\"1\"/>"
                                "<w:bookmarkStart w:id=\"2\" w:name=\"a\"/><w:bookmarkEnd w:id=\"2\"/></w:p>", {}, "duplicate bookmark name"},
        {"footnote that is not there", "<w:p><w:r><w:footnoteReference w:id=\"5\"/></w:r></w:p>", {}, "refers to nothing"},
        {"comment that is not there", "<w:p><w:commentRangeStart w:id=\"0\"/></w:p>", {}, "refers to nothing"},
    };
    for (const Case &c : cases) {
        TOpcPackage p;
        // Each case starts from the template package and replaces its document part with the
        // case's body.
        p.readBytes(TemplateFactory::normalPackage(false));
        const QString doc = QStringLiteral("word/document.xml");
        p.setPart(doc, "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + c.body
                           + "</w:body></w:document>");
        // A numbering part is added with a content type override and a relationship from the
        // document, so the checker reaches it as a linked part.
        if (!c.numbering.isEmpty()) {
            p.setPart(QStringLiteral("word/numbering.xml"),
                      "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + c.numbering + "</w:numbering>");
            p.setOverride(QStringLiteral("word/numbering.xml"),
                          QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"));
            TOpcRelationships rels = p.relationships(doc);
            rels.add(QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering"), QStringLiteral("numbering.xml"));
            p.setRelationships(doc, rels);
        }
        const QStringList problems = DocxChecker::check(p.toBytes());
        // The expected text only has to appear somewhere in the joined report, so other problems
        // reported alongside it do not fail the case.
        EXPECT_TRUE(problems.join(u'\n').contains(QString::fromUtf8(c.problem))) << c.name << ": " << problems.join(u'\n').toStdString();
    }
}

// The bid document's generation as it drives the engine: a bid style's
// template, a blank cover, the contents section, node documents inserted
// with InsertFile and (on new pages) copied and pasted with their own
// sections, a table of contents of the title nodes, page numbers restarting.
TEST(DocxMerge, BidDocumentGenerationFlow)
{
    QString why;
    const QString dir = fixtures(&why);
    if (dir.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString style = tempDir() + QStringLiteral("/标书样式.dotx");
    {
        TWordApplication word;
        TWordDocumentPtr t = word.Documents().Add();
        t->Sections().Item(1)->Headers().Item(1)->Range()->SetText(QStringLiteral(u"某某工程施工投标文件"));
        t->Sections().Item(1)->Footers().Item(1)->PageNumbers().Add(Wd::AlignPageNumberCenter);
        t->SaveAs(style);
    }
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add(style);
    TWordSelection &sel = word.Selection();
    // The body is cleared, then breaks are placed at the start and the end, leaving three
    // sections: cover, contents and body. GoTo and EndKey then place the cursor at the end of the
    // body.
    sel.WholeStory();
    sel.Delete();
    sel.TypeParagraph();
    sel.HomeKey(Wd::Story);
    sel.InsertBreak(Wd::SectionBreakNextPage); // a blank cover
    sel.EndKey(Wd::Story);
    sel.InsertBreak(Wd::SectionBreakNextPage);
    sel.TypeParagraph();
    sel.GoTo(Wd::GoToSection, Wd::GoToAbsolute, 3);
    sel.EndKey(Wd::Story);

    // Records whether the previous node document was pasted with its own section. Only when it was
    // not does a paste first add its own next-page break.
    bool lastPageBreak = false;
    auto title = [&](const QString &caption, int depth, bool pageBreak) {
        if (pageBreak)
            sel.InsertBreak(Wd::SectionBreakNextPage);
        const int start = sel.Start();
        sel.TypeText(caption);
        auto para = doc->Range(start, sel.End())->Paragraphs().Item(1);
        // Promoting once first turns the new paragraph into a heading. The loops then move its
        // outline level up or down until it equals `depth`.
        para->OutlinePromote();
        sel.TypeParagraph();
        while (para->OutlineLevel() < depth)
            para->OutlineDemote();
        while (para->OutlineLevel() > depth)
            para->OutlinePromote();
    };
    auto insertWordFile = [&](const QString &path, bool pageBreak) {
        const int start = sel.Start();
        if (!pageBreak) {
            sel.InsertFile(path);
            sel.Collapse(Wd::CollapseEnd);
        } else {
            TWordDocumentPtr file = word.Documents().Open(path);
            // A continuous break at the end of the opened file makes the copied range end in a
            // section break, so the file's last section properties come along with the paste.
            auto end = file->Range();
            end->Collapse(Wd::CollapseEnd);
            end->InsertBreak(Wd::SectionBreakContinuous);
            file->Range()->Copy();
            file->Close();
            // The pasted file was the active document, so the target is reactivated before the
            // selection is used again.
            doc->Activate();
            if (!lastPageBreak)
                sel.InsertBreak(Wd::SectionBreakNextPage);
            sel.Paste();
            sel.MoveStart(Wd::Section, -1);
        }
        lastPageBreak = pageBreak;
        // Headings of the node documents become body text.
        auto paras = doc->Range(start, sel.End())->Paragraphs();
        for (int i = 1; i <= paras.Count(); ++i)
            if (paras.Item(i)->OutlineLevel() <= 9)
                paras.Item(i)->OutlineDemoteToBody();
        // Returns the cursor to the end of the story, ready for the next title or node.
        sel.EndKey(Wd::Story);
    };
    title(QStringLiteral(u"第一章 技术标"), 1, false);
    insertWordFile(dir + QStringLiteral("/a.docx"), false);
    title(QStringLiteral(u"第二章 施工方案"), 1, true);
    title(QStringLiteral(u"施工准备"), 2, false);
    insertWordFile(dir + QStringLiteral("/b.docx"), true);
    title(QStringLiteral(u"第三章 质量保证"), 1, true);
    insertWordFile(dir + QStringLiteral("/c.docx"), false);

    // Page numbers: the contents and the body each start at 1; the cover has none.
    for (int s : {2, 3}) {
        auto footer = doc->Sections().Item(s)->Footers().Item(1);
        footer->SetLinkToPrevious(false);
        footer->PageNumbers().SetRestartNumberingAtSection(true);
    }
    // The cover footer comes from the template and may hold a page number. Deleting it leaves the
    // cover unnumbered.
    auto coverFooter = doc->Sections().Item(1)->Footers().Item(1);
    if (coverFooter->PageNumbers().Count() > 0)
        coverFooter->PageNumbers().Item(1)->Delete();
    // The contents.
    auto contents = doc->Sections().Item(2)->Range();
    sel.SetRange(contents->Start(), contents->Start());
    // The contents title is followed by empty paragraphs at the start of section 2, and the table
    // is added at the selection that follows them.
    sel.TypeText(QStringLiteral(u"目            录\r\r\r"));
    doc->TablesOfContents().Add(sel.Range(), false, 1, 3, false);
    doc->TablesOfContents().SetFormat(0);
    const QString path = tempDir() + QStringLiteral("/标书.docx");
    doc->SaveAs(path);
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());

    const QString pdf = pdfText(path, &why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QStringList pages = pdf.split(u'\f');
    // Page 1 is the contents, after the cover. Removing dots and spaces discards leader dots and
    // spacing, so "第一章技术标1" means that entry points to page 1 of the restarted body.
    const QString toc = pages.value(1).simplified().remove(u'.').remove(u' ');
    for (const char16_t *t : {u"第一章技术标1", u"第二章施工方案", u"施工准备", u"第三章质量保证"})
        EXPECT_TRUE(toc.contains(QString::fromUtf16(t))) << pages.value(1).toStdString();
    // "甲一" is a node document heading demoted to body text, so it must not be listed in the
    // contents.
    EXPECT_FALSE(toc.contains(QStringLiteral(u"甲一")));  // headings of node documents are body text
    // Searches only pages after the contents, so a match on a contents entry is not mistaken for
    // the body page.
    auto pageOf = [&](const QString &t) { // a body page (after the contents)
        for (int i = 2; i < pages.size(); ++i)
            if (pages[i].contains(t))
                return pages[i];
        return QString();
    };
    // The bid style's header where the body's own sections are; the node
    // document's own where it came with its section (pasted on a new page).
    EXPECT_TRUE(pageOf(QStringLiteral(u"第二章 施工方案")).contains(QStringLiteral(u"某某工程施工投标文件")));
    // b was pasted with its own section, so its page shows b's header, not the bid style's.
    EXPECT_TRUE(pageOf(QStringLiteral(u"乙一 方案")).contains(QStringLiteral(u"乙文件页眉")));
    // c was inserted without a page break, so its last section merges into the body and shows the
    // bid style's header.
    EXPECT_TRUE(pageOf(QStringLiteral(u"丙第二节正文")).contains(QStringLiteral(u"某某工程施工投标文件")))
        << pageOf(QStringLiteral(u"丙第二节正文")).toStdString();
    // Each node document's list starts at 1; a bookmark renamed on the way is still found.
    EXPECT_TRUE(pageOf(QStringLiteral(u"乙列表一")).contains(QStringLiteral(u"1. 乙列表一")));
    EXPECT_TRUE(pageOf(QStringLiteral(u"另见")).contains(QStringLiteral(u"另见乙书签段落")));
    EXPECT_TRUE(toc.contains(QStringLiteral(u"第三章质量保证"))) << toc.toStdString();
    // An entry indented by four spaces would be a lower-level entry, so the first-level chapter
    // must not appear that way.
    EXPECT_FALSE(pages.value(1).contains(QStringLiteral(u"    第三章"))); // a first-level entry
    // The cover must not show both the template header and a digit 1 together, as a numbered
    // template page would.
    EXPECT_FALSE(pages.value(0).contains(QStringLiteral(u"某某工程施工投标文件")) && pages.value(0).contains(u'1'));
}
