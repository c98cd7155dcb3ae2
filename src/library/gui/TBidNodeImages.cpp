/*
 * Loads the node images from SVG resources and turns them into pixmaps and icons. Renderer keeps
 * one QSvgRenderer per image index, created on first use; Pixmap renders one image at a requested
 * size and device pixel ratio; Icon stacks an image, an optional overlay and the cut fading into
 * one multi-size QIcon and caches the result under a packed key.
 */
#include "TBidNodeImages.h"

#include "library/BidNodeKinds.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

// Kept outside the anonymous namespace because Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitNodeImageResources()
{
    Q_INIT_RESOURCE(BidNodeImages);
}

namespace {

QSvgRenderer *Renderer(int index)
{
    static QHash<int, QSvgRenderer *> renderers;
    // Indexes outside 0 to niImageCount - 1 get no renderer, and Pixmap then returns a transparent
    // square.
    if (index < 0 || index >= niImageCount)
        return nullptr;
    if (QSvgRenderer *r = renderers.value(index))
        return r;
    // A function-local static runs the resource registration once, before the first SVG is loaded.
    static const bool initialised = (InitNodeImageResources(), true);
    Q_UNUSED(initialised);
    // The index is padded to two digits, so index 7 loads ":/library/nodeimages/07.svg".
    auto *r = new QSvgRenderer(QStringLiteral(u":/library/nodeimages/%1.svg").arg(index, 2, 10, QLatin1Char('0')));
    renderers.insert(index, r);
    return r;
}

} // namespace

int TBidNodeImages::OverlayImage(int overlay)
{
    // Only SharedOverlay maps to an image; any other overlay value, including -1, gives -1,
    // meaning no overlay.
    return overlay == SharedOverlay ? int(niSharedOverlay) : -1;
}

QPixmap TBidNodeImages::Pixmap(int index, int size, qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels: size 16 at ratio 1.5 gives 24 x 24.
    const int device = qRound(size * devicePixelRatio);
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    if (QSvgRenderer *r = Renderer(index); r && r->isValid()) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        r->render(&p, QRectF(0, 0, device, device));
    }
    // Set after rendering so that the pixmap reports its logical size, 16 in the example above, to
    // painters and layouts.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon TBidNodeImages::Icon(int image, int overlay, bool cut)
{
    static QHash<quint32, QIcon> cache;
    // Packs the three inputs into one key: image in bits 0 to 7, overlay + 1 in bits 8 to 15 (so
    // -1 becomes 0), cut in bit 16. Image 3 with overlay 0, not cut, gives 3 | 1 << 8 = 259.
    const quint32 key = quint32(image & 0xff) | quint32((overlay + 1) & 0xff) << 8 | quint32(cut) << 16;
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    QIcon icon;
    const int overlayImage = OverlayImage(overlay);
    // Several sizes let QIcon pick the nearest rendered pixmap for larger icon sizes instead of
    // scaling up the 16-pixel one.
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap = Pixmap(image, size);
        if (overlayImage >= 0 || cut) {
            QPainter p(&pixmap);
            if (overlayImage >= 0)
                p.drawPixmap(0, 0, Pixmap(overlayImage, size));
            if (cut) {
                // The cut mark: the image faded, as the platform trees show it.
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                // DestinationIn keeps the colour already drawn and multiplies its alpha by
                // 110/255, so the image and its overlay are faded together.
                p.fillRect(pixmap.rect(), QColor(0, 0, 0, 110));
            }
        }
        icon.addPixmap(pixmap);
    }
    cache.insert(key, icon);
    return icon;
}
