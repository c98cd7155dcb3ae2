/*
 * Finds amounts in Chinese capitals in each node paragraph, parses them and compares them with
 * money figures nearby, reporting capitals that do not parse and capitals equal to none of the
 * figures. Figures collects one paragraph's money figures; Run looks in the capitals' own
 * paragraph, then the next, then the previous.
 */
#include "BidChecks.h"
#include "ChineseAmount.h"

#include <QRegularExpression>

namespace {

// A figure amount found by Figures: its span in the paragraph, starting at the digits, and its
// value in fen.
struct TAmountAt
{
    int offset;
    int length;
    qint64 fen;
};

// Amounts in figures marked as money: after 人民币/￥/小写, or followed by 元/万元.
QList<TAmountAt> Figures(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        u"((?:人民币|RMB|小写[）)]?\\s*[：:]?)\\s*[￥¥]?|[￥¥])?\\s*(\\d{1,3}(?:[,，]\\d{3})+|\\d+)(\\.\\d+)?\\s*(万元|元)?"));
    QList<TAmountAt> list;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A bare number with neither prefix nor unit, such as a clause number, is not taken as
        // money.
        if (m.captured(1).isEmpty() && m.captured(4).isEmpty())
            continue;
        // The prefix is dropped, so for "人民币￥1,200.50元" the text parsed is "1,200.50元" and the
        // span starts at "1".
        const QString figures = m.captured(2) + m.captured(3) + m.captured(4);
        if (const std::optional<qint64> fen = ChineseAmount::ParseFigures(figures))
            list.append({int(m.capturedStart(2)), int(m.capturedEnd() - m.capturedStart(2)), *fen});
    }
    return list;
}

} // namespace

void TAmountCheck::Run(const TCheckInput &input, QList<TCheckFinding> &findings) const
{
    static const QRegularExpression capital(QStringLiteral(u"(?:人民币)?[零壹贰叁肆伍陆柒捌玖拾佰仟万亿元圆角分整正]+"));
    static const QRegularExpression digit(QStringLiteral(u"[零壹贰叁肆伍陆柒捌玖拾]"));
    static const QRegularExpression unit(QStringLiteral(u"[元圆角分]"));
    for (const TCheckNode &node : input.nodes) {
        for (int pi = 0; pi < node.paragraphs.size(); ++pi) {
            const QString &text = node.paragraphs.at(pi).text;
            for (auto it = capital.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                QString form = m.captured(0);
                // The prefix is three characters, so cutting it moves the reported start past it.
                int start = int(m.capturedStart());
                if (form.startsWith(u"人民币")) {
                    form.remove(0, 3);
                    start += 3;
                }
                // Unit characters alone such as "元整", or digits without a unit such as "壹万", are
                // not taken as amounts.
                if (!form.contains(digit) || !form.contains(unit))
                    continue;
                const std::optional<qint64> fen = ChineseAmount::ParseCapital(form);
                if (!fen) {
                    findings.append(FindingAt(*this, TCheckSeverity::Error, node, pi, start, int(form.size()),
                                              QStringLiteral(u"大写金额写法有误，无法识别")));
                    continue;
                }
                // The figures beside it: in its paragraph, else in the next, else in the one before.
                QList<TAmountAt> beside = Figures(text);
                // Only the first paragraph that yields any figures is used.
                if (beside.isEmpty() && pi + 1 < node.paragraphs.size())
                    beside = Figures(node.paragraphs.at(pi + 1).text);
                if (beside.isEmpty() && pi > 0)
                    beside = Figures(node.paragraphs.at(pi - 1).text);
                if (beside.isEmpty())
                    continue;
                // One equal figure is enough; a mismatch is reported only when every figure
                // differs.
                bool agrees = false;
                for (const TAmountAt &a : beside)
                    agrees = agrees || a.fen == *fen;
                if (agrees)
                    continue;
                // The figures named: the first after the capitals, else the first.
                TAmountAt shown = beside.first();
                for (const TAmountAt &a : beside)
                    if (a.offset > start) {
                        shown = a;
                        break;
                    }
                findings.append(FindingAt(*this, TCheckSeverity::Error, node, pi, start, int(form.size()),
                                          QStringLiteral(u"大写金额为 %1，与小写金额 %2 不一致")
                                              .arg(ChineseAmount::FormatFigures(*fen), ChineseAmount::FormatFigures(shown.fen))));
            }
        }
    }
}
