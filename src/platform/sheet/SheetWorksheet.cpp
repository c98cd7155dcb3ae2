/*
 * Loads a worksheet part's XML into an editable model of cells, rows, columns, merged ranges and
 * pictures, and writes the part back. read() fills m_cells, whose keys hold the row above bit 16
 * and the column in the low 16 bits, so the cells sort row by row; it then gives each dependent
 * cell of a shared formula the master's formula, moved by the cell's offset. Every cell edit goes
 * through edit(), which resets the cell, and then touched(), which tells the workbook about the
 * change; clear() does its own notifying. Cell, row and column records keep pugi nodes that point
 * into m_xml, and write() works on a copy of that document, so the nodes stay valid across saves.
 * Pictures live in a separate drawing part that is reached through relationships and created on
 * demand.
 */
#include "SheetWorksheet.h"

#include "SheetCalc.h"
#include "SheetError.h"
#include "SheetRels.h"
#include "SheetWorkbook.h"
#include "SheetXml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The order of a worksheet's children in the schema; new children go at their place.
const char *const WorksheetOrder[] = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr", "sheetProtection",
    "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions", "pageMargins", "pageSetup",
    "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags",
    "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
    "webPublishItems", "tableParts", "extLst"};

// Finds the schema position by linear search. A name that is not listed gets one past the last
// index, so it sorts after every known child.
int orderOf(const char *local)
{
    for (size_t i = 0; i < std::size(WorksheetOrder); ++i)
        if (std::strcmp(WorksheetOrder[i], local) == 0)
            return int(i);
    return int(std::size(WorksheetOrder));
}

// Returns the existing child, or inserts one before the first element that comes later in the
// schema. For example, adding "cols" (4) to sheetPr(0), dimension(1), sheetData(5) puts it before
// sheetData, and an unknown name is appended at the end.
pugi::xml_node ensureInOrder(pugi::xml_node root, const char *local)
{
    if (pugi::xml_node n = SheetXml::child(root, local))
        return n;
    const int want = orderOf(local);
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && orderOf(SheetXml::localName(c.name())) > want)
            return SheetXml::insertBefore(root, local, c);
    return SheetXml::append(root, local);
}

// std::to_chars with no format gives the shortest text that reads back as the same double, without
// depending on the locale, for example 0.1 gives "0.1". 64 bytes holds any double.
QByteArray numberText(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QByteArray(buf, int(r.ptr - buf));
}

const char *RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The prefix under which `root` declares namespace `uri`; declared as `wanted` when missing.
std::string prefixFor(pugi::xml_node root, const char *uri, const char *wanted)
{
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
        if (std::strncmp(a.name(), "xmlns:", 6) == 0 && std::strcmp(a.value(), uri) == 0)
            return a.name() + 6;
    std::string prefix = wanted;
    // A prefix already bound to another URI is skipped by trying numbered variants: with "r"
    // taken, the next tries are "r1", "r2" and so on.
    for (int n = 1; root.attribute(("xmlns:" + prefix).c_str()); ++n)
        prefix = wanted + std::to_string(n);
    root.append_attribute(("xmlns:" + prefix).c_str()) = uri;
    return prefix;
}

} // namespace

TSheetWorksheet::TSheetWorksheet(TSheetWorkbook *workbook, QString name, QString part)
    : m_workbook(workbook), m_name(std::move(name)), m_part(std::move(part))
{
}

TSheetWorksheet::~TSheetWorksheet() = default;

// ---------------------------------------------------------------------------
// Reading

