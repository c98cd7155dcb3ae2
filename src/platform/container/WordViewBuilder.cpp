/*
 * Turns the parsed main story into a QTextDocument the page view edits. build resets the item
 * store and list counters, takes page margins from the final section, then walks the blocks
 * recursively: paragraphs become text blocks, tables become QTextTables, wrapper blocks become
 * invisible frames, and kept-as-is content becomes placeholder blocks. Every shown character and
 * every gathered run of unshown items carries a reference into TWordViewItems, so the source items
 * can be found again. The cursor, the fresh-block flag, the pending page break, the field stack,
 * the deletion depth and the previous paragraph's spacing data carry over from one call to the
 * next, so blocks must be built in document order. relabel numbers the list paragraphs afterwards
 * and can be run again on its own.
 */
#include "WordViewBuilder.h"

#include "TableNesting.h"
#include "WmfRenderer.h"
#include "WordFormats.h"

#include "platform/word/DocxDocument.h"
#include "platform/word/Story.h"
#include "platform/word/StyleSheet.h"

#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cstring>

using namespace WordView;

namespace {

// Compares the qualified name, prefix included; unnamed nodes such as text report an empty name
// and never match.
bool is(pugi::xml_node n, const char *name) { return std::strcmp(n.name(), name) == 0; }

// The first descendant element named `name` (iterative).
pugi::xml_node findDeep(pugi::xml_node root, const char *name)
{
    // Pre-order walk without recursion: go down to the first child, otherwise climb until an
    // ancestor has a next sibling, and stop on returning to `root`, so only descendants are
    // searched, never `root` itself.
    pugi::xml_node cur = root.first_child();
    while (cur && cur != root) {
        if (cur.type() == pugi::node_element && is(cur, name))
            return cur;
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        while (cur && cur != root && !cur.next_sibling())
            cur = cur.parent();
        // Reaching `root` here means its whole subtree has been visited.
        if (!cur || cur == root)
            break;
        cur = cur.next_sibling();
    }
    return {};
}

// Same walk as findDeep, but it collects the first text child of every matching element in
// document order; e.g. two m:t elements holding "x" and "+1" give "x+1".
QString textOf(pugi::xml_node root, const char *element)
{
    QString out;
    pugi::xml_node cur = root.first_child();
    while (cur && cur != root) {
        if (cur.type() == pugi::node_element && is(cur, element))
            out += QString::fromUtf8(cur.child_value());
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        while (cur && cur != root && !cur.next_sibling())
            cur = cur.parent();
        if (!cur || cur == root)
            break;
        cur = cur.next_sibling();
    }
    return out;
}

// "width:120pt;height:80.5pt" → points.
double styleLength(const QString &style, const QString &name)
{
    // The first part whose name matches wins; an unknown or missing unit is read as points, and a
    // missing name or an unparsable number gives 0. Example: "height:2in" gives 2 × 72 = 144.
    for (const QString &part : style.split(u';')) {
        const QString p = part.trimmed();
        if (!p.startsWith(name + u':'))
            continue;
        QString v = p.mid(name.size() + 1).trimmed();
        double factor = 1; // points
        if (v.endsWith(u"pt"))
            v.chop(2);
        else if (v.endsWith(u"in")) {
            v.chop(2);
            factor = 72;
        } else if (v.endsWith(u"cm")) {
            v.chop(2);
            factor = 72 / 2.54;
        } else if (v.endsWith(u"mm")) {
            v.chop(2);
            factor = 72 / 25.4;
        } else if (v.endsWith(u"px")) {
            v.chop(2);
            // CSS pixels at 96 per inch, 72 points per inch.
            factor = 0.75;
        }
        return v.toDouble() * factor;
    }
    return 0;
}

// Only exactly six hex digits give a colour; anything else, such as "auto", gives an invalid
// QColor, which the caller skips.
QColor hex(const char *v)
{
    const QByteArray s(v);
    bool ok = false;
    const uint rgb = s.toUInt(&ok, 16);
    return ok && s.size() == 6 ? QColor::fromRgb(rgb) : QColor();
}

} // namespace

