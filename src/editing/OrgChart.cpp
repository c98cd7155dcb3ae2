/*
 * Turns an organisation chart into compact JSON and back, and draws it into an image. Drawing
 * first lays the box tree out as a flat list of placed rectangles: place recurses into the
 * children before it centres the parent over them. Paint then draws the connecting lines, then the
 * boxes over them. render stores the chart's JSON in the image text under ImageKey, which is where
 * fromImage reads it back. Reading caps the tree's depth and box count, and clamps the layout to a
 * known value.
 */
#include "OrgChart.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace {

// Writes "children" only when there are some; FromJson reads a missing "children" as an empty
// array, so leaf boxes round-trip unchanged.
QJsonObject ToJson(const TOrgChartBox &box)
{
    QJsonObject o{{QStringLiteral("post"), box.post}, {QStringLiteral("person"), box.person}};
    QJsonArray children;
    for (const TOrgChartBox &c : box.children)
        children.append(ToJson(c));
    if (!children.isEmpty())
        o.insert(QStringLiteral("children"), children);
    return o;
}

// Fills `box` recursively. `count` is shared across the whole tree, so the 2000 cap counts every
// box, not one level. On false, `box` may be partly filled; fromJson then discards it.
bool FromJson(const QJsonObject &o, TOrgChartBox &box, int depth, int &count)
{
    if (depth > 32 || ++count > 2000)
        return false; // far beyond any real organisation: damaged data
    box.post = o.value(QStringLiteral("post")).toString();
    box.person = o.value(QStringLiteral("person")).toString();
    for (const QJsonValue &v : o.value(QStringLiteral("children")).toArray()) {
        // A child that is not an object makes the whole chart unreadable instead of being skipped.
        if (!v.isObject())
            return false;
        box.children.emplace_back();
        if (!FromJson(v.toObject(), box.children.back(), depth + 1, count))
            return false;
    }
    return true;
}

