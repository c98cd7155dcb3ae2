/*
 * Estimates, without a layout engine, the page on which each paragraph of the main story starts,
 * and the total page count. The constructor first collects one Section for each section-ending
 * paragraph plus the final sectPr. It then walks the blocks in document order and feeds paragraphs
 * and tables to a single Layout, which tracks the physical page, the shown number and the twips
 * used on the page. Layout::paragraph turns text width into line counts and advances y, starting a
 * new page when a line would overflow. Layout::table measures each row by its tallest cell and
 * places it whole. Sections are switched after the paragraph that ends them, so they must be
 * collected in that same order.
 */
#include "PageEstimator.h"

#include "DocxDocument.h"
#include "RunFormat.h"
#include "StyleSheet.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Geometry and start rule of one section, in twips; the defaults stand until sectionOf overwrites
// them.
struct Section
{
    double height = 13958; // usable text height, twips (A4 with 1440 margins)
    double width = 8306;
    double pitch = 0;      // document grid line pitch, twips (0: none)
    int start = 0;         // 0 next page, 1 continuous, 2 odd page, 3 even page
    // Page number the section restarts at; -1 keeps counting on from the previous page.
    int restartAt = -1;
};

// Reads page size, margins, grid and section type from a sectPr, falling back to A4 sizes and
// 1440/1800 twip margins where attributes are absent. Example: w 11906 with left and right 1800
// and no gutter gives a width of 8306 twips. Height and width are floored at 1440 so a page always
// holds some text.
Section sectionOf(pugi::xml_node sectPr)
{
    Section s;
    const pugi::xml_node sz = sectPr.child("w:pgSz");
    const pugi::xml_node mar = sectPr.child("w:pgMar");
    const double w = sz.attribute("w:w").as_double(11906), h = sz.attribute("w:h").as_double(16838);
    // abs is taken so a negative top or bottom margin still shrinks the text height rather than
    // growing it.
    const double top = std::abs(mar.attribute("w:top").as_double(1440)), bottom = std::abs(mar.attribute("w:bottom").as_double(1440));
    s.height = std::max(1440.0, h - top - bottom);
    s.width = std::max(1440.0, w - mar.attribute("w:left").as_double(1800) - mar.attribute("w:right").as_double(1800)
                                  - mar.attribute("w:gutter").as_double(0));
    const pugi::xml_node grid = sectPr.child("w:docGrid");
    const char *gridType = grid.attribute("w:type").value();
    // Only these grid types give a pitch; any other type, or no docGrid, leaves pitch at 0, so
    // lineHeight ignores the grid.
    if (!std::strcmp(gridType, "lines") || !std::strcmp(gridType, "linesAndChars") || !std::strcmp(gridType, "snapToChars"))
        s.pitch = grid.attribute("w:linePitch").as_double(0);
    const char *type = sectPr.child("w:type").attribute("w:val").value();
    // Any value other than the three named, including a missing w:type, maps to 0, a new page.
    s.start = !std::strcmp(type, "continuous") ? 1 : !std::strcmp(type, "oddPage") ? 2 : !std::strcmp(type, "evenPage") ? 3 : 0;
    // restartAt is set only when w:pgNumType carries w:start.
    if (pugi::xml_attribute start = sectPr.child("w:pgNumType").attribute("w:start"))
        s.restartAt = start.as_int();
    return s;
}

// A character counts as full width when its code is at or above U+2E80 or it is half of a
// surrogate pair, so a character outside the basic plane, stored as two halves, counts two ems.
bool wide(QChar c)
{
    const ushort u = c.unicode();
    return u >= 0x2E80 || c.isSurrogate();
}

// Mutable state of one pass: styles is read for properties, pages receives the shown number of
// each placed paragraph, and page, shown and y advance together as content is placed.
struct Layout
{
    TStyleSheet &styles;
    QHash<const TParagraph *, int> &pages;
    int page = 1;      // physical
    int shown = 1;     // the number shown on it
    double y = 0;      // twips used on the page
    // Section in force; startSection replaces it, and its height, width and pitch drive every
    // placement.
    Section section;

    // Physical and shown counters move together, so a restart applied after this call numbers the
    // new page.
    void newPage()
    {
        ++page;
        ++shown;
        y = 0;
    }

    // The first section never breaks; later ones break unless continuous, then add a page when the
    // new page's parity is wrong (after breaking to page 4, an oddPage section moves on to page
    // 5). The restart comes after the breaks, so it numbers the section's first page.
    void startSection(const Section &next, bool first)
    {
        section = next;
        if (!first) {
            if (next.start != 1)
                newPage();
            if ((next.start == 2 && page % 2 == 0) || (next.start == 3 && page % 2 == 1))
                newPage();
        }
        if (next.restartAt >= 0)
            shown = next.restartAt;
    }

    double lineHeight(pugi::xml_node pPr, double points) const
    {
        const pugi::xml_node spacing = styles.paragraphProperty(pPr, "w:spacing");
        const char *rule = spacing.attribute("w:lineRule").value();
        const double line = spacing.attribute("w:line").as_double(240);
        if (!std::strcmp(rule, "exact"))
            return line;
        const double natural = points * 20 * 1.3;
        if (!std::strcmp(rule, "atLeast"))
            return std::max(line, natural);
        const double multiple = line / 240.0;
        if (section.pitch > 0)
            return std::ceil(natural / section.pitch - 0.05) * section.pitch * multiple;
        return natural * multiple;
    }