// Reads the page size and margins in twips; an attribute that is missing, empty, not positive or
// at least 63360 twips falls back to the default shown beside it.
TWordPageGeometry TWordPageGeometry::of(pugi::xml_node sectPr)
{
    TWordPageGeometry g;
    const pugi::xml_node sz = sectPr.child("w:pgSz");
    const pugi::xml_node mar = sectPr.child("w:pgMar");
    auto twips = [](pugi::xml_node n, const char *a, double otherwise) {
        const char *v = n.attribute(a).value();
        const double d = *v ? std::atof(v) : otherwise;
        return d > 0 && d < 31680 * 2 ? d : otherwise;
    };
    g.width = twipsToPx(twips(sz, "w:w", 11906));
    g.height = twipsToPx(twips(sz, "w:h", 16838));
    g.left = twipsToPx(twips(mar, "w:left", 1800));
    g.right = twipsToPx(twips(mar, "w:right", 1800));
    g.top = twipsToPx(std::fabs(twips(mar, "w:top", 1440)));
    g.bottom = twipsToPx(std::fabs(twips(mar, "w:bottom", 1440)));
    // When the margins leave less than 50 px for text, both are set to 50 px. Example: width 794
    // with margins 380 + 380 exceeds 744, so both become 50.
    if (g.left + g.right > g.width - 50) {
        g.left = g.right = 50;
    }
    return g;
}

TWordViewBuilder::TWordViewBuilder(TDocxDocument &document, TWordFormats &formats, TWordViewItems &items)
    : m_document(document), m_formats(formats), m_items(items)
{
}

// Item refs are indices into m_items, so the store and the counters are reset before anything is
// built; clear() leaves one empty block, which the first paragraph takes over through
// m_freshBlock.
void TWordViewBuilder::build(QTextDocument *view)
{
    m_view = view;
    m_items.clear();
    m_formats.resetCounters();
    view->clear();
    // The page margins are set on the root frame; a document margin of its own would add to them.
    view->setDocumentMargin(0); // the page margins below are the root frame's
    QTextFrameFormat root = view->rootFrame()->frameFormat();
    const TWordPageGeometry page = TWordPageGeometry::of(m_document.main().finalSectPr);
    root.setLeftMargin(page.left);
    root.setRightMargin(page.right);
    root.setTopMargin(page.top);
    root.setBottomMargin(page.bottom);
    view->rootFrame()->setFrameFormat(root);
    m_cursor = QTextCursor(view);
    m_freshBlock = true;
    blocks(m_document.main().blocks);
    // Blocks no paragraph went into are the empty ones the view keeps around tables and frames.
    for (QTextBlock b = view->begin(); b.isValid(); b = b.next())
        if (!b.userData())
            b.setUserData(new TWordBlockData);
    // Labels are assigned only after all blocks exist, because list counters run in document
    // order.
    relabel(view, m_formats);
}

// A fresh block (the document's first, or the first of a new cell or frame) is reused instead of
// inserted; either way the block gets new user data, and setUserData deletes what the block held
// before.
void TWordViewBuilder::startBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
{
    if (m_freshBlock) {
        m_cursor.setBlockFormat(format);
        // The first block of a table cell begins with the cell's marker,
        // whose format is the cell's own (spans, shading, alignment): the
        // paragraph's character format goes on top of it, never in its place.
        QTextCharFormat applied = charFormat;
        if (const QTextCharFormat current = m_cursor.blockCharFormat(); current.isTableCellFormat()) {
            applied = current;
            applied.merge(charFormat);
            // One property serves both: the cell's vertical alignment, and
            // a paragraph's normal (not raised or lowered) characters.
            if (current.verticalAlignment() == QTextCharFormat::AlignMiddle
                || current.verticalAlignment() == QTextCharFormat::AlignBottom)
                applied.setVerticalAlignment(current.verticalAlignment());
        }
        m_cursor.setBlockCharFormat(applied);
        // From here on each paragraph inserts a block of its own.
        m_freshBlock = false;
    } else {
        m_cursor.insertBlock(format, charFormat);
    }
    m_cursor.block().setUserData(new TWordBlockData);
}

// Shows a kept block as one labelled object character; OpaqueRef on the block format leads back to
// the source block, whose contents are not built into the view.
void TWordViewBuilder::placeholder(TBlock *block, const QString &text)
{
    QTextBlockFormat f;
    f.setProperty(OpaqueRef, m_items.ref(block));
    startBlock(f, QTextCharFormat());
    QTextCharFormat label;
    label.setObjectType(LabelObject);
    label.setProperty(LabelText, text);
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), label);
}

