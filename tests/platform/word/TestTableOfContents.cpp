// Tables of contents in the word processor's own form, their entries
// written out: the package, the entries with their list numbers and
// estimated pages, what LibreOffice shows without updating anything.
#include "WordTestSupport.h"

#include "platform/word/DocxChecker.h"
#include "platform/word/ListNumbers.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/TableOfContents.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordError.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTablesOfContents.h"
#include "platform/word/XmlNamespaces.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace WordTest;

namespace {

// One table-of-contents entry as read back from a saved package: the paragraph style, the visible
// text before the page field with its tabs, the bookmark the hyperlink points at, and the page
// field's displayed result.
struct Entry
{
    QString style, text, anchor, page;
};

// The entries of the first table of contents as stored, and the bookmark names of the document.
std::vector<Entry> entries(const QString &path, QStringList *bookmarks = nullptr, QString *code = nullptr)
{
    TOpcPackage p;
    p.readBytes(readFile(path));
    // Only the main document part is read, so entries or bookmarks in headers, footers or other
    // parts are not seen.
    const QByteArray xml = p.part(QStringLiteral("word/document.xml"));
    pugi::xml_document d;
    d.load_buffer(xml.constData(), size_t(xml.size()));
    TXmlNamespaces ns;
    ns.normalize(d);
    std::vector<Entry> out;
    // Takes the first content control whose gallery is 'Table of Contents'; when none exists the
    // node is empty, the loop below finds nothing, and the deletion test expects exactly that
    // empty list.
    pugi::xpath_node sdt = d.select_node("//w:sdt[w:sdtPr/w:docPartObj/w:docPartGallery/@w:val='Table of Contents']");
    // Paragraphs inside the block that carry no hyperlink are skipped, so only linked entries are
    // returned, in document order.
    for (pugi::xpath_node p : sdt.node().select_nodes(".//w:p[w:hyperlink]")) {
        Entry e;
        e.style = QString::fromUtf8(p.node().child("w:pPr").child("w:pStyle").attribute("w:val").value());
        pugi::xml_node link = p.node().child("w:hyperlink");
        // The anchor is the bookmark name the entry jumps to; the first test checks it against the
        // document's bookmarks.
        e.anchor = QString::fromUtf8(link.attribute("w:anchor").value());
        // Text before the PAGEREF field, then the field's result.
        bool inField = false, inResult = false;
        // Only runs directly under the hyperlink are walked.
        for (pugi::xml_node r = link.child("w:r"); r; r = r.next_sibling("w:r"))
            for (pugi::xml_node n = r.first_child(); n; n = n.next_sibling()) {
                const char *name = n.name();
                // A begin mark sets inField, a separate mark sets inField and inResult, an end
                // mark clears both; for runs "总则", tab, begin, instruction, separate, "1", end the
                // entry gets text "总则\t" and page "1", and the instruction is never collected
                // because it sits in w:instrText, not w:t.
                if (!std::strcmp(name, "w:fldChar")) {
                    const char *type = n.attribute("w:fldCharType").value();
                    inField = std::strcmp(type, "end") != 0;
                    inResult = !std::strcmp(type, "separate");
                } else if (!std::strcmp(name, "w:tab")) {
                    // Tabs inside the field are dropped; only a tab before the field, such as the
                    // leader tab, joins the text.
                    if (!inField)
                        e.text += u'\t';
                } else if (!std::strcmp(name, "w:t")) {
                    (inResult ? e.page : e.text) += QString::fromUtf8(n.child_value());
                }
            }
        out.push_back(e);
    }
    // Every bookmarkStart in the body is collected, not just those inside the contents block, so
    // the headings' bookmarks are included.
    if (bookmarks)
        for (pugi::xpath_node b : d.select_nodes("//w:bookmarkStart"))
            *bookmarks << QString::fromUtf8(b.node().attribute("w:name").value());
    if (code)
        *code = QString::fromUtf8(sdt.node().select_node(".//w:instrText").node().child_value());
    return out;
}

// Cover page, the contents page, then two chapters on pages of their own.
TWordDocumentPtr bidDocument(TWordApplication &word)
{
    TWordDocumentPtr doc = word.Documents().Add();
    TWordSelection &sel = word.Selection();
    sel.TypeText(QStringLiteral(u"投标文件"));
    sel.InsertBreak(Wd::SectionBreakNextPage);
    // Section 1 is the cover, section 2 the contents page, section 3 the body; the title ends with
    // a paragraph mark so an empty paragraph follows it, where the first test places the table.
    sel.TypeText(QStringLiteral(u"目            录\r"));
    sel.InsertBreak(Wd::SectionBreakNextPage);
    auto heading = [&](int level, const QString &text) {
        sel.TypeText(text);
        // Level 1 maps to style -2 and level 3 to -4; after the paragraph mark the style goes back
        // to -1 so the next text typed is not a heading.
        sel.Range()->SetStyle(-(level + 1));
        sel.TypeParagraph();
        sel.Range()->SetStyle(-1);
    };
    heading(1, QStringLiteral(u"第一章 总则"));
    heading(2, QStringLiteral(u"工程概况"));
    // A level-3 heading that a table limited to levels 1-2 must leave out.
    heading(3, QStringLiteral(u"工程位置"));
    sel.TypeText(QStringLiteral(u"本工程位于城区东侧。\r"));
    // A plain page break keeps the second chapter in the same section, on the body's second page.
    sel.InsertBreak(Wd::PageBreak);
    heading(1, QStringLiteral(u"第二章 施工方案"));
    heading(2, QStringLiteral(u"施工准备"));
    sel.TypeText(QStringLiteral(u"准备工作包括场地平整。"));
    // Section 2's footer gets a centred page number that restarts at that section.
    doc->Sections().Item(2)->Footers().Item(1)->PageNumbers().Add(Wd::AlignPageNumberCenter);
    doc->Sections().Item(2)->Footers().Item(1)->PageNumbers().SetRestartNumberingAtSection(true);
    // Section 3's footer is unlinked before its own restart, so the body counts from 1 instead of
    // continuing the contents page's numbering; the sections test in the API tests expects the
    // page number to be copied across on unlinking.
    doc->Sections().Item(3)->Footers().Item(1)->SetLinkToPrevious(false);
    doc->Sections().Item(3)->Footers().Item(1)->PageNumbers().SetRestartNumberingAtSection(true);
    return doc;
}

} // namespace