    // Height of a paragraph laid out `width` twips wide; lines beyond the page go on to the next ones when `place`.
    double paragraph(const TParagraph &p, double width, bool place)
    {
        const pugi::xml_node spacing = styles.paragraphProperty(p.pPr, "w:spacing");
        const double before = spacing.attribute("w:before").as_double(0), after = spacing.attribute("w:after").as_double(0);
        const pugi::xml_node ind = styles.paragraphProperty(p.pPr, "w:ind");
        // Text width minus positive left and right indents, never below 720 twips; negative
        // indents are ignored rather than widening the line.
        const double available = std::max(720.0, width - std::max(0.0, ind.attribute("w:left").as_double(0))
                                                     - std::max(0.0, ind.attribute("w:right").as_double(0)));
        // The font size comes from the first text run only; runs at other sizes are measured at
        // this size.
        pugi::xml_node rPr;
        for (const TInline &it : p.items)
            if (it.kind == TInlineKind::Text) {
                rPr = it.rPr;
                break;
            }
        const double points = RunFormat::size(styles, rPr, p.pPr);
        // A non-positive size falls back to 10.5 pt; em is one font size in twips, so 10.5 pt
        // gives 210.
        const double em = (points > 0 ? points : 10.5) * 20;
        const double line = lineHeight(p.pPr, points > 0 ? points : 10.5);
        // A page break before anything else puts the whole paragraph on the next page.
        size_t first = 0;
        // Skips leading zero-width items; only a page break found at the first visible item counts
        // as a break before the paragraph.
        while (first < p.items.size() && p.items[first].width() == 0)
            ++first;
        const bool breakFirst = first < p.items.size() && p.items[first].kind == TInlineKind::Break
                             && p.items[first].brk == TBreakKind::Page;
        if (place) {
            // pageBreakBefore has no effect at the top of a page, while a leading page break
            // always breaks, even at the top.
            if ((breakFirst || styles.paragraphProperty(p.pPr, "w:pageBreakBefore")) && (y > 0 || breakFirst))
                newPage();
            // If the spacing before plus the first line would overflow, the paragraph moves on; an
            // empty page (y 0) always takes it, so an oversized paragraph cannot loop.
            if (y > 0 && y + before + line > section.height)
                newPage();
            // The page recorded is where the first line lands, after any breaks above.
            pages.insert(&p, shown);
            y += before;
        }
        double height = before + after;
        // The first-line indent opens the first line's width and can push text onto an extra line;
        // negative (hanging) values count as 0.
        double run = std::max(0.0, ind.attribute("w:firstLine").as_double(0)); // width of the current line
        // Field depth: text between a field's begin and its separator is instruction text and is
        // skipped.
        int inCode = 0;
        // Adds a line to the measured height and, when placing, puts it on this page or the next;
        // a line taller than a page is still placed whole at the top of a new one.
        auto addLine = [&](double h) {
            height += h;
            if (place) {
                if (y > 0 && y + h > section.height)
                    newPage();
                y += h;
            }
        };
        auto flush = [&]() {
            // Lines the pending text fills, at least 1 so an empty line still counts. Example: run
            // 9000 in 8306 available gives 2, and the 1e-9 keeps exactly 8306 at 1.
            const int lines = std::max(1, int(std::ceil(run / available - 1e-9)));
            for (int i = 0; i < lines; ++i)
                addLine(line);
            run = 0;
        };
        // A leading page break was already handled above, so the loop starts after it.
        for (size_t i = breakFirst ? first + 1 : 0; i < p.items.size(); ++i) {
            const TInline &it = p.items[i];
            // FieldSeparate ends the instruction part; the field's result after it is measured
            // like ordinary text.
            if (it.kind == TInlineKind::FieldBegin)
                ++inCode;
            else if (it.kind == TInlineKind::FieldSeparate && inCode > 0)
                --inCode;
            if (inCode > 0)
                continue;
            switch (it.kind) {
            case TInlineKind::Text:
                for (QChar c : it.text)
                    run += wide(c) ? em : em * 0.5;
                break;
            case TInlineKind::Tab:
                // A tab counts as two ems, regardless of tab stops.
                run += em * 2;
                break;
            case TInlineKind::Break:
                // Every break ends the current line; a page break then also starts a page, but
                // only when placing.
                flush();
                if (it.brk == TBreakKind::Page && place)
                    newPage();
                break;
            case TInlineKind::Object:
                // A drawing gets a line of its own, its extent height converted from EMU to twips
                // at 635 per twip; any other object takes one em of the line.
                if (it.xml && !std::strcmp(it.xml.name(), "w:drawing")) {
                    const pugi::xml_node extent = it.xml.first_child().child("wp:extent");
                    addLine(extent.attribute("cy").as_double(0) / 635.0);
                } else {
                    run += em;
                }
                break;
            default:
                break;
            }
        }
        // The last line is flushed here, so a paragraph with no items still counts one line.
        flush();
        // Spacing after is capped at the page height, so it never breaks a page by itself.
        if (place)
            y = std::min(y + after, section.height);
        return height;
    }