// Tables nested as deep as TableNesting::Limit become placeholders, so the view never holds deeper
// nesting than the page view allows for pastes.
void TWordViewBuilder::blocks(TBlockList &list)
{
    for (auto &b : list) {
        switch (b->kind()) {
        case TBlock::Paragraph:
            paragraph(*b->asParagraph());
            break;
        case TBlock::Table:
            if (m_tableDepth < TableNesting::Limit)
                table(*b->asTable());
            else
                placeholder(b.get(), QStringLiteral(u"［此处表格嵌套过深，将原样保留］"));
            break;
        case TBlock::Wrapper: {
            // Wrapper contents go into a frame with no border, margin or padding, tagged with
            // FrameRef; the frame's first block is fresh, and after the contents the cursor moves
            // to the block Qt keeps after the frame, which is fresh too.
            TWrapperBlock *w = b->asWrapper();
            QTextFrameFormat f;
            f.setBorder(0);
            f.setMargin(0);
            f.setPadding(0);
            f.setProperty(FrameRef, m_items.ref(w));
            QTextFrame *frame = m_cursor.insertFrame(f);
            m_freshBlock = true;
            blocks(w->blocks);
            m_cursor = frame->lastCursorPosition();
            m_cursor.movePosition(QTextCursor::NextBlock);
            m_freshBlock = true;
            break;
        }
        case TBlock::Opaque:
            placeholder(b.get(), QStringLiteral(u"［此处内容无法在编辑器中显示，将原样保留］"));
            break;
        }
    }
}

int TWordViewBuilder::textEntry(const TInline &item)
{
    // One item per run-property node, keyed by pugixml's node pointer: all characters of runs
    // sharing that node share the entry, and the entry copies the run without its text, which
    // lives in the view. All runs without properties share one entry, keyed by null.
    const void *key = item.rPr.internal_object();
    const auto it = m_textEntries.constFind(key);
    if (it != m_textEntries.cend())
        return it.value();
    TInline source = item;
    source.text.clear();
    const int id = m_items.add(nullptr, {source});
    m_textEntries.insert(key, id);
    return id;
}

void TWordViewBuilder::flushHidden()
{
    // One object character stands for the whole run of unshown items gathered so far, formatted
    // like the first of them.
    if (m_hidden.empty())
        return;
    QTextCharFormat f = m_hiddenFormat;
    f.setObjectType(HiddenObject);
    f.setProperty(ItemRef, m_items.add(m_para, std::move(m_hidden)));
    // A moved-from vector is left in an unspecified state; clearing makes it empty for the next
    // run.
    m_hidden.clear();
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
}

void TWordViewBuilder::insertText(const QString &text, const QTextCharFormat &format)
{
    // Tabs stay tabs; line breaks come as items, never inside text.
    m_cursor.insertText(text, format);
}

