/*
 * Finds dates in paragraph text, written in figures (with 年月日 or a repeated '-', '/' or '.') or in
 * Chinese numerals, and reports dates that do not exist, signing dates later than the project's
 * closing date, and a date written in more than one form. DatesIn returns each match with its
 * place in the paragraph. Run fills in the node and paragraph, and keeps the valid dates for a
 * form comparison made after every node is scanned. ClosingDate returns the first valid date that
 * closely follows a closing-time label.
 */
#include "BidChecks.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// A date found by DatesIn: offset and length locate it in the paragraph text, and node and
// paragraph stay zero until Run sets them.
struct TDateAt
{
    int node;
    int paragraph;
    int offset;
    int length;
    int year, month, day;
    QString form; // how it is written: "年月日", "年月日0", "-", "/", ".", "〇"
};

// Each numeral's index in this string equals its value, so indexOf gives the digit.
const QString ChineseDigits = QStringLiteral(u"〇一二三四五六七八九");

// 二〇二六 → 2026; 二十 → 20; 十二 → 12; 三十一 → 31.
int ChineseNumber(const QString &s)
{
    // The digit before 十 is the tens (1 when 十 comes first) and the digit after it is the ones:
    // for 三十一, ten=1, tens 3 and ones 1 give 31.
    if (s.contains(u'十')) {
        const qsizetype ten = s.indexOf(u'十');
        const int tens = ten == 0 ? 1 : int(ChineseDigits.indexOf(s.at(0)));
        const int ones = ten + 1 < s.size() ? int(ChineseDigits.indexOf(s.at(ten + 1))) : 0;
        return tens * 10 + ones;
    }
    int n = 0;
    for (QChar c : s)
        n = n * 10 + int(ChineseDigits.indexOf(c == u'零' ? u'〇' : c));
    return n;
}

QList<TDateAt> DatesIn(const QString &text)
{
    // The year must not follow another figure, and the second separator must repeat the first
    // through the backreference, so 2026-3/5 is not taken. Group 2 is set only for the 年月日 form.
    static const QRegularExpression figures(QStringLiteral(
        u"(?<!\\d)(\\d{4})\\s*(?:(年)\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日|([-/.])(\\d{1,2})\\5(\\d{1,2})(?!\\d))"));
    static const QRegularExpression chinese(QStringLiteral(
        u"([〇零一二三四五六七八九]{4})年([一二三四五六七八九十]{1,2})月([一二三四五六七八九十]{1,3})日"));
    QList<TDateAt> list;
    for (auto it = figures.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        TDateAt d{};
        d.offset = int(m.capturedStart());
        d.length = int(m.capturedLength());
        d.year = m.captured(1).toInt();
        if (!m.captured(2).isEmpty()) {
            d.month = m.captured(3).toInt();
            d.day = m.captured(4).toInt();
            // Any month or day written with two figures counts as its own form.
            d.form = m.captured(3).size() == 2 || m.captured(4).size() == 2 ? QStringLiteral(u"年月日0") : QStringLiteral(u"年月日");
        } else {
            d.month = m.captured(6).toInt();
            d.day = m.captured(7).toInt();
            d.form = m.captured(5);
        }
        list.append(d);
    }
    // Chinese-numeral dates are appended after all figure dates, so the list is not in text order.
    for (auto it = chinese.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        TDateAt d{};
        d.offset = int(m.capturedStart());
        d.length = int(m.capturedLength());
        d.year = ChineseNumber(m.captured(1));
        d.month = ChineseNumber(m.captured(2));
        d.day = ChineseNumber(m.captured(3));
        d.form = QStringLiteral(u"〇");
        list.append(d);
    }
    return list;
}

// A paragraph that is only a date, perhaps after "日期：": the date a letter is signed.
bool IsSigningDate(const QString &text, const TDateAt &d)
{
    // The date is cut out, and blanks, colons and signing labels are removed from what is left.
    // For 日期：2026年3月5日 nothing remains, so it is a signing date.
    QString rest = text.left(d.offset) + text.mid(d.offset + d.length);
    rest.remove(QRegularExpression(QStringLiteral(u"[\\s\u3000：:]|日期|签署|落款")));
    return rest.isEmpty();
}

} // namespace

QDate TDateCheck::ClosingDate(const QStringList &texts)
{
    static const QRegularExpression label(QStringLiteral(u"(投标截止|递交投标文件截止|开标|投标日期)[^\\n]{0,12}"));
    for (const QString &text : texts) {
        for (auto it = label.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Only the 30 characters right after the label word are searched.
            const QList<TDateAt> dates = DatesIn(text.mid(m.capturedEnd(1), 30));
            if (!dates.isEmpty()) {
                const QDate d(dates.first().year, dates.first().month, dates.first().day);
                // An impossible date such as 2026年2月30日 is passed over and the search goes on.
                // With no valid date, an invalid QDate is returned.
                if (d.isValid())
                    return d;
            }
        }
    }
    return {};
}

void TDateCheck::Run(const TCheckInput &input, QList<TCheckFinding> &findings) const
{
    QList<TDateAt> all;
    for (int ni = 0; ni < input.nodes.size(); ++ni) {
        const TCheckNode &node = input.nodes.at(ni);
        for (int pi = 0; pi < node.paragraphs.size(); ++pi) {
            const QString &text = node.paragraphs.at(pi).text;
            for (TDateAt d : DatesIn(text)) {
                d.node = ni;
                d.paragraph = pi;
                const QDate date(d.year, d.month, d.day);
                // A date that does not exist is reported and kept out of the form comparison.
                if (!date.isValid()) {
                    findings.append(FindingAt(*this, TCheckSeverity::Error, node, pi, d.offset, d.length,
                                              QStringLiteral(u"日期不存在")));
                    continue;
                }
                if (input.project.bidDate.isValid() && date > input.project.bidDate && IsSigningDate(text, d))
                    findings.append(FindingAt(*this, TCheckSeverity::Error, node, pi, d.offset, d.length,
                                              QStringLiteral(u"落款日期晚于投标截止日期 %1")
                                                  .arg(input.project.bidDate.toString(QStringLiteral(u"yyyy年M月d日")))));
                all.append(d);
            }
        }
    }
    // One date written in different ways: the forms used less often are reported.
    QHash<QDate, QHash<QString, int>> forms;
    for (const TDateAt &d : all)
        forms[QDate(d.year, d.month, d.day)][d.form] += 1;
    for (const TDateAt &d : all) {
        const QHash<QString, int> &used = forms[QDate(d.year, d.month, d.day)];
        if (used.size() < 2)
            continue;
        // The most used form (on a tie, the first one written) is the bid's own.
        QString main;
        int most = 0;
        for (const TDateAt &e : all)
            if (QDate(e.year, e.month, e.day) == QDate(d.year, d.month, d.day) && used.value(e.form) > most) {
                main = e.form;
                most = used.value(e.form);
            }
        if (d.form != main) {
            const TCheckNode &node = input.nodes.at(d.node);
            findings.append(FindingAt(*this, TCheckSeverity::Hint, node, d.paragraph, d.offset, d.length,
                                      QStringLiteral(u"同一日期在标书中有不同的写法")));
        }
    }
}
