/*
 * Writes an edited QTextDocument view back into the main story of a DocxDocument, reusing the
 * model's blocks wherever the view still refers to them. apply moves every block of the story into
 * a pool keyed by its address, then walks the view's frames, tables and blocks and takes each
 * block back out of the pool through the references that TWordViewItems stores in the view's
 * formats. Paragraphs whose view blocks are dirty or whose formats differ get new items and
 * properties from the view's fragments. New paragraphs, tables and unknown frames are built fresh.
 * Whatever is still pooled at the end is dropped, and apply returns the changed model objects.
 */
#include "WordViewSync.h"

#include "WordLineBox.h"

#include "WordViewBuilder.h"

#include "platform/word/DocxDocument.h"
#include "platform/word/RunFormat.h"
#include "platform/word/StoryEdit.h"
#include "platform/word/StyleSheet.h"
#include "platform/word/XmlOrder.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <cmath>
#include <cstring>

using namespace WordView;

namespace {


// Turns a run toggle on as a bare element with no w:val, or off with w:val="0", dropping any value
// it had before.
void setToggle(pugi::xml_node rPr, const char *name, bool on)
{
    pugi::xml_node n = XmlOrder::ensureChild(rPr, name);
    n.remove_attribute("w:val");
    if (!on)
        n.append_attribute("w:val") = "0";
}

// Tolerance for comparing pixel lengths: half a pixel, so values rounded through twips (15 per
// pixel) still count as equal.
bool near(double a, double b) { return std::fabs(a - b) < 0.5; }

// Indents and line spacing the view shows differently from the model's paragraph.
bool sameIndents(const QTextBlockFormat &view, const QTextBlockFormat &model)
{
    // The first-line indent is read back through firstLineIndent, since the view's format may hold
    // a list label in place of the paragraph's own indent.
    return near(view.leftMargin(), model.leftMargin()) && near(view.rightMargin(), model.rightMargin())
        && near(TWordViewBuilder::firstLineIndent(view), model.textIndent());
}

// Types that differ match only when the view shows single spacing and the model asks for exactly
// 100% proportional; types that agree match when single, or when the heights are within 0.01.
bool sameLineSpacing(const QTextBlockFormat &view, const QTextBlockFormat &model)
{
    const int type = view.lineHeightType();
    if (type != model.lineHeightType())
        return type == QTextBlockFormat::SingleHeight && model.lineHeightType() == QTextBlockFormat::ProportionalHeight
            && std::fabs(model.lineHeight() - 100) < 0.01;
    return type == QTextBlockFormat::SingleHeight || std::fabs(view.lineHeight() - model.lineHeight()) < 0.01;
}

// Gives (list id, level) for a list paragraph and (0, 0) otherwise, so a stray level on a block
// with no list never counts as a difference.
std::pair<int, int> viewNumbering(const QTextBlockFormat &bf)
{
    const int id = bf.intProperty(NumId);
    return id > 0 ? std::pair{id, bf.intProperty(NumLevel)} : std::pair{0, 0};
}

// The colour of a view's characters; invalid for automatic.
QColor viewColor(const QTextCharFormat &f)
{
    // A format with no foreground, or with an empty brush, is treated as the automatic colour.
    if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
        return QColor();
    return f.foreground().color();
}

// Block data created here starts dirty so the block is regenerated on the next sync; the
// const_cast is needed because setUserData is not const, and the document takes ownership of the
// data.
TWordBlockData *dataOf(const QTextBlock &b)
{
    auto *d = static_cast<TWordBlockData *>(b.userData());
    if (!d) {
        d = new TWordBlockData;
        d->clean = false;
        const_cast<QTextBlock &>(b).setUserData(d);
    }
    return d;
}

} // namespace

TWordViewSync::TWordViewSync(TDocxDocument &document, TWordFormats &formats, const TWordViewItems &items)
    : m_document(document), m_formats(formats), m_items(items)
{
}

// A block with no data counts as changed, because the view adds data only to blocks it has synced
// or built.
bool TWordViewSync::hasChanges(QTextDocument *view)
{
    for (QTextBlock b = view->begin(); b.isValid(); b = b.next()) {
        const auto *d = static_cast<const TWordBlockData *>(b.userData());
        if (!d || !d->clean)
            return true;
    }
    return false;
}

