/*
 * TWordRange is a live [start, end) span of a story, held through an anchor that the story moves
 * on every edit; each public method first checks that the anchor is still alive. Edits follow one
 * order: StoryEdit changes the content, shiftForDelete or shiftForInsert moves all anchors, and
 * then this range's positions are set. unitAt resolves characters, words, sentences, paragraphs,
 * cells, rows, tables, sections and the whole story, and Expand, StartOf, EndOf, Move and Delete
 * build on it. Format and collection objects are made with shared_from_this, so the range must be
 * owned by a shared_ptr.
 */
#include "WordRange.h"

#include "DocxDocument.h"
#include "Fragment.h"
#include "StoryEdit.h"
#include "StyleSheet.h"
#include "WordApplication.h"
#include "WordCollections.h"
#include "WordDocument.h"
#include "WordError.h"
#include "WordFields.h"
#include "WordFormat.h"
#include "WordSelection.h"
#include "WordTables.h"
#include "XmlOrder.h"

#include "platform/core/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

enum class CharClass { Ideograph, WordChar, Space, Mark, Other };

// Classes used to find word boundaries. CJK ideograph blocks and surrogate halves count as
// ideographs, and the ideographic space counts as a space.
CharClass classify(QChar c)
{
    const ushort u = c.unicode();
    if (u == '\r' || u == '\a' || u == 0xE000 || u == '\f')
        return CharClass::Mark;
    if (u == ' ' || u == '\t' || u == 0x3000)
        return CharClass::Space;
    if ((u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || c.isSurrogate())
        return CharClass::Ideograph;
    if (c.isLetterOrNumber() || u == '_')
        return CharClass::WordChar;
    return CharClass::Other;
}

} // namespace

TWordRange::TWordRange(TWordDocument *document, TStory *story, int start, int end)
    : m_document(document), m_story(story)
{
    const int length = story->length();
    // Example: length 10 with start 12 and end 5 gives [10, 10).
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    m_anchor = story->anchor(start, end);
}

TWordRange::~TWordRange() = default;

void TWordRange::check() const
{
    // A dead anchor means the document was closed, and any use raises TWordError.
    if (!m_anchor || !m_anchor->alive)
        throw TWordError(QStringLiteral(u"文档已关闭，无法再对其操作。"));
}

bool TWordRange::IsAlive() const { return m_anchor && m_anchor->alive; }

TStory &TWordRange::story() const
{
    check();
    return *m_story;
}

TWordDocument *TWordRange::Document() const
{
    check();
    return m_document;
}

TWordApplication *TWordRange::Application() const { return Document()->Application(); }

int TWordRange::Start() const
{
    check();
    return m_anchor->start;
}

int TWordRange::End() const
{
    check();
    return m_anchor->end;
}

int TWordRange::clampPos(int pos) const { return std::clamp(pos, 0, m_story->length()); }

void TWordRange::setPositions(int start, int end)
{
    // Both ends are clamped to [0, length] and swapped when reversed, so (8, 3) becomes [3, 8).
    check();
    start = clampPos(start);
    end = clampPos(end);
    if (end < start)
        std::swap(start, end);
    m_anchor->start = start;
    m_anchor->end = end;
}

// SetStart pushes the end forward if the start passes it; SetEnd pulls the start back if the end
// passes it.
void TWordRange::SetStart(int start) { setPositions(start, std::max(start, End())); }
void TWordRange::SetEnd(int end) { setPositions(std::min(Start(), end), end); }
void TWordRange::SetRange(int start, int end) { setPositions(start, end); }

QString TWordRange::Text() const
{
    check();
    return m_story->visibleText(m_anchor->start, m_anchor->end);
}

TWordRangePtr TWordRange::Duplicate() const
{
    check();
    return std::make_shared<TWordRange>(m_document, m_story, m_anchor->start, m_anchor->end);
}

int TWordRange::insertTextAt(int pos, const QString &text)
{
    // Uses the format at pos, adjusted by the document for East Asian text, and returns the width
    // inserted.
    pugi::xml_node rPr = StoryEdit::formatAt(*m_story, pos);
    rPr = m_document->eastAsianFormat(*m_story, pos, rPr, text);
    return StoryEdit::insertText(*m_story, pos, text, rPr);
}

