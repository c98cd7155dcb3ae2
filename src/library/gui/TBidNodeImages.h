#pragma once

#include <QIcon>
#include <QPixmap>

// The node image list: 14 images of 16 x 16 pixels drawn from SVG, so that
// they stay sharp on HiDPI screens; image 10 is the shared mark, drawn as
// overlay 0 over a node's own image.
class TBidNodeImages
{
public:
    static constexpr int ImageSize = 16;

    // The image `index` (0 to 13) at `size` device-independent pixels for
    // the given device pixel ratio.
    static QPixmap Pixmap(int index, int size = ImageSize, qreal devicePixelRatio = 1.0);
    // A node's icon: its image with the overlay (-1 for none); a cut node's
    // icon is dimmed. Icons are cached.
    static QIcon Icon(int image, int overlay = -1, bool cut = false);
    // The image shown for overlay index `overlay` (overlay 0 is image 10).
    static int OverlayImage(int overlay);
};