QString TWordViewBuilder::objectLabel(const TInline &item) const
{
    // Picks the short text a label object shows: an equation's own text, a chart, picture or
    // text-box mark with up to 30 characters of its text, a symbol, or a generic mark.
    const pugi::xml_node x = item.xml;
    if (is(x, "m:oMath") || is(x, "m:oMathPara")) {
        const QString t = textOf(x, "m:t");
        return t.isEmpty() ? QStringLiteral(u"［公式］") : t;
    }
    if (is(x, "w:drawing")) {
        const char *uri = findDeep(x, "a:graphicData").attribute("uri").value();
        if (std::strstr(uri, "chart"))
            return QStringLiteral(u"［图表］");
        if (pugi::xml_node tx = findDeep(x, "w:txbxContent")) {
            const QString t = textOf(tx, "w:t").left(30);
            return t.isEmpty() ? QStringLiteral(u"［文本框］") : QStringLiteral(u"［文本框：%1］").arg(t);
        }
        return QStringLiteral(u"［图形］");
    }
    if (is(x, "w:pict") || is(x, "w:object")) {
        if (pugi::xml_node tx = findDeep(x, "w:txbxContent")) {
            const QString t = textOf(tx, "w:t").left(30);
            return t.isEmpty() ? QStringLiteral(u"［文本框］") : QStringLiteral(u"［文本框：%1］").arg(t);
        }
        return QStringLiteral(u"［对象］");
    }
    // Note references get an empty label because insertObject numbers them instead.
    if (is(x, "w:footnoteReference") || is(x, "w:endnoteReference"))
        return QString();
    if (is(x, "w:sym")) {
        const QChar c = item.text.isEmpty() ? QChar(u'□') : item.text[0];
        // Symbol-font characters in the private-use area, as ordinary ones where known.
        static const QHash<ushort, QChar> symbols = {{0xF0B4, QChar(u'×')}, {0xF0B1, QChar(u'±')}, {0xF0A3, QChar(u'≤')},
                                                     {0xF0B3, QChar(u'≥')}, {0xF0D6, QChar(u'√')}, {0xF0BB, QChar(u'≈')},
                                                     {0xF0B0, QChar(u'°')}, {0xF0B8, QChar(u'÷')}, {0xF0D7, QChar(u'·')},
                                                     {0xF0FC, QChar(u'✓')}, {0xF0A8, QChar(u'□')}, {0xF0FE, QChar(u'☑')}};
        // Symbol-font characters in U+F000–U+F0FF come from the table above, and unknown ones as a
        // box.
        if (c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF)
            return QString(symbols.value(c.unicode(), QChar(u'□')));
        return QString(c);
    }
    // Other items show their own text only if it starts with a printable character (code 0x20 or
    // above).
    if (!item.text.isEmpty() && item.text[0].unicode() >= 0x20)
        return item.text;
    return QStringLiteral(u"［对象］");
}

QImage TWordViewBuilder::pictureOf(pugi::xml_node object, QSizeF *size)
{
    // DrawingML: a:blip r:embed; VML: v:imagedata r:id.
    QString rid;
    // The relationship id comes from a DrawingML blip, and only if that has none, from VML
    // imagedata.
    if (pugi::xml_node blip = findDeep(object, "a:blip"))
        rid = QString::fromUtf8(blip.attribute("r:embed").value());
    pugi::xml_node imagedata;
    if (rid.isEmpty() && (imagedata = findDeep(object, "v:imagedata")))
        rid = QString::fromUtf8(imagedata.attribute("r:id").value());
    double w = 0, h = 0;
    // The size comes from wp:extent in EMUs, otherwise from the VML style of the imagedata's
    // parent, or of the first v:shape when there is no imagedata; it is written out even when no
    // image is found.
    if (pugi::xml_node ext = findDeep(object, "wp:extent")) {
        w = emuToPx(ext.attribute("cx").as_double());
        h = emuToPx(ext.attribute("cy").as_double());
    } else if (pugi::xml_node shape = imagedata ? imagedata.parent() : findDeep(object, "v:shape")) {
        const QString style = QString::fromUtf8(shape.attribute("style").value());
        w = pointsToPx(styleLength(style, QStringLiteral("width")));
        h = pointsToPx(styleLength(style, QStringLiteral("height")));
    }
    if (size)
        *size = QSizeF(w, h);
    if (rid.isEmpty())
        return {};
    const TOpcRelationship *rel = m_document.mainRels().byId(rid);
    // Unknown or external targets give a null image and the caller falls back to a label.
    if (!rel || rel->external)
        return {};
    const QString part = TOpcPackage::resolveTarget(m_document.mainPart(), rel->target);
    // Decoded images are cached by resolved part name, so a part used several times is decoded
    // once per builder; failed decodes are cached as null images too.
    const auto cached = m_pictures.constFind(part);
    if (cached != m_pictures.cend())
        return cached.value();
    const QByteArray bytes = m_document.package().part(part);
    QImage image;
    // Metafiles are rendered at the layout size only when both sides lie between 0 and 4000 px;
    // otherwise the renderer chooses the size.
    if (WmfRenderer::isMetafile(bytes))
        image = WmfRenderer::render(bytes, nullptr, w > 0 && h > 0 && w < 4000 && h < 4000 ? QSize(int(w), int(h)) : QSize());
    else
        image.loadFromData(bytes);
    m_pictures.insert(part, image);
    return image;
}

