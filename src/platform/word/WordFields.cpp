/*
 * Finds and edits fields in a story, where a field is a FieldBegin inline, an optional
 * FieldSeparate and a FieldEnd, and fields may nest. TWordFields lists the begin positions that
 * fall inside a range and caches that list by story revision and range bounds. TWordField keeps
 * only an anchor range at its begin mark and rescans for its marks on every call, so it throws
 * once no field begins at that position. Add deletes the range's content and inserts the new
 * field's items there, and Delete removes everything from the begin mark through the end mark.
 */
#include "WordFields.h"

#include "DocxDocument.h"
#include "StoryEdit.h"
#include "WordDocument.h"
#include "WordError.h"

// Walks each paragraph span that overlaps [a, b), stepping pos by each inline's width, and
// collects every FieldBegin inside the bounds; nested begins are collected too, so a field inside
// another field counts separately.
QList<int> TWordFields::begins(TStory &story, int a, int b)
{
    QList<int> out;
    for (const TSpan &s : story.spans()) {
        if (!s.para || s.end() <= a || s.start >= b)
            continue;
        int pos = s.start;
        for (const TInline &it : s.para->items) {
            if (it.kind == TInlineKind::FieldBegin && pos >= a && pos < b)
                out.append(pos);
            pos += it.width();
        }
    }
    return out;
}

TWordField::TWordField(TWordDocument *document, TStory *story, int begin)
    : m_document(document), m_story(story), m_anchor(std::make_shared<TWordRange>(document, story, begin, begin))
{
}

TWordField::Marks TWordField::marks() const
{
    Marks m;
    m.begin = m_anchor->Start();
    int depth = 0;
    bool started = false;
    const auto &spans = m_story->spans();
    // The scan starts at the span that holds the begin mark; items before it are skipped by the
    // pos >= m.begin test.
    for (int i = m_story->spanIndexAt(m.begin); i < int(spans.size()); ++i) {
        const TSpan &s = spans[size_t(i)];
        if (!s.para)
            continue;
        int pos = s.start;
        for (const TInline &it : s.para->items) {
            if (pos >= m.begin) {
                if (it.kind == TInlineKind::FieldBegin) {
                    // The first FieldBegin found at or after the anchor must sit exactly at the
                    // anchor; otherwise the field there has gone.
                    if (!started && pos != m.begin)
                        throw TWordError(QStringLiteral(u"域已不存在。"));
                    started = true;
                    ++depth;
                } else if (started && it.kind == TInlineKind::FieldSeparate && depth == 1) {
                    m.separate = pos;
                } else if (started && it.kind == TInlineKind::FieldEnd && --depth == 0) {
                    m.end = pos;
                    return m;
                }
            }
            pos += it.width();
        }
    }
    // The story ended before a matching FieldEnd was found.
    throw TWordError(QStringLiteral(u"域已不存在。"));
}

TWordRangePtr TWordField::Code() const
{
    const Marks m = marks();
    // The code lies between the begin mark and the separator, or the end mark when there is no
    // separator; with begin 10, separate 18 and end 20, the code is 11..18, the result 19..20 and
    // the range 10..21.
    return std::make_shared<TWordRange>(m_document, m_story, m.begin + 1, m.separate >= 0 ? m.separate : m.end);
}

TWordRangePtr TWordField::Result() const
{
    const Marks m = marks();
    // Without a separator the result is an empty range at the end mark.
    const int start = m.separate >= 0 ? m.separate + 1 : m.end;
    return std::make_shared<TWordRange>(m_document, m_story, start, m.end);
}

TWordRangePtr TWordField::Range() const
{
    const Marks m = marks();
    return std::make_shared<TWordRange>(m_document, m_story, m.begin, m.end + 1);
}

// Returns the FieldBegin inline that sits exactly at pos in its span, or null when there is none.
static TInline *beginItem(TStory &story, int pos)
{
    const TSpan &s = story.spanAt(pos);
    if (!s.para)
        return nullptr;
    int p = s.start;
    for (TInline &it : s.para->items) {
        if (p == pos && it.kind == TInlineKind::FieldBegin)
            return &it;
        p += it.width();
    }
    return nullptr;
}

bool TWordField::ShowCodes() const
{
    const TInline *b = beginItem(*m_story, marks().begin);
    return b && b->showCodes;
}

