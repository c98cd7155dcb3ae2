/*
 * Character formatting, paragraph formatting, text search and inline pictures, all worked out from
 * a story's spans and their inline items. TWordFont and TWordParagraphFormat either act on a
 * range, through its story, or act on a named style when m_range is null and the document and
 * style id were given instead. Getters fold the values found over the range and return a "mixed"
 * value as soon as two differ. Setters either edit the style's XML and then call styles.changed()
 * and setModified(), or edit the story's XML and then call formatChanged(). TWordFind and
 * TWordInlineShapes work in raw story positions, and AddPicture follows each story edit with
 * shiftForDelete or shiftForInsert so that anchors keep pointing at the same text.
 */
#include "WordFormat.h"

#include "DocxDocument.h"
#include "ImageInfo.h"
#include "RunFormat.h"
#include "StoryEdit.h"
#include "StyleSheet.h"
#include "WordDocument.h"
#include "WordError.h"
#include "WordSelection.h"
#include "XmlOrder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A detached w:pPr naming a style, to resolve that style's properties.
pugi::xml_node stylePPr(TWordDocument *document, const QString &styleId)
{
    // Created in the model's store and attached to no paragraph, so that style lookups see the
    // style as if a paragraph named it.
    pugi::xml_node p = document->model().store().create("w:pPr");
    p.append_child("w:pStyle").append_attribute("w:val") = styleId.toUtf8().constData();
    return p;
}

} // namespace

TWordFont::TWordFont(std::shared_ptr<TWordRange> range, TWordSelection *selection)
    : m_range(std::move(range)), m_selection(selection)
{
    // With no explicit selection, a range that is itself the selection serves as one, so collapsed
    // reads and writes go through its typing format.
    if (!m_selection)
        m_selection = dynamic_cast<TWordSelection *>(m_range.get());
    m_document = m_range->Document();
}

TWordFont::TWordFont(TWordDocument *document, const QString &styleId) : m_document(document), m_styleId(styleId) {}

template <typename T>
T TWordFont::read(T mixed, const std::function<T(pugi::xml_node, pugi::xml_node)> &get) const
{
    // Style mode: the style's own w:rPr is paired with a detached pPr naming the style, so
    // inherited paragraph-style values take part.
    if (!m_range) {
        const pugi::xml_node style = m_document->model().styles().style(m_styleId);
        return get(style.child("w:rPr"), stylePPr(m_document, m_styleId));
    }
    TStory &story = m_range->story();
    const int a = m_range->Start(), b = m_range->End();
    // A collapsed range reads the single format at its point.
    if (a == b) {
        // std::min keeps a point at the very end of the story on its last character, so spanAt
        // always finds a span.
        const TSpan &s = story.spanAt(std::min(a, story.length() - 1));
        // A selection's pending typing format takes precedence over the format of the text at the
        // point.
        const pugi::xml_node rPr = m_selection ? m_selection->typingFormat() : StoryEdit::formatAt(story, a);
        return get(rPr, s.para ? s.para->pPr : pugi::xml_node());
    }
    // Returns the first value found, or `mixed` as soon as a later one differs; if nothing is
    // found, value stays T{} (an empty string, 0.0 or 0).
    bool have = false;
    T value{};
    const std::vector<TSpan> &spans = story.spans();
    // Starts at the span holding a and stops at the first span that begins at or after b.
    for (size_t i = size_t(story.spanIndexAt(a)); i < spans.size() && spans[i].start < b; ++i) {
        const TSpan &s = spans[i];
        // Spans without a paragraph and spans ending at or before a add nothing.
        if (!s.para || s.end() <= a)
            continue;
        int pos = s.start;
        for (const TInline &it : s.para->items) {
            const int w = it.width();
            // Only items of positive width that overlap [a, b) count, and field begin, separate
            // and end marks are skipped. Example: range [3, 7) over items of widths 2, 3, 4
            // starting at 0 reads the items at [2, 5) and [5, 9) but not [0, 2).
            if (w > 0 && pos < b && pos + w > a && it.kind != TInlineKind::FieldBegin && it.kind != TInlineKind::FieldEnd
                && it.kind != TInlineKind::FieldSeparate) {
                const T v = get(it.rPr, s.para->pPr);
                // Values are compared only with ==, so T needs that operator.
                if (have && !(v == value))
                    return mixed;
                value = v;
                have = true;
            }
            pos += w;
        }
        // If no item has been read yet and the range covers this paragraph's end, the paragraph
        // mark's run properties stand in, so a range over empty paragraphs still reads a value.
        if (!have && b >= s.end()) {
            value = get(s.para->pPr.child("w:rPr"), s.para->pPr);
            have = true;
        }
    }
    return value;
}