TEST(TableOfContents, WrittenInTheWordProcessorsFormWithItsEntries)
{
    TWordApplication word;
    TWordDocumentPtr doc = bidDocument(word);
    // At the empty paragraph after the contents title, as the bid generation does.
    const int at = doc->Sections().Item(2)->Range()->Start() + doc->Paragraphs().Item(2)->Range()->Text().size();
    // Levels 1 to 2, as the accessors below read back; the level-3 heading stays out.
    auto toc = doc->TablesOfContents().Add(doc->Range(at, at), false, 1, 2, false);
    doc->TablesOfContents().SetFormat(0);
    EXPECT_EQ(doc->TablesOfContents().Count(), 1);
    EXPECT_EQ(toc->UpperHeadingLevel(), 1);
    EXPECT_EQ(doc->TablesOfContents().Item(1)->LowerHeadingLevel(), 2);
    EXPECT_EQ(doc->TablesOfContents().Format(), 0);
    const QString path = tempDir() + QStringLiteral("/目录.docx");
    doc->SaveAs(path);
    // An empty list from the checker means it reported no problems with the saved package.
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());

    QStringList bookmarks;
    QString code;
    const auto list = entries(path, &bookmarks, &code);
    // The heading range 1-2 given to Add appears in the field code's \o switch.
    EXPECT_EQ(code, QStringLiteral(" TOC \\o \"1-2\" \\h \\z \\u "));
    // Two chapters and their level-2 headings make four entries; 工程位置 at level 3 is not among
    // them.
    ASSERT_EQ(list.size(), 4u);
    const QStringList texts = {QStringLiteral(u"第一章 总则"), QStringLiteral(u"工程概况"), QStringLiteral(u"第二章 施工方案"),
                               QStringLiteral(u"施工准备")};
    const QStringList styles = {QStringLiteral("TOC1"), QStringLiteral("TOC2"), QStringLiteral("TOC1"), QStringLiteral("TOC2")};
    // The body restarts at 1: the chapters are on its pages 1 and 2.
    const QStringList pages = {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].text, texts[int(i)] + u'\t');
        EXPECT_EQ(list[i].style, styles[int(i)]);
        EXPECT_EQ(list[i].page, pages[int(i)]) << list[i].text.toStdString();
        EXPECT_TRUE(list[i].anchor.startsWith(QStringLiteral("_Toc")));
        EXPECT_TRUE(bookmarks.contains(list[i].anchor)); // the heading carries it
    }

    QString why;
    // A non-empty reason means the file could not be rendered; the remaining checks are then
    // skipped rather than failed.
    const QString pdf = pdfText(path, &why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Pages are split on form feeds; index 1 is the second page, the contents page.
    const QString contents = pdf.split(u'\f').value(1);
    QStringList shown;
    // Only lines with leader dots or an ellipsis count as entry lines; removing dots, ellipses and
    // spaces turns "第一章 总则 ……… 1" into "第一章总则1", so the check does not depend on the leader's
    // width.
    for (const QString &line : contents.split(u'\n'))
        if (line.contains(u'.') || line.contains(u'…'))
            shown << line.simplified().remove(u'.').remove(u'…').remove(u' ');
    EXPECT_EQ(shown, (QStringList{QStringLiteral(u"第一章总则1"), QStringLiteral(u"工程概况1"), QStringLiteral(u"第二章施工方案2"),
                                  QStringLiteral(u"施工准备2")}))
        << contents.toStdString();
    // The level-3 heading shows nowhere on the contents page either.
    EXPECT_FALSE(contents.contains(QStringLiteral(u"工程位置")));
}

