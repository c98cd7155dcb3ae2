/*
 * Looks through each node for what was left unfilled: a title node with no children, spans
 * matching the blank and placeholder patterns, empty cells of tables that are otherwise mostly
 * filled, and headings with nothing under them. Each paragraph list is walked three times, once
 * per kind, and every finding is a warning.
 */
#include "BidChecks.h"

#include <QMap>
#include <QRegularExpression>

namespace {

struct TPattern
{
    QRegularExpression re;
    const char16_t *detail;
};

// A blank after a label such as "签字：" or "（盖章）" is left for the hand and the seal.
bool ForHandOrSeal(const QString &text, qsizetype at)
{
    // Tests the text before the blank: "法定代表人（签字）：" ends with such a label, optionally closed by a
    // bracket and followed by a colon and spaces, so a "____" after it is skipped.
    static const QRegularExpression hand(QStringLiteral(u"(签\\s*字|签\\s*名|签\\s*章|盖\\s*章|印\\s*章|手\\s*签)[）)]?\\s*[：:]?\\s*$"));
    return hand.match(text.left(at)).hasMatch();
}

} // namespace

void TBlankCheck::Run(const TCheckInput &input, QList<TCheckFinding> &findings) const
{
    // Each pattern runs on its own, so one span can be reported by more than one pattern.
    static const QList<TPattern> patterns = {
        {QRegularExpression(QStringLiteral(u"_{3,}|＿{2,}")), u"下划线空白没有填写"},
        {QRegularExpression(QStringLiteral(u"[：:]([ \u3000]{2,}|\t+)$")), u"栏目后面是空白，没有填写"},
        {QRegularExpression(QStringLiteral(u"[ \u3000]{2,}年[ \u3000]*月[ \u3000]*日")), u"日期没有填写"},
        {QRegularExpression(QStringLiteral(u"【[\\s\u3000]*】|［[\\s\u3000]*］|\\[\\s*\\]")), u"括号里没有填写内容"},
        {QRegularExpression(QStringLiteral(u"[XxＸｘ]{3,}|×{2,}|某某|此处填写|[（(]\\s*略\\s*[）)]")), u"占位文字没有替换"},
    };
    for (const TCheckNode &node : input.nodes) {
        if (node.nodeType == 0 && node.childCount == 0) {
            TCheckFinding f = FindingAt(*this, TCheckSeverity::Warning, node, -1, -1, 0, QStringLiteral(u"标题下面没有内容"));
            f.text = node.path;
            findings.append(f);
        }
        for (int pi = 0; pi < node.paragraphs.size(); ++pi) {
            const QString &text = node.paragraphs.at(pi).text;
            for (const TPattern &p : patterns) {
                for (auto it = p.re.globalMatch(text); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    if (ForHandOrSeal(text, m.capturedStart()))
                        continue;
                    findings.append(FindingAt(*this, TCheckSeverity::Warning, node, pi, int(m.capturedStart()),
                                              int(m.capturedLength()), QString::fromUtf16(p.detail)));
                }
            }
        }

        // Empty cells of a table whose other cells are filled in.
        QMap<int, QMap<QPair<int, int>, QPair<int, bool>>> tables; // table → (row, cell) → (first paragraph, filled)
        for (int pi = 0; pi < node.paragraphs.size(); ++pi) {
            const TCheckParagraph &p = node.paragraphs.at(pi);
            // Paragraphs outside tables or with mergedOn set are left out; a cell's first
            // paragraph is kept as its place, and any paragraph with text marks the cell filled.
            if (p.table < 0 || p.mergedOn)
                continue;
            auto &cells = tables[p.table];
            const QPair<int, int> key{p.row, p.cell};
            auto it = cells.find(key);
            if (it == cells.end())
                it = cells.insert(key, {pi, false});
            if (!p.text.trimmed().isEmpty())
                it->second = true;
        }
        for (const auto &cells : std::as_const(tables)) {
            int filled = 0, rows = 0;
            for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
                filled += it->second ? 1 : 0;
                rows = std::max(rows, it.key().first + 1);
            }
            // A table is checked only with two or more rows, at least three quarters of its cells
            // filled and some empty: 6 of 8 filled gives 24 ≥ 24 and both empty cells are
            // reported, 5 of 8 gives 20 < 24 and none are.
            if (rows < 2 || filled * 4 < cells.size() * 3 || filled == cells.size())
                continue;
            for (auto it = cells.cbegin(); it != cells.cend(); ++it)
                if (!it->second)
                    findings.append(FindingAt(*this, TCheckSeverity::Warning, node, it->first, 0, 0,
                                              QStringLiteral(u"表格第 %1 行第 %2 列是空的").arg(it.key().first + 1).arg(it.key().second + 1)));
        }

        // A heading followed by nothing but empty paragraphs up to the next heading of its level or above.
        for (int pi = 0; pi < node.paragraphs.size(); ++pi) {
            const TCheckParagraph &h = node.paragraphs.at(pi);
            if (h.outline == 0 || h.text.trimmed().isEmpty())
                continue;
            bool content = false;
            for (int next = pi + 1; next < node.paragraphs.size(); ++next) {
                const TCheckParagraph &p = node.paragraphs.at(next);
                // A non-empty heading of the same or a higher level ends the section; a
                // lower-level heading with text counts as content, as does any table paragraph.
                if (p.outline > 0 && p.outline <= h.outline && !p.text.trimmed().isEmpty())
                    break;
                if (!p.text.trimmed().isEmpty() || p.table >= 0) {
                    content = true;
                    break;
                }
            }
            // Reaching the node's end without content also reports the heading.
            if (!content)
                findings.append(FindingAt(*this, TCheckSeverity::Warning, node, pi, 0, int(h.text.size()),
                                          QStringLiteral(u"标题下面没有内容")));
        }
    }
}