// Returns at once with an empty set when every block is clean, which leaves the model untouched.
// All per-sync state is reset first, because pool keys and used marks are block addresses that are
// only valid for a single pass.
QSet<const void *> TWordViewSync::apply(QTextDocument *view)
{
    if (!hasChanges(view))
        return {};
    m_pool.clear();
    m_original.clear();
    m_used.clear();
    m_changed.clear();
    m_lastSplit.clear();
    m_runCache.clear();
    m_emitted.clear();

    TStory &story = m_document.main();
    // After harvest the story's lists are empty and every block, nested ones included, sits in
    // m_pool until frameBlocks takes it back.
    harvest(story.blocks);
    story.blocks = frameBlocks(view->rootFrame()->begin(), nullptr, nullptr);
    // The story must end with a paragraph, so one is added when the view ends with a table or
    // frame or is empty.
    if (story.blocks.empty() || story.blocks.back()->kind() != TBlock::Paragraph)
        story.blocks.push_back(std::make_unique<TParagraph>());
    BlockList::adopt(story.blocks, nullptr, nullptr);

    // A section break goes with the last of the paragraphs split from the one that had it.
    for (auto &[origin, last] : m_lastSplit) {
        auto *o = const_cast<TParagraph *>(origin);
        const pugi::xml_node sect = o->pPr ? o->pPr.child("w:sectPr") : pugi::xml_node();
        if (!sect)
            continue;
        if (!last->pPr)
            last->pPr = m_document.store().create("w:pPr");
        last->pPr.append_copy(sect);
        XmlOrder::sort(last->pPr);
        // The origin gets a copy of its properties without the section break instead of having its
        // own node edited, and both paragraphs are reported as changed.
        pugi::xml_node without = m_document.store().copy(o->pPr);
        without.remove_child(without.child("w:sectPr"));
        o->pPr = without;
        m_changed.insert(o);
        m_changed.insert(last);
    }

    // What is left in the pool was removed by the user.
    m_pool.clear();
    story.structureChanged();
    // Every block is marked clean only once the model matches, so the next hasChanges sees no work
    // until the user edits again.
    for (QTextBlock b = view->begin(); b.isValid(); b = b.next())
        dataOf(b)->clean = true;
    return m_changed;
}

// Records each list's order before emptying it, so asBefore and restoreList can compare with it or
// rebuild it later. Cells and wrapper contents are harvested before their owner is moved, while
// the owner is still reachable through the list.
void TWordViewSync::harvest(TBlockList &list)
{
    // Keyed by the list's address, which stays valid because lists live inside blocks that are
    // moved by pointer and never copied.
    auto &order = m_original[&list];
    for (auto &b : list) {
        order.push_back(b.get());
        if (TTable *t = b->asTable()) {
            for (auto &r : t->rows)
                for (auto &c : r->cells)
                    harvest(c->blocks);
        } else if (TWrapperBlock *w = b->asWrapper()) {
            harvest(w->blocks);
        }
        const TBlock *key = b.get();
        m_pool[key] = std::move(b);
    }
    list.clear();
}

// True only when the list holds the same blocks in the same order as when it was harvested; a list
// that was never harvested compares as changed.
bool TWordViewSync::asBefore(const TBlockList &list) const
{
    const auto it = m_original.find(const_cast<TBlockList *>(&list));
    if (it == m_original.end() || it->second.size() != list.size())
        return false;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() != it->second[i])
            return false;
    return true;
}

// Puts a list back in its harvested order from the pool, skipping blocks already taken elsewhere
// in the view, and restores their own contents the same way.
void TWordViewSync::restoreList(TBlockList &list)
{
    const auto it = m_original.find(&list);
    if (it == m_original.end())
        return;
    for (const TBlock *b : it->second)
        if (std::unique_ptr<TBlock> back = take(b)) {
            restoreContents(back.get());
            list.push_back(std::move(back));
        }
}

void TWordViewSync::restoreContents(TBlock *block)
{
    if (TTable *t = block->asTable()) {
        for (auto &r : t->rows)
            for (auto &c : r->cells)
                restoreList(c->blocks);
    } else if (TWrapperBlock *w = block->asWrapper()) {
        restoreList(w->blocks);
    }
}

// Removes the block from the pool and hands it over; null when it was never harvested or has
// already been taken.
std::unique_ptr<TBlock> TWordViewSync::take(const void *block)
{
    const auto it = m_pool.find(static_cast<const TBlock *>(block));
    if (it == m_pool.end())
        return nullptr;
    std::unique_ptr<TBlock> out = std::move(it->second);
    m_pool.erase(it);
    return out;
}

