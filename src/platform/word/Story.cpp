/*
 * Maps a story's tree of blocks (paragraphs, tables of rows and cells, wrapper blocks) onto a flat
 * sequence of integer positions. rebuild and index walk the tree into a sorted vector of spans,
 * one per paragraph and one per table row end. spans, length, spanIndexAt and indexOfSpan rebuild
 * that vector whenever m_dirty is set. The change notifications bump m_revision and mark the
 * owning document modified; paragraphResized patches spans in place instead of forcing a rebuild.
 * rawText and visibleText read characters out of the spans, and anchors are weakly held ranges
 * that the shift functions move after edits.
 */
#include "Story.h"

#include "DocxDocument.h"

#include <algorithm>

TStory::TStory(TDocxDocument *document, Kind kind, QString partName)
    : m_document(document), m_kind(kind), m_partName(std::move(partName))
{
}

// Marks every anchor still held by a caller as dead, so holders can tell that the story is gone.
TStory::~TStory() { killAnchors(); }

// The anchors stay owned by their callers, so only their alive flags are cleared. The weak list
// and the sweep baseline are reset, and the next anchor() starts counting from zero.
void TStory::killAnchors()
{
    for (auto &w : m_anchors)
        if (auto a = w.lock())
            a->alive = false;
    m_anchors.clear();
    m_anchorsKept = 0;
}

void TStory::structureChanged()
{
    m_dirty = true;
    ++m_revision;
    markModified();
}

void TStory::contentChanged()
{
    m_dirty = true;
    ++m_revision;
    markModified();
}

// m_dirty is left alone here, so the spans and length stay valid; only results that callers cached
// by revision become outdated.
void TStory::formatChanged()
{
    ++m_revision;
    markModified();
}

// Example: span lengths 5, 3 and 4 (starts 0, 5, 8; length 12). Growing the first span by 2 gives
// it length 7, moves the later starts to 7 and 10, and makes the length 14. Span indices do not
// change, so m_spanOf stays valid.
void TStory::paragraphResized(const TParagraph *para, int delta, int near)
{
    if (!m_dirty) {
        // Only the spans after the paragraph move: cheaper than indexing a
        // long story again after every keystroke.
        int i = near >= 0 ? spanIndexAt(near) : -1;
        if (i < 0 || m_spans[size_t(i)].para != para)
            i = indexOfSpan(para);
        // The paragraph is not in the index, so the spans cannot be patched; the next read
        // rebuilds them.
        if (i < 0) {
            m_dirty = true;
        } else {
            m_spans[size_t(i)].length += delta;
            for (size_t j = size_t(i) + 1; j < m_spans.size(); ++j)
                m_spans[j].start += delta;
            m_length += delta;
        }
    }
    // The revision moves even while the spans are already dirty, so revision-based caches always
    // see the change.
    ++m_revision;
    markModified();
}

void TStory::markModified()
{
    if (m_document)
        m_document->setModified();
}

const std::vector<TSpan> &TStory::spans()
{
    if (m_dirty)
        rebuild();
    return m_spans;
}

int TStory::length()
{
    if (m_dirty)
        rebuild();
    return m_length;
}

void TStory::rebuild()
{
    m_spans.clear();
    // Span indices change on a rebuild, so the paragraph map is dropped here and made again by
    // indexOfSpan on its next lookup.
    m_spanOf.clear();
    int pos = 0;
    index(blocks, nullptr, nullptr, pos);
    m_length = pos;
    m_dirty = false;
}

// Depth-first walk in document order. pos is passed by reference so that nested calls keep
// numbering where the caller left off. Each paragraph takes its own length, each table row adds
// one end-of-row position after all its cells, and wrapper blocks add none of their own.
void TStory::index(TBlockList &list, TRow *row, TCell *cell, int &pos)
{
    for (auto &b : list) {
        if (TParagraph *p = b->asParagraph()) {
            TSpan s;
            s.para = p;
            s.row = row;
            s.cell = cell;
            s.start = pos;
            s.length = p->length();
            m_spans.push_back(s);
            pos += s.length;
        } else if (TTable *t = b->asTable()) {
            for (auto &r : t->rows) {
                for (auto &c : r->cells) {
                    const size_t first = m_spans.size();
                    index(c->blocks, r.get(), c.get(), pos);
                    // Walks back over this cell's new spans to the last paragraph whose cell is
                    // exactly c. This skips row-end spans and paragraphs of nested tables, and
                    // that paragraph's mark becomes the end-of-cell mark.
                    for (size_t i = m_spans.size(); i-- > first;)
                        if (m_spans[i].para && m_spans[i].cell == c.get()) {
                            m_spans[i].cellEnd = true;
                            break;
                        }
                }
                // The row-end span has no paragraph and carries the enclosing cell (null at top
                // level), not one of this row's cells.
                TSpan s;
                s.row = r.get();
                s.cell = cell;
                s.start = pos;
                s.length = 1;
                m_spans.push_back(s);
                pos += 1;
            }
        } else if (TWrapperBlock *w = b->asWrapper()) {
            index(w->blocks, row, cell, pos);
        }
    }
}

