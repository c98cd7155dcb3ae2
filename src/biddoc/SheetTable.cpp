/*
 * Turns the active sheet of a spreadsheet workbook into WordprocessingML table markup, then
 * splices that table into a blank document package. TableXml loads the workbook, records each
 * cell's part in merged ranges, derives column widths in twips, and emits the rows and cells in
 * order. DocxFromWorkbook calls TableXml and replaces the body content of the blank Normal package
 * with the table. Either function returns an empty byte array when the sheet is empty or the
 * package has no body.
 */
#include "SheetTable.h"

#include "platform/sheet/SheetWorkbook.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/TemplateFactory.h"

#include <QHash>

#include <algorithm>

namespace {

// The text width of an A4 page with the Normal template's margins, in twips.
constexpr int TextWidthTwips = 8306;

QString escaped(const QString &text) { return text.toHtmlEscaped(); }

// A cell's part in one merged range, keyed by row and column; cells outside any merge have no
// entry.
struct Merge
{
    int rowSpan = 1, colSpan = 1;
    bool covered = false;     // inside a merge, not its top left cell
    bool continuesDown = false; // a cell below the top row of a merge
    // Columns the merge spans on this row when the cell is in the merge's first column, 0 for its
    // other columns.
    int colSpanOfRow = 1;
};

// Builds one paragraph with zero spacing, right-aligned for numbers. Each newline becomes a break
// run and empty lines add no text run, so "a\n\nb" gives a, break, break, b.
QString cellParagraph(const QString &text, bool number)
{
    QString p = QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/>");
    if (number)
        p += QStringLiteral("<w:jc w:val=\"right\"/>");
    p += QStringLiteral("</w:pPr>");
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            p += QStringLiteral("<w:r><w:br/></w:r>");
        if (!lines.at(i).isEmpty())
            p += QStringLiteral("<w:r><w:t xml:space=\"preserve\">") + escaped(lines.at(i)) + QStringLiteral("</w:t></w:r>");
    }
    p += QStringLiteral("</w:p>");
    return p;
}

} // namespace

