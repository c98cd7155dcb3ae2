/*
 * Converts between zero-based cell coordinates and A1-style text, and shifts the references inside
 * a formula. SheetRef maps columns to letters and back and reads single references and ranges,
 * checking them against MaxColumns and MaxRows. SheetFormula::translate uses columnIndex and
 * columnName to move relative references by a row and column offset.
 */
#include "SheetCell.h"

namespace SheetRef {

QString columnName(int column)
{
    QString out;
    // Letters form a base-26 numbering without a zero digit. 0 is "A" and 25 is "Z". For 26, c =
    // 27 gives "A", then c = 1 gives another "A", so the result is "AA".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        out.prepend(QChar(u'A' + (c - 1) % 26));
    return out;
}

int columnIndex(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return -1;
    int n = 0;
    for (QChar ch : letters) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return -1;
        // Case is ignored, and "AA" gives 1·26 + 1 = 27, returned as index 26; more than three
        // letters, or a result at or past MaxColumns, gives -1.
        n = n * 26 + (u - u'A' + 1);
    }
    return n - 1 < MaxColumns ? n - 1 : -1;
}

QString name(int row, int column) { return columnName(column) + QString::number(row + 1); }

bool parse(QStringView ref, int &row, int &column)
{
    qsizetype i = 0;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    const qsizetype letters = i;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128)
        ++i;
    const int c = columnIndex(ref.mid(letters, i - letters));
    if (c < 0)
        return false;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    // Digits must follow, and at most seven characters may remain, which keeps r far from overflow
    // before the MaxRows check; only ASCII digits are accepted.
    if (i >= ref.size() || i + 7 < ref.size())
        return false;
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit() || ref[i].unicode() >= 128)
            return false;
        r = r * 10 + (ref[i].unicode() - u'0');
    }
    if (r < 1 || r > MaxRows)
        return false;
    // row and column are written only on success and come out zero-based: "$B$3" gives row 2,
    // column 1.
    row = int(r - 1);
    column = c;
    return true;
}

bool parseRange(QStringView ref, int &row1, int &column1, int &row2, int &column2)
{
    const qsizetype colon = ref.indexOf(u':');
    if (colon < 0) {
        if (!parse(ref, row1, column1))
            return false;
        row2 = row1;
        column2 = column1;
        return true;
    }
    if (!parse(ref.left(colon), row1, column1) || !parse(ref.mid(colon + 1), row2, column2))
        return false;
    // Corners are put in order, so "B3:A1" gives rows 0 to 2 and columns 0 to 1; when the second
    // half fails to read, row1 and column1 may already have been written.
    if (row2 < row1)
        std::swap(row1, row2);
    if (column2 < column1)
        std::swap(column1, column2);
    return true;
}

} // namespace SheetRef

namespace SheetFormula {

static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\'; }

// Moves each relative reference by dRows and dColumns while "$"-marked parts stay: with dRows 1
// and dColumns 1, "A1+$B$2" becomes "B2+$B$2". A reference pushed off the sheet becomes "#REF!".
QString translate(const QString &formula, int dRows, int dColumns)
{
    QString out;
    out.reserve(formula.size() + 8);
    const qsizetype n = formula.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = formula[i];
        // Text constants and quoted sheet names stay as they are.
        if (c == u'"' || c == u'\'') {
            // A doubled quote inside the run is an escaped quote and does not end it; an unclosed
            // run is copied to the end of the formula.
            qsizetype j = i + 1;
            while (j < n) {
                if (formula[j] == c) {
                    if (j + 1 < n && formula[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(formula).mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // A candidate starts only where no name character precedes it, so the tail of a longer
        // name is never read as a reference.
        if ((c == u'$' || (c.isLetter() && c.unicode() < 128)) && (i == 0 || !isNameChar(formula[i - 1]))) {
            // A reference: [$]letters[$]digits, not followed by a name character or "(".
            qsizetype j = i;
            const bool absCol = formula[j] == u'$';
            if (absCol)
                ++j;
            const qsizetype l0 = j;
            while (j < n && formula[j].isLetter() && formula[j].unicode() < 128)
                ++j;
            const qsizetype l1 = j;
            const bool absRow = j < n && formula[j] == u'$';
            if (absRow)
                ++j;
            const qsizetype d0 = j;
            while (j < n && formula[j].isDigit() && formula[j].unicode() < 128)
                ++j;
            const qsizetype d1 = j;
            // A match followed by a name character or "(" is a name or function, so "LOG10(" stays
            // unchanged; more than seven digits give row 0, which is not a reference.
            const bool ends = j >= n || (!isNameChar(formula[j]) && formula[j] != u'(');
            const int col = SheetRef::columnIndex(QStringView(formula).mid(l0, l1 - l0));
            const qint64 row = d1 > d0 && d1 - d0 <= 7 ? QStringView(formula).mid(d0, d1 - d0).toLongLong() : 0;
            if (ends && col >= 0 && row >= 1 && l1 > l0) {
                const int newCol = absCol ? col : col + dColumns;
                const qint64 newRow = absRow ? row : row + dRows;
                if (newCol < 0 || newCol >= SheetRef::MaxColumns || newRow < 1 || newRow > SheetRef::MaxRows) {
                    out += QStringLiteral("#REF!");
                } else {
                    out += (absCol ? QStringLiteral("$") : QString()) + SheetRef::columnName(newCol)
                        + (absRow ? QStringLiteral("$") : QString()) + QString::number(newRow);
                }
                i = j;
                continue;
            }
            // Not a reference: copy the name as a whole.
            qsizetype k = i + 1;
            while (k < n && isNameChar(formula[k]))
                ++k;
            out += QStringView(formula).mid(i, k - i);
            i = k;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace SheetFormula
