/*
 * Fixture built on BoxTest that turns node markup into a project of the current bid box (user box
 * 1) and checks the generated document from outside. Content bytes come from wordFile, sheetFile
 * or jpegFile. store writes them to disk and makes them file rows, and its NodeID goes into the
 * markup that node and project compose. addProject then loads that markup and selects the new
 * project. options gives generator settings for an output path, and the result is read back
 * through an external Python script (inspect) and DocxChecker (problems); texts and levelOf query
 * the script's JSON.
 */
#pragma once

#include "biddoc/BidDocGenerator.h"
#include "library/BidNodeKinds.h"
#include "library/BoxTestRoot.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"
#include "platform/core/TextCodec.h"
#include "platform/word/DocxChecker.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTablesOfContents.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// A current bid box with projects built from node markup and real node
// files, and the generated document read back from outside (python-docx).
class BidDocTest : public BoxTest
{
protected:
    // Null when user box 1 is not a TBidProjectBox, as qobject_cast returns null on a type
    // mismatch.
    TBidProjectBox *bidBox() { return qobject_cast<TBidProjectBox *>(UserBox(1)); }
    QString dir(const QString &name)
    {
        // Creates the folder under the fixture root if needed; the path has no trailing slash, so
        // callers add their own before a file name.
        const QString d = root.path() + u'/' + name;
        QDir().mkpath(d);
        return d;
    }

    // Stores `bytes` as a node file row of the user library; its NodeID.
    int store(const QByteArray &bytes)
    {
        // Function-local static: the count runs across every test in the process, so each source
        // file gets a new name (f1, f2, ...) and none overwrites another.
        static int n = 0;
        const QString path = WriteFile(dir(QStringLiteral("src")) + QStringLiteral("/f%1").arg(++n), bytes);
        // Stores the file as a row of library 1; the returned NodeID is what node() writes into
        // the markup.
        return TBidDataBox::StoreFile(1, path, QString());
    }

    // A document: `heading` (when given) as a red, centred heading 1 of size
    // 16, then the body paragraphs.
    static QByteArray wordFile(const QStringList &body, const QString &heading = QString(), bool landscape = false)
    {
        // Built and saved in memory; nothing reaches disk until store writes the bytes.
        TWordApplication app;
        auto doc = app.Documents().Add();
        TWordSelection &sel = doc->selection();
        if (!heading.isEmpty()) {
            sel.TypeText(heading);
            auto p = doc->Paragraphs().Item(1);
            // -2 is the style WriteDoc in SplitTestDocs.h gives a level-1 heading; size 16 is read
            // back by inspect as 32 half-points.
            p->Range()->SetStyle(-2);
            p->Range()->Font().SetColorIndex(6);
            p->Range()->Font().SetSize(16);
            p->Range()->ParagraphFormat().SetAlignment(Wd::AlignCenter);
            // Body text starts in a new paragraph at the end of the story, demoted and with the
            // font reset, so it keeps neither the heading's outline level nor its look.
            sel.EndKey(Wd::Story);
            sel.TypeParagraph();
            TWordParagraph(sel.Range()).OutlineDemoteToBody();
            sel.Font().Reset();
        }
        // A break is typed only between entries, so the document ends without an empty paragraph.
        for (qsizetype i = 0; i < body.size(); ++i) {
            sel.TypeText(body.at(i));
            if (i + 1 < body.size())
                sel.TypeParagraph();
        }
        if (landscape)
            doc->PageSetup().SetOrientation(Wd::OrientLandscape);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        doc->SaveTo(&buffer);
        return buffer.data();
    }