// Replaces the content and leaves the range covering the new text.
void TWordRange::SetText(const QString &text)
{
    check();
    const int a = m_anchor->start;
    const int removed = StoryEdit::deleteRange(*m_story, a, m_anchor->end);
    m_story->shiftForDelete(a, removed);
    // The insert point is kept before the story's final character.
    const int pos = std::min(a, m_story->length() - 1);
    const int w = insertTextAt(pos, text);
    m_story->shiftForInsert(pos, w, nullptr, true);
    setPositions(pos, pos + w);
}

void TWordRange::InsertAfter(const QString &text)
{
    check();
    int pos = std::min(m_anchor->end, m_story->length() - 1);
    // An end-of-cell mark is recognised as the end of a paragraph span flagged cellEnd.
    if (pos > 0 && pos == m_anchor->end) {
        // A range ending with an end-of-cell mark takes the text before that mark.
        const TSpan &s = m_story->spanAt(pos - 1);
        if (s.para && s.cellEnd && s.end() == pos)
            --pos;
    }
    const int w = insertTextAt(pos, text);
    if (m_anchor->end > pos) {
        // The range ended after the story's last mark: it grows over the text before that mark.
        m_story->shiftForInsert(pos, w);
        return;
    }
    m_story->shiftForInsert(pos, w, m_anchor.get());
}

void TWordRange::InsertBefore(const QString &text)
{
    check();
    const int pos = std::min(m_anchor->start, m_story->length() - 1);
    const int end = m_anchor->end;
    // The range grows to cover the new text plus its old content: [5, 9) with 3 characters
    // inserted becomes [5, 12).
    const int w = insertTextAt(pos, text);
    m_story->shiftForInsert(pos, w);
    setPositions(pos, end + w);
}

void TWordRange::InsertParagraphAfter() { InsertAfter(QStringLiteral("\r")); }

void TWordRange::InsertBreak(int type)
{
    check();
    // A non-collapsed range is deleted first.
    if (m_anchor->start != m_anchor->end) {
        const int a = m_anchor->start;
        m_story->shiftForDelete(a, StoryEdit::deleteRange(*m_story, a, m_anchor->end));
    }
    const int pos = std::min(m_anchor->start, m_story->length() - 1);
    switch (type) {
    case Wd::SectionBreakNextPage:
    case Wd::SectionBreakContinuous:
    case Wd::SectionBreakEvenPage:
    case Wd::SectionBreakOddPage:
        // Next-page, even-page and odd-page breaks all reach insertSectionBreak with the same
        // flag; only a continuous break differs.
        StoryEdit::insertSectionBreak(*m_story, pos, type == Wd::SectionBreakContinuous);
        m_story->shiftForInsert(pos, 1);
        break;
    case Wd::PageBreak:
    case Wd::LineBreak:
    case Wd::ColumnBreak: {
        TInline br;
        br.kind = TInlineKind::Break;
        br.brk = type == Wd::PageBreak ? TBreakKind::Page : type == Wd::LineBreak ? TBreakKind::Line : TBreakKind::Column;
        br.rPr = StoryEdit::formatAt(*m_story, pos);
        StoryEdit::insertItems(*m_story, pos, {br});
        m_story->shiftForInsert(pos, 1);
        break;
    }
    default:
        // Any other break type raises TWordError.
        throw TWordError(QStringLiteral(u"不支持的分隔符类型 %1。").arg(type));
    }
}

void TWordRange::insertFragment(const TFragment &fragment, bool selectResult, const TMergeOptions &options)
{
    check();
    const int a = m_anchor->start;
    m_story->shiftForDelete(a, StoryEdit::deleteRange(*m_story, a, m_anchor->end));
    const int pos = std::min(a, m_story->length() - 1);
    const int w = Fragment::paste(*m_story, pos, fragment, options);
    m_story->shiftForInsert(pos, w, nullptr, true);
    // selectResult chooses between covering the pasted content and collapsing after it.
    if (selectResult)
        setPositions(pos, pos + w);
    else
        setPositions(pos + w, pos + w);
}

void TWordRange::InsertFile(const QString &path) { InsertFile(path, Application()->MergeOptions()); }