// Builds the model blocks of one frame's children. ownerWrapper and ownerCell are passed down so
// nested content is adopted by the right owner. The children are copied out first because a
// paragraph may span several following blocks, which the loop consumes by moving i ahead.
TBlockList TWordViewSync::frameBlocks(QTextFrame::iterator it, TBlock *ownerWrapper, TCell *ownerCell)
{
    struct Child
    {
        QTextFrame *frame;
        QTextBlock block;
    };
    std::vector<Child> children;
    for (; !it.atEnd(); ++it)
        children.push_back({it.currentFrame(), it.currentBlock()});

    TBlockList out;
    // The paragraph last placed in this list; a new paragraph with no source of its own copies its
    // properties.
    TParagraph *previous = nullptr;
    for (size_t i = 0; i < children.size(); ++i) {
        if (QTextFrame *frame = children[i].frame) {
            if (auto *table = qobject_cast<QTextTable *>(frame)) {
                if (std::unique_ptr<TBlock> t = tableFrom(table, ownerCell))
                    out.push_back(std::move(t));
                continue;
            }
            auto *wrapper = m_items.object<TWrapperBlock>(frame->frameFormat(), FrameRef);
            std::unique_ptr<TBlock> w;
            // A wrapper is reused only once per sync and only if the pooled block really is a
            // wrapper; the view can hold a copy of a frame that points at the same model object.
            if (wrapper && !m_used.contains(wrapper) && (w = take(wrapper)) && w->kind() == TBlock::Wrapper) {
                m_used.insert(wrapper);
                TWrapperBlock *wb = w->asWrapper();
                wb->blocks = frameBlocks(frame->begin(), wb, ownerCell);
                if (wb->blocks.empty())
                    wb->blocks.push_back(std::make_unique<TParagraph>());
                BlockList::adopt(wb->blocks, wb, ownerCell);
                if (!asBefore(wb->blocks))
                    m_changed.insert(wb);
                out.push_back(std::move(w));
            } else {
                // A block taken but not usable here goes back into the pool, so it can still be
                // restored elsewhere or dropped at the end.
                if (w)
                    m_pool[w.get()] = std::move(w);
                // A frame the model does not know: its content joins this list.
                TBlockList inner = frameBlocks(frame->begin(), ownerWrapper, ownerCell);
                for (auto &b : inner)
                    out.push_back(std::move(b));
            }
            continue;
        }
        const QTextBlock block = children[i].block;
        if (!block.isValid())
            continue;
        // A paragraph and the blocks continuing it after page breaks.
        std::vector<QTextBlock> group{block};
        // Blocks flagged ContinuesParagraph are the view's pieces of one model paragraph broken by
        // page breaks; they are gathered so they become a single paragraph again.
        while (i + 1 < children.size() && !children[i + 1].frame && children[i + 1].block.isValid()
               && children[i + 1].block.blockFormat().boolProperty(ContinuesParagraph))
            group.push_back(children[++i].block);
        // The group counts as clean only if every piece has data and is marked clean.
        bool clean = true;
        for (const QTextBlock &b : group) {
            const auto *d = static_cast<const TWordBlockData *>(b.userData());
            clean = clean && d && d->clean;
        }
        const QTextBlockFormat bf = block.blockFormat();
        TWordBlockData *data = static_cast<TWordBlockData *>(block.userData());

        // A placeholder block brings back its model block exactly as harvested, contents included,
        // but only the first time it appears.
        if (auto *opaque = m_items.object<TBlock>(bf, OpaqueRef)) {
            if (!m_used.contains(opaque)) {
                if (std::unique_ptr<TBlock> o = take(opaque)) {
                    m_used.insert(opaque);
                    restoreContents(o.get()); // a table shown as a placeholder comes back whole
                    out.push_back(std::move(o));
                }
            }
            QString rest = block.text();
            rest.remove(QChar::ObjectReplacementCharacter);
            // A placeholder with no other text on a single block adds nothing more; any other text
            // becomes a separate paragraph with default properties.
            if (rest.trimmed().isEmpty() && group.size() == 1)
                continue;
            // Text typed beside a placeholder becomes a paragraph of its own.
            auto np = std::make_unique<TParagraph>();
            regenerate(np.get(), group, pugi::xml_node());
            previous = np.get();
            out.push_back(std::move(np));
            continue;
        }
        // The paragraph recorded in the block's data takes precedence over the one named in the
        // format, since the data follows the block while formats can be copied.
        auto *ref = data && data->para ? data->para : m_items.object<TParagraph>(bf, ParaRef);
        // A clean single empty block tied to no paragraph is skipped, since it adds nothing to the
        // model.
        if (!ref && clean && group.size() == 1 && block.length() <= 1)
            continue; // an empty block the view keeps beside a table or frame
        std::unique_ptr<TBlock> kept;
        // A reference that resolves to a non-paragraph is left in the pool and the block is
        // treated as a new paragraph.
        if (ref && !m_used.contains(ref) && (kept = take(ref)) && kept->kind() != TBlock::Paragraph) {
            m_pool[kept.get()] = std::move(kept); // not a paragraph: leave it where it was
            kept.reset();
        }
        TParagraph *p = nullptr;
        if (kept) {
            m_used.insert(ref);
            p = kept->asParagraph();
            // A kept paragraph is regenerated only when the view edited it or its format no longer
            // matches the model, so untouched paragraphs keep their items unchanged.
            if (!clean || !formatMatches(block, p, m_formats))
                regenerate(p, group, p->pPr);
            out.push_back(std::move(kept));
        } else {
            // A new paragraph: split from `ref` when that one is here, otherwise after `previous`.
            const bool split = ref && m_used.contains(ref);
            // A referenced paragraph already used means this block was split from it (or copied);
            // otherwise the new paragraph inherits from the previous one in this list, or gets
            // empty properties when there is none.
            TParagraph *origin = split ? ref : previous;
            auto np = std::make_unique<TParagraph>();
            pugi::xml_node pPr;
            // The section break is removed from the copy so a split never duplicates it; apply
            // later moves it to the last split paragraph.
            if (origin && origin->pPr) {
                pPr = m_document.store().copy(origin->pPr);
                pPr.remove_child(pPr.child("w:sectPr"));
            }
            regenerate(np.get(), group, pPr);
            // Each split from the same origin overwrites the entry, so the last new paragraph in
            // view order is the one that ends up with the section break.
            if (split)
                m_lastSplit[ref] = np.get();
            p = np.get();
            out.push_back(std::move(np));
        }
        previous = p;
        // Every piece of the group now points at its model paragraph, so the next sync finds it
        // through the block data.
        for (const QTextBlock &b : group)
            dataOf(b)->para = p;
    }
    return out;
}