// Fallback families are tried in order, so Chinese post names render with whichever of them is
// installed; the pixel size is truncated to whole pixels.
QFont ChartFont(double pixelSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral(u"黑体"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(int(pixelSize));
    f.setBold(bold);
    return f;
}

// A box placed on the drawing (unscaled units, 1 = 1/96 inch).
struct Placed
{
    // Points into the chart being drawn, so the chart must outlive the Drawing.
    const TOrgChartBox *box;
    QRectF rect;
    std::vector<int> children; // indexes into the placed list
    bool hanging = false;      // its children are listed below it, one under another
};

struct Drawing
{
    // Filled in pre-order by place, so the root is always index 0; paint gives index 0 the darker
    // fill.
    std::vector<Placed> boxes;
    // Horizontal gap between sibling subtrees, vertical gap between levels, and inner padding of
    // every box.
    double gapX = 18, gapY = 34, pad = 8;
    QFont postFont = ChartFont(14, true), personFont = ChartFont(12, false);

    // Width comes from the wider of the two text lines plus padding, and is at least 80. For
    // example, a post 50 wide with no person gives 50+16=66, which is raised to 80.
    QSizeF sizeOf(const TOrgChartBox &b) const
    {
        const QFontMetricsF pm(postFont), nm(personFont);
        double w = pm.horizontalAdvance(b.post);
        double h = pm.height();
        if (!b.person.isEmpty()) {
            w = std::max(w, nm.horizontalAdvance(b.person));
            h += nm.height() + 2;
        }
        return {std::max(w + 2 * pad, 80.0), h + 2 * pad};
    }

    // Places the subtree of `b` with its left edge at x and its top at y;
    // returns its index. `width` receives the subtree's width.
    int place(const TOrgChartBox &b, double x, double y, int layout, double &width)
    {
        const QSizeF size = sizeOf(b);
        const int index = int(boxes.size());
        // Pushed before its children so that its index is smaller than theirs; its left edge is
        // set later, once the children's span is known.
        boxes.push_back({&b, QRectF(QPointF(0, y), size), {}, false});
        // True only when there is at least one child and no child has children of its own. Only
        // then does the Hanging layout apply, so deeper branches still use the tree layout.
        const bool leavesOnly = !b.children.empty()
            && std::all_of(b.children.cbegin(), b.children.cend(), [](const TOrgChartBox &c) { return c.children.empty(); });
        if (b.children.empty()) {
            boxes[index].rect.moveLeft(x);
            width = size.width();
            return index;
        }
        if (layout == TOrgChart::Hanging && leavesOnly) {
            // Listed below the parent, indented, joined by a line on their left.
            boxes[index].hanging = true;
            // Hanging children start half a level gap below the parent, are indented 24 and are
            // spaced a third of the gap apart. They are placed here directly, without recursion,
            // since they are all leaves.
            double cy = y + size.height() + gapY / 2;
            double widest = size.width();
            for (const TOrgChartBox &c : b.children) {
                const QSizeF cs = sizeOf(c);
                const int ci = int(boxes.size());
                boxes.push_back({&c, QRectF(QPointF(x + 24, cy), cs), {}, false});
                boxes[index].children.push_back(ci);
                cy += cs.height() + gapY / 3;
                widest = std::max(widest, 24 + cs.width());
            }
            boxes[index].rect.moveLeft(x);
            width = widest;
            return index;
        }
        // Tree layout: each child subtree is placed left to right, and cx advances by the width
        // that subtree returned plus gapX.
        double cx = x;
        for (const TOrgChartBox &c : b.children) {
            double w = 0;
            const int ci = place(c, cx, y + size.height() + gapY, layout, w);
            boxes[index].children.push_back(ci);
            cx += w + gapX;
        }
        // Removes the gap added after the last child. For example, children 100 and 80 wide
        // starting at x=0 end at cx=100+18+80+18=216, giving 198.
        const double childrenWidth = cx - gapX - x;
        width = std::max(childrenWidth, size.width());
        if (childrenWidth < size.width()) {
            // A parent wider than its children: they move to its middle.
            const double shift = (size.width() - childrenWidth) / 2;
            // Recursive so that the boxes placed under each child move with it.
            std::function<void(int)> move = [&](int i) {
                boxes[i].rect.translate(shift, 0);
                for (int k : boxes[i].children)
                    move(k);
            };
            for (int k : boxes[index].children)
                move(k);
        }
        // The parent is centred over the midpoint of its first and last child's centres, clamped
        // so that it stays within [x, x+width].
        const QRectF first = boxes[boxes[index].children.front()].rect;
        const QRectF last = boxes[boxes[index].children.back()].rect;
        const double middle = (first.center().x() + last.center().x()) / 2;
        boxes[index].rect.moveLeft(std::clamp(middle - size.width() / 2, x, x + width - size.width()));
        return index;
    }

    // QRectF::united with a null rectangle yields the other one, so starting from an empty r gives
    // the hull of all boxes.
    QRectF bounds() const
    {
        QRectF r;
        for (const Placed &p : boxes)
            r = r.united(p.rect);
        return r;
    }

    // Draws all lines first, then every box with its fill, border and text, so a box's fill lies
    // over any line that crosses it.
    void paint(QPainter &p) const
    {
        QPen line(QColor(0x33, 0x33, 0x33), 1.2);
        p.setPen(line);
        for (const Placed &b : boxes) {
            if (b.children.empty())
                continue;
            if (b.hanging) {
                const double x = b.rect.left() + 12;
                const double bottom = boxes[b.children.back()].rect.center().y();
                p.drawLine(QPointF(x, b.rect.bottom()), QPointF(x, bottom));
                for (int k : b.children)
                    p.drawLine(QPointF(x, boxes[k].rect.center().y()), QPointF(boxes[k].rect.left(), boxes[k].rect.center().y()));
                continue;
            }
            // Tree: a drop from the parent to half the level gap, then a bar spanning the
            // children's centres and the parent's centre (in case clamping moved it off their
            // middle), then a drop to each child's top.
            const double midY = b.rect.bottom() + gapY / 2;
            p.drawLine(QPointF(b.rect.center().x(), b.rect.bottom()), QPointF(b.rect.center().x(), midY));
            const double left = boxes[b.children.front()].rect.center().x();
            const double right = boxes[b.children.back()].rect.center().x();
            p.drawLine(QPointF(std::min(left, b.rect.center().x()), midY), QPointF(std::max(right, b.rect.center().x()), midY));
            for (int k : b.children)
                p.drawLine(QPointF(boxes[k].rect.center().x(), midY), QPointF(boxes[k].rect.center().x(), boxes[k].rect.top()));
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Placed &b = boxes[i];
            p.setPen(QPen(QColor(0x1f, 0x3a, 0x5f), 1.4));
            p.setBrush(i == 0 ? QColor(0xdc, 0xe6, 0xf2) : QColor(0xf7, 0xf9, 0xfc));
            p.drawRect(b.rect);
            p.setPen(Qt::black);
            const QRectF inner = b.rect.adjusted(pad, pad, -pad, -pad);
            const QFontMetricsF pm(postFont);
            p.setFont(postFont);
            if (b.box->person.isEmpty()) {
                p.drawText(inner, Qt::AlignCenter, b.box->post);
            } else {
                // With a person, the post takes one line at the top and the person takes the rest
                // below it, matching the heights sizeOf allowed.
                p.drawText(QRectF(inner.left(), inner.top(), inner.width(), pm.height()), Qt::AlignCenter, b.box->post);
                p.setFont(personFont);
                p.drawText(QRectF(inner.left(), inner.top() + pm.height() + 2, inner.width(), inner.height() - pm.height() - 2),
                           Qt::AlignCenter, b.box->person);
            }
        }
    }
};

} // namespace

