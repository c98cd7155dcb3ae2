/*
 * Turns a cell value and a spreadsheet number-format code into the text shown for it. format
 * splits the code into ";"-separated sections and picks the one for negative or zero values when
 * there is one. It tokenizes that section, then hands the tokens to formatDate when a date or time
 * letter appears, otherwise to formatNumber. general gives the default rendering, used for
 * "General", "@", non-finite values and sections without digit placeholders. isDateFormat applies
 * the same date test to the first section only, and no function keeps state between calls.
 */
#include "SheetStyles.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace SheetNumberFormat {

namespace {

// Splits a format code into its sections at ";" outside quotes and brackets.
QStringList sections(const QString &code)
{
    QStringList out;
    QString cur;
    bool quote = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // A backslash escape is copied together with the character after it, so an escaped ";",
        // quote or bracket neither splits the code nor changes the quote or bracket state.
        if (c == u'\\' && !quote && i + 1 < code.size()) {
            cur += c;
            cur += code[++i];
            continue;
        }
        // Brackets are counted only outside quotes, and a stray "]" cannot push the count below
        // zero, so a ";" inside "[...]" or "..." stays in its section; "0;[Red]-0" gives "0" and
        // "[Red]-0".
        if (c == u'"')
            quote = !quote;
        else if (!quote && c == u'[')
            ++bracket;
        else if (!quote && c == u']' && bracket > 0)
            --bracket;
        if (c == u';' && !quote && bracket == 0) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last section is always appended, so an empty code yields one empty section and a
    // trailing ";" yields an empty final section.
    out << cur;
    return out;
}

// One piece of a section: a literal or a format character.
struct Token
{
    bool literal;
    QString text;
};

// Gives one token per format character, with these exceptions. AM/PM in any case (stored upper
// case) and 上午/下午 become single tokens. Quoted text, escaped characters and currency symbols
// become literals, and "_x" becomes one space. "*x" is dropped, [h] and [hh] become an "h" token,
// and any other bracket yields nothing.
QList<Token> tokenize(const QString &section)
{
    QList<Token> out;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (section.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0 || section.mid(i, 5) == u"上午/下午") {
            out.append({false, section.mid(i, 5).toUpper()});
            i += 4;
        } else if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            // An unclosed quote takes the rest of the section as literal text and ends the loop.
            out.append({true, section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1)});
            i = end < 0 ? section.size() : end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            out.append({true, section.mid(++i, 1)});
        } else if (c == u'_' && i + 1 < section.size()) {
            out.append({true, QStringLiteral(" ")});
            ++i;
        } else if (c == u'*' && i + 1 < section.size()) {
            ++i; // fill character: nothing in a single-line text
        } else if (c == u'[') {
            const qsizetype end = section.indexOf(u']', i);
            const QString inner = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            if (inner.startsWith(u'$')) {
                // For "[$€-x]" the symbol is the text between "$" and the first "-", here "€"; a
                // bracket with nothing there adds no token.
                const QString symbol = inner.mid(1).section(u'-', 0, 0);
                if (!symbol.isEmpty())
                    out.append({true, symbol});
            } else if (inner.compare(u"h", Qt::CaseInsensitive) == 0 || inner.compare(u"hh", Qt::CaseInsensitive) == 0) {
                out.append({false, QStringLiteral("h")});
            }
            i = end < 0 ? section.size() : end;
        } else {
            out.append({false, QString(c)});
        }
    }
    return out;
}

// Only non-literal tokens count, judged by their first letter in lower case; "a" covers AM/PM and
// aaaa, while "e" and "g", though handled by formatDate, do not by themselves make a section a
// date.
bool hasDateTokens(const QList<Token> &tokens)
{
    for (const Token &t : tokens) {
        if (t.literal)
            continue;
        const QChar c = t.text[0].toLower();
        if (c == u'y' || c == u'd' || c == u'h' || c == u's' || c == u'm' || c == u'a')
            return true;
    }
    return false;
}