// Compares only what the view can change on a paragraph: style (when the view names one),
// alignment, list numbering, indents and line spacing.
bool TWordViewSync::formatMatches(const QTextBlock &block, TParagraph *para, TWordFormats &formats)
{
    const QTextBlockFormat bf = block.blockFormat();
    const QString style = bf.stringProperty(StyleId);
    if (!style.isEmpty() && style != formats.styleId(para->pPr))
        return false;
    // The model's alignment value 4 is compared as 3, the same mapping paragraphProperties uses.
    int model = formats.alignment(para->pPr);
    if (model == 4)
        model = 3;
    if (TWordFormats::alignmentOf(bf.alignment()) != model)
        return false;
    if (viewNumbering(bf) != formats.numbering(para->pPr))
        return false;
    const QTextBlockFormat look = formats.blockFormat(para->pPr);
    return sameIndents(bf, look) && sameLineSpacing(bf, look);
}

// Works copy-on-write: writable copies the base properties, or creates w:pPr, the first time
// something must change, so an unchanged paragraph keeps returning the node it was given.
pugi::xml_node TWordViewSync::paragraphProperties(pugi::xml_node pPr, const QTextBlock &block)
{
    bool copied = false;
    auto writable = [&]() {
        if (!copied) {
            pPr = pPr ? m_document.store().copy(pPr) : m_document.store().create("w:pPr");
            copied = true;
        }
        return pPr;
    };
    const QTextBlockFormat bf = block.blockFormat();
    const QString style = bf.stringProperty(StyleId);
    // A style the view names is applied only if the style sheet knows it; choosing the default
    // style removes w:pStyle altogether.
    if (!style.isEmpty() && style != m_formats.styleId(pPr) && m_formats.styles().style(style)) {
        if (style == m_formats.styles().defaultStyleId())
            XmlOrder::removeChildren(writable(), "w:pStyle");
        else
            XmlOrder::setAttr(XmlOrder::ensureChild(writable(), "w:pStyle"), "w:val", style.toUtf8().constData());
        // A heading chosen in the editor is the style's heading: no outline level of the paragraph's own.
        XmlOrder::removeChildren(pPr, "w:outlineLvl");
    }
    int model = m_formats.alignment(pPr);
    if (model == 4)
        model = 3;
    const int view = TWordFormats::alignmentOf(bf.alignment());
    if (view != model)
        RunFormat::setAlignment(writable(), view);

    // List numbering chosen or taken away in the editor.
    const std::pair<int, int> numbering = viewNumbering(bf);
    // The old w:numPr is always removed. A new one is written when the view has a list, or when
    // the style would still number the paragraph; in that case it is written with numId 0 and no
    // ilvl. For example, view (0, 0) on a paragraph whose style numbers it gives w:numPr with
    // w:numId 0.
    if (numbering != m_formats.numbering(pPr)) {
        pugi::xml_node p = writable();
        XmlOrder::removeChildren(p, "w:numPr");
        if (numbering.first > 0 || m_formats.numbering(p).first > 0) {
            // A paragraph whose style numbers it says "no list" with list 0.
            pugi::xml_node numPr = XmlOrder::ensureChild(p, "w:numPr");
            if (numbering.first > 0)
                numPr.append_child("w:ilvl").append_attribute("w:val") = numbering.second;
            numPr.append_child("w:numId").append_attribute("w:val") = numbering.first;
        }
    }

    // Indents and line spacing, compared with what the paragraph's properties give now.
    const QTextBlockFormat look = m_formats.blockFormat(pPr);
    if (!sameIndents(bf, look)) {
        pugi::xml_node ind = XmlOrder::ensureChild(writable(), "w:ind");
        // Every other form of indent is cleared first so none of them can override the plain twip
        // values written below.
        for (const char *a : {"w:start", "w:end", "w:leftChars", "w:rightChars", "w:startChars", "w:endChars",
                              "w:firstLineChars", "w:hangingChars", "w:firstLine", "w:hanging"})
            ind.remove_attribute(a);
        // View pixels are turned into twips at 15 per pixel (1440 per inch over 96 pixels); for
        // example, a 32 px left margin is written as w:left 480.
        XmlOrder::setAttr(ind, "w:left", qRound(bf.leftMargin() * 15));
        XmlOrder::setAttr(ind, "w:right", qRound(bf.rightMargin() * 15));
        const double first = TWordViewBuilder::firstLineIndent(bf);
        // A negative first-line indent is written as w:hanging, so -24 px becomes w:hanging 360.
        if (first < 0) {
            XmlOrder::setAttr(ind, "w:hanging", qRound(-first * 15));
        } else {
            XmlOrder::setAttr(ind, "w:firstLine", qRound(first * 15));
            // An indent given in characters stays one when the characters' size changes.
            if (const int chars = bf.intProperty(FirstLineChars); chars > 0)
                XmlOrder::setAttr(ind, "w:firstLineChars", chars);
        }
    }
    // Spacing is compared on the format withWordSpacing gives, the same form the model's look is
    // compared in.
    const QTextBlockFormat own = TWordLineBox::withWordSpacing(bf);
    if (!sameLineSpacing(own, look)) {
        pugi::xml_node spacing = XmlOrder::ensureChild(writable(), "w:spacing");
        switch (own.lineHeightType()) {
        case QTextBlockFormat::FixedHeight:
        case QTextBlockFormat::MinimumHeight:
            XmlOrder::setAttr(spacing, "w:line", qRound(own.lineHeight() * 15));
            XmlOrder::setAttr(spacing, "w:lineRule", own.lineHeightType() == QTextBlockFormat::FixedHeight ? "exact" : "atLeast");
            break;
        case QTextBlockFormat::ProportionalHeight:
            // Proportional heights are percentages and w:line counts 240ths of a line, so 150%
            // becomes 360 with the auto rule.
            XmlOrder::setAttr(spacing, "w:line", qRound(own.lineHeight() * 2.4));
            XmlOrder::setAttr(spacing, "w:lineRule", "auto");
            break;
        default:
            // Single spacing is written out as 240 auto, so it replaces whatever spacing the style
            // gives.
            XmlOrder::setAttr(spacing, "w:line", 240);
            XmlOrder::setAttr(spacing, "w:lineRule", "auto");
            break;
        }
    }
    return pPr;
}