TEST(TableOfContents, DeleteUpdateAndLevels)
{
    TWordApplication word;
    TWordDocumentPtr doc = bidDocument(word);
    // Here the table goes at the very start of section 2, before the title, and takes levels 1 to
    // 3.
    const int at = doc->Sections().Item(2)->Range()->Start();
    doc->TablesOfContents().Add(doc->Range(at, at), false, 1, 3, false);
    // Snapshot of the story while the table holds its level 1-3 entries, compared after deletion.
    const QString before = doc->Range()->Text();
    auto toc = doc->TablesOfContents().Item(1);
    // Narrowing the lower level rewrites the entries already present: the saved file holds only
    // the two chapter headings.
    toc->SetLowerHeadingLevel(1);
    const QString path = tempDir() + QStringLiteral("/目录级别.docx");
    doc->SaveAs(path);
    EXPECT_EQ(entries(path).size(), 2u);
    EXPECT_EQ(toc->LowerHeadingLevel(), 1);

    // A new heading appears after Update.
    TWordSelection &sel = word.Selection();
    sel.EndKey(Wd::Story);
    sel.TypeParagraph();
    sel.TypeText(QStringLiteral(u"第三章 质量保证"));
    // Style -2 makes the new paragraph a level-1 heading, inside the narrowed range.
    sel.Range()->SetStyle(-2);
    // Update rebuilds the entries from the current headings; the saved file then lists the new
    // chapter third, its text followed by the leader tab.
    toc->Update();
    doc->SaveAs(path);
    const auto list = entries(path);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].text, QStringLiteral(u"第三章 质量保证\t"));

    // Deleting leaves the headings (and their bookmarks) and removes every trace of the entries.
    doc->TablesOfContents().Item(1)->Delete();
    EXPECT_EQ(doc->TablesOfContents().Count(), 0);
    doc->SaveAs(path);
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());
    EXPECT_TRUE(entries(path).empty());
    EXPECT_TRUE(doc->Range()->Text().contains(QStringLiteral(u"第三章 质量保证")));
    // No PAGEREF field code remains anywhere in the story text after deletion.
    EXPECT_FALSE(doc->Range()->Text().contains(QStringLiteral("PAGEREF")));
    EXPECT_NE(before, doc->Range()->Text());
    // An upper level of 3 above a lower level of 2 is rejected with TWordError.
    EXPECT_THROW(doc->TablesOfContents().Add(doc->Range(0, 0), false, 3, 2, false), TWordError);
}