void TWordFont::change(const std::function<void(pugi::xml_node)> &fn)
{
    // Style mode writes into the style's w:rPr (created when missing) and reports the change to
    // the style sheet and the model.
    if (!m_range) {
        TStyleSheet &styles = m_document->model().styles();
        pugi::xml_node style = styles.style(m_styleId);
        fn(XmlOrder::ensureChild(style, "w:rPr"));
        styles.changed();
        m_document->model().setModified();
        return;
    }
    TStory &story = m_range->story();
    const int a = m_range->Start(), b = m_range->End();
    // A collapsed plain range changes nothing. For the selection, fn acts on a copy of the typing
    // format, or on a new w:rPr, which is then installed with setTypingFormat.
    if (a == b) {
        if (m_selection) {
            const pugi::xml_node current = m_selection->typingFormat();
            pugi::xml_node fresh = current ? m_document->model().store().copy(current) : m_document->model().store().create("w:rPr");
            fn(fresh);
            m_selection->setTypingFormat(fresh);
        }
        return;
    }
    // A real range applies fn through formatRuns to the runs covering [a, b).
    StoryEdit::formatRuns(story, a, b, fn);
}

QString TWordFont::Name() const
{
    TStyleSheet &styles = m_document->model().styles();
    // An empty string is the mixed value.
    return read<QString>(QString(), [&](pugi::xml_node r, pugi::xml_node p) { return RunFormat::fontName(styles, r, p); });
}

void TWordFont::SetName(const QString &name)
{
    change([&](pugi::xml_node r) { RunFormat::setFontName(r, name); });
}

double TWordFont::Size() const
{
    TStyleSheet &styles = m_document->model().styles();
    return read<double>(Wd::Undefined, [&](pugi::xml_node r, pugi::xml_node p) { return RunFormat::size(styles, r, p); });
}

void TWordFont::SetSize(double points)
{
    // Wd::Undefined, the value a mixed read returns, is ignored, so writing it back does nothing.
    if (points == Wd::Undefined)
        return;
    RunFormat::setSize(m_document->model().store().create("w:rPr"), points); // checks the value first
    change([&](pugi::xml_node r) { RunFormat::setSize(r, points); });
}

int TWordFont::Bold() const
{
    TStyleSheet &styles = m_document->model().styles();
    // The result is folded to 1 or 0 before comparing, so differing runs give Wd::Undefined.
    return read<int>(Wd::Undefined, [&](pugi::xml_node r, pugi::xml_node p) { return RunFormat::bold(styles, r, p) ? 1 : 0; });
}

void TWordFont::SetBold(bool on)
{
    change([&](pugi::xml_node r) { RunFormat::setBold(r, on); });
}

int TWordFont::Subscript() const
{
    TStyleSheet &styles = m_document->model().styles();
    return read<int>(Wd::Undefined, [&](pugi::xml_node r, pugi::xml_node p) { return RunFormat::subscript(styles, r, p) ? 1 : 0; });
}

void TWordFont::SetSubscript(bool on)
{
    change([&](pugi::xml_node r) { RunFormat::setSubscript(r, on); });
}

