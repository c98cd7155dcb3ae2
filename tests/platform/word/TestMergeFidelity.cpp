// What an inserted document showed stays as it was shown: fields made
// text, bound content controls, lists, bookmarks, white space; and what a
// saved file may hold. Each input is a small package written part by part.
#include "WordTestSupport.h"

#include "platform/word/DocxChecker.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/ListNumbers.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/TemplateFactory.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordJobs.h"
#include "platform/word/WordSelection.h"
#include "platform/word/XmlNamespaces.h"

#include <QDir>

#include <cstring>

#include <gtest/gtest.h>

#include <pugixml.hpp>

using namespace WordTest;

namespace {

const QByteArray WordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const QString RelBase = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString Wml = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");

// A small document written part by part on the engine's blank package.
struct TestDocx
{
    TOpcPackage package;

    explicit TestDocx(const QByteArray &body)
    {
        package.readBytes(TemplateFactory::normalPackage(false));
        setBody(body);
    }
    void setBody(const QByteArray &body)
    {
        package.setPart(QStringLiteral("word/document.xml"), "<w:document " + WordNs + "><w:body>" + body + "</w:body></w:document>");
    }
    // A part the main document refers to; returns the relationship's id.
    QString addPart(const QString &name, const QByteArray &xml, const QString &contentType, const QString &relType)
    {
        package.setPart(name, xml);
        package.setOverride(name, contentType);
        TOpcRelationships rels = package.relationships(QStringLiteral("word/document.xml"));
        const QString id = rels.add(relType, name.mid(5));
        package.setRelationships(QStringLiteral("word/document.xml"), rels);
        return id;
    }
    QString save(const QString &fileName) const
    {
        const QString path = tempDir() + u'/' + fileName;
        writeFile(path, package.toBytes());
        return path;
    }
};

// A part of a written package, with canonical prefixes.
struct Part
{
    pugi::xml_document doc;
    Part(const QString &path, const QString &name)
    {
        TOpcPackage p;
        p.readBytes(readFile(path));
        const QByteArray xml = p.part(name);
        doc.load_buffer(xml.constData(), size_t(xml.size()));
        TXmlNamespaces ns;
        ns.normalize(doc);
    }
    // The paragraphs' texts, one line each.
    QString text() const
    {
        QStringList lines;
        for (pugi::xpath_node p : doc.select_nodes("//w:p")) {
            QString line;
            for (pugi::xpath_node t : p.node().select_nodes(".//w:t"))
                line += QString::fromUtf8(t.node().child_value());
            lines << line;
        }
        return lines.join(u'\n');
    }
    size_t count(const char *xpath) const { return doc.select_nodes(xpath).size(); }
};

QString merge(const QStringList &inputs, const QString &name)
{
    const QString out = tempDir() + u'/' + name;
    WordJobs::MergeDocuments(out, inputs);
    return out;
}

QByteArray field(const QByteArray &code, const QByteArray &result)
{
    QByteArray x = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" + code
        + "</w:instrText></w:r>";
    if (!result.isNull())
        x += "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + result + "</w:t></w:r>";
    return x + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

} // namespace

// Document-property fields become the text they showed, formatted by their
// switches, in the body and in headers; one never shown takes the value.
TEST(MergeFidelity, PropertyFieldsKeepWhatTheyShowed)
{
    TestDocx d({});
    d.package.setPart(QStringLiteral("docProps/custom.xml"),
                      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
                      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                      "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"发标日期\"><vt:filetime>2020-01-23T10:00:00Z</vt:filetime></property>"
                      "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" name=\"资格合格\"><vt:bool>true</vt:bool></property>"
                      "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"4\" name=\"项目名称\"><vt:lpwstr>abc tower</vt:lpwstr></property>"
                      "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"5\" name=\"编号\"><vt:lpwstr>ZB-2020-07</vt:lpwstr></property>"
                      "</Properties>");
    d.package.setOverride(QStringLiteral("docProps/custom.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.custom-properties+xml"));
    TOpcRelationships root = d.package.relationships(QString());
    root.add(RelBase + u"custom-properties", QStringLiteral("docProps/custom.xml"));
    d.package.setRelationships(QString(), root);
    const QString header = d.addPart(QStringLiteral("word/header1.xml"),
                                     "<w:hdr " + WordNs + "><w:p>" + field(" DOCPROPERTY 发标日期 \\@ \"dddd d MMMM yyyy\" ", "mardi 11 juin 2019")
                                         + "</w:p></w:hdr>",
                                     Wml + u"header+xml", RelBase + u"header");
    d.setBody("<w:p><w:r><w:t xml:space=\"preserve\">发标日期：</w:t></w:r>"
              + field(" DOCPROPERTY  发标日期 \\@ \"dd.MM.yy\" ", "11.06.19") + "</w:p>"
              "<w:p><w:r><w:t xml:space=\"preserve\">资格合格：</w:t></w:r>"
              + field(" DOCPROPERTY 资格合格 \\* \"Y/N\" ", "Y") + "</w:p>"
              "<w:p><w:fldSimple w:instr=\" DOCPROPERTY 项目名称 \\* Upper \"><w:r><w:t>ABC TOWER</w:t></w:r></w:fldSimple></w:p>"
              "<w:p><w:r><w:t xml:space=\"preserve\">编号：</w:t></w:r>" + field(" DOCPROPERTY 编号 ", QByteArray()) + "</w:p>"
              "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"" + header.toUtf8() + "\"/></w:sectPr>");

    const QString out = merge({d.save(QStringLiteral("properties.docx"))}, QStringLiteral("properties-merged.docx"));
    EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
    const Part body(out, QStringLiteral("word/document.xml"));
    EXPECT_EQ(body.text().toStdString(), "发标日期：11.06.19\n资格合格：Y\nABC TOWER\n编号：ZB-2020-07");
    EXPECT_EQ(body.count("//w:instrText"), 0u) << "the fields are text now";
    TOpcPackage merged;
    merged.readBytes(readFile(out));
    QString headerText;
    for (const QString &name : merged.partNames())
        if (name.startsWith(u"word/header"))
            headerText += Part(out, name).text();
    EXPECT_EQ(headerText.toStdString(), "mardi 11 juin 2019");
}

// A content control bound to a document property shows what it showed in
// the inserted document, not the property of the document it lands in.
TEST(MergeFidelity, BoundContentControlsKeepTheirText)
{
    const QByteArray core = "w:storeItemID=\"{6C3C8BC8-F283-45AE-878A-BAB7291924A1}\" "
                            "w:prefixMappings=\"xmlns:ns0='http://purl.org/dc/elements/1.1/' "
                            "xmlns:ns1='http://schemas.openxmlformats.org/package/2006/metadata/core-properties' \"";
    TestDocx d("<w:sdt><w:sdtPr><w:alias w:val=\"作者\"/><w:id w:val=\"11\"/><w:dataBinding " + core
               + " w:xpath=\"/ns1:coreProperties[1]/ns0:creator[1]\"/><w:text/></w:sdtPr>"
                 "<w:sdtContent><w:p><w:r><w:t>张工</w:t></w:r></w:p></w:sdtContent></w:sdt>"
                 "<w:p><w:r><w:t xml:space=\"preserve\">标题：</w:t></w:r><w:sdt><w:sdtPr><w:id w:val=\"12\"/><w:dataBinding " + core
               + " w:xpath=\"/ns1:coreProperties[1]/ns0:title[1]\"/><w:text/></w:sdtPr>"
                 "<w:sdtContent><w:r><w:t>一号楼投标书</w:t></w:r></w:sdtContent></w:sdt></w:p>");
    d.package.setPart(QStringLiteral("docProps/core.xml"),
                      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>一号楼投标书</dc:title><dc:creator>张工</dc:creator></cp:coreProperties>");
    const QString out = merge({d.save(QStringLiteral("bound.docx"))}, QStringLiteral("bound-merged.docx"));
    EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
    const Part body(out, QStringLiteral("word/document.xml"));
    EXPECT_EQ(body.text().toStdString(), "张工\n标题：一号楼投标书");
    EXPECT_EQ(body.count("//w:sdt"), 2u) << "the controls stay";
    EXPECT_EQ(body.count("//w:dataBinding"), 0u) << "bound to nothing in the merged document";
    if (haveLibreOffice()) {
        const QString shown = pdfText(out);
        EXPECT_TRUE(shown.contains(QStringLiteral(u"张工"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral(u"一号楼投标书"))) << shown.toStdString();
    }
}

// Every bookmark of the inputs ends in the merged document, wherever its
// end stood; the word processor's "_GoBack" goes with its end.
TEST(MergeFidelity, BookmarksEndWhereverTheyEnded)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        const char *bookmark; // the name that must be there with an end, or null: none at all
    };
    const Case cases[] = {
        {"end after the last text", "<w:p><w:r><w:t>正文</w:t></w:r></w:p><w:p><w:bookmarkStart w:id=\"0\" w:name=\"结尾\"/>"
                                    "<w:r><w:t>最后一段</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>", "结尾"},
        {"end after the last paragraph", "<w:p><w:bookmarkStart w:id=\"3\" w:name=\"结尾\"/><w:r><w:t>最后一段</w:t></w:r></w:p>"
                                         "<w:bookmarkEnd w:id=\"3\"/>", "结尾"},
        {"_GoBack ending between rows", "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/></w:tblGrid><w:tr><w:tc><w:p>"
                                        "<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:r><w:t>格</w:t></w:r></w:p></w:tc></w:tr>"
                                        "<w:bookmarkEnd w:id=\"0\"/><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = TestDocx(c.body).save(QStringLiteral("bookmarks.docx"));
        const QString out = merge({in, in}, QStringLiteral("bookmarks-merged.docx"));
        EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
        const Part body(out, QStringLiteral("word/document.xml"));
        if (c.bookmark) {
            EXPECT_EQ(body.count("//w:bookmarkStart"), 2u) << "one for each copy";
            EXPECT_EQ(body.count("//w:bookmarkEnd"), 2u);
            EXPECT_EQ(body.count(QByteArray(QByteArray("//w:bookmarkStart[@w:name='") + c.bookmark + "']").constData()), 1u);
        } else {
            EXPECT_EQ(body.count("//w:bookmarkStart") + body.count("//w:bookmarkEnd"), 0u);
        }
    }
}

// White space that a text element did not preserve is not shown; a round
// trip keeps it that way, and text the engine writes keeps its spaces.
TEST(MergeFidelity, RoundTripKeepsWhiteSpaceAsItWasShown)
{
    const QString in = TestDocx("<w:p><w:r><w:t>6.34 </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>(1.85</w:t></w:r>"
                                "<w:r><w:t xml:space=\"preserve\"> 两端有空格 </w:t></w:r></w:p><w:p/>")
                           .save(QStringLiteral("spaces.docx"));
    const QString out = tempDir() + QStringLiteral("/spaces-out.docx");
    {
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Open(in);
        word.Selection().EndKey(Wd::Story);
        word.Selection().TypeText(QStringLiteral(u" 新加 "));
        doc->SaveAs(out);
        doc->Close();
    }
    const Part body(out, QStringLiteral("word/document.xml"));
    std::vector<std::pair<std::string, bool>> texts;
    for (pugi::xpath_node t : body.doc.select_nodes("//w:t"))
        texts.emplace_back(t.node().child_value(), !std::strcmp(t.node().attribute("xml:space").value(), "preserve"));
    const std::vector<std::pair<std::string, bool>> expected = {
        {"6.34 ", false}, {"(1.85", false}, {" 两端有空格 ", true}, {" 新加 ", true}};
    EXPECT_EQ(texts, expected);
}

// A macro-enabled document saved under a .docx name loses its macros the
// way the word processor drops them; under a .docm name it keeps them.
TEST(MergeFidelity, MacrosOnlyInMacroEnabledFiles)
{
    TestDocx d("<w:p><w:r><w:t>带宏的文档</w:t></w:r></w:p>");
    const QString main = QStringLiteral("word/document.xml");
    d.package.setOverride(main, QStringLiteral("application/vnd.ms-word.document.macroEnabled.main+xml"));
    d.package.ensureDefault(QStringLiteral("bin"), QStringLiteral("application/vnd.ms-office.vbaProject"));
    d.package.setPart(QStringLiteral("word/vbaProject.bin"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    TOpcRelationships rels = d.package.relationships(main);
    rels.add(QStringLiteral("http://schemas.microsoft.com/office/2006/relationships/vbaProject"), QStringLiteral("vbaProject.bin"));
    d.package.setRelationships(main, rels);
    d.package.setPart(QStringLiteral("word/vbaData.xml"),
                      "<wne:vbaSuppData xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\"/>");
    d.package.setOverride(QStringLiteral("word/vbaData.xml"), QStringLiteral("application/vnd.ms-word.vbaData+xml"));
    TOpcRelationships vbaRels;
    vbaRels.add(QStringLiteral("http://schemas.microsoft.com/office/2006/relationships/wordVbaData"), QStringLiteral("vbaData.xml"));
    d.package.setRelationships(QStringLiteral("word/vbaProject.bin"), vbaRels);
    const QString in = d.save(QStringLiteral("macros.docm"));

    struct Case
    {
        const char *name;
        bool keeps;
        const char *contentType;
    };
    const Case cases[] = {{"saved.docx", false, "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
                          {"saved.docm", true, "application/vnd.ms-word.document.macroEnabled.main+xml"},
                          {"saved.dotm", true, "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = tempDir() + u'/' + QString::fromUtf8(c.name);
        {
            TWordApplication word;
            TWordDocumentPtr doc = word.Documents().Open(in);
            doc->SaveAs(out);
            doc->Close();
        }
        TOpcPackage p;
        p.readBytes(readFile(out));
        EXPECT_EQ(p.contentType(main).toStdString(), c.contentType);
        EXPECT_EQ(p.hasPart(QStringLiteral("word/vbaProject.bin")), c.keeps);
        EXPECT_EQ(p.hasPart(QStringLiteral("word/vbaData.xml")), c.keeps);
        EXPECT_EQ(p.hasPart(QStringLiteral("word/_rels/vbaProject.bin.rels")), c.keeps);
        EXPECT_EQ(p.relationships(main).byType(QStringLiteral("vbaProject")) != nullptr, c.keeps);
        EXPECT_EQ(p.contentType(QStringLiteral("word/vbaData.xml")) == u"application/vnd.ms-word.vbaData+xml", c.keeps);
        EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());
    }
}

// Lists on one definition count on from each other; each inserted copy
// counts as the document did, starting again at 1, also when a paragraph
// takes its list from its style.
TEST(MergeFidelity, ListsOnOneDefinitionCountOnInEachCopy)
{
    struct Case
    {
        const char *name;
        const char *second; // how the second paragraph is numbered
    };
    const Case cases[] = {
        {"two identical lists", "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr>"},
        {"a list by its style", "<w:pPr><w:pStyle w:val=\"ListItem\"/></w:pPr>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray own = "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>";
        TestDocx d("<w:p>" + own + "<w:r><w:t>甲项</w:t></w:r></w:p><w:p>" + c.second + "<w:r><w:t>乙项</w:t></w:r></w:p>"
                   "<w:p>" + own + "<w:r><w:t>丙项</w:t></w:r></w:p>");
        d.addPart(QStringLiteral("word/numbering.xml"),
                  "<w:numbering " + WordNs + "><w:abstractNum w:abstractNumId=\"0\"><w:nsid w:val=\"1A2B3C4D\"/>"
                  "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
                  "<w:pPr><w:ind w:left=\"420\" w:hanging=\"420\"/></w:pPr></w:lvl></w:abstractNum>"
                  "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/></w:num>"
                  "</w:numbering>",
                  Wml + u"numbering+xml", RelBase + u"numbering");
        QByteArray styles = d.package.part(QStringLiteral("word/styles.xml"));
        styles.replace("</w:styles>", "<w:style w:type=\"paragraph\" w:styleId=\"ListItem\"><w:name w:val=\"列表项\"/>"
                                      "<w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:style></w:styles>");
        d.package.setPart(QStringLiteral("word/styles.xml"), styles);
        const QString in = d.save(QStringLiteral("lists.docx"));
        const QString out = merge({in, in}, QStringLiteral("lists-merged.docx"));
        EXPECT_EQ(DocxChecker::check(readFile(out)), QStringList());

        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Open(out);
        const TListNumbers numbers(doc->model());
        QStringList shown;
        for (const TSpan &s : doc->model().main().spans())
            if (s.para && !s.para->plainText().isEmpty())
                shown << numbers.numberOf(s.para) + s.para->plainText();
        EXPECT_EQ(shown.join(u' ').toStdString(), "1.甲项 2.乙项 3.丙项 1.甲项 2.乙项 3.丙项");
        doc->Close();
        if (haveLibreOffice()) {
            const QString pdf = pdfText(out).simplified();
            EXPECT_TRUE(pdf.contains(QStringLiteral(u"1. 甲项 2. 乙项 3. 丙项 1. 甲项 2. 乙项 3. 丙项"))) << pdf.toStdString();
        }
    }
}