void TSheetWorksheet::read(const QByteArray &xml)
{
    // Kept so that write() can return the part unchanged, byte for byte, when nothing was
    // modified.
    m_original = xml;
    m_xml = SheetXml::parse(xml, m_part);
    const pugi::xml_node root = m_xml->document_element();
    if (!SheetXml::is(root, "worksheet"))
        throw TSheetFormatError(QStringLiteral(u"表格文件已损坏或不是Excel文件（%1 不是工作表）。").arg(m_part));

    // defaultColWidth takes precedence. Otherwise baseColWidth plus 0.43 is used, so 8 becomes
    // 8.43. Widths are clamped to 0–255 and heights to 0–409.
    if (pugi::xml_node f = SheetXml::child(root, "sheetFormatPr")) {
        if (f.attribute("defaultColWidth"))
            m_defaultColumnWidth = std::clamp(f.attribute("defaultColWidth").as_double(8.43), 0.0, 255.0);
        else if (f.attribute("baseColWidth"))
            m_defaultColumnWidth = std::clamp(f.attribute("baseColWidth").as_double(8) + 0.43, 0.0, 255.0);
        if (f.attribute("defaultRowHeight"))
            m_defaultRowHeight = std::clamp(f.attribute("defaultRowHeight").as_double(13.5), 0.0, 409.0);
    }
    for (pugi::xml_node c : SheetXml::child(root, "cols").children()) {
        if (!SheetXml::is(c, "col"))
            continue;
        Column col;
        // One-based file positions become zero-based inclusive bounds. max defaults to min and is
        // never below it, so min="3" max="1" gives min 2, max 2.
        col.min = std::clamp(c.attribute("min").as_int(1), 1, SheetRef::MaxColumns) - 1;
        col.max = std::clamp(c.attribute("max").as_int(col.min + 1), col.min + 1, SheetRef::MaxColumns) - 1;
        // Without a width attribute the record keeps its initial width; columnWidth and
        // writeColumns use a width only when it is not negative.
        if (c.attribute("width"))
            col.width = std::clamp(c.attribute("width").as_double(), 0.0, 255.0);
        col.hidden = c.attribute("hidden").as_bool();
        // writeColumns copies the source's other attributes when it rebuilds the element.
        col.source = c;
        m_columns.push_back(col);
    }

    // A row without r follows the previous one, so a row after r="5" gets index 5. A first row
    // without r gets index 0.
    int rowIndex = -1;
    for (pugi::xml_node r : SheetXml::child(root, "sheetData").children()) {
        if (!SheetXml::is(r, "row"))
            continue;
        if (pugi::xml_attribute ra = r.attribute("r")) {
            const int n = ra.as_int(0);
            // as_int(0) turns a non-numeric r into 0, which is rejected here as well.
            if (n < 1 || n > SheetRef::MaxRows)
                throw TSheetFormatError(QStringLiteral(u"表格文件已损坏（%1 中的行号 %2 无效）。").arg(m_part, SheetXml::str(ra.value())));
            rowIndex = n - 1;
        } else {
            ++rowIndex;
        }
        if (rowIndex >= SheetRef::MaxRows)
            throw TSheetFormatError(QStringLiteral(u"表格文件已损坏（%1 的行数超出范围）。").arg(m_part));
        Row row;
        row.source = r;
        // ht counts only when customHeight is missing or true, so ht with customHeight="0" leaves
        // the default height.
        if (r.attribute("ht") && r.attribute("customHeight").as_bool(true))
            row.height = std::clamp(r.attribute("ht").as_double(), 0.0, 409.0);
        row.hidden = r.attribute("hidden").as_bool();
        // A repeated row number replaces the row record, while its cells are added to the same
        // map.
        m_rows[rowIndex] = row;
        int colIndex = -1;
        for (pugi::xml_node c : r.children()) {
            if (!SheetXml::is(c, "c"))
                continue;
            if (pugi::xml_attribute ca = c.attribute("r")) {
                int cr = 0, cc = 0;
                // Only the column is taken from the reference. The cell is stored under the
                // enclosing row's index even if the reference names another row.
                if (!SheetRef::parse(QString::fromUtf8(ca.value()), cr, cc))
                    throw TSheetFormatError(QStringLiteral(u"表格文件已损坏（%1 中的单元格位置“%2”无效）。").arg(m_part, SheetXml::str(ca.value())));
                colIndex = cc;
            } else {
                ++colIndex;
            }
            if (colIndex >= SheetRef::MaxColumns)
                throw TSheetFormatError(QStringLiteral(u"表格文件已损坏（%1 的列数超出范围）。").arg(m_part));
            readCell(c, rowIndex, colIndex);
        }
    }
    // This runs after every cell is read, because a dependent needs its master's formula text
    // whatever order they appear in.
    resolveSharedFormulas();

    // A reference that cannot be parsed is dropped, and so is a range of one cell such as "B2:B2".
    for (pugi::xml_node m : SheetXml::child(root, "mergeCells").children()) {
        if (!SheetXml::is(m, "mergeCell"))
            continue;
        TSheetRange range;
        if (SheetRef::parseRange(QString::fromUtf8(m.attribute("ref").value()), range.row1, range.column1, range.row2,
                                 range.column2)
            && (range.row2 > range.row1 || range.column2 > range.column1))
            m_merged.append(range);
    }
    recount();
}

// Fills one TSheetCell from a c element. The t attribute picks the value type; without t, the v
// text is tried as a number first.
void TSheetWorksheet::readCell(pugi::xml_node c, int row, int column)
{
    TSheetCell cell;
    cell.source = c;
    // A negative style index becomes 0.
    cell.style = std::max(0, c.attribute("s").as_int(0));
    const QByteArray t(c.attribute("t").value());
    const pugi::xml_node v = SheetXml::child(c, "v");
    const QString value = SheetXml::str(v.child_value());
    if (pugi::xml_node f = SheetXml::child(c, "f")) {
        cell.formula = SheetXml::str(f.child_value());
        // A cell is a group's master only when it has si, a ref and non-empty formula text. Cells
        // with only si are dependents, whose formula resolveSharedFormulas fills in later.
        if (QByteArray(f.attribute("t").value()) == "shared" && f.attribute("si")) {
            cell.sharedIndex = f.attribute("si").as_int(-1);
            if (f.attribute("ref") && !cell.formula.isEmpty()) {
                cell.sharedMaster = true;
                // A second master with the same si replaces the first.
                m_sharedMasters[cell.sharedIndex] = {row, column};
            }
        }
    }
    // A non-numeric or out-of-range shared-string index leaves the cell with its initial type and
    // no text.
    if (t == "s") {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (ok && index >= 0 && index < m_workbook->sharedStringCount()) {
            cell.type = TSheetCell::Text;
            cell.text = m_workbook->sharedString(index);
            cell.sharedString = index;
        }
    } else if (t == "str" || t == "d") {
        cell.type = TSheetCell::Text;
        cell.text = value;
    } else if (t == "inlineStr") {
        cell.type = TSheetCell::Text;
        cell.text = SheetXml::text(SheetXml::child(c, "is"));
    } else if (t == "b") {
        cell.type = TSheetCell::Boolean;
        // Only "1" or "true" (in any case) count as true; anything else is false.
        cell.number = value.trimmed() == u"1" || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0 ? 1 : 0;
    } else if (t == "e") {
        cell.type = TSheetCell::Error;
        cell.text = value;
    } else if (v) {
        bool ok = false;
        const double d = value.trimmed().toDouble(&ok);
        if (ok) {
            cell.type = TSheetCell::Number;
            cell.number = d;
        } else if (!value.isEmpty()) {
            cell.type = TSheetCell::Text;
            cell.text = value;
        }
    }
    // A second c for the same position overwrites the first.
    m_cells[key(row, column)] = cell;
}

