// Section breaks and tables: the structural edits of StoryEdit.
#include "StoryEdit.h"

#include "DocxDocument.h"
#include "StyleSheet.h"
#include "WordError.h"
#include "XmlOrder.h"

#include <algorithm>
#include <cstring>

namespace StoryEdit {

namespace {

// Cell paragraphs take the paragraph's formatting without its section, revision, list,
// outline-level and page-break-before properties. A null pPr gives a null node.
pugi::xml_node copyPPrForCell(TStory &story, pugi::xml_node pPr)
{
    if (!pPr)
        return {};
    pugi::xml_node c = story.document()->store().copy(pPr);
    for (const char *n : {"w:sectPr", "w:pPrChange", "w:numPr", "w:outlineLvl", "w:pageBreakBefore"})
        XmlOrder::removeChildren(c, n);
    return c;
}

// A new cell gets its width as a dxa w:tcW and exactly one paragraph, because a cell must hold at
// least one block.
std::unique_ptr<TCell> makeCell(TStory &story, TRow *row, int width, pugi::xml_node pPr)
{
    auto cell = std::make_unique<TCell>();
    cell->row = row;
    cell->tcPr = story.document()->store().create("w:tcPr");
    pugi::xml_node w = cell->tcPr.append_child("w:tcW");
    w.append_attribute("w:w") = width;
    w.append_attribute("w:type") = "dxa";
    auto p = std::make_unique<TParagraph>();
    p->pPr = copyPPrForCell(story, pPr);
    BlockList::insert(cell->blocks, 0, std::move(p), nullptr, cell.get());
    return cell;
}

} // namespace

int textWidth(pugi::xml_node sectPr)
{
    // For example, a page of 12240 with left and right margins of 1440 and no gutter gives 9360. A
    // missing page size, or a result of 720 or less, gives 8306 instead.
    const int page = std::atoi(sectPr.child("w:pgSz").attribute("w:w").value());
    pugi::xml_node m = sectPr.child("w:pgMar");
    const int width = page - std::atoi(m.attribute("w:left").value()) - std::atoi(m.attribute("w:right").value())
                    - std::atoi(m.attribute("w:gutter").value());
    return page > 0 && width > 720 ? width : 8306;
}

// Only the main story has sections; other stories give null. The first span from `para` onward
// whose paragraph lies outside a table and ends a section supplies the sectPr. Past the last one,
// finalSectPr is used, and an empty one is created if needed.
pugi::xml_node governingSectPr(TStory &story, TParagraph *para)
{
    if (story.kind() != TStory::Main)
        return {};
    bool seen = false;
    for (const TSpan &s : story.spans()) {
        if (s.para == para)
            seen = true;
        if (seen && s.para && !s.cell && s.para->endsSection())
            return s.para->sectPr();
    }
    if (!story.finalSectPr)
        story.finalSectPr = story.document()->store().create("w:sectPr");
    return story.finalSectPr;
}

void insertSectionBreak(TStory &story, int pos, bool continuous)
{
    if (story.kind() != TStory::Main)
        throw TWordError(QStringLiteral(u"页眉页脚中不能插入分节符。"));
    const TSpan &s = story.spanAt(pos);
    if (!s.para || s.cell)
        throw TWordError(QStringLiteral(u"表格中不能插入分节符。"));
    TParagraph *p = s.para;
    pugi::xml_node governing = governingSectPr(story, p);
    // The copy is taken before anything changes, because `governing` is edited below, and the
    // earlier section must keep its original properties.
    const pugi::xml_node before = story.document()->store().copy(governing);
    splitParagraph(story, pos);
    // The paragraph before the break now ends the earlier section with a copy of its properties.
    TBlockList &list = *p->ownerList;
    // After the split, `p` is the second half, so the block just before it in its list is the
    // first half.
    TParagraph *n = list[BlockList::indexOf(list, p) - 1]->asParagraph();
    pugi::xml_node pPr = ensurePPr(story, n);
    // Any sectPr already there is removed first, so the paragraph ends up with exactly one.
    XmlOrder::removeChildren(pPr, "w:sectPr");
    pugi::xml_node placed = XmlOrder::ensureChild(pPr, "w:sectPr");
    pPr.insert_copy_after(before, placed);
    pPr.remove_child(placed);
    // The section after the break: how it starts, linked to the previous
    // headers and footers, numbering pages on.
    XmlOrder::setAttr(XmlOrder::ensureChild(governing, "w:type"), "w:val", continuous ? "continuous" : "nextPage");
    XmlOrder::removeChildren(governing, "w:headerReference");
    XmlOrder::removeChildren(governing, "w:footerReference");
    if (pugi::xml_node num = governing.child("w:pgNumType"))
        num.remove_attribute("w:start");
    n->changed();
    story.structureChanged();
}

TTable *insertTable(TStory &story, int pos, int rows, int columns)
{
    // Row and column counts outside 1–32767 and 1–63 are rejected.
    if (rows < 1 || columns < 1 || rows > 32767 || columns > 63)
        throw TWordError(QStringLiteral(u"表格的行数或列数无效。"));
    const TSpan &s = story.spanAt(pos);
    // A position whose span has no paragraph, which is a table row end, cannot take a table.
    if (!s.para)
        throw TWordError(QStringLiteral(u"不能在表格行尾插入表格。"));
    // Inside a paragraph the split leaves the table between the two halves. At a paragraph's start
    // it goes straight before that paragraph.
    if (pos > s.start)
        splitParagraph(story, pos);
    TParagraph *p = story.spanAt(pos).para;
    TDocxDocument *doc = story.document();
    pugi::xml_node sect = governingSectPr(story, p);
    const int total = sect ? textWidth(sect) : 8306;
    // For example, 9360 over 4 columns gives 2340 each; integer division drops any remainder.
    const int colWidth = total / columns;

    auto table = std::make_unique<TTable>();
    TNodeStore &store = doc->store();
    table->tblPr = store.create("w:tblPr");
    // -155 is "Table Grid" in the built-in table, copied from the template when missing. If it
    // still cannot be had, explicit single borders are written below instead.
    const QString gridStyle = doc->styles().builtinStyleId(-155, true);
    if (!gridStyle.isEmpty())
        table->tblPr.append_child("w:tblStyle").append_attribute("w:val") = gridStyle.toUtf8().constData();
    pugi::xml_node tblW = table->tblPr.append_child("w:tblW");
    tblW.append_attribute("w:w") = 0;
    tblW.append_attribute("w:type") = "auto";
    if (gridStyle.isEmpty()) {
        pugi::xml_node borders = table->tblPr.append_child("w:tblBorders");
        for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
            pugi::xml_node b = borders.append_child(side);
            b.append_attribute("w:val") = "single";
            b.append_attribute("w:sz") = 4;
            b.append_attribute("w:space") = 0;
            b.append_attribute("w:color") = "auto";
        }
    }
    pugi::xml_node look = table->tblPr.append_child("w:tblLook");
    look.append_attribute("w:val") = "04A0";
    table->tblGrid = store.create("w:tblGrid");
    for (int c = 0; c < columns; ++c)
        table->tblGrid.append_child("w:gridCol").append_attribute("w:w") = colWidth;
    for (int r = 0; r < rows; ++r) {
        auto row = std::make_unique<TRow>();
        row->table = table.get();
        for (int c = 0; c < columns; ++c)
            row->cells.push_back(makeCell(story, row.get(), colWidth, p->pPr));
        table->rows.push_back(std::move(row));
    }
    TTable *result = table.get();
    TBlockList &list = *p->ownerList;
    // The table is inserted at p's index, ahead of p, with the same wrapper and cell owner.
    BlockList::insert(list, BlockList::indexOf(list, p), std::move(table), p->ownerWrapper, p->ownerCell);
    story.structureChanged();
    return result;
}