// Returns baseRPr itself when the view's characters look as the base would, so unedited runs keep
// their properties node. Otherwise it returns a changed copy that is shared between runs with the
// same base, paragraph and look.
pugi::xml_node TWordViewSync::runProperties(pugi::xml_node baseRPr, pugi::xml_node pPr, const QTextCharFormat &f)
{
    const TRunLook base = m_formats.look(baseRPr, pPr);
    // The view's font list is compared with the base's ASCII font, followed by its East Asian font
    // when that differs, since that is how the base look appears as font families.
    QStringList built{base.ascii};
    if (base.eastAsia != base.ascii)
        built << base.eastAsia;
    const QStringList families = f.fontFamilies().toStringList();
    const bool fontChanged = !families.isEmpty() && families != built;
    const double size = f.fontPointSize();
    const bool sizeChanged = size > 0 && std::fabs(size - base.size) > 0.01;
    const bool bold = f.fontWeight() >= QFont::DemiBold;
    const bool italic = f.fontItalic(), underline = f.fontUnderline(), strike = f.fontStrikeOut();
    const int vertical = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                       : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? 2 : 0;
    const QColor color = viewColor(f);
    const bool colorChanged = color.isValid() != base.color.isValid() || (color.isValid() && color.rgb() != base.color.rgb());
    // Every property the view can show is compared; when none differ the base is reused unchanged.
    if (!fontChanged && !sizeChanged && bold == base.bold && italic == base.italic && underline == base.underline
        && strike == base.strike && vertical == base.vertical && !colorChanged)
        return baseRPr;

    // The key joins the base node's address, the look and the paragraph's address, so runs of one
    // sync with the same base and edit share one copy; the cache is cleared at each apply, while
    // the addresses are still live.
    const QByteArray key = QByteArray::number(quintptr(baseRPr.internal_object())) + '|' + families.join(u',').toUtf8() + '|'
        + QByteArray::number(size) + '|' + char('0' + bold) + char('0' + italic) + char('0' + underline) + char('0' + strike)
        + char('0' + vertical) + '|' + (color.isValid() ? color.name().toLatin1() : QByteArray("auto")) + '|'
        + QByteArray::number(quintptr(pPr.internal_object()));
    const auto cached = m_runCache.constFind(key);
    if (cached != m_runCache.cend())
        return cached.value();

    // The base is copied, or a new w:rPr created, so other runs that share the base node are not
    // changed.
    pugi::xml_node r = baseRPr ? m_document.store().copy(baseRPr) : m_document.store().create("w:rPr");
    if (fontChanged)
        RunFormat::setFontName(r, families.first());
    if (sizeChanged)
        RunFormat::setSize(r, size);
    if (bold != base.bold)
        RunFormat::setBold(r, bold);
    if (italic != base.italic) {
        // Italic is set for both complex-script and ordinary text, so both kinds of text show the
        // same italic state.
        setToggle(r, "w:i", italic);
        setToggle(r, "w:iCs", italic);
    }
    if (underline != base.underline)
        XmlOrder::setAttr(XmlOrder::ensureChild(r, "w:u"), "w:val", underline ? "single" : "none");
    if (strike != base.strike)
        setToggle(r, "w:strike", strike);
    if (vertical != base.vertical) {
        RunFormat::setSuperscript(r, vertical == 1);
        RunFormat::setSubscript(r, vertical == 2);
    }
    if (colorChanged) {
        pugi::xml_node c = XmlOrder::ensureChild(r, "w:color");
        // Theme attributes are removed so the explicit value is the one that holds; QColor::name
        // gives "#rrggbb", written as the upper-case hex after the hash, or "auto".
        for (const char *a : {"w:themeColor", "w:themeShade", "w:themeTint"})
            c.remove_attribute(a);
        XmlOrder::setAttr(c, "w:val", color.isValid() ? color.name().mid(1).toUpper().toLatin1().constData() : "auto");
    }
    m_runCache.insert(key, r);
    return r;
}