// Each dependent gets the master's formula moved by its offset, for example master at (1,1) and
// dependent at (3,1) gives an offset of (2,0). Dependents whose si has no master keep the formula
// text they were read with.
void TSheetWorksheet::resolveSharedFormulas()
{
    for (auto &entry : m_cells) {
        TSheetCell &cell = entry.second;
        if (cell.sharedIndex < 0 || cell.sharedMaster)
            continue;
        const auto m = m_sharedMasters.find(cell.sharedIndex);
        if (m == m_sharedMasters.end())
            continue;
        // The master's position was recorded from a cell stored in m_cells, so the lookup finds
        // it.
        const TSheetCell &master = m_cells.at(key(m->second.first, m->second.second));
        const int row = int(entry.first >> 16), column = int(entry.first & 0xFFFF);
        cell.formula = SheetFormula::translate(master.formula, row - m->second.first, column - m->second.second);
    }
}

// Rebuilds m_pictures from the drawing part. Without a drawing the list stays empty, and
// drawingPart(false) never changes the package.
void TSheetWorksheet::readPictures()
{
    m_pictures.clear();
    const QString drawing = drawingPart(false);
    if (drawing.isEmpty())
        return;
    const TSheetZip &zip = m_workbook->package();
    const auto doc = SheetXml::parse(zip.entry(drawing), drawing);
    const TSheetRels rels = TSheetRels::read(zip, drawing);
    // toLongLong yields 0 for missing or non-numeric text, so absent coordinates read as 0.
    auto number = [](pugi::xml_node n, const char *local) {
        return QString::fromUtf8(SheetXml::child(n, local).child_value()).trimmed().toLongLong();
    };
    for (pugi::xml_node a : doc->document_element().children()) {
        const bool two = SheetXml::is(a, "twoCellAnchor"), one = SheetXml::is(a, "oneCellAnchor");
        // Other anchor kinds, and anchors that hold no picture or an external image link, are
        // skipped.
        if (!two && !one)
            continue;
        const pugi::xml_node pic = SheetXml::child(a, "pic");
        if (!pic)
            continue;
        const pugi::xml_node blip = SheetXml::child(SheetXml::child(pic, "blipFill"), "blip");
        const TSheetRel *rel = rels.byId(SheetXml::prefixedAttribute(blip, "embed"));
        if (!rel || rel->external)
            continue;
        TSheetPicture p;
        const pugi::xml_node from = SheetXml::child(a, "from");
        // Cell positions are clamped into the sheet and offsets to zero or more. A one-cell anchor
        // takes its size from ext, and a two-cell anchor takes its end cell from "to".
        p.row = int(std::clamp<qint64>(number(from, "row"), 0, SheetRef::MaxRows - 1));
        p.column = int(std::clamp<qint64>(number(from, "col"), 0, SheetRef::MaxColumns - 1));
        p.rowOffset = std::max<qint64>(0, number(from, "rowOff"));
        p.columnOffset = std::max<qint64>(0, number(from, "colOff"));
        if (one) {
            const pugi::xml_node ext = SheetXml::child(a, "ext");
            p.cx = std::max<qint64>(0, ext.attribute("cx").as_llong());
            p.cy = std::max<qint64>(0, ext.attribute("cy").as_llong());
        } else {
            const pugi::xml_node to = SheetXml::child(a, "to");
            p.toRow = int(std::clamp<qint64>(number(to, "row"), 0, SheetRef::MaxRows - 1));
            p.toColumn = int(std::clamp<qint64>(number(to, "col"), 0, SheetRef::MaxColumns - 1));
            p.toRowOffset = std::max<qint64>(0, number(to, "rowOff"));
            p.toColumnOffset = std::max<qint64>(0, number(to, "colOff"));
        }
        p.name = SheetXml::str(SheetXml::child(SheetXml::child(pic, "nvPicPr"), "cNvPr").attribute("name").value());
        p.bytes = zip.entry(TSheetRels::resolve(drawing, rel->target));
        // A picture whose media entry is missing or empty is not listed.
        if (!p.bytes.isEmpty())
            m_pictures.append(p);
    }
}

// ---------------------------------------------------------------------------
// Cells

const TSheetCell *TSheetWorksheet::cell(int row, int column) const
{
    const auto it = m_cells.find(key(row, column));
    return it == m_cells.end() ? nullptr : &it->second;
}

// Numbers are formatted through the workbook's cell formats with its 1904 date flag. Missing and
// blank cells give empty text.
QString TSheetWorksheet::displayText(int row, int column) const
{
    const TSheetCell *c = cell(row, column);
    if (!c)
        return {};
    switch (c->type) {
    case TSheetCell::Number:
        return m_workbook->styles().formatNumber(c->number, c->style, m_workbook->date1904());
    case TSheetCell::Text:
    case TSheetCell::Error:
        return c->text;
    case TSheetCell::Boolean:
        return c->number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TSheetCell::Blank:
        break;
    }
    return {};
}