TRow *appendRow(TStory &story, TTable *table)
{
    // The table must have at least one row, since it serves as the model.
    TRow *last = table->rows.back().get();
    auto row = std::make_unique<TRow>();
    row->table = table;
    TNodeStore &store = story.document()->store();
    if (last->trPr)
        row->trPr = store.copy(last->trPr);
    for (auto &c : last->cells) {
        auto cell = std::make_unique<TCell>();
        cell->row = row.get();
        if (c->tcPr) {
            cell->tcPr = store.copy(c->tcPr);
            // w:vMerge is dropped, so the new row does not join a vertical merge from the row
            // above.
            XmlOrder::removeChildren(cell->tcPr, "w:vMerge");
        }
        auto p = std::make_unique<TParagraph>();
        TParagraph *model = c->blocks.empty() ? nullptr : c->blocks.front()->asParagraph();
        if (model)
            p->pPr = copyPPrForCell(story, model->pPr);
        BlockList::insert(cell->blocks, 0, std::move(p), nullptr, cell.get());
        row->cells.push_back(std::move(cell));
    }
    TRow *result = row.get();
    table->rows.push_back(std::move(row));
    story.structureChanged();
    return result;
}

std::pair<int, int> tableRange(TStory &story, TTable *table)
{
    int first = -1, last = -1;
    for (const TSpan &s : story.spans()) {
        // Each span's row is walked outward through the tables that enclose it, so spans in nested
        // tables count toward the outer table. The result is -1, -1 when no span belongs to the
        // table.
        for (TRow *r = s.row; r; r = r->table->ownerCell ? r->table->ownerCell->row : nullptr)
            if (r->table == table) {
                if (first < 0)
                    first = s.start;
                last = s.end();
                break;
            }
    }
    return {first, last};
}