void TWordViewBuilder::insertObject(const TInline &item, const QTextCharFormat &base)
{
    const pugi::xml_node x = item.xml;
    // The item is registered before either branch, so a picture and a label both point at the same
    // entry.
    const int ref = m_items.add(m_para, {item});
    // Pictures: drawings and VML shapes with an image.
    if (is(x, "w:drawing") || is(x, "w:pict") || is(x, "w:object")) {
        QSizeF size;
        const QImage image = pictureOf(x, &size);
        if (!image.isNull()) {
            if (size.width() <= 0 || size.height() <= 0)
                size = image.size();
            // The resource name is unique within one build because the counter only rises.
            const QString name = QStringLiteral("tendrix-picture:%1").arg(++m_pictureCount);
            m_view->addResource(QTextDocument::ImageResource, QUrl(name), image);
            QTextImageFormat f;
            // Merging the run's format keeps its character properties on the picture.
            f.merge(base);
            f.setName(name);
            f.setWidth(size.width());
            f.setHeight(size.height());
            f.setProperty(ItemRef, ref);
            f.setProperty(PictureName, name);
            m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
            return;
        }
    }
    QTextCharFormat f = base;
    f.setObjectType(LabelObject);
    f.setProperty(ItemRef, ref);
    QString label = objectLabel(item);
    // Footnote and endnote references share one running count and show it raised; e.g. the third
    // reference of either kind shows "3".
    if (is(x, "w:footnoteReference") || is(x, "w:endnoteReference")) {
        label = QString::number(++m_noteCount);
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    }
    f.setProperty(LabelText, label);
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
}

void TWordViewBuilder::placeListLabel(QTextBlockFormat &bf, TWordFormats &formats, const QFont &font)
{
    // Only list paragraphs (NumId above 0) get a label position.
    if (bf.intProperty(NumId) <= 0)
        return;
    // The list label is drawn in the hanging indent, or pushes the first line when there is none.
    const double indent = bf.textIndent();
    // Hanging indent: the label is drawn at that negative offset and the first line starts at the
    // margin. Example: indent -21 gives ListLabelX -21 and text indent 0.
    if (indent < 0) {
        bf.setProperty(ListLabelX, indent);
        bf.setTextIndent(0);
    } else {
        // No hanging indent: the label is drawn at the indent and the first line is pushed past a
        // sample label. Each %1 to %9 is replaced by "8", or by "十" for chinese formats, and one
        // ideographic space is added; e.g. "%1." measures "8." plus that space, and an empty level
        // text measures a bullet.
        const TListLevel *lvl = formats.listLevel(bf.intProperty(NumId), bf.intProperty(NumLevel));
        QString sample = lvl ? lvl->text : QString();
        for (int i = 1; i <= 9; ++i)
            sample.replace(u'%' + QString::number(i), lvl && lvl->format.startsWith(u"chinese") ? QStringLiteral(u"十") : QStringLiteral("8"));
        const QFontMetricsF fm(font);
        bf.setProperty(ListLabelX, indent);
        bf.setTextIndent(indent + fm.horizontalAdvance(sample.isEmpty() ? QStringLiteral(u"●") : sample) + fm.horizontalAdvance(u'\u3000'));
    }
}

double TWordViewBuilder::firstLineIndent(const QTextBlockFormat &bf)
{
    // Reverses placeListLabel: for a hanging label, text indent (0) plus the label offset gives
    // back the negative indent; otherwise the label position is the original indent.
    if (bf.intProperty(NumId) <= 0 || !bf.hasProperty(ListLabelX))
        return bf.textIndent();
    const double label = bf.doubleProperty(ListLabelX);
    return label < 0 ? bf.textIndent() + label : label;
}