void TWordRange::InsertFile(const QString &path, const TMergeOptions &options)
{
    check();
    QFileInfo info(path);
    if (!info.isFile())
        throw TWordError(QStringLiteral(u"文件“%1”不存在。").arg(path));
    // Text files are checked against the 256 MiB limit before they are opened.
    if (info.suffix().compare(u"txt", Qt::CaseInsensitive) == 0) {
        QFile f(path);
        if (info.size() > (qint64(256) << 20))
            throw TWordError(QStringLiteral(u"文本文件“%1”太大，无法插入。").arg(path));
        if (!f.open(QIODevice::ReadOnly))
            throw TWordError(QStringLiteral(u"无法读取文件“%1”：%2").arg(path, f.errorString()));
        QByteArray bytes = f.readAll();
        QString text;
        // Decoding order: a UTF-8 byte order mark, then a UTF-16 byte order mark (little- or
        // big-endian), then strict UTF-8, falling back to GB18030 on any decoding error.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            text = QString::fromUtf8(bytes.mid(3));
        else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
            text = d.decode(bytes.mid(2));
        } else {
            QStringDecoder utf8(QStringDecoder::Utf8);
            text = utf8.decode(bytes);
            if (utf8.hasError())
                text = TextCodec::fromGb18030(bytes);
        }
        const int a = m_anchor->start;
        m_story->shiftForDelete(a, StoryEdit::deleteRange(*m_story, a, m_anchor->end));
        const int pos = std::min(a, m_story->length() - 1);
        const int w = insertTextAt(pos, text);
        m_story->shiftForInsert(pos, w, nullptr, true);
        setPositions(pos, pos + w);
        return;
    }
    // A document: read on its own, its body moved (not copied) into the fragment.
    auto source = std::make_shared<TDocxDocument>();
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw TWordError(QStringLiteral(u"无法读取文件“%1”：%2").arg(path, f.errorString()));
        // Load errors become TDocxFormatError naming the file.
        try {
            source->load(&f);
        } catch (const TBidError &e) {
            throw TDocxFormatError(QStringLiteral(u"无法插入文件“%1”：%2").arg(QFileInfo(path).fileName(), e.message()));
        }
    }
    auto fragment = Fragment::take(std::move(source));
    // After a document insert the range covers the inserted content.
    insertFragment(*fragment, true, options);
}

// Returns the [first, second) extent of the unit holding pos, with pos clamped to the last
// character.
std::pair<int, int> TWordRange::unitAt(int pos, int unit) const
{
    TStory &s = *m_story;
    const int length = s.length();
    pos = std::clamp(pos, 0, std::max(0, length - 1));
    const TSpan &span = s.spanAt(pos);
    switch (unit) {
    case Wd::Character:
        return {pos, std::min(pos + 1, length)};
    case Wd::Word:
    case Wd::Sentence: {
        const QString raw = s.rawText(span.start, span.end());
        const int off = pos - span.start;
        if (unit == Wd::Sentence) {
            // Example: raw "Hi. Yo.\r" with off 5 goes back to 3, just after the first '.', and
            // forward to the '.' at 6, which is included, giving [3, 7). A paragraph mark stops
            // the scan but is not included.
            int a = off, b = off;
            auto ends = [](QChar c) { return QStringLiteral("。！？.!?").contains(c); };
            while (a > 0 && !ends(raw.at(a - 1)))
                --a;
            while (b < raw.size() && !ends(raw.at(b)) && raw.at(b) != u'\r')
                ++b;
            if (b < raw.size())
                ++b;
            return {span.start + a, span.start + b};
        }
        // A run of word characters or of spaces forms one word. Any other single character, an
        // ideograph for example, is a word alone. Everything except a space run also takes the
        // spaces after it: "foo  bar" at off 1 gives [0, 5).
        const CharClass k = classify(raw.at(off));
        int a = off, b = off + 1;
        if (k == CharClass::WordChar) {
            while (a > 0 && classify(raw.at(a - 1)) == k)
                --a;
            while (b < raw.size() && classify(raw.at(b)) == k)
                ++b;
        } else if (k == CharClass::Space) {
            while (a > 0 && classify(raw.at(a - 1)) == k)
                --a;
            while (b < raw.size() && classify(raw.at(b)) == k)
                ++b;
            return {span.start + a, span.start + b};
        }
        while (b < raw.size() && classify(raw.at(b)) == CharClass::Space)
            ++b;
        return {span.start + a, span.start + b};
    }
    case Wd::Paragraph:
    case Wd::Line:
        return {span.start, span.end()};
    case Wd::Story:
        return {0, length};
    case Wd::Section:
        if (s.kind() == TStory::Main)
            return TWordSections::range(m_document, TWordSections::sectionAt(m_document, pos));
        return {0, length};
    case Wd::Cell:
        if (span.cell) {
            const auto r = StoryEdit::cellRange(s, span.cell);
            // cellRange ends on the cell's last character, so 1 is added to include it.
            return {r.first, r.second + 1};
        }
        return {span.start, span.end()};
    case Wd::Row:
    case Wd::Table:
        if (span.row) {
            if (unit == Wd::Table)
                return StoryEdit::tableRange(s, span.row->table);
            // A row runs from its first cell's start to the end of the last span without a
            // paragraph that belongs to it.
            const auto first = StoryEdit::cellRange(s, span.row->cells.front().get());
            int end = first.first;
            for (const TSpan &x : s.spans())
                if (!x.para && x.row == span.row)
                    end = x.end();
            return {first.first, end};
        }
        return {span.start, span.end()};
    default:
        // Any other unit raises TWordError.
        throw TWordError(QStringLiteral(u"不支持的单位 %1。").arg(unit));
    }
}