std::pair<int, int> cellRange(TStory &story, TCell *cell)
{
    int first = -1, last = -1;
    for (const TSpan &s : story.spans()) {
        bool inside = false;
        // A span counts when its cell, or any cell enclosing it, is `cell`. The cell's own end
        // mark is left out by taking one off its span's end.
        for (TCell *c = s.cell; c && !inside; c = c->row->table->ownerCell)
            inside = c == cell;
        if (!inside || !s.para)
            continue;
        if (first < 0)
            first = s.start;
        last = s.end() - (s.cellEnd && s.cell == cell ? 1 : 0);
    }
    return {first, last};
}

TTable *convertToTable(TStory &story, int a, int b, const QString &separator, int rows, int columns)
{
    std::vector<TParagraph *> paras;
    for (const TSpan &s : story.spans()) {
        if (!s.para)
            continue;
        // With a == b, only the paragraph holding a is taken. Otherwise every paragraph
        // overlapping [a, b) is taken except one starting exactly at b. For example, with spans
        // [0,5), [5,10) and [10,15), a=0 and b=10 take the first two.
        const bool inside = a == b ? (a >= s.start && a < s.end()) : (s.start < b && s.end() > a);
        if (inside && !(b > a && s.start == b))
            paras.push_back(s.para);
    }
    if (paras.empty())
        throw TWordError(QStringLiteral(u"所选内容中没有可以转换为表格的段落。"));
    TBlockList &list = *paras.front()->ownerList;
    // The paragraphs must sit one after another in a single block list; otherwise the conversion
    // is refused.
    const size_t first = BlockList::indexOf(list, paras.front());
    for (size_t i = 0; i < paras.size(); ++i)
        if (paras[i]->ownerList != &list || first + i >= list.size() || list[first + i].get() != paras[i])
            throw TWordError(QStringLiteral(u"所选内容不是连续的段落，无法转换为表格。"));

    // Fields of each paragraph, split at the separator.
    const bool byTab = separator == u"\t";
    // Only the first character of the separator is used, and an empty separator means a tab.
    // Exactly "\t" splits at Tab items; any other separator splits text items. For example, "a,,b"
    // with ',' gives three fields, the middle one empty.
    const QChar sep = separator.isEmpty() ? QChar(u'\t') : separator.at(0);
    std::vector<std::vector<std::vector<TInline>>> table;
    int widest = 1;
    for (TParagraph *p : paras) {
        std::vector<std::vector<TInline>> fields(1);
        for (const TInline &it : p->items) {
            if (byTab && it.kind == TInlineKind::Tab) {
                fields.emplace_back();
                continue;
            }
            if (!byTab && it.kind == TInlineKind::Text && it.text.contains(sep)) {
                const QStringList pieces = it.text.split(sep);
                for (qsizetype k = 0; k < pieces.size(); ++k) {
                    if (k > 0)
                        fields.emplace_back();
                    if (!pieces[k].isEmpty()) {
                        TInline piece = it;
                        piece.text = pieces[k];
                        fields.back().push_back(piece);
                    }
                }
                continue;
            }
            fields.back().push_back(it);
        }
        widest = std::max(widest, int(fields.size()));
        table.push_back(std::move(fields));
    }
    // An explicit column count is used when given, else the widest paragraph's field count; both
    // are capped at 63.
    const int cols = columns > 0 ? std::min(columns, 63) : std::min(widest, 63);
    // At least one row per paragraph; any extra requested rows stay empty.
    const int rowCount = std::max(rows, int(table.size()));

    pugi::xml_node sect = governingSectPr(story, paras.back());
    const int colWidth = (sect ? textWidth(sect) : 8306) / cols;
    TTable *t = nullptr;
    {
        // Build through insertTable's shape, then fill.
        auto made = std::make_unique<TTable>();
        TNodeStore &store = story.document()->store();
        made->tblPr = store.create("w:tblPr");
        const QString gridStyle = story.document()->styles().builtinStyleId(-155, true);
        if (!gridStyle.isEmpty())
            made->tblPr.append_child("w:tblStyle").append_attribute("w:val") = gridStyle.toUtf8().constData();
        pugi::xml_node tblW = made->tblPr.append_child("w:tblW");
        tblW.append_attribute("w:w") = 0;
        tblW.append_attribute("w:type") = "auto";
        made->tblPr.append_child("w:tblLook").append_attribute("w:val") = "04A0";
        made->tblGrid = store.create("w:tblGrid");
        for (int c = 0; c < cols; ++c)
            made->tblGrid.append_child("w:gridCol").append_attribute("w:w") = colWidth;
        for (int r = 0; r < rowCount; ++r) {
            auto row = std::make_unique<TRow>();
            row->table = made.get();
            // Rows beyond the paragraphs take the last paragraph's formatting.
            pugi::xml_node model = r < int(paras.size()) ? paras[size_t(r)]->pPr : paras.back()->pPr;
            for (int c = 0; c < cols; ++c) {
                auto cell = makeCell(story, row.get(), colWidth, model);
                if (r < int(table.size()) && c < int(table[size_t(r)].size())) {
                    TParagraph *cp = cell->blocks.front()->asParagraph();
                    auto &fields = table[size_t(r)];
                    cp->items = fields[size_t(c)];
                    // Fields beyond the last column are joined into the last cell with the
                    // separator between them. For example, 2 columns and fields a, b, c give cells
                    // "a" and "b,c".
                    if (c == cols - 1)
                        for (size_t extra = size_t(c) + 1; extra < fields.size(); ++extra) {
                            TInline joint;
                            if (byTab)
                                joint.kind = TInlineKind::Tab;
                            else
                                joint.text = QString(sep);
                            cp->items.push_back(joint);
                            cp->items.insert(cp->items.end(), fields[extra].begin(), fields[extra].end());
                        }
                    cp->changed();
                }
                row->cells.push_back(std::move(cell));
            }
            made->rows.push_back(std::move(row));
        }
        t = made.get();
        // A table is followed by a paragraph: keep the last paragraph's mark
        // when it ends a section or its container.
        TParagraph *last = paras.back();
        // A table is kept in front of the last paragraph, with its content emptied, when that
        // paragraph ends a section or is the last block of its list. Every other paragraph is
        // moved out.
        const bool keepLast = last->endsSection() || first + paras.size() == list.size();
        // `gone` keeps the removed paragraphs alive until the end of this block, so paras.front()
        // can still be read for its owners in the insert below.
        std::vector<std::unique_ptr<TBlock>> gone;
        for (size_t i = 0; i < paras.size(); ++i) {
            if (keepLast && i + 1 == paras.size()) {
                last->items.clear();
                last->changed();
                continue;
            }
            gone.push_back(std::move(list[first + i]));
        }
        // Entries moved out are left null; removing them lets `first` become the table's index.
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        BlockList::insert(list, first, std::move(made), paras.front()->ownerWrapper, paras.front()->ownerCell);
    }
    story.structureChanged();
    return t;
}

