/*
 * Turns a line-based form source into a Word package. Parse reads the @-keyed lines into a TForm
 * and checks the table. TableXml and DocumentXml then build WordprocessingML text from it, using
 * small string helpers for fonts, paragraph properties, runs and fields. FormPackage drops the
 * result into a base package as word/document.xml. Source measures are millimetres, turned into
 * twips on output, and font sizes are points, turned into half-points; a bad line raises TBidError
 * with its 1-based line number.
 */
#include "FormTemplate.h"

#include "platform/core/BidError.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/TemplateFactory.h"

#include <QBuffer>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace PlanForms {
namespace {

// Millimetres to twips at 1440 per inch and 25.4 mm per inch, rounded to the nearest twip: 210 mm
// gives 11906 and 25 mm gives 1417.
int Twips(double mm)
{
    return int(std::lround(mm * 1440.0 / 25.4));
}

// Captions and text lines go into <w:t> content, so markup characters such as & and < must be
// escaped.
QString Esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// One typeface for the ASCII, East Asian and high-ANSI slots. Sizes are in half-points, so 10.5 pt
// becomes 21 and 16 pt becomes 32. Bold sets both the plain and the complex-script bold marks.
QString Font(const QString &eastAsia, double points, bool bold)
{
    const int half = int(std::lround(points * 2));
    return QStringLiteral("<w:rFonts w:ascii=\"%1\" w:eastAsia=\"%1\" w:hAnsi=\"%1\" w:hint=\"eastAsia\"/>%2"
                          "<w:sz w:val=\"%3\"/><w:szCs w:val=\"%3\"/>")
        .arg(eastAsia, bold ? QStringLiteral("<w:b/><w:bCs/>") : QString())
        .arg(half);
}

// A paragraph without the body text's indent, at single spacing.
QString ParaProps(const QString &jc, const QString &rPr, int before = 0, int after = 0)
{
    // The rPr inside pPr styles the paragraph mark, so an empty cell paragraph still takes the
    // cell's font height.
    return QStringLiteral("<w:pPr><w:snapToGrid w:val=\"0\"/><w:spacing w:before=\"%1\" w:after=\"%2\" w:line=\"240\" "
                          "w:lineRule=\"auto\"/><w:ind w:firstLine=\"0\" w:firstLineChars=\"0\"/><w:jc w:val=\"%3\"/>"
                          "<w:rPr>%4</w:rPr></w:pPr>")
        .arg(before)
        .arg(after)
        .arg(jc, rPr);
}

QString Run(const QString &rPr, const QString &text)
{
    return QStringLiteral("<w:r><w:rPr>%1</w:rPr><w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(rPr, Esc(text));
}

// Writes a complex field as five runs: begin, the instruction, separate, a cached result "1" shown
// until Word updates the field, and end. Each run repeats the same properties, so the result keeps
// the text's font.
QString Field(const QString &rPr, const QString &code)
{
    const QString r = QStringLiteral("<w:rPr>%1</w:rPr>").arg(rPr);
    return QStringLiteral("<w:r>%1<w:fldChar w:fldCharType=\"begin\"/></w:r>"
                          "<w:r>%1<w:instrText xml:space=\"preserve\"> %2 </w:instrText></w:r>"
                          "<w:r>%1<w:fldChar w:fldCharType=\"separate\"/></w:r>"
                          "<w:r>%1<w:t>1</w:t></w:r>"
                          "<w:r>%1<w:fldChar w:fldCharType=\"end\"/></w:r>")
        .arg(r, code);
}

// One table row as the source wrote it; line keeps its source line so the checks after parsing can
// name it.
struct TRowSource
{
    double height = 10;
    QStringList cells;
    int line = 0;
};

struct TForm
{
    // Width, height, then the top, right, bottom and left margins in millimetres, A4 by default;
    // @page must give all six.
    double page[6] = {210, 297, 25, 20, 25, 25};
    QString title;
    QStringList texts;      // lines below the title, in order ("@pages" ones marked)
    // Runs parallel to texts: true where the line came from @pages, which DocumentXml aligns
    // right.
    QList<bool> pagesLine;
    double points = 10.5;
    // Column widths in millimetres; their count is the cell count every row must match.
    QList<double> grid;
    QList<TRowSource> rows;
};

[[noreturn]] void Fail(int line, const QString &what)
{
    throw TBidError(QStringLiteral(u"表格模板的第 %1 行有误：%2").arg(line).arg(what));
}

// Every word must parse as a number above zero, so zero or negative widths, heights and counts are
// refused along with non-numbers.
QList<double> Numbers(const QStringList &words, int line)
{
    QList<double> list;
    for (const QString &w : words) {
        bool ok = false;
        const double v = w.toDouble(&ok);
        if (!ok || v <= 0)
            Fail(line, QStringLiteral(u"“%1”不是正数").arg(w));
        list.append(v);
    }
    return list;
}

// Blank lines and lines starting with # are skipped. The key is the text before the first space,
// and the rest is trimmed. A later @page, @title, @font or @grid line replaces an earlier one,
// while @text, @pages and @row lines build up in source order.
TForm Parse(const QString &source)
{
    TForm form;
    const QStringList lines = source.split(u'\n');
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (int i = 0; i < lines.size(); ++i) {
        const int n = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype blank = line.indexOf(u' ');
        const QString key = blank < 0 ? line : line.left(blank);
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
        if (key == u"@page") {
            const QList<double> v = Numbers(rest.split(blanks), n);
            if (v.size() != 6)
                Fail(n, QStringLiteral(u"页面需要宽、高和上、右、下、左边距"));
            for (int k = 0; k < 6; ++k)
                form.page[k] = v[k];
        } else if (key == u"@title") {
            form.title = rest;
        } else if (key == u"@text" || key == u"@pages") {
            form.texts.append(rest);
            form.pagesLine.append(key == u"@pages");
        } else if (key == u"@font") {
            // The whole rest is read as one word, so "@font 10.5 pt" fails instead of reading
            // 10.5.
            form.points = Numbers({rest}, n).first();
        } else if (key == u"@grid") {
            form.grid = Numbers(rest.split(blanks), n);
        } else if (key == u"@row" || key == u"@rows") {
            const qsizetype bar = rest.indexOf(u'|');
            if (bar < 0)
                Fail(n, QStringLiteral(u"行没有单元格"));
            // The words before the first bar form the head. "@row 12 | 名称 | > | <" has the head
            // [12] and three cells. "@rows 3 8 | …" has the head [3, 8] and gives three identical
            // rows of height 8; the height is head.last() either way.
            const QList<double> head = Numbers(rest.left(bar).trimmed().split(blanks), n);
            if (head.size() != (key == u"@rows" ? 2 : 1))
                Fail(n, QStringLiteral(u"行需要高度（@rows 还需要行数）"));
            TRowSource row;
            row.height = head.last();
            row.cells = rest.mid(bar + 1).split(u'|');
            row.line = n;
            // int() truncates, so a count of 2.5 makes two rows.
            const int count = key == u"@rows" ? int(head.first()) : 1;
            for (int k = 0; k < count; ++k)
                form.rows.append(row);
        } else {
            Fail(n, QStringLiteral(u"不认识“%1”").arg(key));
        }
    }
    // Checks that need the whole source run after the loop. There must be a grid and at least one
    // row, and each row must have one cell per grid column. No row may open with a left-join
    // marker, and the first row cannot merge upward, since nothing lies above it.
    if (form.grid.isEmpty() || form.rows.isEmpty())
        throw TBidError(QStringLiteral(u"表格模板没有表格（@grid 与 @row）"));
    for (const TRowSource &row : form.rows) {
        if (row.cells.size() != form.grid.size())
            Fail(row.line, QStringLiteral(u"单元格数（%1）与列数（%2）不同").arg(row.cells.size()).arg(form.grid.size()));
        if (row.cells.first() == u">")
            Fail(row.line, QStringLiteral(u"第一个单元格不能向左合并"));
    }
    if (form.rows.first().cells.contains(QStringLiteral("^")))
        Fail(form.rows.first().line, QStringLiteral(u"第一行不能向上合并"));
    return form;
}

// Builds a fixed-layout, centered table with outer borders thicker than the inside lines and
// 57-twip side margins in each cell, about 1 mm. The table width is summed from the same rounded
// column widths as the gridCol entries, so the two always agree.
QString TableXml(const TForm &form)
{
    const QString label = Font(QStringLiteral(u"黑体"), form.points, false);
    const QString value = Font(QStringLiteral(u"宋体"), form.points, false);
    int total = 0;
    for (double w : form.grid)
        total += Twips(w);
    QString x = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"%1\" w:type=\"dxa\"/><w:jc w:val=\"center\"/>"
                               "<w:tblBorders><w:top w:val=\"single\" w:sz=\"12\" w:space=\"0\" w:color=\"000000\"/>"
                               "<w:left w:val=\"single\" w:sz=\"12\" w:space=\"0\" w:color=\"000000\"/>"
                               "<w:bottom w:val=\"single\" w:sz=\"12\" w:space=\"0\" w:color=\"000000\"/>"
                               "<w:right w:val=\"single\" w:sz=\"12\" w:space=\"0\" w:color=\"000000\"/>"
                               "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
                               "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/></w:tblBorders>"
                               "<w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:left w:w=\"57\" w:type=\"dxa\"/>"
                               "<w:right w:w=\"57\" w:type=\"dxa\"/></w:tblCellMar>"
                               "<w:tblLook w:val=\"0000\"/></w:tblPr><w:tblGrid>")
                    .arg(total);
    for (double w : form.grid)
        x += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(Twips(w));
    x += QStringLiteral("</w:tblGrid>");
    for (int r = 0; r < form.rows.size(); ++r) {
        const TRowSource &row = form.rows[r];
        x += QStringLiteral("<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val=\"%1\" w:hRule=\"atLeast\"/><w:jc w:val=\"center\"/></w:trPr>")
                 .arg(Twips(row.height));
        // Cell markers: ">" joins the cell to its left, "^" continues the cell above, "<" is an
        // empty left-aligned value cell, and empty text is an empty centered value cell. Any other
        // text is a centered heading in 黑体. c advances by the span, so joined cells write no
        // <w:tc> of their own.
        for (int c = 0; c < row.cells.size();) {
            const QString text = row.cells[c].trimmed();
            int span = 1;
            // Example: cells "名称 | > | <" over grid 30 40 50 give a first cell with span 2 and
            // width 1701 + 2268 = 3969 twips, then the "<" cell; c jumps from 0 to 2.
            while (c + span < row.cells.size() && row.cells[c + span].trimmed() == u">")
                ++span;
            int width = 0;
            for (int k = c; k < c + span; ++k)
                width += Twips(form.grid[k]);
            QString tcPr = QStringLiteral("<w:tcW w:w=\"%1\" w:type=\"dxa\"/>").arg(width);
            if (span > 1)
                tcPr += QStringLiteral("<w:gridSpan w:val=\"%1\"/>").arg(span);
            const bool continues = text == u"^";
            // A cell that the next row joins starts the vertical merge.
            const bool restarts = !continues && r + 1 < form.rows.size() && form.rows[r + 1].cells[c].trimmed() == u"^";
            // A "^" cell writes a bare vMerge and no run, so it only extends the cell above it.
            if (continues)
                tcPr += QStringLiteral("<w:vMerge/>");
            else if (restarts)
                tcPr += QStringLiteral("<w:vMerge w:val=\"restart\"/>");
            tcPr += QStringLiteral("<w:vAlign w:val=\"center\"/>");
            // Value cells and "^" cells carry no run and leave an empty paragraph whose mark still
            // holds the font.
            const bool isValue = text.isEmpty() || text == u"<";
            const QString rPr = isValue ? value : label;
            const QString jc = text == u"<" ? QStringLiteral("left") : QStringLiteral("center");
            x += QStringLiteral("<w:tc><w:tcPr>%1</w:tcPr><w:p>%2%3</w:p></w:tc>")
                     .arg(tcPr, ParaProps(jc, rPr), isValue || continues ? QString() : Run(rPr, text));
            c += span;
        }
        x += QStringLiteral("</w:tr>");
    }
    x += QStringLiteral("</w:tbl>");
    return x;
}

// Lays out the body in order: the bold 16 pt title, centered with 240 twips after it; one
// paragraph per @text or @pages line; the table; a trailing paragraph; and last the section
// properties.
QString DocumentXml(const TForm &form)
{
    const char *ns = "xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\" "
                     "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                     "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                     "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                     "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
                     "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    QString body;
    const QString title = Font(QStringLiteral(u"黑体"), 16, true);
    body += QStringLiteral("<w:p>%1%2</w:p>").arg(ParaProps(QStringLiteral("center"), title, 0, 240), Run(title, form.title));
    // Text lines always use 10.5 pt 宋体; @font sizes only the table.
    const QString text = Font(QStringLiteral(u"宋体"), 10.5, false);
    static const QRegularExpression field(QStringLiteral("\\{(PAGE|NUMPAGES)\\}"));
    for (int i = 0; i < form.texts.size(); ++i) {
        QString runs;
        const QString &t = form.texts[i];
        qsizetype at = 0;
        // Splits each line around {PAGE} and {NUMPAGES}. "第{PAGE}页 共{NUMPAGES}页" becomes the run
        // "第", a PAGE field, the run "页 共", a NUMPAGES field and the run "页". Other braces stay as
        // text, and an empty line gives an empty paragraph.
        for (auto it = field.globalMatch(t); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedStart() > at)
                runs += Run(text, t.mid(at, m.capturedStart() - at));
            runs += Field(text, m.captured(1));
            at = m.capturedEnd();
        }
        if (at < t.size())
            runs += Run(text, t.mid(at));
        body += QStringLiteral("<w:p>%1%2</w:p>")
                    .arg(ParaProps(form.pagesLine[i] ? QStringLiteral("right") : QStringLiteral("left"), text, 0, 60), runs);
    }
    body += TableXml(form);
    // The paragraph a document must have after its last table: as small as it can be.
    body += QStringLiteral("<w:p><w:pPr><w:snapToGrid w:val=\"0\"/><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
                           "w:lineRule=\"exact\"/><w:ind w:firstLine=\"0\" w:firstLineChars=\"0\"/>"
                           "<w:rPr><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr></w:pPr></w:p>");
    // Page size and margins come from page[] in source order (width, height, top, right, bottom,
    // left), each turned into twips; the header, footer, column and grid values are fixed.
    body += QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"/><w:pgMar w:top=\"%3\" w:right=\"%4\" w:bottom=\"%5\" "
                           "w:left=\"%6\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/><w:cols w:space=\"425\"/>"
                           "<w:docGrid w:type=\"lines\" w:linePitch=\"312\"/></w:sectPr>")
                .arg(Twips(form.page[0]))
                .arg(Twips(form.page[1]))
                .arg(Twips(form.page[2]))
                .arg(Twips(form.page[3]))
                .arg(Twips(form.page[4]))
                .arg(Twips(form.page[5]));
    // The namespace list is plain ASCII, so fromLatin1 reads it exactly.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ")
        + QString::fromLatin1(ns) + QStringLiteral("><w:body>") + body + QStringLiteral("</w:body></w:document>");
}

} // namespace

// Parse runs first, so a bad source throws before any package work. The base package comes from
// TemplateFactory for the chosen kind, and only word/document.xml is replaced in it.
QByteArray FormPackage(const QString &source, bool asTemplate)
{
    const TForm form = Parse(source);
    TOpcPackage package;
    package.readBytes(TemplateFactory::normalPackage(asTemplate));
    package.setPart(QStringLiteral("word/document.xml"), DocumentXml(form).toUtf8());
    // Read by the engine and written again: what it writes is what the plans open.
    TDocxDocument doc;
    doc.loadBytes(package.toBytes());
    return doc.saveBytes(asTemplate);
}

} // namespace PlanForms