void TWordRange::Collapse(int direction)
{
    check();
    if (direction == Wd::CollapseEnd) {
        // Collapsing to the end stays before the story's final character.
        const int end = std::min(m_anchor->end, m_story->length() - 1);
        setPositions(end, end);
    } else {
        setPositions(m_anchor->start, m_anchor->start);
    }
}

int TWordRange::Expand(int unit)
{
    check();
    const int before = End() - Start();
    const auto first = unitAt(Start(), unit);
    // The range grows to the union with the units at its start and at its last character, and the
    // growth is returned: [5, 6) inside the word [3, 8) becomes [3, 8) and gives 4.
    const auto last = unitAt(std::max(Start(), End() - 1), unit);
    setPositions(std::min(first.first, Start()), std::max(last.second, End()));
    return End() - Start() - before;
}

int TWordRange::StartOf(int unit, int extend)
{
    check();
    const int old = Start();
    const int start = unitAt(old, unit).first;
    setPositions(start, extend == Wd::Extend ? End() : start);
    // Returns the signed distance the start moved.
    return start - old;
}

int TWordRange::EndOf(int unit, int extend)
{
    check();
    const int old = End();
    // The unit is taken at the last character inside the range, or at the end itself when the
    // range is collapsed.
    const int end = unitAt(std::max(Start(), old - (old > Start() ? 1 : 0)), unit).second;
    setPositions(extend == Wd::Extend ? Start() : end, end);
    return end - old;
}

int TWordRange::Move(int unit, int count)
{
    check();
    int pos = count >= 0 ? End() : Start();
    // Collapsing a non-empty range uses up one unit, so Move(Word, 1) on a selection only
    // collapses it to its end.
    if (Start() != End() && count != 0)
        count += count > 0 ? -1 : 1; // collapsing counts as one unit
    const int old = pos;
    for (int i = 0; i < std::abs(count); ++i) {
        if (unit == Wd::Character)
            pos += count > 0 ? 1 : -1;
        else if (count > 0)
            pos = unitAt(pos, unit).second;
        else
            pos = unitAt(std::max(0, pos - 1), unit).first;
    }
    // The result collapses before the story's final character and gives the signed distance moved.
    pos = std::clamp(pos, 0, m_story->length() - 1);
    setPositions(pos, pos);
    return pos - old;
}

int TWordRange::MoveStart(int unit, int count)
{
    check();
    int pos = Start();
    for (int i = 0; i < std::abs(count); ++i) {
        if (unit == Wd::Character)
            pos += count > 0 ? 1 : -1;
        else if (count > 0)
            pos = unitAt(pos, unit).second;
        else {
            // Going back from a point already at a unit start steps into the previous unit instead
            // of staying put.
            const int start = unitAt(pos, unit).first;
            pos = start < pos ? start : unitAt(std::max(0, pos - 1), unit).first;
        }
        pos = std::clamp(pos, 0, m_story->length());
    }
    const int old = Start();
    setPositions(pos, std::max(pos, End()));
    return Start() - old;
}

int TWordRange::MoveEnd(int unit, int count)
{
    check();
    int pos = End();
    for (int i = 0; i < std::abs(count); ++i) {
        if (unit == Wd::Character)
            pos += count > 0 ? 1 : -1;
        else if (count > 0)
            pos = unitAt(pos, unit).second;
        else
            pos = unitAt(std::max(0, pos - 1), unit).first;
        pos = std::clamp(pos, 0, m_story->length());
    }
    const int old = End();
    setPositions(std::min(Start(), pos), pos);
    return End() - old;
}