// Numbered headings show their numbers in the entries, counted as the word processor counts them.
TEST(TableOfContents, EntriesCarryTheHeadingsListNumbers)
{
    if (!haveDocxModule())
        GTEST_SKIP() << "python3-docx is not installed";
    const QString src = tempDir() + QStringLiteral("/编号标题.docx");
    // The script builds numbering 90 with two levels: level 0 counts in Chinese inside 第%1章
    // followed by a space, level 1 is decimal %1.%2 with isLgl and no suffix, so a tab follows;
    // Heading 1 and Heading 2 are tied to levels 0 and 1, and the doubled percent signs become
    // single ones through Python's % formatting.
    runDocxScript(src, QStringLiteral(
        "from docx.oxml import parse_xml\n"
        "W='xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"'\n"
        "d=docx.Document()\n"
        "numbering=d.part.numbering_part.element\n"
        "numbering.insert(0, parse_xml('<w:abstractNum %s w:abstractNumId=\"90\"><w:multiLevelType w:val=\"multilevel\"/>'\n"
        "  '<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"chineseCounting\"/><w:pStyle w:val=\"Heading1\"/>'\n"
        "  '<w:lvlText w:val=\"第%%1章\"/><w:suff w:val=\"space\"/></w:lvl>'\n"
        "  '<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:pStyle w:val=\"Heading2\"/><w:isLgl/>'\n"
        "  '<w:lvlText w:val=\"%%1.%%2\"/></w:lvl></w:abstractNum>' % W))\n"
        "numbering.append(parse_xml('<w:num %s w:numId=\"90\"><w:abstractNumId w:val=\"90\"/></w:num>' % W))\n"
        "for name, lvl in (('Heading 1', 0), ('Heading 2', 1)):\n"
        "    pPr = d.styles[name].element.get_or_add_pPr()\n"
        "    pPr.append(parse_xml('<w:numPr %s><w:ilvl w:val=\"%d\"/><w:numId w:val=\"90\"/></w:numPr>' % (W, lvl)))\n"
        "for t, l in (('总则', 1), ('概况', 2), ('范围', 2), ('施工方案', 1), ('准备', 2), ('十一', 1)):\n"
        "    d.add_heading(t, l)\n"
        "for i in range(9): d.add_heading('章%d' % i, 1)\n"
        "d.save(sys.argv[1])\n"));
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Open(src);
    doc->TablesOfContents().Add(doc->Range(0, 0), false, 1, 2, false);
    const QString path = tempDir() + QStringLiteral("/编号目录.docx");
    doc->SaveAs(path);
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());
    const auto list = entries(path);
    // Six named headings plus nine more level-1 headings make fifteen entries, all within levels
    // 1-2.
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list[0].text, QStringLiteral(u"第一章 总则\t"));
    // isLgl shows the chapter part of a level-2 number in decimal, giving 1.1 rather than 一.1, and
    // the level's tab suffix lands in the entry text before the leader tab.
    EXPECT_EQ(list[1].text, QStringLiteral(u"1.1\t概况\t"));
    EXPECT_EQ(list[2].text, QStringLiteral(u"1.2\t范围\t"));
    EXPECT_EQ(list[3].text, QStringLiteral(u"第二章 施工方案\t"));
    EXPECT_EQ(list[4].text, QStringLiteral(u"2.1\t准备\t"));
    // Chapters count 总则 1, 施工方案 2, 十一 3 and 章0 to 章8 as 4 to 12, so the last entry reads 第十二章 章8.
    EXPECT_EQ(list[14].text, QStringLiteral(u"第十二章 章8\t"));
    // The formatter is also called directly: 105 needs 零 for the missing tens, and lowerLetter
    // repeats the letter past z, so 27 is aa and 28 is bb.
    EXPECT_EQ(TListNumbers::format(21, QStringLiteral("chineseCounting")), QStringLiteral(u"二十一"));
    EXPECT_EQ(TListNumbers::format(105, QStringLiteral("chineseCounting")), QStringLiteral(u"一百零五"));
    EXPECT_EQ(TListNumbers::format(3, QStringLiteral("ideographTraditional")), QStringLiteral(u"丙"));
    EXPECT_EQ(TListNumbers::format(14, QStringLiteral("upperRoman")), QStringLiteral("XIV"));
    EXPECT_EQ(TListNumbers::format(28, QStringLiteral("lowerLetter")), QStringLiteral("bb"));
}