void mergeCells(TStory &story, TTable *table, int row1, int col1, int row2, int col2)
{
    // The corners are put in order, so either corner may be given first.
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    if (row1 < 0 || row2 >= int(table->rows.size()))
        throw TWordError(QStringLiteral(u"要合并的单元格超出了表格。"));
    // Columns are cell positions within each row, not grid columns, and every row must have them.
    for (int r = row1; r <= row2; ++r)
        if (col1 < 0 || col2 >= int(table->rows[size_t(r)]->cells.size()))
            throw TWordError(QStringLiteral(u"要合并的单元格不成矩形，无法合并。"));
    TCell *target = table->rows[size_t(row1)]->cells[size_t(col1)].get();
    TNodeStore &store = story.document()->store();
    // A cell is empty when every block is a paragraph of length one or less.
    auto isEmpty = [](TCell *c) {
        for (auto &b : c->blocks)
            if (!b->asParagraph() || b->asParagraph()->length() > 1)
                return false;
        return true;
    };
    // A non-empty cell's blocks are appended to the target, whose own empty content is dropped
    // first. The source cell is left with one new paragraph.
    auto moveContent = [&](TCell *from) {
        if (from == target || isEmpty(from))
            return;
        if (isEmpty(target))
            target->blocks.clear();
        for (auto &b : from->blocks)
            BlockList::insert(target->blocks, target->blocks.size(), std::move(b), nullptr, target);
        from->blocks.clear();
        BlockList::insert(from->blocks, 0, std::make_unique<TParagraph>(), nullptr, from);
    };
    for (int r = row1; r <= row2; ++r) {
        TRow *row = table->rows[size_t(r)].get();
        TCell *first = row->cells[size_t(col1)].get();
        // Each row's first cell in the range takes the summed grid span and width; for example,
        // two 2340-wide cells give span 2 and width 4680.
        int span = 0, width = 0;
        for (int c = col1; c <= col2; ++c) {
            TCell *cell = row->cells[size_t(c)].get();
            span += cell->gridSpan();
            width += cell->tcPr ? std::atoi(cell->tcPr.child("w:tcW").attribute("w:w").value()) : 0;
            moveContent(cell);
        }
        if (!first->tcPr)
            first->tcPr = store.create("w:tcPr");
        if (span > 1)
            XmlOrder::setAttr(XmlOrder::ensureChild(first->tcPr, "w:gridSpan"), "w:val", span);
        if (width > 0) {
            pugi::xml_node w = XmlOrder::ensureChild(first->tcPr, "w:tcW");
            XmlOrder::setAttr(w, "w:w", width);
            XmlOrder::setAttr(w, "w:type", "dxa");
        }
        // Erasing from the right keeps the lower indices valid.
        for (int c = col2; c > col1; --c)
            row->cells.erase(row->cells.begin() + c);
        // For a vertical merge, every row's first cell gets w:vMerge, with "restart" only in the
        // top row.
        if (row2 > row1) {
            pugi::xml_node v = XmlOrder::ensureChild(first->tcPr, "w:vMerge");
            v.remove_attribute("w:val");
            if (r == row1)
                v.append_attribute("w:val") = "restart";
        }
    }
    // Cells that join from below keep an empty paragraph.
    for (auto &b : target->blocks)
        b->ownerCell = target;
    story.structureChanged();
}

} // namespace StoryEdit