int TStory::spanIndexAt(int pos)
{
    const std::vector<TSpan> &s = spans();
    if (s.empty())
        return 0;
    if (pos <= 0)
        return 0;
    // upper_bound finds the first span starting after pos, and the one before it holds pos.
    // Example: starts 0, 5, 8 with pos 5 gives the iterator at index 2, so the result is 1.
    // Positions past the end clamp to the last span.
    auto it = std::upper_bound(s.begin(), s.end(), pos, [](int p, const TSpan &sp) { return p < sp.start; });
    int i = int(it - s.begin()) - 1;
    return std::clamp(i, 0, int(s.size()) - 1);
}

int TStory::indexOfSpan(const TParagraph *para)
{
    const std::vector<TSpan> &s = spans();
    // The map is filled only on the first lookup after a rebuild. Only paragraph spans go in; a
    // paragraph not found gives -1.
    if (m_spanOf.empty() && !s.empty()) {
        m_spanOf.reserve(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i].para)
                m_spanOf.emplace(s[i].para, int(i));
    }
    const auto found = m_spanOf.find(para);
    return found == m_spanOf.end() ? -1 : found->second;
}

int TStory::startOf(const TParagraph *para)
{
    const int i = indexOfSpan(para);
    return i < 0 ? -1 : spans()[size_t(i)].start;
}

QString TStory::rawItemText(const TInline &item)
{
    // Every kind except Text yields at most one character, and kinds not listed yield nothing.
    switch (item.kind) {
    case TInlineKind::Text: return item.text;
    case TInlineKind::Tab: return QStringLiteral("\t");
    case TInlineKind::Break:
        return QString(item.brk == TBreakKind::Line ? QChar(u'\v') : item.brk == TBreakKind::Page ? QChar(u'\f') : QChar(0x0E));
    case TInlineKind::FieldBegin: return QString(QChar(0x13));
    case TInlineKind::FieldSeparate: return QString(QChar(0x14));
    case TInlineKind::FieldEnd: return QString(QChar(0x15));
    case TInlineKind::Object: return item.text.isEmpty() ? QString(QChar(0x01)) : item.text.left(1);
    default: return {};
    }
}

// Builds each overlapping span's full text, then cuts it by local offsets. Example: a span at 5
// with text "ab\t\r" and a=7, b=20 gives from 2 and to 4, so "\t\r" is kept. The mark is '\a' for
// an end-of-cell mark, U+E000 when the paragraph ends a section, else '\r'.
QString TStory::rawText(int a, int b)
{
    QString out;
    const std::vector<TSpan> &s = spans();
    if (s.empty() || b <= a)
        return out;
    for (int i = spanIndexAt(a); i < int(s.size()) && s[size_t(i)].start < b; ++i) {
        const TSpan &sp = s[size_t(i)];
        QString t;
        if (sp.para) {
            t.reserve(sp.length);
            for (const TInline &it : sp.para->items)
                t += rawItemText(it);
            t += sp.cellEnd ? QChar(u'\a') : sp.para->endsSection() ? QChar(0xE000) : QChar(u'\r');
        } else {
            t = QStringLiteral("\a");
        }
        const int from = std::max(a, sp.start) - sp.start;
        const int to = std::min(b, sp.end()) - sp.start;
        out += t.mid(from, to - from);
    }
    return out;
}