void TWordViewBuilder::paragraph(TParagraph &p)
{
    m_para = &p;
    QTextBlockFormat bf = m_formats.blockFormat(p.pPr);
    bf.setProperty(ParaRef, m_items.ref(&p));
    // A page break left by the previous paragraph (its last item, or a section end) starts this
    // block on a new page.
    if (m_breakNext) {
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_breakNext = false;
    }
    if (bf.hasProperty(PageBreakBefore))
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // The paragraph mark's run format styles the block, measures the list label, and is used for
    // unshown runs that have no run properties of their own.
    const QTextCharFormat markFormat = m_formats.charFormat(p.pPr.child("w:rPr"), p.pPr);
    placeListLabel(bf, m_formats, markFormat.font());
    // No space between paragraphs of the same style that ask for none.
    const QString style = bf.stringProperty(StyleId);
    const pugi::xml_node contextualNode = m_formats.styles().paragraphProperty(p.pPr, "w:contextualSpacing");
    // The spacing is on when the element exists and its w:val is absent or anything but "0" or
    // "false".
    const bool contextual = contextualNode && std::strcmp(contextualNode.attribute("w:val").value(), "0")
        && std::strcmp(contextualNode.attribute("w:val").value(), "false");
    // Only a paragraph that directly follows the previous one in the same block sequence counts:
    // the cursor must still be in that block, not in a fresh block after a table or frame.
    const bool follows = m_prevBlock.isValid() && m_prevStyle == style && !m_freshBlock
        && m_cursor.block() == m_prevBlock;
    if (follows && contextual)
        bf.setTopMargin(0);
    // The previous paragraph's own request removes its bottom margin, which is set on that already
    // built block.
    if (follows && m_prevContextual) {
        QTextBlockFormat prev = m_prevBlock.blockFormat();
        prev.setBottomMargin(0);
        QTextCursor(m_prevBlock).setBlockFormat(prev);
    }
    startBlock(bf, markFormat);

    m_hiddenFormat = markFormat;
    size_t index = 0;
    for (const TInline &it : p.items) {
        ++index;
        // m_fields is a stack with one flag per open field, true while its code is still being
        // read; it lives across paragraphs, as fields can span them.
        const bool inCode = !m_fields.empty() && m_fields.back();
        bool hide = false;
        switch (it.kind) {
        case TInlineKind::Marker:
            hide = true;
            break;
        case TInlineKind::WrapStart:
            hide = true;
            // Deletion and move-from wrappers nest, so they are counted; the count never goes
            // below zero on an unmatched end.
            if (is(it.xml, "w:del") || is(it.xml, "w:moveFrom"))
                ++m_deleted;
            break;
        case TInlineKind::WrapEnd:
            hide = true;
            if ((is(it.xml, "w:del") || is(it.xml, "w:moveFrom")) && m_deleted > 0)
                --m_deleted;
            break;
        case TInlineKind::FieldBegin:
            hide = true;
            m_fields.push_back(true);
            break;
        case TInlineKind::FieldSeparate:
            hide = true;
            if (!m_fields.empty())
                m_fields.back() = false;
            break;
        case TInlineKind::FieldEnd:
            hide = true;
            if (!m_fields.empty())
                m_fields.pop_back();
            break;
        default:
            // Ordinary items are hidden while inside field code or inside deleted text.
            hide = inCode || m_deleted > 0;
            break;
        }
        if (!hide && it.kind == TInlineKind::Text && m_formats.look(it.rPr, p.pPr).hidden)
            hide = true;
        // Consecutive unshown items gather into one run; its format is taken from the first of
        // them.
        if (hide) {
            if (m_hidden.empty())
                m_hiddenFormat = it.rPr ? m_formats.charFormat(it.rPr, p.pPr) : markFormat;
            m_hidden.push_back(it);
            continue;
        }
        // A shown item closes the gathered run first, so the hidden character keeps its place
        // before it.
        flushHidden();
        QTextCharFormat f = m_formats.charFormat(it.rPr, p.pPr);
        switch (it.kind) {
        case TInlineKind::Text:
            f.setProperty(ItemRef, textEntry(it));
            insertText(it.text, f);
            break;
        case TInlineKind::Tab:
            f.setProperty(ItemRef, textEntry(it));
            insertText(QStringLiteral("\t"), f);
            break;
        case TInlineKind::Break:
            // Only a plain line break with no source element becomes a line separator inside the
            // text; page, column and other breaks become labelled objects.
            if (it.brk == TBreakKind::Line && !it.xml) {
                f.setProperty(ItemRef, textEntry(it));
                insertText(QString(QChar::LineSeparator), f);
            } else {
                const int ref = m_items.add(m_para, {it});
                f.setObjectType(LabelObject);
                f.setProperty(ItemRef, ref);
                f.setProperty(LabelText, it.brk == TBreakKind::Page ? QStringLiteral(u"分页符")
                                         : it.brk == TBreakKind::Column ? QStringLiteral(u"分栏符")
                                                                        : QStringLiteral(u"↵"));
                m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
                // A page break as the paragraph's last item makes no empty block; the next
                // paragraph starts the new page instead.
                if (it.brk == TBreakKind::Page && index == p.items.size()) {
                    m_breakNext = true;
                } else if (it.brk == TBreakKind::Page) {
                    // What follows the break goes on the next page: shown as a block of its own
                    // that continues the same paragraph.
                    QTextBlockFormat rest = bf;
                    // The continuation has no first-line indent, top margin or list numbering, so
                    // it shows no second label.
                    rest.setProperty(ContinuesParagraph, true);
                    rest.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                    rest.setTextIndent(0);
                    rest.setTopMargin(0);
                    rest.clearProperty(NumId);
                    rest.clearProperty(NumLevel);
                    m_cursor.insertBlock(rest, markFormat);
                    m_cursor.block().setUserData(new TWordBlockData);
                }
            }
            break;
        case TInlineKind::Object:
            insertObject(it, f);
            break;
        default:
            break;
        }
    }
    // Items after the last shown one are kept as well.
    flushHidden();
    m_prevBlock = m_cursor.block();
    m_prevStyle = style;
    m_prevContextual = contextual;
    if (p.endsSection()) {
        // A missing type and the next-, odd- and even-page types start a new page; other types,
        // such as continuous, do not.
        const char *type = p.sectPr().child("w:type").attribute("w:val").value();
        if (!*type || !std::strcmp(type, "nextPage") || !std::strcmp(type, "oddPage") || !std::strcmp(type, "evenPage"))
            m_breakNext = true;
    }
    m_para = nullptr;
}