// A root with three branches, each holding one or two departments. Those departments are all
// leaves, so the Hanging layout lists them under their branch.
TOrgChart TOrgChart::Sample()
{
    TOrgChart c;
    c.caption = QStringLiteral(u"项目管理机构组织图");
    c.root = {QStringLiteral(u"项目经理"), QString(), {}};
    TOrgChartBox chief{QStringLiteral(u"项目技术负责人"), QString(), {}};
    TOrgChartBox production{QStringLiteral(u"生产经理"), QString(), {}};
    TOrgChartBox safety{QStringLiteral(u"安全总监"), QString(), {}};
    for (const char16_t *d : {u"工程技术部", u"质量管理部"})
        chief.children.push_back({QString::fromUtf16(d), QString(), {}});
    for (const char16_t *d : {u"施工管理部", u"物资设备部"})
        production.children.push_back({QString::fromUtf16(d), QString(), {}});
    safety.children.push_back({QStringLiteral(u"安全环保部"), QString(), {}});
    c.root.children = {chief, production, safety};
    return c;
}

QByteArray TOrgChart::toJson() const
{
    const QJsonObject o{{QStringLiteral("caption"), caption}, {QStringLiteral("layout"), layout},
                        {QStringLiteral("root"), ToJson(root)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<TOrgChart> TOrgChart::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // Without a root object there is no chart; a missing caption becomes empty and a missing
    // layout becomes 0.
    if (!o.value(QStringLiteral("root")).isObject())
        return std::nullopt;
    TOrgChart c;
    c.caption = o.value(QStringLiteral("caption")).toString();
    // A stored layout outside 0..1 falls back to the nearest known one.
    c.layout = std::clamp(o.value(QStringLiteral("layout")).toInt(), 0, 1);
    int count = 0;
    if (!FromJson(o.value(QStringLiteral("root")).toObject(), c.root, 0, count))
        return std::nullopt;
    return c;
}

// The root counts as one, so a chart with no children gives 1.
int TOrgChart::boxCount() const
{
    std::function<int(const TOrgChartBox &)> count = [&](const TOrgChartBox &b) {
        int n = 1;
        for (const TOrgChartBox &c : b.children)
            n += count(c);
        return n;
    };
    return count(root);
}

QImage TOrgChart::render(double scale, double maxWidthCm) const
{
    Drawing d;
    double width = 0;
    // Room for the caption line plus 16 of spacing above the boxes; zero when there is no caption,
    // so the tree starts at the top.
    const double captionHeight = caption.isEmpty() ? 0 : QFontMetricsF(ChartFont(18, true)).height() + 16;
    d.place(root, 0, captionHeight, layout, width);
    // The bounds start at the top of the boxes, so the top is reset to 0 to include the caption
    // band.
    QRectF area = d.bounds();
    area.setTop(0);
    // The area widens only to the right, so a caption wider than the chart extends it from its
    // left edge.
    if (!caption.isEmpty())
        area.setWidth(std::max(area.width(), QFontMetricsF(ChartFont(18, true)).horizontalAdvance(caption)));
    const double margin = 12;
    // Adds a margin of 12 on every side. The painter is translated by the area's top-left, now
    // (-12,-12), so drawing coordinates land inside the image.
    area.adjust(-margin, -margin, margin, margin);
    // Pixel size is the unscaled area times scale, rounded up.
    QImage image(QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        p.translate(-area.topLeft());
        if (!caption.isEmpty()) {
            p.setFont(ChartFont(18, true));
            p.drawText(QRectF(area.left(), 0, area.width(), captionHeight - 8), Qt::AlignCenter, caption);
        }
        d.paint(p);
    }
    // On paper: 96 dots per inch at scale 1, and never wider than the text column.
    double dpi = 96.0 * scale;
    // A higher dpi shrinks the printed size without resampling. For example, at scale 2 (192 dpi)
    // an image 2400 pixels wide is 2400/192*2.54 = 31.75 cm; over a 15.5 cm limit the dpi becomes
    // 192*31.75/15.5 ≈ 393, which prints at 15.5 cm.
    const double widthCm = image.width() / dpi * 2.54;
    if (widthCm > maxWidthCm)
        dpi *= widthCm / maxWidthCm;
    image.setDotsPerMeterX(int(dpi / 0.0254));
    image.setDotsPerMeterY(int(dpi / 0.0254));
    // The chart's data rides in the image text; saving as PNG keeps it in a text chunk, and
    // fromImage reads it back from there.
    image.setText(QString::fromLatin1(ImageKey), QString::fromUtf8(toJson()));
    return image;
}

std::optional<TOrgChart> TOrgChart::fromImage(const QImage &image)
{
    // An image without this text key yields no chart.
    const QString data = image.text(QString::fromLatin1(ImageKey));
    if (data.isEmpty())
        return std::nullopt;
    return fromJson(data.toUtf8());
}

QByteArray TOrgChart::png() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Rendered at the default scale and width limit.
    render().save(&buffer, "PNG");
    return bytes;
}