QString TStory::visibleText(int a, int b)
{
    // Field code state at `a`: scan the paragraph from its start.
    const std::vector<TSpan> &s = spans();
    if (s.empty() || b <= a)
        return {};
    const TSpan &first = s[size_t(spanIndexAt(a))];
    // Each entry is (still in the code part, display mode). Fields opened earlier in the first
    // paragraph get mode 2, which the hidden test below never matches, so their characters are
    // kept. Only that paragraph is scanned back; fields opened in earlier paragraphs are not
    // tracked.
    std::vector<std::pair<bool, int>> fields; // (in code, 0 result shown / 1 code shown / 2 both: begun before the range)
    if (first.para) {
        int pos = first.start;
        for (const TInline &it : first.para->items) {
            if (pos >= a)
                break;
            if (it.kind == TInlineKind::FieldBegin)
                fields.push_back({true, 2});
            else if (it.kind == TInlineKind::FieldSeparate && !fields.empty())
                fields.back().first = false;
            else if (it.kind == TInlineKind::FieldEnd && !fields.empty())
                fields.pop_back();
            pos += it.width();
        }
    }
    // Which fields show their codes, in order of their begin characters in [a, b).
    std::vector<bool> shows;
    // Collects the showCodes flags of field begins inside [a, b) in order, so the nth field begin
    // met in the raw text takes the nth flag.
    for (int i = spanIndexAt(a); i < int(s.size()) && s[size_t(i)].start < b; ++i)
        if (s[size_t(i)].para) {
            int pos = s[size_t(i)].start;
            for (const TInline &it : s[size_t(i)].para->items) {
                if (it.kind == TInlineKind::FieldBegin && pos >= a && pos < b)
                    shows.push_back(it.showCodes);
                pos += it.width();
            }
        }
    size_t nextShow = 0;
    const QString raw = rawText(a, b);
    QString out;
    out.reserve(raw.size());
    for (QChar c : raw) {
        const ushort u = c.unicode();
        if (u == 0x13) {
            fields.push_back({true, nextShow < shows.size() && shows[nextShow++] ? 1 : 0});
            continue;
        }
        if (u == 0x14) {
            if (!fields.empty())
                fields.back().first = false;
            continue;
        }
        if (u == 0x15) {
            if (!fields.empty())
                fields.pop_back();
            continue;
        }
        bool hidden = false;
        // A character is hidden if any enclosing field hides it: a field showing results hides its
        // code part, and a field showing codes hides its result part.
        for (const auto &f : fields)
            if ((f.first && f.second == 0) || (!f.first && f.second == 1))
                hidden = true;
        if (hidden)
            continue;
        if (u == 0xE000)
            out += u'\f';
        else if (u == '\a')
            out += QStringLiteral("\r\a");
        else
            out += c;
    }
    return out;
}

std::shared_ptr<TAnchor> TStory::anchor(int start, int end)
{
    auto a = std::make_shared<TAnchor>();
    a->start = start;
    a->end = end;
    // Ranges the caller let go are swept out now and then: when the list has
    // doubled since the last sweep, so that many live ranges cost no more.
    if (m_anchors.size() > std::max<size_t>(64, 2 * m_anchorsKept)) {
        m_anchors.erase(std::remove_if(m_anchors.begin(), m_anchors.end(), [](const std::weak_ptr<TAnchor> &w) { return w.expired(); }),
                        m_anchors.end());
        m_anchorsKept = m_anchors.size();
    }
    m_anchors.push_back(a);
    return a;
}

// Example: inserting 3 at 10 moves a range [10,15] to [13,18] and a collapsed [10,10] to [13,13],
// while [5,10] keeps its end. With keepAtPos all three stay. The grower only extends its end.
void TStory::shiftForInsert(int pos, int count, TAnchor *grower, bool keepAtPos)
{
    if (count <= 0)
        return;
    for (auto &w : m_anchors) {
        auto a = w.lock();
        if (!a)
            continue;
        if (a.get() == grower) {
            a->end += count;
            continue;
        }
        const bool collapsed = a->start == a->end;
        if (a->start > pos || (a->start == pos && !keepAtPos))
            a->start += count;
        if (a->end > pos || (a->end == pos && collapsed && !keepAtPos))
            a->end += count;
        // Keeps the end from falling below the start.
        if (a->end < a->start)
            a->end = a->start;
    }
}

void TStory::shiftForDelete(int a, int removed)
{
    if (removed <= 0)
        return;
    const int b = a + removed;
    for (auto &w : m_anchors) {
        auto an = w.lock();
        if (!an)
            continue;
        // Positions inside the removed range collapse onto a, and later ones move back. Example:
        // removing 4 at 10 maps 12 to 10, 16 to 12, and leaves 8 unchanged.
        auto move = [&](int x) { return x < a ? x : x >= b ? x - removed : a; };
        an->start = move(an->start);
        an->end = move(an->end);
    }
}