    // A workbook: A1:B1 merged "工程量清单", a row of headings, a row of values.
    static QByteArray sheetFile()
    {
        // A hand-assembled minimal workbook package: content-type defaults, a root relationship to
        // the workbook, the workbook's relationship to one sheet, and overrides for both parts.
        // The sheet merges A1:C1 and gives column 1 width 30 and columns 2 and 3 width 10, the 3:1
        // ratio the generator test expects. B3 is a plain number cell; the rest are inline
        // strings.
        TOpcPackage p;
        p.ensureDefault(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
        p.ensureDefault(QStringLiteral("xml"), QStringLiteral("application/xml"));
        p.setPart(QStringLiteral("_rels/.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
        p.setPart(QStringLiteral("xl/workbook.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        p.setOverride(QStringLiteral("xl/workbook.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"));
        p.setPart(QStringLiteral("xl/_rels/workbook.xml.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
        p.setPart(QStringLiteral("xl/worksheets/sheet1.xml"),
                  QStringLiteral(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<cols><col min=\"1\" max=\"1\" width=\"30\" customWidth=\"1\"/><col min=\"2\" max=\"3\" width=\"10\" customWidth=\"1\"/></cols><sheetData>"
                  "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>工程量清单</t></is></c></row>"
                  "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>项目名称</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t>数量</t></is></c>"
                  "<c r=\"C2\" t=\"inlineStr\"><is><t>单位</t></is></c></row>"
                  "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>土方开挖</t></is></c><c r=\"B3\"><v>1250.5</v></c>"
                  "<c r=\"C3\" t=\"inlineStr\"><is><t>立方米</t></is></c></row>"
                  "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:C1\"/></mergeCells></worksheet>").toUtf8());
        p.setOverride(QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"));
        return p.toBytes();
    }

    static QByteArray jpegFile()
    {
        // A 320×200 image of one colour, encoded as JPEG in memory.
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return buffer.data();
    }

    // Adds the project written as markup (GB18030 as stored) and returns its node.
    TBidNode *addProject(const QString &markup)
    {
        // The markup is wrapped in one Tree element and encoded as GB18030 before loading. The new
        // project is the last top-level node, selected so code working from the selection finds
        // it.
        bidBox()->LoadNodes(TextCodec::toGb18030(QStringLiteral("<Tree>") + markup + QStringLiteral("</Tree>")), nullptr);
        TBidNode *project = bidBox()->Tree()->Model()->LastTop();
        bidBox()->Tree()->SetSelected(project);
        return project;
    }
    static QString node(const QString &name, int type, int id = 0, int kind = 0, bool pageBreak = false,
                        const QString &children = QString())
    {
        // NodeLevel is always 1; nesting alone gives the tree shape. The final arg call fills %5
        // and %6 together with the page-break flag and the children's markup.
        return QStringLiteral("<Node name=\"%1\" NodeID=\"%2\" NodeLevel=\"1\" NodeType=\"%3\" FileKind=\"%4\" "
                              "Finished=\"false\" PageBreak=\"%5\" Shared=\"false\">%6</Node>")
            .arg(name)
            .arg(id)
            .arg(type)
            .arg(kind)
            .arg(pageBreak ? QStringLiteral("true") : QStringLiteral("false"), children);
    }
    QString project(const QString &name, const QString &children)
    {
        // The project gets a file row of its own (a one-paragraph document), which the abort and
        // attach tests read back through its NodeID.
        return node(name, ntProject, store(wordFile({QStringLiteral(u"空白")})), 0, false, children);
    }

    TBidDocOptions options(const QString &out)
    {
        // Styles are off, and the style folder gets a trailing slash. SavePathWanted follows out:
        // options(QString()) leaves the output location to the generator, which then writes under
        // the temporary folder.
        TBidDocOptions o;
        o.UseStyle = false;
        o.StyleFolder = info->StyleLibPath() + u'/';
        o.SavePath = out;
        o.SavePathWanted = !out.isEmpty();
        return o;
    }

    // The document read back by python-docx.
    static QJsonObject inspect(const QString &path)
    {
        // Runs the inspection script with python3 and waits up to 120 seconds; a nonzero exit is
        // reported with the script's stderr. Output that is not a JSON object gives an empty
        // object.
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(TENDRIX_BIDDOC_TEST_DIR "/inspect_bid.py"), path});
        p.waitForFinished(120000);
        const QByteArray out = p.readAllStandardOutput();
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(out).object();
    }
    // An empty list means DocxChecker found nothing wrong in the file's bytes.
    static QStringList problems(const QString &path) { return DocxChecker::check(ReadAll(path)); }

    // The paragraphs' texts of a section (1-based).
    static QStringList texts(const QJsonObject &doc, int section)
    {
        // Keeps only paragraph items (kind p) of that section with non-empty text, in document
        // order, so a blank cover gives an empty list.
        QStringList list;
        for (const QJsonValue &v : doc[QStringLiteral("items")].toArray()) {
            const QJsonObject item = v.toObject();
            if (item[QStringLiteral("section")].toInt() == section && item[QStringLiteral("kind")].toString() == u"p"
                && !item[QStringLiteral("text")].toString().isEmpty())
                list.append(item[QStringLiteral("text")].toString());
        }
        return list;
    }
    // The level of the first item whose text matches exactly, or -1 when none does; an item
    // without a level reads as 0, as body text does.
    static int levelOf(const QJsonObject &doc, const QString &text)
    {
        for (const QJsonValue &v : doc[QStringLiteral("items")].toArray())
            if (v.toObject()[QStringLiteral("text")].toString() == text)
                return v.toObject()[QStringLiteral("level")].toInt();
        return -1;
    }
};
