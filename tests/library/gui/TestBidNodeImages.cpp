/*
 * Checks the node image set. Every image index is drawn at 16 px at device pixel ratios 1 and 2,
 * and each must be filled enough. Every pair of images must differ. The shared overlay and the cut
 * flag must each change the niWord icon.
 */
#include "library/BidNodeKinds.h"
#include "library/gui/TBidNodeImages.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Counts pixels whose alpha is above 128, so faint antialiasing does not count as drawn.
int OpaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

} // namespace

TEST(BidNodeImages, EveryImageIsDrawnAtEverySize)
{
    for (int i = 0; i < niImageCount; ++i) {
        for (const qreal dpr : {1.0, 2.0}) {
            const QImage image = TBidNodeImages::Pixmap(i, 16, dpr).toImage();
            EXPECT_EQ(image.width(), qRound(16 * dpr));
            // The overlay covers a corner; the node images most of the square.
            EXPECT_GT(OpaquePixels(image), image.width() * image.height() / (i == niSharedOverlay ? 8 : 3))
                << "image " << i << " at " << dpr;
        }
    }
    // Images of different kinds are different pictures.
    for (int a = 0; a < niImageCount; ++a)
        for (int b = a + 1; b < niImageCount; ++b)
            EXPECT_NE(TBidNodeImages::Pixmap(a).toImage(), TBidNodeImages::Pixmap(b).toImage()) << a << " " << b;
}

TEST(BidNodeImages, SharedOverlayAndCutMarkChangeTheIcon)
{
    const QImage plain = TBidNodeImages::Icon(niWord).pixmap(16).toImage();
    const QImage shared = TBidNodeImages::Icon(niWord, SharedOverlay).pixmap(16).toImage();
    const QImage cut = TBidNodeImages::Icon(niWord, NoOverlay, true).pixmap(16).toImage();
    EXPECT_NE(plain, shared);
    EXPECT_NE(plain, cut);
    // A cut icon is drawn more transparent, checked at the center pixel.
    EXPECT_LT(qAlpha(cut.pixel(8, 8)), qAlpha(plain.pixel(8, 8)));
    EXPECT_EQ(TBidNodeImages::OverlayImage(SharedOverlay), int(niSharedOverlay));
    // NoOverlay maps to -1, meaning no overlay image.
    EXPECT_EQ(TBidNodeImages::OverlayImage(NoOverlay), -1);
}