QString TSheetWorksheet::editText(int row, int column) const
{
    const TSheetCell *c = cell(row, column);
    if (!c)
        return {};
    // A formula takes precedence over the stored value and is shown with a leading '='. Numbers
    // appear in their shortest exact form, not formatted.
    if (!c->formula.isEmpty())
        return u'=' + c->formula;
    switch (c->type) {
    case TSheetCell::Number:
        return QString::fromLatin1(numberText(c->number));
    case TSheetCell::Text:
        // Text that would read as a number or formula keeps its apostrophe.
        return c->text;
    case TSheetCell::Error:
        return c->text;
    case TSheetCell::Boolean:
        return c->number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TSheetCell::Blank:
        break;
    }
    return {};
}

// Resets the cell at the position, creating it if needed, and keeps its style and source node.
// Callers set the new value and must then call touched(), which this method does not do.
TSheetCell &TSheetWorksheet::edit(int row, int column)
{
    if (row < 0 || row >= SheetRef::MaxRows || column < 0 || column >= SheetRef::MaxColumns)
        throw TSheetError(QStringLiteral(u"单元格位置超出工作表范围。"));
    TSheetCell &c = m_cells[key(row, column)];
    // Editing a master breaks up its group so that the dependents write out their own formulas.
    if (c.sharedMaster)
        unshareGroup(c.sharedIndex);
    c.sharedIndex = -1;
    c.sharedMaster = false;
    c.changed = true;
    c.sharedString = -1;
    c.formula.clear();
    c.text.clear();
    c.number = 0;
    c.type = TSheetCell::Blank;
    // Only a brand-new cell without a style inherits one. The row's style wins when the row has
    // customFormat, otherwise the last column record covering the column that has a source gives
    // it.
    if (c.style == 0 && !c.source) {
        // A new cell takes the style of its row or column, as the spreadsheet program does.
        const auto r = m_rows.find(row);
        if (r != m_rows.end() && r->second.source.attribute("customFormat").as_bool())
            c.style = r->second.source.attribute("s").as_int(0);
        else
            for (const Column &col : m_columns)
                if (column >= col.min && column <= col.max && col.source)
                    c.style = col.source.attribute("style").as_int(0);
    }
    return c;
}

// Dependents lose their group index and are marked changed, so writeCell writes their translated
// formula text instead of a shared reference. The master itself is reset by edit().
void TSheetWorksheet::unshareGroup(int si)
{
    // The other cells of the group get their formula written out.
    for (auto &entry : m_cells) {
        TSheetCell &c = entry.second;
        if (c.sharedIndex == si && !c.sharedMaster) {
            c.sharedIndex = -1;
            c.changed = true;
        }
    }
    m_sharedMasters.erase(si);
}

// Grows the row and column counts without a full recount, then bumps the workbook revision and
// reports the cell for recalculation.
void TSheetWorksheet::touched(int row, int column)
{
    m_modified = true;
    m_rowCount = std::max(m_rowCount, row + 1);
    m_columnCount = std::max(m_columnCount, column + 1);
    m_workbook->changed();
    m_workbook->cellChanged(this, row, column);
}

// Walks the cells in key order. When a key falls outside the column range it jumps with
// lower_bound instead of stepping, for example in B2:C3 a cell at column F jumps to column B of
// the next row.
void TSheetWorksheet::forEachCell(int row1, int column1, int row2, int column2,
                                  const std::function<void(int, int, const TSheetCell &)> &visit) const
{
    if (row1 > row2 || column1 > column2)
        return;
    // Row-major keys mean no cell of the range lies beyond key(row2, column2), so the walk stops
    // there.
    const quint64 last = key(row2, column2);
    auto it = m_cells.lower_bound(key(row1, column1));
    while (it != m_cells.end() && it->first <= last) {
        const int r = int(it->first >> 16), c = int(it->first & 0xFFFF);
        if (c < column1) {
            it = m_cells.lower_bound(key(r, column1));
            continue;
        }
        if (c > column2) {
            it = m_cells.lower_bound(key(r + 1, column1));
            continue;
        }
        visit(r, c, it->second);
        ++it;
    }
}

// Stores a calculated result. It returns false when the cell is missing or the value is exactly
// the same, so callers can tell whether anything changed; it marks only the sheet as modified, not
// the workbook revision.
bool TSheetWorksheet::setCalculated(int row, int column, TSheetCell::Type type, double number, const QString &text)
{
    const auto it = m_cells.find(key(row, column));
    if (it == m_cells.end())
        return false;
    TSheetCell &c = it->second;
    const bool numeric = type == TSheetCell::Number || type == TSheetCell::Boolean;
    const bool textual = type == TSheetCell::Text || type == TSheetCell::Error;
    if (c.type == type && (!numeric || c.number == number) && (!textual || c.text == text))
        return false;
    c.type = type;
    c.number = numeric ? number : 0;
    c.text = textual ? text : QString();
    // A new value no longer matches the shared string that was read, so the writer adds it again.
    c.sharedString = -1;
    c.changed = true;
    m_modified = true;
    return true;
}