int TWordFont::Superscript() const
{
    TStyleSheet &styles = m_document->model().styles();
    return read<int>(Wd::Undefined, [&](pugi::xml_node r, pugi::xml_node p) {
        // Only the value "superscript" counts: subscript, baseline or no w:vertAlign at all gives
        // 0.
        pugi::xml_node v = styles.runProperty(r, p, "w:vertAlign");
        return v && QByteArray(v.attribute("w:val").value()) == "superscript" ? 1 : 0;
    });
}

void TWordFont::SetSuperscript(bool on)
{
    change([&](pugi::xml_node r) { RunFormat::setSuperscript(r, on); });
}

int TWordFont::ColorIndex() const
{
    TStyleSheet &styles = m_document->model().styles();
    return read<int>(Wd::Undefined, [&](pugi::xml_node r, pugi::xml_node p) { return RunFormat::colorIndex(styles, r, p); });
}

void TWordFont::SetColorIndex(int index)
{
    // Wd::Undefined is ignored here as in SetSize. Indices 0 to 16 are accepted and anything else
    // raises TWordError.
    if (index == Wd::Undefined)
        return;
    if (index < 0 || index > 16)
        throw TWordError(QStringLiteral(u"颜色编号 %1 无效。").arg(index));
    change([&](pugi::xml_node r) { RunFormat::setColorIndex(r, index); });
}

void TWordFont::Reset()
{
    // Runs the run-level reset on each affected run, or on the style's rPr or the typing format,
    // by the same three paths as every setter.
    change([](pugi::xml_node r) { RunFormat::reset(r); });
}

// ---------------------------------------------------------------------------

TWordParagraphFormat::TWordParagraphFormat(std::shared_ptr<TWordRange> range) : m_range(std::move(range)) {}

TWordParagraphFormat::TWordParagraphFormat(TWordDocument *document, const QString &styleId)
    : m_document(document), m_styleId(styleId)
{
}

// The start is clamped to the last character, so a point at the story's end still yields the final
// paragraph, and the end is never below that start.
static std::vector<TParagraph *> rangeParagraphs(TWordRange &range)
{
    TStory &story = range.story();
    const int a = std::min(range.Start(), story.length() - 1);
    return StoryEdit::paragraphs(story, a, std::max(a, range.End()));
}

int TWordParagraphFormat::Alignment() const
{
    // Style mode resolves the alignment through a detached pPr that names the style.
    if (!m_range)
        return RunFormat::alignment(m_document->model().styles(), stylePPr(m_document, m_styleId));
    TStyleSheet &styles = m_range->Document()->model().styles();
    // -1 means "nothing seen yet". Example: alignments 1 and 1 give 1, alignments 1 and 2 give
    // Wd::Undefined, and a range with no paragraphs gives 0.
    int result = -1;
    for (TParagraph *p : rangeParagraphs(*m_range)) {
        const int a = RunFormat::alignment(styles, p->pPr);
        if (result >= 0 && a != result)
            return Wd::Undefined;
        result = a;
    }
    return result < 0 ? 0 : result;
}

void TWordParagraphFormat::SetAlignment(int alignment)
{
    if (alignment == Wd::Undefined)
        return;
    // Only 0 to 4 are accepted; Wd::Undefined was already ignored above, like in the font setters.
    if (alignment < 0 || alignment > 4)
        throw TWordError(QStringLiteral(u"对齐方式 %1 无效。").arg(alignment));
    if (!m_range) {
        TStyleSheet &styles = m_document->model().styles();
        // Style mode writes into the style, then reports the change to the style sheet and the
        // model.
        RunFormat::setStyleAlignment(styles.style(m_styleId), alignment);
        styles.changed();
        m_document->model().setModified();
        return;
    }
    TStory &story = m_range->story();
    for (TParagraph *p : rangeParagraphs(*m_range))
        RunFormat::setAlignment(StoryEdit::ensurePPr(story, p), alignment);
    story.formatChanged();
}