// Collects the candidate positions, then picks one relative to Start(); the binary searches below
// need them in ascending order.
TWordRangePtr TWordRange::GoTo(int what, int which, int count)
{
    check();
    QList<int> targets;
    TStory &s = *m_story;
    switch (what) {
    case Wd::GoToSection:
        for (int i = 1; i <= TWordSections::count(m_document); ++i)
            targets.append(TWordSections::range(m_document, i).first);
        break;
    case Wd::GoToHeading: {
        TStyleSheet &styles = m_document->model().styles();
        for (const TSpan &x : s.spans())
            if (x.para && !x.cell && styles.outlineLevel(x.para->pPr) <= 9)
                targets.append(x.start);
        break;
    }
    case Wd::GoToLine:
        for (const TSpan &x : s.spans())
            if (x.para)
                targets.append(x.start);
        break;
    case Wd::GoToTable:
        {
            TWordTables tables(std::make_shared<TWordRange>(m_document, m_story, 0, s.length()));
            for (int i = 1; i <= tables.Count(); ++i)
                targets.append(tables.Item(i)->Range()->Start());
        }
        break;
    case Wd::GoToField:
        targets = TWordFields::begins(s, 0, s.length());
        break;
    case Wd::GoToPage: {
        // Pages start at 0, after each page break, and after each paragraph that ends a section.
        targets.append(0);
        for (const TSpan &x : s.spans()) {
            if (!x.para)
                continue;
            int pos = x.start;
            for (const TInline &it : x.para->items) {
                pos += it.width();
                if (it.kind == TInlineKind::Break && it.brk == TBreakKind::Page)
                    targets.append(pos);
            }
            if (x.para->endsSection())
                targets.append(x.end());
        }
        break;
    }
    default:
        throw TWordError(QStringLiteral(u"不支持的定位目标 %1。").arg(what));
    }
    int target = Start();
    if (!targets.isEmpty()) {
        // Example with targets {0, 10, 20} and Start() 10: Next with count 1 gives 20, Previous
        // gives 0, and an absolute count of 5 is clamped to the last, giving 20. With no targets
        // the result stays at Start().
        if (which == Wd::GoToNext) {
            for (int i = 0; i < count; ++i) {
                auto it = std::upper_bound(targets.begin(), targets.end(), target);
                if (it != targets.end())
                    target = *it;
            }
        } else if (which == Wd::GoToPrevious) {
            for (int i = 0; i < count; ++i) {
                auto it = std::lower_bound(targets.begin(), targets.end(), target);
                if (it != targets.begin())
                    target = *(it - 1);
            }
        } else if (which == Wd::GoToLast) {
            target = targets.last();
        } else {
            target = targets.at(std::clamp(count, 1, int(targets.size())) - 1);
        }
    }
    // A new collapsed range is returned, and this range stays unchanged.
    return std::make_shared<TWordRange>(m_document, m_story, target, target);
}

void TWordRange::Select()
{
    check();
    m_document->Activate();
    m_document->selection().moveTo(m_story, Start(), End());
}

void TWordRange::Copy()
{
    check();
    TWordApplication::setClipboard(Fragment::copy(*m_story, Start(), End()));
}

void TWordRange::Cut()
{
    Copy();
    Delete();
}

void TWordRange::Paste()
{
    auto fragment = TWordApplication::clipboard();
    // An empty clipboard raises TWordError.
    if (!fragment)
        throw TWordError(QStringLiteral(u"剪贴板中没有可以粘贴的内容。"));
    insertFragment(*fragment, true, Application()->MergeOptions());
}

int TWordRange::Delete(int unit, int count)
{
    check();
    int a = Start(), b = End();
    // A collapsed range deletes `count` units forward, or −count units back: Delete(Character, −2)
    // at 5 removes [3, 5). A non-collapsed range deletes exactly itself. The removed width is
    // returned.
    if (a == b) {
        if (count < 0) {
            b = a;
            for (int i = 0; i < -count; ++i)
                a = unit == Wd::Character ? a - 1 : unitAt(std::max(0, a - 1), unit).first;
        } else {
            for (int i = 0; i < count; ++i)
                b = unit == Wd::Character ? b + 1 : unitAt(b, unit).second;
        }
        a = std::max(0, a);
        b = std::min(b, m_story->length());
    }
    const int removed = StoryEdit::deleteRange(*m_story, a, b);
    m_story->shiftForDelete(a, removed);
    setPositions(a, a);
    return removed;
}