void TSheetWorksheet::setNumber(int row, int column, double value)
{
    // Checked before edit(), so a rejected value leaves the cell unchanged. The same holds for the
    // text and formula limits below.
    if (std::isnan(value) || std::isinf(value))
        throw TSheetError(QStringLiteral(u"数值无效。"));
    TSheetCell &c = edit(row, column);
    c.type = TSheetCell::Number;
    c.number = value;
    touched(row, column);
}

void TSheetWorksheet::setText(int row, int column, const QString &text)
{
    if (text.size() > 32767)
        throw TSheetError(QStringLiteral(u"单元格文字不能超过32767个字符。"));
    TSheetCell &c = edit(row, column);
    c.type = TSheetCell::Text;
    c.text = text;
    touched(row, column);
}

void TSheetWorksheet::setBoolean(int row, int column, bool value)
{
    TSheetCell &c = edit(row, column);
    c.type = TSheetCell::Boolean;
    c.number = value ? 1 : 0;
    touched(row, column);
}

// The leading '=' is optional, and an empty formula clears the cell. The value stays blank here
// until a calculated result is stored for it.
void TSheetWorksheet::setFormula(int row, int column, const QString &formula)
{
    QString f = formula.trimmed();
    if (f.startsWith(u'='))
        f.remove(0, 1);
    if (f.isEmpty()) {
        clear(row, column);
        return;
    }
    if (f.size() > 8192)
        throw TSheetError(QStringLiteral(u"公式不能超过8192个字符。"));
    QString why;
    if (!SheetCalc::check(f, &why))
        throw TSheetError(QStringLiteral(u"公式“=%1”有误：%2。").arg(f, why));
    TSheetCell &c = edit(row, column);
    c.formula = f;
    touched(row, column);
}

// Does nothing for a missing cell. A cell with a style stays as a blank cell so that it keeps its
// format; one without a style is removed.
void TSheetWorksheet::clear(int row, int column)
{
    const auto it = m_cells.find(key(row, column));
    if (it == m_cells.end())
        return;
    TSheetCell &c = edit(row, column);
    if (c.style == 0)
        m_cells.erase(key(row, column));
    m_modified = true;
    m_workbook->changed();
    m_workbook->cellChanged(this, row, column);
    // The removed cell may have been the last row or column, which touched() cannot shrink.
    recount();
}

// Decides the input type in a fixed order. "=" alone becomes text. "'12" becomes the text "12".
// "true" becomes a boolean. "1,234" becomes 1234, "50%" becomes 0.5 and "1e5" becomes 100000.
// "0x1F" stays text.
void TSheetWorksheet::setInput(int row, int column, const QString &input)
{
    const QString t = input.trimmed();
    // Only truly empty input clears. Whitespace-only input falls through and is stored as text.
    if (input.isEmpty()) {
        clear(row, column);
    } else if (t.startsWith(u'=') && t.size() > 1) {
        setFormula(row, column, t.mid(1));
    } else if (input.startsWith(u'\'')) {
        setText(row, column, input.mid(1)); // an apostrophe keeps text that looks like a number
    } else if (t.compare(u"TRUE", Qt::CaseInsensitive) == 0 || t.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
        setBoolean(row, column, t.compare(u"TRUE", Qt::CaseInsensitive) == 0);
    } else {
        QString n = t;
        bool percent = false;
        if (n.endsWith(u'%')) {
            percent = true;
            n.chop(1);
        }
        n.remove(u',');
        bool ok = false;
        // An 18-digit number such as an identity number has more than 15 digits, so it stays text.
        // Commas are already gone, and dots and signs are not counted.
        double d = n.toDouble(&ok);
        // Numbers only from digits (not "inf", "nan" or hexadecimal); long digit strings such
        // as identity-card numbers stay text, as they would lose digits.
        const bool plain = ok && !n.isEmpty() && (n[0].isDigit() || n[0] == u'-' || n[0] == u'+' || n[0] == u'.')
            && !n.contains(u'x', Qt::CaseInsensitive) && QString(n).remove(u'.').remove(u'-').remove(u'+').size() <= 15
            && !std::isinf(d) && !std::isnan(d);
        if (plain) {
            if (percent)
                d /= 100;
            setNumber(row, column, d);
        } else {
            // The text is stored untrimmed, as it was typed.
            setText(row, column, input);
        }
    }
}

// Recomputes the extent from the highest row and column in use. An empty sheet gives zero for
// both.
void TSheetWorksheet::recount()
{
    m_rowCount = 0;
    m_columnCount = 0;
    for (const auto &e : m_cells) {
        m_rowCount = std::max(m_rowCount, int(e.first >> 16) + 1);
        m_columnCount = std::max(m_columnCount, int(e.first & 0xFFFF) + 1);
    }
}

// ---------------------------------------------------------------------------
// Columns and rows

double TSheetWorksheet::columnWidth(int column) const
{
    // The first covering record with a usable width decides. A covering record without a width
    // does not stop the search.
    for (const Column &c : m_columns)
        if (column >= c.min && column <= c.max && c.width >= 0)
            return c.width;
    return m_defaultColumnWidth;
}

// The first record covering the column decides whether it is hidden.
bool TSheetWorksheet::columnHidden(int column) const
{
    for (const Column &c : m_columns)
        if (column >= c.min && column <= c.max)
            return c.hidden;
    return false;
}