// Rebuilds a paragraph's properties and items from one or more view blocks, taking the properties
// from the first block. Objects known to the view are copied back as their original items, and
// text is split into text, tab and line-break items, each with its run properties.
void TWordViewSync::regenerate(TParagraph *para, const std::vector<QTextBlock> &blocks, pugi::xml_node basePPr)
{
    const pugi::xml_node pPr = paragraphProperties(basePPr, blocks.front());
    TStory &story = m_document.main();
    pugi::xml_node markRPr;
    bool markRead = false;
    std::vector<TInline> items;

    for (const QTextBlock &block : blocks)
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat f = frag.charFormat();
        const QString text = frag.text();
        const int ref = f.hasProperty(ItemRef) ? f.intProperty(ItemRef) : -1;
        const TWordViewItems::Entry *entry = m_items.entry(ref);
        const int type = f.objectType();
        // Pictures, hidden objects and labels carry no text of their own; each object character
        // brings back the items its entry holds.
        if (f.isImageFormat() || type == HiddenObject || type == LabelObject) {
            if (!entry)
                continue; // a placeholder, or an object the model does not know
            for (QChar ch : text) {
                if (ch != QChar::ObjectReplacementCharacter)
                    continue;
                // m_emitted covers the whole sync, so a hidden object whose character appears more
                // than once, for example after a copy, is written only the first time.
                if (type == HiddenObject) {
                    // Bookmarks, field codes and the like go where their character went, once.
                    if (m_emitted.contains(ref))
                        continue;
                    m_emitted.insert(ref);
                }
                items.insert(items.end(), entry->items.begin(), entry->items.end());
            }
            continue;
        }
        // Text keeps the run properties of the item it came from; typed text with no entry takes
        // those of the paragraph mark, which are read at most once for each paragraph.
        pugi::xml_node base;
        if (entry && !entry->items.empty()) {
            base = entry->items.front().rPr;
        } else {
            if (!markRead) {
                markRPr = StoryEdit::runPropsFromMark(story, pPr.child("w:rPr"));
                markRead = true;
            }
            base = markRPr;
        }
        const pugi::xml_node rPr = runProperties(base, pPr, f);
        QString run;
        auto flush = [&]() {
            if (run.isEmpty())
                return;
            TInline t;
            t.kind = TInlineKind::Text;
            t.text = run;
            t.rPr = rPr;
            items.push_back(std::move(t));
            run.clear();
        };
        // Each fragment shares one rPr, so a fragment that holds tabs or breaks becomes several
        // items with the same properties.
        for (QChar ch : text) {
            if (ch == u'\t') {
                flush();
                TInline t;
                t.kind = TInlineKind::Tab;
                t.rPr = rPr;
                items.push_back(t);
            } else if (ch == QChar::LineSeparator || ch == u'\n' || ch == QChar::ParagraphSeparator) {
                flush();
                TInline b;
                b.kind = TInlineKind::Break;
                b.brk = TBreakKind::Line;
                b.rPr = rPr;
                items.push_back(b);
            } else if (ch.unicode() < 0x20 || ch == QChar::ObjectReplacementCharacter || ch.unicode() == 0xFFFE
                       || ch.unicode() == 0xFFFF) {
                continue; // characters a document cannot hold as text
            } else {
                run += ch;
            }
        }
        flush();
    }
    // The paragraph is always reported as changed once regenerated, even if the resulting items
    // are the same as before.
    para->pPr = pPr;
    para->items = std::move(items);
    para->changed();
    m_changed.insert(para);
}