void TWordViewBuilder::table(TTable &t)
{
    // The grid: column widths from w:tblGrid, cell positions from spans and vertical merges.
    std::vector<double> widths;
    // Column widths come from the grid; the column count grows to the widest row, counting each
    // row's w:gridBefore offset and cell spans. Example: gridBefore 1 with cells spanning 2 and 1
    // places them at columns 1 and 3, so at least 4 columns.
    for (pugi::xml_node g = t.tblGrid.child("w:gridCol"); g; g = g.next_sibling("w:gridCol"))
        widths.push_back(twipsToPx(std::atof(g.attribute("w:w").value())));
    int columns = int(widths.size());
    struct Place { int row, col, span; TCell *cell; bool cont; };
    std::vector<Place> places;
    for (size_t r = 0; r < t.rows.size(); ++r) {
        int col = std::atoi(t.rows[r]->trPr.child("w:gridBefore").attribute("w:val").value());
        for (auto &c : t.rows[r]->cells) {
            const int span = std::max(1, c->gridSpan());
            places.push_back({int(r), col, span, c.get(), c->vMergeContinue()});
            col += span;
        }
        columns = std::max(columns, col);
    }
    // At least one column, so insertTable always gets a usable shape.
    columns = std::max(columns, 1);
    const int rows = int(t.rows.size());

    QTextTableFormat tf;
    tf.setProperty(TableRef, m_items.ref(&t));
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(4);
    tf.setMargin(0);
    // Borders: drawn when the table or its style has any; light guides otherwise.
    bool borders = false;
    // Any side whose w:val is not nil or none counts as a border, a side without w:val included;
    // an element with no sides gives false.
    auto hasBorders = [](pugi::xml_node b) {
        for (pugi::xml_node s = b.first_child(); s; s = s.next_sibling())
            if (std::strcmp(s.attribute("w:val").value(), "nil") && std::strcmp(s.attribute("w:val").value(), "none"))
                return true;
        return false;
    };
    if (pugi::xml_node b = t.tblPr.child("w:tblBorders"))
        borders = hasBorders(b);
    else if (const char *style = t.tblPr.child("w:tblStyle").attribute("w:val").value(); *style) {
        // The style chain is followed through w:basedOn for at most 10 steps, so a loop of styles
        // ends; the first style that defines table borders decides.
        for (int depth = 0; depth < 10 && *style; ++depth) {
            const pugi::xml_node st = m_formats.styles().style(QString::fromUtf8(style));
            if (!st)
                break;
            if (pugi::xml_node b = st.child("w:tblPr").child("w:tblBorders")) {
                borders = hasBorders(b);
                break;
            }
            style = st.child("w:basedOn").attribute("w:val").value();
        }
    }
    if (!borders) {
        // Cells with borders of their own.
        for (const Place &p : places)
            if (hasBorders(p.cell->tcPr.child("w:tcBorders")))
                borders = true;
    }
    // Borderless tables still get a 1 px dotted grey edge, so their cells stay visible while
    // editing.
    tf.setBorder(1);
    tf.setBorderStyle(borders ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_Dotted);
    tf.setBorderBrush(borders ? QColor(0, 0, 0) : QColor(190, 190, 190));
    const char *jc = t.tblPr.child("w:jc").attribute("w:val").value();
    if (!std::strcmp(jc, "center"))
        tf.setAlignment(Qt::AlignHCenter);
    else if (!std::strcmp(jc, "right") || !std::strcmp(jc, "end"))
        tf.setAlignment(Qt::AlignRight);
    // Fixed widths only when the grid covers every column; each is at least 8 px so zero widths do
    // not collapse.
    if (int(widths.size()) == columns) {
        QList<QTextLength> constraints;
        for (double w : widths)
            constraints << QTextLength(QTextLength::FixedLength, std::max(8.0, w));
        tf.setColumnWidthConstraints(constraints);
    }

    QTextTable *table = m_cursor.insertTable(rows, columns, tf);

    // Merges first (they change which cells exist), then contents.
    for (const Place &p : places)
        if (!p.cont && p.span > 1 && p.col < columns)
            table->mergeCells(p.row, p.col, 1, std::min(p.span, columns - p.col));
    // Places are in row order, so the cell above is already the grown merge; it is extended one
    // row at a time. Example: a start in row 0 continued in rows 1 and 2 merges rows 0–1, then
    // rows 0–2.
    for (const Place &p : places) {
        if (!p.cont || p.row == 0 || p.col >= columns)
            continue;
        // Extend the cell above (the start of the vertical merge) down to this row.
        const QTextTableCell above = table->cellAt(p.row - 1, p.col);
        if (above.isValid() && above.column() == p.col)
            table->mergeCells(above.row(), above.column(), p.row - above.row() + 1, std::max(p.span, above.columnSpan()));
    }
    // Contents are built only for cells that start a merge; a continuation cell's own blocks are
    // not built into the view.
    for (const Place &p : places) {
        if (p.cont || p.col >= columns)
            continue;
        QTextTableCell cell = table->cellAt(p.row, p.col);
        if (!cell.isValid())
            continue;
        // Shading and vertical alignment go on the cell format before its contents, because
        // startBlock merges the paragraph format onto this cell format.
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        if (const char *fill = p.cell->tcPr.child("w:shd").attribute("w:fill").value(); *fill) {
            const QColor c = hex(fill);
            if (c.isValid())
                cf.setBackground(c);
        }
        const char *va = p.cell->tcPr.child("w:vAlign").attribute("w:val").value();
        if (!std::strcmp(va, "center"))
            cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        else if (!std::strcmp(va, "bottom"))
            cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
        cell.setFormat(cf);
        // Each cell starts on its own fresh first block; the depth count is what blocks() checks
        // against the nesting limit.
        m_cursor = cell.firstCursorPosition();
        m_freshBlock = true;
        ++m_tableDepth;
        blocks(p.cell->blocks);
        --m_tableDepth;
    }
    // The cursor continues in the block Qt keeps after the table, which is fresh.
    m_cursor = table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_freshBlock = true;
}

void TWordViewBuilder::relabel(QTextDocument *view, TWordFormats &formats)
{
    // Counters restart and every block is visited in document order, so each list paragraph gets
    // the next number of its list and level.
    formats.resetCounters();
    for (QTextBlock b = view->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        auto *data = static_cast<TWordBlockData *>(b.userData());
        const int num = f.intProperty(NumId);
        if (num <= 0) {
            // Blocks no longer in a list lose any label they kept.
            if (data && !data->label.isEmpty())
                data->label.clear();
            continue;
        }
        if (!data) {
            // A list block without data gets new data marked as not clean.
            data = new TWordBlockData;
            data->clean = false;
            b.setUserData(data);
        }
        data->label = formats.nextLabel(num, f.intProperty(NumLevel));
    }
}