QString TWordRange::Style() const
{
    check();
    const auto paras = StoryEdit::paragraphs(*m_story, Start(), std::max(Start(), End()));
    if (paras.empty())
        return {};
    TStyleSheet &styles = m_document->model().styles();
    // Gives the display name of the first paragraph's style, or empty when there is no paragraph.
    const QString id = styles.paragraphStyleId(paras.front()->pPr);
    return QString::fromUtf8(styles.style(id).child("w:name").attribute("w:val").value());
}

void TWordRange::SetStyle(int builtinId) { SetStyle(QString::number(builtinId)); }

void TWordRange::SetStyle(const QString &nameOrId)
{
    check();
    TStyleSheet &styles = m_document->model().styles();
    const QString id = styles.resolve(nameOrId, true);
    if (id.isEmpty())
        throw TWordError(QStringLiteral(u"找不到样式“%1”。").arg(nameOrId));
    // A character style is set as w:rStyle on the runs rather than on paragraphs.
    if (styles.styleType(id) == u"character") {
        StoryEdit::formatRuns(*m_story, Start(), End(), [&](pugi::xml_node rPr) {
            XmlOrder::setAttr(XmlOrder::ensureChild(rPr, "w:rStyle"), "w:val", id.toUtf8().constData());
        });
        return;
    }
    const int a = Start();
    const int b = std::max(a, End());
    for (TParagraph *p : StoryEdit::paragraphs(*m_story, std::min(a, m_story->length() - 1), b)) {
        pugi::xml_node pPr = StoryEdit::ensurePPr(*m_story, p);
        XmlOrder::setAttr(XmlOrder::ensureChild(pPr, "w:pStyle"), "w:val", id.toUtf8().constData());
        // Applying a style removes the direct outline level and list that would override it.
        XmlOrder::removeChildren(pPr, "w:outlineLvl");
    }
    m_story->formatChanged();
}

// shared_from_this requires that this range is owned by a shared_ptr.
TWordFont TWordRange::Font() { return TWordFont(shared_from_this(), nullptr); }
TWordParagraphFormat TWordRange::ParagraphFormat() { return TWordParagraphFormat(shared_from_this()); }
TWordParagraphs TWordRange::Paragraphs() { return TWordParagraphs(shared_from_this()); }
TWordTables TWordRange::Tables() { return TWordTables(shared_from_this()); }
TWordFields TWordRange::Fields() { return TWordFields(shared_from_this()); }
TWordWords TWordRange::Words() { return TWordWords(shared_from_this()); }
TWordCells TWordRange::Cells() { return TWordCells(shared_from_this()); }
TWordInlineShapes TWordRange::InlineShapes() { return TWordInlineShapes(shared_from_this()); }

TWordSections TWordRange::Sections()
{
    check();
    // Ranges outside the main story report section 1 only.
    if (m_story->kind() != TStory::Main)
        return TWordSections(m_document, 1, 1);
    return TWordSections(m_document, TWordSections::sectionAt(m_document, Start()),
                         TWordSections::sectionAt(m_document, std::max(Start(), End() - 1)));
}

TWordPageSetup TWordRange::PageSetup()
{
    TWordSections s = Sections();
    const int first = s.First()->Index();
    return TWordPageSetup(m_document, first, first + s.Count() - 1);
}

TWordFind &TWordRange::Find()
{
    check();
    // Made once and kept with the range; it holds a plain pointer back to this range.
    if (!m_find)
        m_find = std::make_unique<TWordFind>(this);
    return *m_find;
}

bool TWordRange::InTable() const
{
    check();
    return m_story->spanAt(Start()).row != nullptr;
}

std::shared_ptr<TWordTable> TWordRange::ConvertToTable(const QString &separator, int numRows, int numColumns)
{
    check();
    const int a = Start(), b = End();
    const int before = m_story->length();
    TTable *t = StoryEdit::convertToTable(*m_story, a, b, separator, numRows, numColumns);
    const auto r = StoryEdit::tableRange(*m_story, t);
    // Anchors after the converted text move by the change in length: with r.first 10, b 50 and a
    // growth of 6, deleting 40 and inserting 46 at 10 shifts later positions by 6.
    const int delta = m_story->length() - before;
    // Positions after the converted paragraphs move by the change in length.
    m_story->shiftForDelete(r.first, std::max(0, b - r.first));
    m_story->shiftForInsert(r.first, std::max(0, b - r.first + delta), nullptr, true);
    setPositions(r.first, r.second);
    return std::make_shared<TWordTable>(m_document, m_story, t);
}