QString formatDate(double value, const QList<Token> &tokens, bool date1904)
{
    // Values outside 0 to 2958465 give the "########" placeholder instead of a date.
    if (value < 0 || value > 2958465)
        return QStringLiteral("########");
    const qint64 days = qint64(std::floor(value));
    double frac = value - double(days);
    // The fraction of a day is rounded to whole seconds; when it rounds up to 86400 (as
    // 0.999999999 does) the time becomes 00:00:00 of the next day.
    qint64 secs = qint64(std::llround(frac * 86400.0));
    qint64 dayShift = 0;
    if (secs >= 86400) {
        secs -= 86400;
        dayShift = 1;
    }
    QDate date;
    // In the 1900 system serials below 61 count from 31 December 1899 and later ones from 30
    // December 1899. So serial 1 is 1 January 1900 and serial 61 is 1 March 1900, and serial 60
    // also lands on 1 March. In the 1904 system serial 0 is 1 January 1904.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days + dayShift);
    else if (days + dayShift >= 61)
        date = QDate(1899, 12, 30).addDays(days + dayShift);
    else
        date = QDate(1899, 12, 31).addDays(days + dayShift);
    const int hour = int(secs / 3600), minute = int(secs / 60 % 60), second = int(secs % 60);

    // Join runs of the same letter; "m" means minutes after "h" or before "s".
    struct Part { bool literal; QString text; };
    QList<Part> parts;
    // Only single ASCII letters merge into the previous part, so "yyyy" becomes one part whose
    // length later picks the width; digits and punctuation stay separate parts.
    for (const Token &t : tokens) {
        if (!t.literal && !parts.isEmpty() && !parts.last().literal && t.text.size() == 1
            && parts.last().text[0].toLower() == t.text[0].toLower() && t.text[0].isLetter()
            && t.text[0].unicode() < 128)
            parts.last().text += t.text;
        else
            parts.append({t.literal, t.text});
    }
    // Either marker anywhere in the section puts every hour field on a 12-hour clock.
    bool ampm = false;
    for (const Part &p : parts)
        if (!p.literal && (p.text == u"AM/PM" || p.text == u"上午/下午"))
            ampm = true;
    QString out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Part &p = parts[i];
        if (p.literal) {
            out += p.text;
            continue;
        }
        const QChar c = p.text[0].toLower();
        const int n = int(p.text.size());
        if (p.text == u"AM/PM") {
            out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        } else if (p.text == u"上午/下午") {
            out += hour < 12 ? QStringLiteral(u"上午") : QStringLiteral(u"下午");
        } else if (c == u'y') {
            // One or two "y" give the year modulo 100 padded to two digits; three or more give the
            // full year.
            out += n <= 2 ? QStringLiteral("%1").arg(date.year() % 100, 2, 10, QChar(u'0')) : QString::number(date.year());
        } else if (c == u'm') {
            // An "m" means minutes when the nearest earlier letter part is an hour. Failing that,
            // it means minutes when the nearest later letter part is seconds. So it is minutes in
            // "h:mm" and "mm:ss" but the month in "yyyy-mm-dd".
            bool minutes = false;
            for (qsizetype j = i - 1; j >= 0; --j)
                if (!parts[j].literal && parts[j].text[0].isLetter()) {
                    minutes = parts[j].text[0].toLower() == u'h';
                    break;
                }
            for (qsizetype j = i + 1; j < parts.size() && !minutes; ++j)
                if (!parts[j].literal && parts[j].text[0].isLetter()) {
                    minutes = parts[j].text[0].toLower() == u's';
                    break;
                }
            // Minutes pad to two digits for "mm"; a month written with three or more letters is
            // its number followed by 月, and two letters pad to two digits.
            if (minutes)
                out += n >= 2 ? QStringLiteral("%1").arg(minute, 2, 10, QChar(u'0')) : QString::number(minute);
            else if (n >= 4)
                out += QString::number(date.month()) + QStringLiteral(u"月");
            else if (n == 3)
                out += QString::number(date.month()) + QStringLiteral(u"月");
            else
                out += n == 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QChar(u'0')) : QString::number(date.month());
        } else if (c == u'd') {
            static const char16_t *week[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
            // The week table starts at Monday because QDate::dayOfWeek runs from 1 for Monday to 7
            // for Sunday.
            if (n >= 3)
                out += QStringLiteral(u"星期") + QString::fromUtf16(week[date.dayOfWeek() - 1]);
            else
                out += n == 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QChar(u'0')) : QString::number(date.day());
        } else if (c == u'a' && p.text.toLower() == u"aaaa") {
            static const char16_t *week[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
            out += QStringLiteral(u"星期") + QString::fromUtf16(week[date.dayOfWeek() - 1]);
        } else if (c == u'h') {
            // With AM/PM, hour 0 shows 12 and hour 13 shows 1.
            const int h = ampm ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            out += n >= 2 ? QStringLiteral("%1").arg(h, 2, 10, QChar(u'0')) : QString::number(h);
        } else if (c == u's') {
            out += n >= 2 ? QStringLiteral("%1").arg(second, 2, 10, QChar(u'0')) : QString::number(second);
        } else if (c == u'e') {
            out += QString::number(date.year());
        } else if (c != u'g' && c != u'b') {
            out += p.text;
        }
    }
    return out;
}

