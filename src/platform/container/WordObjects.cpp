/*
 * Sizes and paints two kinds of inline text objects registered on a document's layout. Hidden
 * objects take no width and paint nothing. Label objects show their LabelText. Page and column
 * break labels span the text width with a dashed rule and are not drawn when printing. Other
 * labels are drawn as small text on a shaded rounded box on screen, and the box is left out in
 * print. install creates one handler and registers it for both object types.
 */
#include "WordObjects.h"

#include "WordViewTypes.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

using namespace WordView;

namespace {

bool isBreak(const QString &label) { return label == u"分页符" || label == u"分栏符"; }

bool printing(QPainter *p)
{
    // Printer and picture devices count as printing; a painter with no device does not.
    const int type = p->device() ? p->device()->devType() : 0;
    return type == QInternal::Printer || type == QInternal::Picture;
}

} // namespace

void TWordObjects::install(QTextDocument *document)
{
    auto *handler = new TWordObjects(document);
    document->documentLayout()->registerHandler(HiddenObject, handler);
    document->documentLayout()->registerHandler(LabelObject, handler);
}

QSizeF TWordObjects::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const QTextCharFormat cf = format.toCharFormat();
    const QFontMetricsF fm(cf.font());
    // Zero width with the font's ascent as height: the line keeps its height but shows nothing.
    if (format.objectType() == HiddenObject)
        return QSizeF(0, fm.ascent());
    const QString label = format.stringProperty(LabelText);
    if (isBreak(label)) {
        const QTextFrameFormat root = document->rootFrame()->frameFormat();
        // Break labels take the page width inside the root frame's margins, less 8, and never less
        // than 120.
        const double width = document->pageSize().width() - root.leftMargin() - root.rightMargin() - 8;
        return QSizeF(std::max(120.0, width), fm.height());
    }
    QFont small = cf.font();
    // Labels are measured at 90% of the run's size, never below 6 pt, the same shrink drawObject
    // paints with; the extra 6 leaves room around the text.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.9));
    return QSizeF(QFontMetricsF(small).horizontalAdvance(label) + 6, fm.ascent());
}

void TWordObjects::drawObject(QPainter *p, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    if (format.objectType() == HiddenObject)
        return;
    const QString label = format.stringProperty(LabelText);
    if (printing(p) && isBreak(label))
        return;
    p->save();
    QFont font = format.toCharFormat().font();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.9));
    p->setFont(font);
    if (isBreak(label)) {
        const QFontMetricsF fm(font);
        // The rule stops half of this width from the centre on each side, leaving a 6-unit gap
        // around the text.
        const double textWidth = fm.horizontalAdvance(label) + 12;
        const double y = rect.center().y();
        p->setPen(QPen(QColor(120, 120, 150), 1, Qt::DashLine));
        p->drawLine(QPointF(rect.left(), y), QPointF(rect.center().x() - textWidth / 2, y));
        p->drawLine(QPointF(rect.center().x() + textWidth / 2, y), QPointF(rect.right(), y));
        p->setPen(QColor(90, 90, 130));
        p->drawText(rect, Qt::AlignCenter, label);
    } else {
        if (!printing(p)) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(232, 236, 242));
            p->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        }
        p->setPen(QColor(70, 80, 100));
        p->drawText(rect, Qt::AlignCenter, label);
    }
    p->restore();
}