void TWordParagraphFormat::SetLineSpacingRule(int rule)
{
    // In style mode this setter does nothing.
    if (!m_range)
        return;
    TStory &story = m_range->story();
    for (TParagraph *p : rangeParagraphs(*m_range))
        RunFormat::setLineSpacingRule(StoryEdit::ensurePPr(story, p), rule);
    story.formatChanged();
}

void TWordParagraphFormat::SetFirstLineIndent(double points)
{
    // In style mode this setter also does nothing.
    if (!m_range)
        return;
    TStory &story = m_range->story();
    for (TParagraph *p : rangeParagraphs(*m_range))
        RunFormat::setFirstLineIndent(StoryEdit::ensurePPr(story, p), points);
    story.formatChanged();
}

int TWordParagraphFormat::OutlineLevel() const
{
    if (!m_range)
        return m_document->model().styles().styleOutlineLevel(m_styleId);
    const auto paras = rangeParagraphs(*m_range);
    // Only the first paragraph is read; a range with no paragraphs gives 10, the body-text level.
    return paras.empty() ? 10 : m_range->Document()->model().styles().outlineLevel(paras.front()->pPr);
}

void TWordParagraphFormat::SetOutlineLevel(int level)
{
    // Public levels run from 1 to 10 and are stored in w:outlineLvl as level − 1, so 1 becomes 0
    // and 10 becomes 9.
    if (level < 1 || level > 10)
        throw TWordError(QStringLiteral(u"大纲级别必须在 1 到 10 之间。"));
    auto set = [&](pugi::xml_node pPr) { XmlOrder::setAttr(XmlOrder::ensureChild(pPr, "w:outlineLvl"), "w:val", level - 1); };
    if (!m_range) {
        TStyleSheet &styles = m_document->model().styles();
        set(XmlOrder::ensureChild(styles.style(m_styleId), "w:pPr"));
        styles.changed();
        m_document->model().setModified();
        return;
    }
    TStory &story = m_range->story();
    for (TParagraph *p : rangeParagraphs(*m_range))
        set(StoryEdit::ensurePPr(story, p));
    story.formatChanged();
}

void TWordParagraphFormat::Reset()
{
    // In style mode this does nothing.
    if (!m_range)
        return;
    TStory &story = m_range->story();
    for (TParagraph *p : rangeParagraphs(*m_range))
        if (p->pPr)
            RunFormat::resetParagraph(p->pPr);
    story.formatChanged();
}

// ---------------------------------------------------------------------------

bool TWordFind::Execute()
{
    TStory &story = m_range->story();
    // Caret codes become the story's raw characters, e.g. "a^pb" gives "a\rb". An unknown code
    // keeps both characters, and a caret at the very end is kept as it is.
    QString pattern;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == u'^' && i + 1 < Text.size()) {
            const QChar k = Text.at(++i);
            switch (k.unicode()) {
            case 'p': pattern += u'\r'; break;
            case 't': pattern += u'\t'; break;
            case 'b': pattern += QChar(0xE000); break;
            case 'm': pattern += u'\f'; break;
            case 'l': pattern += u'\v'; break;
            case '^': pattern += u'^'; break;
            default: pattern += c; pattern += k; break;
            }
        } else {
            pattern += c;
        }
    }
    // Found() is cleared before any early return, so it always reflects this call.
    m_found = false;
    if (pattern.isEmpty())
        return false;
    const int length = story.length();
    // A collapsed range searches from its point to the story's end when going forward, or from 0
    // to its point when going back; a real range searches only inside itself. Example: length 100,
    // point 40, backward gives [0, 40).
    const bool collapsed = m_range->Start() == m_range->End();
    int from = collapsed ? (Forward ? m_range->Start() : 0) : m_range->Start();
    int to = collapsed ? (Forward ? length : m_range->Start()) : m_range->End();
    // The whole story's raw text is used, so string indices are story positions.
    const QString raw = story.rawText(0, length);
    const Qt::CaseSensitivity cs = MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto search = [&](int a, int b) -> qsizetype {
        if (Forward) {
            const qsizetype i = raw.indexOf(pattern, a, cs);
            // A forward match must end at or before b.
            return i >= 0 && i + pattern.size() <= b ? i : -1;
        }
        // A backward search starts at b − length, so the match ends by b, and it must start at or
        // after a.
        const qsizetype i = raw.lastIndexOf(pattern, std::max(0, b - int(pattern.size())), cs);
        return i >= a ? i : -1;
    };
    qsizetype at = search(from, to);
    // Wrapping happens only for a collapsed range with Wd::FindContinue, and it retries the whole
    // story.
    if (at < 0 && Wrap == Wd::FindContinue && collapsed)
        at = Forward ? search(0, length) : search(0, length);
    if (at < 0)
        return false;
    // On success the range covers exactly the match.
    m_range->SetRange(int(at), int(at + pattern.size()));
    m_found = true;
    return true;
}