// Puts a comma before each group of three digits counted from the right: for "1234567" commas go
// before positions 1 and 4, giving "1,234,567".
QString group(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

QString formatNumber(double value, const QList<Token> &tokens, bool negativeSign)
{
    // Where the number placeholders are, and what they ask for.
    qsizetype first = -1, last = -1;
    // first and last bound the placeholder run. "." and "," join it only after a digit placeholder
    // has been seen. The scan stops at an "E" followed by "+" or "-", so the exponent's zeros are
    // not taken as digits.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].literal)
            continue;
        const QChar c = tokens[i].text[0];
        if (c.toUpper() == u'E' && i + 1 < tokens.size() && (tokens[i + 1].text == u"+" || tokens[i + 1].text == u"-"))
            break; // the exponent's digits follow
        if (c == u'0' || c == u'#' || c == u'?' || (c == u'.' && first >= 0) || (c == u',' && first >= 0)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Each "%" anywhere in the section multiplies the value by 100, but only once a digit run
    // exists.
    int percent = 0;
    bool text = false;
    for (const Token &t : tokens)
        if (!t.literal && t.text == u"%")
            ++percent;
        else if (!t.literal && t.text == u"@")
            text = true;
    // Without placeholders the literals are joined, "@" is replaced by the general form and "%" is
    // dropped; a section containing "@", or one that yields nothing, shows the general form of the
    // value instead.
    if (first < 0) {
        // No digits asked for: literals only ("-" or text), or the value as is.
        QString out;
        for (const Token &t : tokens)
            out += t.literal ? t.text : (t.text == u"@" ? general(value) : (t.text == u"%" ? QString() : t.text));
        return text || out.isEmpty() ? general(negativeSign ? -value : value) : out;
    }
    for (int i = 0; i < percent; ++i)
        value *= 100;

    // intZeros counts 0 and ? before the point, decimals counts every placeholder after it and
    // decZeros the 0 and ? after it; any "," in the run turns on grouping. For "#,##0.0#" this
    // gives intZeros 1, decimals 2 and decZeros 1.
    int intZeros = 0, decimals = 0, decZeros = 0;
    bool grouping = false, afterPoint = false, sci = false;
    int expDigits = 0;
    qsizetype sciAt = -1;
    for (qsizetype i = first; i <= last; ++i) {
        const Token &t = tokens[i];
        if (t.literal)
            continue;
        const QChar c = t.text[0];
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            grouping = true;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            if (afterPoint) {
                ++decimals;
                if (c != u'#')
                    ++decZeros;
            } else if (c != u'#') {
                ++intZeros;
            }
        }
    }
    // An "E" after the run switches to scientific notation; the "0" tokens after its sign set the
    // minimum exponent width.
    for (qsizetype i = last + 1; i < tokens.size(); ++i)
        if (!tokens[i].literal && tokens[i].text.toUpper() == u"E" && i + 1 < tokens.size()) {
            sci = true;
            sciAt = i;
            for (qsizetype j = i + 2; j < tokens.size() && !tokens[j].literal && tokens[j].text[0] == u'0'; ++j)
                ++expDigits;
            break;
        }

    QString number;
    if (sci) {
        int exponent = value == 0 ? 0 : int(std::floor(std::log10(std::fabs(value))));
        double mantissa = value == 0 ? 0 : value / std::pow(10.0, exponent);
        QString m = QString::number(std::fabs(mantissa), 'f', decimals);
        // Rounding can carry the mantissa to 10: 9.999 with two decimals prints "10.00", so the
        // exponent goes up by one and the mantissa is printed again, giving "1.00E+01".
        if (m.startsWith(u"10")) {
            ++exponent;
            m = QString::number(std::fabs(mantissa) / 10, 'f', decimals);
        }
        number = m + u'E' + (exponent < 0 ? u'-' : u'+')
            + QStringLiteral("%1").arg(std::abs(exponent), std::max(expDigits, 1), 10, QChar(u'0'));
    } else {
        QString fixed = QString::number(std::fabs(value), 'f', decimals);
        QString intPart = fixed.section(u'.', 0, 0);
        QString decPart = decimals > 0 ? fixed.section(u'.', 1, 1) : QString();
        // Trailing zeros are dropped only down to the number of 0 and ? places: 1.5 with "0.0#"
        // prints "1.50" and becomes "1.5".
        while (decPart.size() > decZeros && decPart.endsWith(u'0'))
            decPart.chop(1);
        // With no 0 or ? before the point, a zero integer part disappears, so 0.5 with "#.00"
        // gives ".50"; if nothing is left at all, "0" is shown.
        if (intPart == u"0" && intZeros == 0)
            intPart.clear();
        while (intPart.size() < intZeros)
            intPart.prepend(u'0');
        if (grouping)
            intPart = group(intPart);
        number = intPart;
        if (afterPoint && (!decPart.isEmpty() || decZeros > 0 || decimals > 0))
            number += u'.' + decPart;
        if (number.endsWith(u'.') && decZeros == 0)
            number.chop(1);
        if (number.isEmpty())
            number = QStringLiteral("0");
    }

    QString out;
    // Tokens before the run go in front of the number and those after it go behind. In scientific
    // notation the tail starts after the "E", its sign and the exponent zeros, because the number
    // already contains them.
    for (qsizetype i = 0; i < first; ++i)
        out += tokens[i].literal ? tokens[i].text : (tokens[i].text == u"%" ? QStringLiteral("%") : tokens[i].text);
    out += number;
    qsizetype tail = last + 1;
    if (sci) {
        tail = sciAt + 2;
        while (tail < tokens.size() && !tokens[tail].literal && tokens[tail].text[0] == u'0')
            ++tail;
    }
    for (qsizetype i = tail; i < tokens.size(); ++i)
        out += tokens[i].text;
    // The minus sign is kept only if the value is still nonzero at the shown precision, so -0.001
    // with "0.00" prints "0.00".
    const bool negative = negativeSign && value != 0 && QString::number(std::fabs(value), 'f', decimals).toDouble() != 0;
    return negative ? u'-' + out : out;
}

} // namespace

