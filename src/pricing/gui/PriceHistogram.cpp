#include "PriceHistogram.h"

#include "pricing/PlanRules.h"

#include <QPainter>
#include <QPainterPath>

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
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QFontMetrics fm(font());
    if (m_spread.IsEmpty()) {
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral(u"计算后显示最佳标价的分布"));
        return;
    }

    const int line = fm.height();
    const QRect plot = rect().adjusted(12, 2 * line + 10, -12, -(line + 12));
    const std::vector<int> counts = m_spread.Histogram(Bins);
    const int highest = std::max(1, *std::max_element(counts.begin(), counts.end()));
    double lo = m_spread.Min(), hi = m_spread.Max();
    if (hi - lo < 1e-9) { // every trial gave the same price: a narrow bar in the middle
        const double pad = std::max(std::abs(lo) * 0.001, 0.001);
        lo -= pad;
        hi += pad;
    }
    const auto xOf = [&](double v) { return plot.left() + (v - lo) / (hi - lo) * plot.width(); };

    // Bars.
    p.setPen(QColor(0x3d, 0x6f, 0xb0));
    p.setBrush(QColor(0x8f, 0xb4, 0xe3));
    const double single = m_spread.Max() - m_spread.Min();
    for (int b = 0; b < Bins; ++b) {
        if (counts[std::size_t(b)] == 0)
            continue;
        double x0, x1;
        if (single < 1e-9) {
            x0 = xOf(m_spread.Min()) - plot.width() / double(Bins) / 2;
            x1 = x0 + plot.width() / double(Bins);
        } else {
            x0 = xOf(m_spread.Min() + single * b / Bins);
            x1 = xOf(m_spread.Min() + single * (b + 1) / Bins);
        }
        const double h = double(counts[std::size_t(b)]) / highest * plot.height();
        p.drawRect(QRectF(x0, plot.bottom() - h, std::max(1.0, x1 - x0 - 1), h));
    }
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawText(QRect(plot.left(), plot.bottom() + 4, plot.width() / 2, line), Qt::AlignLeft,
               Pricing::FormatPrice(m_spread.Min()));
    p.drawText(QRect(plot.center().x(), plot.bottom() + 4, plot.width() / 2, line), Qt::AlignRight,
               Pricing::FormatPrice(m_spread.Max()));

    // Marker lines with their captions above the plot.
    const auto marker = [&](double v, const QColor &color, Qt::PenStyle style, const QString &caption, int row) {
        const double x = xOf(v);
        p.setPen(QPen(color, 2, style));
        p.drawLine(QPointF(x, plot.top() - 2), QPointF(x, plot.bottom()));
        const QString text = caption + u' ' + Pricing::FormatPrice(v);
        const int w = fm.horizontalAdvance(text) + 4;
        const int left = std::clamp(int(x) - w / 2, 2, width() - w - 2);
        p.drawText(QRect(left, 4 + row * line, w, line), Qt::AlignCenter, text);
    };
    marker(m_spread.Percentile(0.05), QColor(0x2a, 0x7a, 0x2a), Qt::DashLine, QStringLiteral(u"5%"), 1);
    marker(m_spread.Percentile(0.95), QColor(0x2a, 0x7a, 0x2a), Qt::DashLine, QStringLiteral(u"95%"), 1);
    marker(m_spread.Mean(), QColor(0xc0, 0x20, 0x20), Qt::SolidLine, QStringLiteral(u"均值"), 0);
    if (m_marked && *m_marked >= lo && *m_marked <= hi)
        marker(*m_marked, QColor(0xd0, 0x80, 0x00), Qt::DotLine, QStringLiteral(u"我方报价"), 0);
}
