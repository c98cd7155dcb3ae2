/*
 * Paints the spread of simulated best prices as a histogram with marker lines, and repaints
 * whenever the spread or the marked price changes. The setters only store state and call update();
 * paintEvent reads m_spread and m_marked afresh each time. It lays out the marker captions in rows
 * above the plot, then draws the bars, the axis labels and the marker lines, and draws the
 * captions last so they sit on top. Picture renders the same painting into an image.
 */
#include "PriceHistogram.h"

#include "pricing/PlanRules.h"

#include <QPainter>

#include <algorithm>

TPriceHistogram::TPriceHistogram(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chtSpread"));
    setAutoFillBackground(false);
}

void TPriceHistogram::SetSpread(Pricing::TPriceSpread spread)
{
    m_spread = std::move(spread);
    update();
}

void TPriceHistogram::Clear()
{
    m_spread = {};
    m_marked.reset();
    update();
}

void TPriceHistogram::SetMarkedPrice(std::optional<double> price)
{
    m_marked = price;
    update();
}

QImage TPriceHistogram::Picture()
{
    // The image is the widget size times the device pixel ratio in physical pixels. Setting the
    // ratio on it lets render() keep drawing in logical coordinates, so the picture matches the
    // screen at high DPI. The white fill gives it an opaque background.
    QImage image(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio());
    image.fill(Qt::white);
    render(&image);
    return image;
}

void TPriceHistogram::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0xa0, 0xa0, 0xa0));
    // The rectangle is shrunk by one pixel so the border's right and bottom edges fall inside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QFontMetrics fm(font());
    if (m_spread.IsEmpty()) {
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral(u"计算后显示最佳标价的分布"));
        return;
    }

    double lo = m_spread.Min(), hi = m_spread.Max();
    const double width = hi - lo;
    if (width < 1e-9) { // every trial gave the same price: one bar in the middle
        // The pad is 0.1% of the price, but at least 0.001. For example, lo = hi = 2000 gives a
        // pad of 2, so the axis runs from 1998 to 2002 and the price sits in the middle. It also
        // keeps hi - lo in xOf from being zero.
        const double pad = std::max(std::abs(lo) * 0.001, 0.001);
        lo -= pad;
        hi += pad;
    }
    const int line = fm.height();
    const int left = 12, right = this->width() - 12;
    // Maps a price linearly onto the span from left to right. For example, with lo 100, hi 200,
    // left 12 and right 612, a price of 150 lands at x = 312.
    const auto xOf = [&](double v) { return left + (v - lo) / (hi - lo) * (right - left); };

    // The marker captions go above the plot, each on the first row where it
    // does not run into another.
    struct TMarker
    {
        double value;
        QColor color;
        Qt::PenStyle style;
        QString text;
        QRect box;
    };
    QList<TMarker> markers{
        {m_spread.Mean(), QColor(0xc0, 0x20, 0x20), Qt::SolidLine, QStringLiteral(u"均值"), {}},
        {m_spread.Percentile(0.05), QColor(0x2a, 0x7a, 0x2a), Qt::DashLine, QStringLiteral(u"5%"), {}},
        {m_spread.Percentile(0.95), QColor(0x2a, 0x7a, 0x2a), Qt::DashLine, QStringLiteral(u"95%"), {}},
    };
    // The typed price is only marked when it falls inside the axis range; outside it, no line or
    // caption is drawn.
    if (m_marked && *m_marked >= lo && *m_marked <= hi)
        markers.append({*m_marked, QColor(0xd0, 0x80, 0x00), Qt::DotLine, QStringLiteral(u"我方报价"), {}});
    QList<QRect> placed;
    int rows = 1;
    for (TMarker &m : markers) {
        m.text += u' ' + Pricing::FormatPrice(m.value);
        const int w = fm.horizontalAdvance(m.text) + 8;
        // The caption is centred on its line but clamped to stay at least 2 px inside both edges
        // of the widget.
        const int x = std::clamp(int(xOf(m.value)) - w / 2, 2, this->width() - w - 2);
        // Rows are tried from the top down, and the first row where the box touches no caption
        // placed earlier is taken. A row below every placed box is always free, so the loop ends.
        // rows ends up as the number of caption rows used, at least 1.
        for (int row = 0;; ++row) {
            const QRect box(x, 4 + row * line, w, line);
            if (std::none_of(placed.begin(), placed.end(), [&](const QRect &r) { return r.intersects(box); })) {
                m.box = box;
                placed.append(box);
                rows = std::max(rows, row + 1);
                break;
            }
        }
    }
    // The plot starts below the caption rows plus a 6 px gap, and ends high enough to leave a text
    // line under the axis for the min and max labels.
    const QRect plot(QPoint(left, 4 + rows * line + 6), QPoint(right, height() - line - 12));

    // Bars.
    const std::vector<int> counts = m_spread.Histogram(Bins);
    // highest is at least 1 so the division below never divides by zero; the fullest bin fills the
    // plot height.
    const int highest = std::max(1, *std::max_element(counts.begin(), counts.end()));
    p.setPen(QColor(0x3d, 0x6f, 0xb0));
    p.setBrush(QColor(0x8f, 0xb4, 0xe3));
    for (int b = 0; b < Bins; ++b) {
        if (counts[std::size_t(b)] == 0)
            continue;
        double x0, x1;
        // When all prices are equal, the one bar is a plot width over Bins wide, centred on that
        // price.
        if (width < 1e-9) {
            x0 = xOf(m_spread.Min()) - plot.width() / double(Bins) / 2;
            x1 = x0 + plot.width() / double(Bins);
        } else {
            // Otherwise bin b spans an equal share of the price range. For example, a range of 300
            // over 30 bins gives each bin 10, so bin 2 spans Min+20 to Min+30.
            x0 = xOf(m_spread.Min() + width * b / Bins);
            x1 = xOf(m_spread.Min() + width * (b + 1) / Bins);
        }
        const double h = double(counts[std::size_t(b)]) / highest * plot.height();
        // One pixel is taken off each bar to leave a gap between neighbours, but a bar is never
        // narrower than 1 px.
        p.drawRect(QRectF(x0, plot.bottom() - h, std::max(1.0, x1 - x0 - 1), h));
    }
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    // The minimum is left-aligned in the left half under the axis and the maximum right-aligned in
    // the right half, so the two never overlap.
    p.drawText(QRect(plot.left(), plot.bottom() + 4, plot.width() / 2, line), Qt::AlignLeft,
               Pricing::FormatPrice(m_spread.Min()));
    p.drawText(QRect(plot.center().x(), plot.bottom() + 4, plot.width() / 2, line), Qt::AlignRight,
               Pricing::FormatPrice(m_spread.Max()));

    for (const TMarker &m : markers) {
        const double x = xOf(m.value);
        p.setPen(QPen(m.color, 2, m.style));
        // Each line runs from just under its caption box down to the axis.
        p.drawLine(QPointF(x, m.box.bottom() + 1), QPointF(x, plot.bottom()));
    }
    // Captions are painted after every line, on a white box, so no marker line shows through
    // another marker's caption.
    for (const TMarker &m : markers) {
        p.fillRect(m.box, Qt::white);
        p.setPen(m.color);
        p.drawText(m.box, Qt::AlignCenter, m.text);
    }
}