namespace SheetTable {

QByteArray TableXml(const QString &path)
{
    TSheetWorkbook book;
    book.loadFile(path);
    if (book.sheetCount() == 0)
        return {};
    // The active sheet index is clamped into range, so an out-of-range index falls back to the
    // first or last sheet.
    const TSheetWorksheet &sheet = book.sheet(std::clamp(book.activeSheet(), 0, book.sheetCount() - 1));
    const int rows = sheet.rowCount();
    const int cols = sheet.columnCount();
    if (rows <= 0 || cols <= 0)
        return {};

    // Merged cells: the top left cell spans; the others are covered.
    QHash<quint64, Merge> merges;
    // Packs the row into the high 32 bits and the column into the low 32 bits.
    const auto key = [](int r, int c) { return quint64(r) << 32 | quint32(c); };
    for (const TSheetRange &m : sheet.mergedCells()) {
        // Merges are clipped to the used area; a merge that starts beyond it is skipped.
        const int r2 = std::min(m.row2, rows - 1), c2 = std::min(m.column2, cols - 1);
        if (m.row1 > r2 || m.column1 > c2)
            continue;
        for (int r = m.row1; r <= r2; ++r)
            for (int c = m.column1; c <= c2; ++c) {
                Merge &x = merges[key(r, c)];
                x.covered = !(r == m.row1 && c == m.column1);
                x.continuesDown = r > m.row1;
                // For rows 2–3 and columns 1–3, cell (3,1) is covered and continues down with
                // colSpanOfRow 3, while (3,2) gets 0 and is skipped when rows are written.
                x.colSpanOfRow = c == m.column1 ? c2 - m.column1 + 1 : 0;
                if (!x.covered) {
                    x.rowSpan = r2 - m.row1 + 1;
                    x.colSpan = c2 - m.column1 + 1;
                }
            }
    }

    // Column widths in proportion to the sheet's, scaled to the text width when wider.
    QList<double> widths;
    double total = 0;
    for (int c = 0; c < cols; ++c) {
        // Characters become 7 pixels, and each pixel becomes 15 twips; a width of 10 gives 1050
        // twips, and hidden columns get 0.
        const double w = sheet.columnHidden(c) ? 0.0 : std::max(1.0, sheet.columnWidth(c)) * 7.0 * 15.0; // chars → twips
        widths.append(w);
        total += w;
    }
    // Only shrinks: a total of 16612 twips gives a scale of 0.5, and narrower tables keep their
    // widths.
    const double scale = total > TextWidthTwips ? TextWidthTwips / total : 1.0;
    QList<int> twips;
    for (double w : widths)
        twips.append(std::max(w > 0 ? 60 : 0, int(w * scale)));

    QString x = QStringLiteral(
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:jc w:val=\"center\"/><w:tblBorders>"
        "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
        "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
        "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
        "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
        "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
        "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
        "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"0000\"/></w:tblPr><w:tblGrid>");
    for (int w : twips)
        x += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(w);
    x += QStringLiteral("</w:tblGrid>");
    for (int r = 0; r < rows; ++r) {
        x += QStringLiteral("<w:tr>");
        if (sheet.rowHidden(r))
            x += QStringLiteral("<w:trPr><w:hidden/></w:trPr>");
        for (int c = 0; c < cols;) {
            const auto it = merges.constFind(key(r, c));
            const Merge m = it == merges.cend() ? Merge() : *it;
            int span = 1;
            QString vMerge;
            if (it != merges.cend()) {
                // A continuation cell in the merge's first column spans the same columns as the
                // merge's top row, keeping the grid aligned.
                span = m.covered ? std::max(1, m.colSpanOfRow) : m.colSpan;
                if (m.covered && m.colSpanOfRow == 0) { // within a row of the merge: spanned by its first cell
                    ++c;
                    continue;
                }
                if (m.continuesDown)
                    vMerge = QStringLiteral("<w:vMerge/>");
                else if (m.rowSpan > 1)
                    vMerge = QStringLiteral("<w:vMerge w:val=\"restart\"/>");
            }
            int width = 0;
            for (int k = c; k < c + span && k < cols; ++k)
                width += twips.at(k);
            x += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/>").arg(width);
            if (span > 1)
                x += QStringLiteral("<w:gridSpan w:val=\"%1\"/>").arg(span);
            x += vMerge + QStringLiteral("<w:vAlign w:val=\"center\"/></w:tcPr>");
            // Continuation cells of a vertical merge get an empty paragraph instead of the sheet's
            // text.
            const TSheetCell *cell = m.continuesDown ? nullptr : sheet.cell(r, c);
            const QString text = cell ? sheet.displayText(r, c) : QString();
            x += cellParagraph(text, cell && cell->type == TSheetCell::Number);
            x += QStringLiteral("</w:tc>");
            // Skips the columns a gridSpan already covers.
            c += span;
        }
        x += QStringLiteral("</w:tr>");
    }
    x += QStringLiteral("</w:tbl>");
    return x.toUtf8();
}

QByteArray DocxFromWorkbook(const QString &path)
{
    const QByteArray table = TableXml(path);
    if (table.isEmpty())
        return {};
    TOpcPackage package;
    package.readBytes(TemplateFactory::normalPackage(false));
    const QString main = package.mainDocumentPart();
    QByteArray xml = package.part(main);
    // The blank document's body becomes the table and the paragraph after it.
    const qsizetype body = xml.indexOf("<w:body>");
    // The section properties are searched only after the body's start.
    const qsizetype sect = xml.indexOf("<w:sectPr", body);
    if (body < 0 || sect < 0)
        return {};
    // Everything between the body's start and the section properties is dropped; the empty
    // paragraph keeps the table from being the body's last element.
    const qsizetype from = body + qsizetype(sizeof("<w:body>") - 1);
    xml = xml.left(from) + table + QByteArrayLiteral("<w:p/>") + xml.mid(sect);
    package.setPart(main, xml);
    return package.toBytes();
}

} // namespace SheetTable