// Columns outside the sheet are ignored. A covering record is split so that only the column
// changes, for example 2..5 with column 3 becomes 2..2, 3..3 with the new width, and 4..5, each
// keeping the record's other attributes.
void TSheetWorksheet::setColumnWidth(int column, double width)
{
    if (column < 0 || column >= SheetRef::MaxColumns)
        return;
    width = std::clamp(width, 0.0, 255.0);
    std::vector<Column> out;
    bool done = false;
    for (const Column &c : m_columns) {
        if (column < c.min || column > c.max) {
            out.push_back(c);
            continue;
        }
        if (c.min < column) {
            Column left = c;
            left.max = column - 1;
            out.push_back(left);
        }
        Column mid = c;
        mid.min = mid.max = column;
        mid.width = width;
        out.push_back(mid);
        if (c.max > column) {
            Column right = c;
            right.min = column + 1;
            out.push_back(right);
        }
        done = true;
    }
    // With no covering record a new one is added, and the list is sorted by start so that the
    // records stay in column order.
    if (!done) {
        Column c;
        c.min = c.max = column;
        c.width = width;
        out.push_back(c);
        std::sort(out.begin(), out.end(), [](const Column &a, const Column &b) { return a.min < b.min; });
    }
    m_columns = std::move(out);
    // This makes write() rebuild the cols element.
    m_columnsChanged = true;
    m_modified = true;
    m_workbook->changed();
}

double TSheetWorksheet::rowHeight(int row) const
{
    const auto it = m_rows.find(row);
    return it != m_rows.end() && it->second.height >= 0 ? it->second.height : m_defaultRowHeight;
}

bool TSheetWorksheet::rowHidden(int row) const
{
    const auto it = m_rows.find(row);
    return it != m_rows.end() && it->second.hidden;
}

// ---------------------------------------------------------------------------
// Pictures