// Reuses a table only when the view's table refers to it, it has not been used yet in this sync,
// and its grid has the same shape the builder gave it; otherwise a new table is made.
std::unique_ptr<TBlock> TWordViewSync::tableFrom(QTextTable *view, TCell *ownerCell)
{
    auto *ref = m_items.object<TTable>(view->format(), TableRef);
    std::unique_ptr<TBlock> kept;
    // A copy of some of a table's cells carries the table too: it is a table of its own.
    if (!ref || m_used.contains(ref) || !(kept = take(ref)) || kept->kind() != TBlock::Table
        || !sameGrid(view, kept->asTable())) {
        if (kept)
            m_pool[kept.get()] = std::move(kept);
        return newTable(view, ownerCell);
    }
    m_used.insert(ref);
    TTable *t = kept->asTable();
    auto restore = [&](TCell *cell) { restoreList(cell->blocks); };
    for (size_t r = 0; r < t->rows.size(); ++r) {
        // col tracks the grid column where each model cell starts, beginning after the row's
        // w:gridBefore and moving on by each cell's span.
        int col = std::atoi(t->rows[r]->trPr.child("w:gridBefore").attribute("w:val").value());
        for (auto &c : t->rows[r]->cells) {
            const int span = std::max(1, c->gridSpan());
            const QTextTableCell cell = int(r) < view->rows() && col < view->columns() ? view->cellAt(int(r), col) : QTextTableCell();
            // Contents come from the view only where a view cell starts at this row and column and
            // the model cell is not a vertical-merge continuation; other cells get their harvested
            // blocks back.
            if (!c->vMergeContinue() && cell.isValid() && cell.row() == int(r) && cell.column() == col)
                c->blocks = frameBlocks(cell.begin(), nullptr, c.get());
            else
                restore(c.get()); // a cell the view merged away keeps what it had
            if (c->blocks.empty() || c->blocks.back()->kind() != TBlock::Paragraph)
                c->blocks.push_back(std::make_unique<TParagraph>());
            BlockList::adopt(c->blocks, nullptr, c.get());
            // A cell whose list differs from the harvested one marks the whole table as changed.
            if (!asBefore(c->blocks))
                m_changed.insert(t); // its cells hold other paragraphs (moved, added or removed)
            col += span;
        }
    }
    return kept;
}

