/*
 * Turns a table-cell paragraph's single, multiple or "at least" spacing into a fixed line box,
 * sized from the tallest font family its text fragments use. The document's own spacing is kept in
 * the WordLineType and WordLineHeight properties, so withWordSpacing can put it back. fit does the
 * work for one block. refit applies it to a range within the previous undo step, and fitAll
 * applies it to every table block without undo grouping. Because fit calls withWordSpacing first,
 * fitting a block that was already fitted starts from the stored spacing, so repeated fits do not
 * compound.
 */
#include "WordLineBox.h"

#include "WordViewTypes.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cmath>

using namespace WordView;

namespace {

// The height of a line in `font`, with each of the families its characters may take.
double naturalHeight(const QFont &font, const QStringList &families)
{
    // Process-wide cache keyed by the font key and the family list, joined with a unit-separator
    // character; once it holds more than 4096 entries it is cleared wholesale, not trimmed.
    static QHash<QString, double> cache;
    const QString key = font.key() + u'\x1f' + families.join(u'\x1f');
    if (const auto it = cache.constFind(key); it != cache.cend())
        return it.value();
    double height = 0;
    // With no families named, only the font's own family is measured.
    const QStringList names = families.isEmpty() ? QStringList{font.family()} : families;
    for (const QString &family : names) {
        QFont f(font);
        // Each family is measured alone and the tallest one wins: a Western family at 13.2 and an
        // East Asian one at 14.7 give max(14, 15) = 15.
        f.setFamilies({family});
        const QFontMetricsF m(f);
        // As a text line is measured: ascent and descent, rounded up.
        height = std::max(height, std::ceil(m.ascent() + m.descent()));
    }
    if (cache.size() > 4096)
        cache.clear();
    cache.insert(key, height);
    return height;
}

bool inTable(const QTextBlock &block)
{
    return QTextCursor(block).currentTable() != nullptr;
}

} // namespace

QTextBlockFormat TWordLineBox::withWordSpacing(QTextBlockFormat f)
{
    // A block that was never fitted carries no stored spacing and comes back unchanged.
    if (!f.hasProperty(WordLineType))
        return f;
    const int type = f.intProperty(WordLineType);
    const double height = f.doubleProperty(WordLineHeight);
    f.clearProperty(WordLineType);
    f.clearProperty(WordLineHeight);
    // Single spacing is restored with height 0 rather than the stored value.
    if (type == QTextBlockFormat::SingleHeight)
        f.setLineHeight(0, QTextBlockFormat::SingleHeight);
    else
        f.setLineHeight(height, type);
    return f;
}

void TWordLineBox::fit(QTextBlockFormat &f, const QTextBlock &block)
{
    // Starts from the document's spacing, so a block fitted earlier is measured afresh rather than
    // from its old fixed box.
    f = withWordSpacing(f);
    const int type = f.lineHeightType();
    if (type == QTextBlockFormat::FixedHeight || type == QTextBlockFormat::LineDistanceHeight || !inTable(block)
        || f.hasProperty(OpaqueRef))
        return;
    double natural = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat cf = fragment.charFormat();
        if (cf.isImageFormat())
            return; // a picture makes its own line height
        // Inline objects other than images are left out of the height.
        if (cf.objectType() != QTextFormat::NoObject)
            continue;
        natural = std::max(natural, naturalHeight(cf.font(), cf.fontFamilies().toStringList()));
    }
    if (natural <= 0)
        return; // an empty paragraph: its mark alone sets the line
    // With natural 15: proportional 150 gives 22.5, "at least" 12 gives 15, "at least" 20 gives
    // 20, and single keeps 15.
    double box = natural;
    if (type == QTextBlockFormat::ProportionalHeight)
        box = natural * f.lineHeight() / 100.0;
    else if (type == QTextBlockFormat::MinimumHeight)
        box = std::max(natural, f.lineHeight());
    // The original type and height are stored before being overwritten, so withWordSpacing can
    // return what the document holds.
    f.setProperty(WordLineType, type);
    f.setProperty(WordLineHeight, f.lineHeight());
    f.setLineHeight(box, QTextBlockFormat::FixedHeight);
}

void TWordLineBox::refit(QTextDocument *doc, int from, int to)
{
    QTextCursor edit(doc);
    bool joined = false;
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        fit(f, b);
        // Unchanged blocks are skipped, so no empty change is joined to the undo stack.
        if (f == b.blockFormat())
            continue;
        // The first change joins the previous edit block and later ones fall into the same step;
        // endEditBlock runs only if that block was opened.
        if (!joined) {
            edit.joinPreviousEditBlock();
            joined = true;
        }
        QTextCursor(b).setBlockFormat(f);
    }
    if (joined)
        edit.endEditBlock();
}

void TWordLineBox::fitAll(QTextDocument *doc)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (!inTable(b))
            continue;
        QTextBlockFormat f = b.blockFormat();
        fit(f, b);
        if (f != b.blockFormat())
            QTextCursor(b).setBlockFormat(f);
    }
}