QString general(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("#NUM!");
    if (value == 0)
        return QStringLiteral("0");
    const double a = std::fabs(value);
    // Magnitudes of 1e11 and above or below 1e-9 use scientific notation; the rest are printed as
    // fixed numbers.
    if (a >= 1e11 || a < 1e-9) {
        // The mantissa is printed with five decimals, then loses trailing zeros and a bare point,
        // and the exponent loses leading zeros down to two digits. So 123456789012 gives
        // "1.23457E+11" and 1e-10 gives "1E-10".
        QString s = QString::number(value, 'E', 5);
        // 1.23457E+11, trailing zeros of the mantissa dropped
        const qsizetype e = s.indexOf(u'E');
        QString m = s.left(e);
        while (m.contains(u'.') && (m.endsWith(u'0') || m.endsWith(u'.')))
            m.chop(1);
        QString exp = s.mid(e + 1);
        const QChar sign = exp[0];
        exp = exp.mid(1);
        while (exp.size() > 2 && exp.startsWith(u'0'))
            exp.remove(0, 1);
        return m + u'E' + sign + exp;
    }
    // Ten significant digits at most, as a fixed number.
    const int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 0;
    int decimals = std::max(0, 10 - intDigits);
    if (a < 1)
        decimals = std::min(15, 10 - int(std::floor(std::log10(a))) - 1);
    QString s = QString::number(value, 'f', decimals);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s == u"-0" ? QStringLiteral("0") : s;
}

bool isDateFormat(const QString &code)
{
    const QStringList secs = sections(code);
    return !secs.isEmpty() && hasDateTokens(tokenize(secs.first()));
}

QString format(double value, const QString &code, bool date1904)
{
    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("#NUM!");
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0 || code == u"@")
        return general(value);
    QStringList secs = sections(code);
    QString section = secs[0];
    bool sign = value < 0;
    // A negative value with a non-empty second section is formatted as positive through that
    // section, whose literals supply any sign: -5 with "0;(0)" gives "(5)". A zero value uses the
    // third section when one exists.
    if (value < 0 && secs.size() >= 2 && !secs[1].isEmpty()) {
        section = secs[1];
        sign = false;
        value = -value;
    } else if (value == 0 && secs.size() >= 3) {
        section = secs[2];
    }
    if (section.startsWith(u"General", Qt::CaseInsensitive))
        return general(sign ? value : std::fabs(value)) ;
    const QList<Token> tokens = tokenize(section);
    if (hasDateTokens(tokens))
        return formatDate(value, tokens, date1904);
    // sign is true only for a negative value formatted through the first section, so formatNumber
    // adds the minus itself.
    return formatNumber(sign ? -std::fabs(value) : value, tokens, sign);
}

} // namespace SheetNumberFormat