QString TSheetWorksheet::drawingPart(bool create)
{
    // Returns the sheet's drawing part when its reference leads to an internal entry that exists.
    // Otherwise it returns nothing, or with create set, replaces the stale element and builds a
    // new empty part.
    TSheetZip &zip = m_workbook->package();
    pugi::xml_node root = m_xml->document_element();
    pugi::xml_node drawing = SheetXml::child(root, "drawing");
    // Relationships are read fresh from the package on each call, so earlier writes are seen.
    TSheetRels rels = TSheetRels::read(zip, m_part);
    if (drawing) {
        const TSheetRel *rel = rels.byId(SheetXml::prefixedAttribute(drawing, "id"));
        if (rel && !rel->external) {
            const QString part = TSheetRels::resolve(m_part, rel->target);
            if (zip.has(part))
                return part;
        }
        if (!create)
            return {};
        root.remove_child(drawing);
    }
    if (!create)
        return {};
    // The new part gets a unique name, a content-type override and a relationship from the sheet,
    // in that order. The drawing element then points at it with the relationship id.
    const QString part = zip.uniqueName(QStringLiteral("xl/drawings/drawing1.xml"));
    zip.set(part, QByteArrayLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"));
    SheetContentTypes::setOverride(zip, part, QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml"));
    const QString id = rels.add(TSheetRels::type("drawing"), TSheetRels::relative(m_part, part));
    rels.write(zip, m_part);
    // The id attribute needs a prefix bound to the relationships namespace, and one is declared on
    // the root if none exists.
    const std::string r = prefixFor(root, RelNs, "r");
    pugi::xml_node el = ensureInOrder(root, "drawing");
    el.append_attribute((r + ":id").c_str()) = id.toUtf8().constData();
    m_modified = true;
    return part;
}

void TSheetWorksheet::insertPicture(const QByteArray &bytes, const QString &extension, int row, int column, int widthPx,
                                    int heightPx)
{
    // The format is checked before the package is touched, so an empty or unsupported picture
    // throws without leaving parts behind.
    if (bytes.isEmpty())
        throw TSheetError(QStringLiteral(u"图片文件是空的。"));
    const QString ext = extension.toLower() == u"jpeg" ? QStringLiteral("jpeg") : extension.toLower();
    static const QList<QPair<QString, QString>> types = {
        {QStringLiteral("png"), QStringLiteral("image/png")},   {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}, {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},   {QStringLiteral("wmf"), QStringLiteral("image/x-wmf")},
        {QStringLiteral("emf"), QStringLiteral("image/x-emf")}};
    QString type;
    for (const auto &t : types)
        if (t.first == ext)
            type = t.second;
    if (type.isEmpty())
        throw TSheetError(QStringLiteral(u"不支持的图片格式：%1").arg(extension));
    row = std::clamp(row, 0, SheetRef::MaxRows - 1);
    column = std::clamp(column, 0, SheetRef::MaxColumns - 1);

    TSheetZip &zip = m_workbook->package();
    const QString drawing = drawingPart(true);
    const QString media = zip.uniqueName(QStringLiteral("xl/media/image1.") + ext);
    zip.set(media, bytes);
    SheetContentTypes::ensureDefault(zip, ext, type);
    TSheetRels rels = TSheetRels::read(zip, drawing);
    const QString rid = rels.add(TSheetRels::type("image"), TSheetRels::relative(drawing, media));
    rels.write(zip, drawing);

    // Parsed from the package again because drawingPart may have just created the part.
    auto doc = SheetXml::parse(zip.entry(drawing), drawing);
    pugi::xml_node root = doc->document_element();
    const std::string xdr = prefixFor(root, "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing", "xdr");
    const std::string a = prefixFor(root, "http://schemas.openxmlformats.org/drawingml/2006/main", "a");
    const std::string r = prefixFor(root, RelNs, "r");
    auto x = [&](const std::string &p, const char *local) { return p + ':' + local; };
    // The new shape id is one above the highest numeric id in the drawing, and the picture name
    // uses the same number.
    int maxId = 0;
    for (pugi::xpath_node n : root.select_nodes("//*[@id]"))
        maxId = std::max(maxId, n.node().attribute("id").as_int());
    // 9525 EMU per pixel (914400 EMU per inch at 96 pixels per inch), so 200 px gives 1905000.
    // Sizes below 1 px become 1 px.
    const qint64 cx = qint64(std::max(1, widthPx)) * 9525, cy = qint64(std::max(1, heightPx)) * 9525;
    const QByteArray name = QStringLiteral(u"图片 %1").arg(maxId + 1).toUtf8();

    // A one-cell anchor at the cell's top-left corner with zero offsets. The size is written both
    // in the anchor and in the shape's transform.
    pugi::xml_node anchor = root.append_child(x(xdr, "oneCellAnchor").c_str());
    pugi::xml_node from = anchor.append_child(x(xdr, "from").c_str());
    from.append_child(x(xdr, "col").c_str()).text() = column;
    from.append_child(x(xdr, "colOff").c_str()).text() = 0;
    from.append_child(x(xdr, "row").c_str()).text() = row;
    from.append_child(x(xdr, "rowOff").c_str()).text() = 0;
    pugi::xml_node ext2 = anchor.append_child(x(xdr, "ext").c_str());
    ext2.append_attribute("cx") = static_cast<long long>(cx);
    ext2.append_attribute("cy") = static_cast<long long>(cy);
    pugi::xml_node pic = anchor.append_child(x(xdr, "pic").c_str());
    pugi::xml_node nv = pic.append_child(x(xdr, "nvPicPr").c_str());
    pugi::xml_node cNvPr = nv.append_child(x(xdr, "cNvPr").c_str());
    cNvPr.append_attribute("id") = maxId + 1;
    cNvPr.append_attribute("name") = name.constData();
    nv.append_child(x(xdr, "cNvPicPr").c_str()).append_child(x(a, "picLocks").c_str()).append_attribute("noChangeAspect") = 1;
    pugi::xml_node fill = pic.append_child(x(xdr, "blipFill").c_str());
    fill.append_child(x(a, "blip").c_str()).append_attribute(x(r, "embed").c_str()) = rid.toUtf8().constData();
    fill.append_child(x(a, "stretch").c_str()).append_child(x(a, "fillRect").c_str());
    pugi::xml_node sp = pic.append_child(x(xdr, "spPr").c_str());
    pugi::xml_node xfrm = sp.append_child(x(a, "xfrm").c_str());
    pugi::xml_node off = xfrm.append_child(x(a, "off").c_str());
    off.append_attribute("x") = 0;
    off.append_attribute("y") = 0;
    pugi::xml_node ext3 = xfrm.append_child(x(a, "ext").c_str());
    ext3.append_attribute("cx") = static_cast<long long>(cx);
    ext3.append_attribute("cy") = static_cast<long long>(cy);
    pugi::xml_node geom = sp.append_child(x(a, "prstGeom").c_str());
    geom.append_attribute("prst") = "rect";
    geom.append_child(x(a, "avLst").c_str());
    anchor.append_child(x(xdr, "clientData").c_str());
    zip.set(drawing, SheetXml::serialize(*doc));

    // The model entry is added directly, without reading the drawing again.
    TSheetPicture p;
    p.row = row;
    p.column = column;
    p.cx = cx;
    p.cy = cy;
    p.name = QString::fromUtf8(name);
    p.bytes = bytes;
    m_pictures.append(p);
    m_modified = true;
    m_workbook->changed();
}

// ---------------------------------------------------------------------------
// Writing

void TSheetWorksheet::writeCell(pugi::xml_node rowEl, const TSheetCell &cell, int r, int c)
{
    const QByteArray ref = SheetRef::name(r, c).toLatin1();
    // An unchanged cell read from the file is copied verbatim. An r is added because the reader
    // allowed implicit positions, which could shift once neighbouring cells are removed.
    if (!cell.changed && cell.source) {
        pugi::xml_node out = rowEl.append_copy(cell.source);
        if (!out.attribute("r"))
            out.prepend_attribute("r") = ref.constData();
        return;
    }
    // Changed and new cells are rebuilt with their style (omitted for 0) and any phonetic flag.
    pugi::xml_node out = SheetXml::append(rowEl, "c");
    out.append_attribute("r") = ref.constData();
    if (cell.style > 0)
        out.append_attribute("s") = cell.style;
    if (cell.source && cell.source.attribute("ph"))
        out.append_attribute("ph") = cell.source.attribute("ph").value();
    if (!cell.formula.isEmpty()) {
        // A formula as it was read keeps its form (a shared group whose master
        // stayed, an array formula); a new one is written out.
        const pugi::xml_node read = cell.source ? SheetXml::child(cell.source, "f") : pugi::xml_node();
        const bool shared = QByteArray(read.attribute("t").value()) == "shared";
        // The formula element is copied when the cell is still in its shared group, or when a
        // plain formula's text is unchanged. An unshared dependent has an index of -1, so its
        // formula text is written out.
        if (read && (shared ? cell.sharedIndex >= 0 : SheetXml::str(read.child_value()) == cell.formula))
            out.append_copy(read);
        else
            SheetXml::append(out, "f").text() = cell.formula.toUtf8().constData();
    }
    // The value; a formula's is its calculated result, so that every program
    // shows it, and a text result stays in the cell rather than among the
    // shared strings.
    switch (cell.type) {
    case TSheetCell::Number:
        SheetXml::append(out, "v").text() = numberText(cell.number).constData();
        break;
    case TSheetCell::Text:
        if (!cell.formula.isEmpty()) {
            out.append_attribute("t") = "str";
            SheetXml::append(out, "v").text() = cell.text.toUtf8().constData();
        } else {
            // Constant text goes through the workbook's shared strings during writing, so the
            // shared strings must be written after the sheets.
            out.append_attribute("t") = "s";
            SheetXml::append(out, "v").text() = m_workbook->addSharedString(cell.text);
        }
        break;
    case TSheetCell::Boolean:
        out.append_attribute("t") = "b";
        SheetXml::append(out, "v").text() = cell.number != 0 ? "1" : "0";
        break;
    case TSheetCell::Error:
        out.append_attribute("t") = "e";
        SheetXml::append(out, "v").text() = cell.text.toUtf8().constData();
        break;
    case TSheetCell::Blank:
        break;
    }
}

// Removes every cols element and builds one new element in schema order. Each col copies its
// source attributes and then overrides the one-based min, max and, when set, the width.
void TSheetWorksheet::writeColumns(pugi::xml_node root)
{
    while (pugi::xml_node old = SheetXml::child(root, "cols"))
        root.remove_child(old);
    if (m_columns.empty())
        return;
    pugi::xml_node cols = ensureInOrder(root, "cols");
    for (const Column &c : m_columns) {
        pugi::xml_node col = SheetXml::append(cols, "col");
        if (c.source)
            for (pugi::xml_attribute a = c.source.first_attribute(); a; a = a.next_attribute())
                col.append_attribute(a.name()) = a.value();
        auto set = [&](const char *name, const QByteArray &value) {
            pugi::xml_attribute at = col.attribute(name);
            if (!at)
                at = col.append_attribute(name);
            at.set_value(value.constData());
        };
        set("min", QByteArray::number(c.min + 1));
        set("max", QByteArray::number(c.max + 1));
        if (c.width >= 0) {
            set("width", numberText(c.width));
            set("customWidth", "1");
        }
    }
}

// Returns the original bytes when nothing changed. Otherwise it builds sheetData again on a copy
// of m_xml, so the source nodes that cells point to stay intact.
QByteArray TSheetWorksheet::write()
{
    if (!m_modified)
        return m_original;
    pugi::xml_document out;
    out.reset(*m_xml);
    pugi::xml_node root = out.document_element();
    pugi::xml_node data = ensureInOrder(root, "sheetData");
    while (data.first_child())
        data.remove_child(data.first_child());

    // Rows that hold cells or have properties of their own, in order.
    std::map<int, bool> rows;
    for (const auto &r : m_rows)
        rows[r.first] = true;
    for (const auto &c : m_cells)
        rows[int(c.first >> 16)] = true;
    auto cellIt = m_cells.begin();
    for (const auto &entry : rows) {
        const int r = entry.first;
        pugi::xml_node rowEl = SheetXml::append(data, "row");
        rowEl.append_attribute("r") = r + 1;
        const auto info = m_rows.find(r);
        // The r and spans attributes are left out, because r is written fresh and the spans could
        // be stale.
        if (info != m_rows.end() && info->second.source)
            for (pugi::xml_attribute a = info->second.source.first_attribute(); a; a = a.next_attribute())
                if (std::strcmp(a.name(), "r") != 0 && std::strcmp(a.name(), "spans") != 0)
                    rowEl.append_attribute(a.name()) = a.value();
        // The cell iterator only moves forward. Every cell's row is in rows, so each cell is
        // visited once, in order.
        while (cellIt != m_cells.end() && int(cellIt->first >> 16) < r)
            ++cellIt;
        for (; cellIt != m_cells.end() && int(cellIt->first >> 16) == r; ++cellIt)
            writeCell(rowEl, cellIt->second, r, int(cellIt->first & 0xFFFF));
    }
    // Unchanged columns keep the original cols element of the copy.
    if (m_columnsChanged)
        writeColumns(root);
    // Only an existing dimension is updated. With 10 rows and 3 columns it becomes "A1:C10", and
    // "A1" when the sheet has no cells.
    if (pugi::xml_node dim = SheetXml::child(root, "dimension")) {
        const QString ref = m_cells.empty() ? QStringLiteral("A1")
                                            : QStringLiteral("A1:") + SheetRef::name(std::max(0, m_rowCount - 1), std::max(0, m_columnCount - 1));
        if (!dim.attribute("ref"))
            dim.append_attribute("ref");
        dim.attribute("ref").set_value(ref.toUtf8().constData());
    }
    return SheetXml::serialize(out);
}