// ---------------------------------------------------------------------------

int TWordInlineShapes::Count() const
{
    // Counts w:drawing objects that hold a wp:inline and whose position falls in [a, b); drawings
    // without wp:inline are not counted.
    TStory &story = m_range->story();
    const int a = m_range->Start(), b = m_range->End();
    int n = 0;
    for (const TSpan &s : story.spans()) {
        if (!s.para || s.end() <= a || s.start >= b)
            continue;
        int pos = s.start;
        for (const TInline &it : s.para->items) {
            if (it.kind == TInlineKind::Object && pos >= a && pos < b && QByteArray(it.xml.name()) == "w:drawing"
                && it.xml.child("wp:inline"))
                ++n;
            pos += it.width();
        }
    }
    return n;
}

void TWordInlineShapes::AddPicture(const QString &path, bool linkToFile, bool saveWithDocument, std::shared_ptr<TWordRange> range)
{
    // Only embedding is possible, so asking to link without saving is refused.
    if (linkToFile && !saveWithDocument)
        throw TWordError(QStringLiteral(u"图片必须保存在文档中。"));
    if (!range)
        range = m_range;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TWordError(QStringLiteral(u"无法读取图片“%1”：%2").arg(path, f.errorString()));
    // The size limit (256 MiB) is checked before the bytes are read.
    if (f.size() > (qint64(256) << 20))
        throw TWordError(QStringLiteral(u"图片“%1”太大。").arg(path));
    const QByteArray bytes = f.readAll();
    // An empty extension from the byte probe means the format was not recognised.
    const TImageInfo info = TImageInfo::probe(bytes);
    if (info.extension.isEmpty())
        throw TWordError(QStringLiteral(u"“%1”不是可以插入的图片（支持PNG、JPEG、GIF、BMP、WMF、EMF）。").arg(QFileInfo(path).fileName()));
    TWordDocument *document = range->Document();
    TDocxDocument &doc = document->model();
    TStory &story = range->story();
    int pos = range->Start();
    // Any text in the range is replaced by the picture.
    if (range->End() > pos)
        story.shiftForDelete(pos, StoryEdit::deleteRange(story, pos, range->End()));
    // The position is clamped to the last character so that it lies inside a span.
    pos = std::min(pos, story.length() - 1);

    // Natural size, made smaller to fit the text area.
    qint64 cx = info.widthEmu(), cy = info.heightEmu();
    const TSpan &span = story.spanAt(pos);
    // The section governing the paragraph gives the limits; without one, fixed fallbacks are used.
    pugi::xml_node sect = span.para ? StoryEdit::governingSectPr(story, span.para) : pugi::xml_node();
    // Section sizes in twentieths of a point become EMUs at 635 each.
    const qint64 maxW = qint64(sect ? StoryEdit::textWidth(sect) : 8306) * 635;
    const int pageH = sect ? std::atoi(sect.child("w:pgSz").attribute("w:h").value()) : 0;
    const int marH = sect ? std::atoi(sect.child("w:pgMar").attribute("w:top").value()) + std::atoi(sect.child("w:pgMar").attribute("w:bottom").value()) : 0;
    // The height limit is the page height minus the top and bottom margins, used only when it
    // exceeds 1440; otherwise the fallback applies.
    const qint64 maxH = qint64(pageH - marH > 1440 ? pageH - marH : 12958) * 635;
    // Shrinks keeping the aspect ratio, with integer truncation. Example: 2000×1000 EMU with maxW
    // 1000 becomes 1000×500, then the height check runs on the result.
    if (cx > maxW) {
        cy = cy * maxW / cx;
        cx = maxW;
    }
    if (cy > maxH) {
        cx = cx * maxH / cy;
        cy = maxH;
    }
    // The bytes are stored as a media part, and the returned relationship id belongs to the
    // story's part.
    const QString rel = doc.addMedia(bytes, info.extension, story.partName());
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    pugi::xml_node d = doc.store().create("w:drawing");
    pugi::xml_node inl = d.append_child("wp:inline");
    for (const char *a : {"distT", "distB", "distL", "distR"})
        inl.append_attribute(a) = 0;
    pugi::xml_node ext = inl.append_child("wp:extent");
    ext.append_attribute("cx") = static_cast<long long>(cx);
    ext.append_attribute("cy") = static_cast<long long>(cy);
    pugi::xml_node eff = inl.append_child("wp:effectExtent");
    for (const char *a : {"l", "t", "r", "b"})
        eff.append_attribute(a) = 0;
    pugi::xml_node docPr = inl.append_child("wp:docPr");
    docPr.append_attribute("id") = 1; // renumbered when saved
    docPr.append_attribute("name") = (QStringLiteral(u"图片 ").toUtf8()).constData();
    // Locks the aspect ratio of the picture frame.
    inl.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks").append_attribute("noChangeAspect") = 1;
    pugi::xml_node data = inl.append_child("a:graphic").append_child("a:graphicData");
    data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
    pugi::xml_node pic = data.append_child("pic:pic");
    pugi::xml_node nv = pic.append_child("pic:nvPicPr");
    pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
    cNvPr.append_attribute("id") = 0;
    cNvPr.append_attribute("name") = name.constData();
    nv.append_child("pic:cNvPicPr");
    pugi::xml_node fill = pic.append_child("pic:blipFill");
    // The blip refers to the media part through the relationship id from addMedia.
    fill.append_child("a:blip").append_attribute("r:embed") = rel.toUtf8().constData();
    fill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node sp = pic.append_child("pic:spPr");
    pugi::xml_node xfrm = sp.append_child("a:xfrm");
    pugi::xml_node off = xfrm.append_child("a:off");
    off.append_attribute("x") = 0;
    off.append_attribute("y") = 0;
    // The shape's extent repeats the inline extent.
    pugi::xml_node ext2 = xfrm.append_child("a:ext");
    ext2.append_attribute("cx") = static_cast<long long>(cx);
    ext2.append_attribute("cy") = static_cast<long long>(cy);
    pugi::xml_node geom = sp.append_child("a:prstGeom");
    geom.append_attribute("prst") = "rect";
    geom.append_child("a:avLst");

    // The drawing becomes one Object item whose text is a single character, taking the formatting
    // of the text at pos.
    TInline item;
    item.kind = TInlineKind::Object;
    item.xml = d;
    item.text = QString(QChar(0x01));
    item.rPr = StoryEdit::formatAt(story, pos);
    // The width returned by insertItems moves the anchors at and after pos.
    story.shiftForInsert(pos, StoryEdit::insertItems(story, pos, {item}));
}