    // Row height is the larger of w:trHeight and the tallest cell, measured with paragraph in
    // measuring mode so nothing is placed twice. Every paragraph in the row, nested ones included,
    // is recorded on the page where the row starts.
    void table(const TTable &t)
    {
        // A column count below 1 becomes 1, so the share computed below never divides by zero.
        const int columns = std::max(1, t.columnCount());
        for (const auto &row : t.rows) {
            double height = std::abs(row->trPr.child("w:trHeight").attribute("w:val").as_double(0));
            for (const auto &cell : row->cells) {
                double cellWidth = cell->tcPr.child("w:tcW").attribute("w:w").as_double(0);
                // Missing widths, or widths in units other than dxa, fall back to a share of the
                // section width by grid span: 2 of 4 columns in 8306 twips give 4153.
                if (cellWidth <= 0 || std::strcmp(cell->tcPr.child("w:tcW").attribute("w:type").value(), "dxa") != 0)
                    cellWidth = section.width * cell->gridSpan() / columns;
                double h = 0;
                std::function<void(const TBlockList &)> measure = [&](const TBlockList &list) {
                    for (const auto &b : list) {
                        // Paragraphs are measured 216 twips narrower than the cell; a nested table
                        // is not measured but counts 400 twips per row.
                        if (const TParagraph *cp = const_cast<TBlock &>(*b).asParagraph())
                            h += paragraph(*cp, cellWidth - 216, false);
                        else if (TWrapperBlock *w = const_cast<TBlock &>(*b).asWrapper())
                            measure(w->blocks);
                        else if (TTable *inner = const_cast<TBlock &>(*b).asTable())
                            h += 400.0 * double(inner->rows.size());
                    }
                };
                measure(cell->blocks);
                height = std::max(height, h);
            }
            // A row that does not fit moves whole to a new page, unless it already starts the
            // page.
            if (y > 0 && y + height > section.height)
                newPage();
            std::function<void(const TBlockList &)> note = [&](const TBlockList &list) {
                for (const auto &b : list) {
                    if (const TParagraph *cp = const_cast<TBlock &>(*b).asParagraph())
                        pages.insert(cp, shown);
                    else if (TWrapperBlock *w = const_cast<TBlock &>(*b).asWrapper())
                        note(w->blocks);
                    else if (TTable *inner = const_cast<TBlock &>(*b).asTable())
                        for (const auto &r : inner->rows)
                            for (const auto &c : r->cells)
                                note(c->blocks);
                }
            };
            for (const auto &cell : row->cells)
                note(cell->blocks);
            y += height;
            // A row taller than the rest of the page spills over: each extra page takes a full
            // page height, and y ends at the remainder. Example: height 30000 from y 0 on a 13958
            // page ends on the third page with y 2084.
            while (y > section.height) {
                newPage();
                y = std::max(0.0, height - section.height);
                height -= section.height;
            }
        }
    }
};

} // namespace

// Runs two passes over the main story: collect builds the section list, and walk places content.
// Wrapper blocks are descended into in both passes, but tables are not searched for section ends.
// m_pageCount is the physical page reached at the end.
TPageEstimator::TPageEstimator(TDocxDocument &document)
{
    TStory &main = document.main();
    // The sections in order: each paragraph that ends one, then the last.
    std::vector<Section> sections;
    std::function<void(const TBlockList &)> collect = [&](const TBlockList &list) {
        for (const auto &b : list) {
            if (const TParagraph *p = const_cast<TBlock &>(*b).asParagraph()) {
                if (p->endsSection())
                    sections.push_back(sectionOf(p->sectPr()));
            } else if (TWrapperBlock *w = const_cast<TBlock &>(*b).asWrapper()) {
                collect(w->blocks);
            }
        }
    };
    collect(main.blocks);
    // The final sectPr always closes the list, so sections has at least one entry and sections[0]
    // exists.
    sections.push_back(sectionOf(main.finalSectPr));

    Layout layout{document.styles(), m_pages, 1, 1, 0, Section()};
    size_t current = 0;
    layout.startSection(sections[0], true);
    std::function<void(const TBlockList &)> walk = [&](const TBlockList &list) {
        for (const auto &b : list) {
            if (const TParagraph *p = const_cast<TBlock &>(*b).asParagraph()) {
                layout.paragraph(*p, layout.section.width, true);
                // The section switches only after the paragraph that ends it is placed, so that
                // paragraph belongs to the section it ends; the bound keeps the final section in
                // force.
                if (p->endsSection() && current + 1 < sections.size())
                    layout.startSection(sections[++current], false);
            } else if (TTable *t = const_cast<TBlock &>(*b).asTable()) {
                layout.table(*t);
            } else if (TWrapperBlock *w = const_cast<TBlock &>(*b).asWrapper()) {
                walk(w->blocks);
            }
        }
    };
    walk(main.blocks);
    m_pageCount = layout.page;
}