// Must count columns the same way the builder made the view, since any mismatch makes tableFrom
// build a new table.
bool TWordViewSync::sameGrid(QTextTable *view, const TTable *table)
{
    // Counted as the view was built: the grid's columns, or more where the rows reach further.
    int columns = 0;
    for (pugi::xml_node g = table->tblGrid.child("w:gridCol"); g; g = g.next_sibling("w:gridCol"))
        ++columns;
    for (const auto &r : table->rows) {
        int col = std::atoi(r->trPr.child("w:gridBefore").attribute("w:val").value());
        for (const auto &c : r->cells)
            col += std::max(1, c->gridSpan());
        columns = std::max(columns, col);
    }
    // A table with no columns is compared as one column, the minimum a view table has.
    return view->rows() == int(table->rows.size()) && view->columns() == std::max(columns, 1);
}

// Builds a table from the view alone: automatic width, single borders on every side and equal
// columns, with each view cell's spans written as gridSpan and vMerge.
std::unique_ptr<TTable> TWordViewSync::newTable(QTextTable *view, TCell *ownerCell)
{
    TNodeStore &store = m_document.store();
    auto t = std::make_unique<TTable>();
    t->tblPr = store.create("w:tblPr");
    pugi::xml_node w = t->tblPr.append_child("w:tblW");
    w.append_attribute("w:w") = 0;
    w.append_attribute("w:type") = "auto";
    pugi::xml_node borders = t->tblPr.append_child("w:tblBorders");
    for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(side);
        b.append_attribute("w:val") = "single";
        b.append_attribute("w:sz") = 4;
        b.append_attribute("w:space") = 0;
        b.append_attribute("w:color") = "auto";
    }
    // At least one column, so the width division below never divides by zero.
    const int columns = std::max(1, view->columns());
    // A table in a cell fits the cell, less the cell's margins; one in the body the text's width.
    int total = 8306;
    if (ownerCell) {
        const pugi::xml_node tcW = ownerCell->tcPr.child("w:tcW");
        const int cellWidth = std::atoi(tcW.attribute("w:w").value());
        if (!std::strcmp(tcW.attribute("w:type").value(), "dxa") && cellWidth > 0)
            total = std::max(cellWidth - 216, std::min(cellWidth, 120 * columns));
    }
    // Integer division, so up to columns - 1 twips of the total are not given to any column.
    const int colWidth = total / columns;
    t->tblGrid = store.create("w:tblGrid");
    for (int c = 0; c < columns; ++c)
        t->tblGrid.append_child("w:gridCol").append_attribute("w:w") = colWidth;
    for (int r = 0; r < view->rows(); ++r) {
        auto row = std::make_unique<TRow>();
        row->table = t.get();
        // c moves on by each view cell's column span, so a spanning cell is written once as a
        // single model cell with a wider w:tcW.
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = view->cellAt(r, c);
            const int span = cell.isValid() ? std::max(1, cell.columnSpan()) : 1;
            auto tc = std::make_unique<TCell>();
            tc->row = row.get();
            tc->tcPr = store.create("w:tcPr");
            pugi::xml_node tcW = tc->tcPr.append_child("w:tcW");
            tcW.append_attribute("w:w") = colWidth * span;
            tcW.append_attribute("w:type") = "dxa";
            if (span > 1)
                tc->tcPr.append_child("w:gridSpan").append_attribute("w:val") = span;
            // A vertically merged cell is written as w:vMerge restart in its first row and as a
            // bare w:vMerge in each row it covers after that.
            if (cell.isValid() && cell.rowSpan() > 1) {
                pugi::xml_node vm = tc->tcPr.append_child("w:vMerge");
                if (cell.row() == r)
                    vm.append_attribute("w:val") = "restart";
            }
            // Contents are read only where the view cell starts; covered positions keep no blocks
            // here and get the empty paragraph below.
            if (cell.isValid() && cell.row() == r && cell.column() == c)
                tc->blocks = frameBlocks(cell.begin(), nullptr, tc.get());
            // Each cell must end with a paragraph, so one is added when the cell is empty or ends
            // with a table.
            if (tc->blocks.empty() || tc->blocks.back()->kind() != TBlock::Paragraph)
                tc->blocks.push_back(std::make_unique<TParagraph>());
            BlockList::adopt(tc->blocks, nullptr, tc.get());
            row->cells.push_back(std::move(tc));
            c += span;
        }
        t->rows.push_back(std::move(row));
    }
    return t;
}