void TWordField::SetShowCodes(bool show)
{
    if (TInline *b = beginItem(*m_story, marks().begin))
        b->showCodes = show;
}

int TWordField::Type() const
{
    // The type comes from the first word of the code, uppercased: " page \* MERGEFORMAT " gives
    // "PAGE".
    const QString word = Code()->Text().trimmed().section(u' ', 0, 0).toUpper();
    if (word == u"PAGE")
        return Wd::FieldPage;
    if (word == u"NUMPAGES")
        return Wd::FieldNumPages;
    return Wd::FieldEmpty;
}

void TWordField::Delete()
{
    const Marks m = marks();
    m_story->shiftForDelete(m.begin, StoryEdit::deleteRange(*m_story, m.begin, m.end + 1));
}

const QList<int> &TWordFields::list() const
{
    TStory &story = m_range->story();
    const int a = m_range->Start();
    // A collapsed range is widened to one position, so with start and end both at 10 a field
    // beginning at 10 is still found.
    const int b = std::max(a + 1, m_range->End());
    if (!m_cache)
        m_cache = std::make_shared<Cache>();
    Cache &c = *m_cache;
    // The list is rebuilt only when the story's revision or the bounds change, so asking Item(i)
    // for every i reuses one scan.
    if (c.revision != story.revision() || c.a != a || c.b != b) {
        c.begins = begins(story, a, b);
        c.revision = story.revision();
        c.a = a;
        c.b = b;
    }
    return c.begins;
}

int TWordFields::Count() const { return int(list().size()); }

std::shared_ptr<TWordField> TWordFields::Item(int index) const
{
    const QList<int> &b = list();
    // Indexes are 1-based; 0 and anything past the count throw.
    if (index < 1 || index > b.size())
        throw TWordError(QStringLiteral(u"域编号 %1 超出范围（共 %2 个域）。").arg(index).arg(b.size()));
    return std::make_shared<TWordField>(m_range->Document(), &m_range->story(), b.at(index - 1));
}

std::shared_ptr<TWordField> TWordFields::Add(TWordRangePtr range, int type, const QString &text, bool)
{
    TStory &story = range->story();
    int pos = range->Start();
    // Any selected content is deleted first, so the field takes its place.
    if (range->End() > pos)
        story.shiftForDelete(pos, StoryEdit::deleteRange(story, pos, range->End()));
    // The position is clamped to the last one: with a story length of 50, pos 50 becomes 49.
    pos = std::min(pos, story.length() - 1);
    QString code;
    QString result;
    switch (type) {
    // FieldEmpty takes the text as the whole code; PAGE and NUMPAGES put their keyword in front
    // and take the text as their switches.
    case Wd::FieldEmpty: code = text; break;
    case Wd::FieldPage: code = QStringLiteral(" PAGE ") + text; result = QStringLiteral("1"); break;
    case Wd::FieldNumPages: code = QStringLiteral(" NUMPAGES ") + text; result = QStringLiteral("1"); break;
    default: throw TWordError(QStringLiteral(u"不支持的域类型 %1。").arg(type));
    }
    // Any code whose first word is PAGE or NUMPAGES, including FieldEmpty text such as "PAGE",
    // gets the result "1".
    const QString keyword = code.trimmed().section(u' ', 0, 0).toUpper();
    if (keyword == u"PAGE" || keyword == u"NUMPAGES")
        result = QStringLiteral("1");
    // Every new item shares the run formatting found at the insertion point.
    pugi::xml_node rPr = StoryEdit::formatAt(story, pos);
    std::vector<TInline> items;
    auto add = [&](TInlineKind kind, const QString &t = QString()) {
        TInline it;
        it.kind = kind;
        it.text = t;
        it.rPr = rPr;
        items.push_back(it);
    };
    // Items go in as begin, code, separator, result and end; a separator is always written, so
    // marks() finds one.
    add(TInlineKind::FieldBegin);
    if (!code.isEmpty())
        add(TInlineKind::Text, code);
    add(TInlineKind::FieldSeparate);
    if (!result.isEmpty())
        add(TInlineKind::Text, result);
    add(TInlineKind::FieldEnd);
    story.shiftForInsert(pos, StoryEdit::insertItems(story, pos, items));
    // The returned field is anchored at pos, where the new begin mark now sits.
    return std::make_shared<TWordField>(range->Document(), &story, pos);
}
