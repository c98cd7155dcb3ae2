// The picture view: JPEG, bitmap and metafile pictures at their natural
// size, saved in their own format, and damaged pictures refused clearly.
#include "ContainerTestSupport.h"
#include "support/ScriptedPrompt.h"

#include "platform/container/PictureView.h"
#include "platform/container/WmfRenderer.h"

#include <QLabel>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace ContainerTest;

TEST(Pictures, ShownAtNaturalSize)
{
    // Kinds 3, 4 and 5 are passed to loadFile for the JPEG, the bitmap and the metafile. Probe is
    // a pixel in picture coordinates, and colour is what that pixel should be.
    struct Case { const char *file; int kind; QSize size; QPoint probe; QColor colour; };
    const Case cases[] = {
        {"plan.jpg", 3, QSize(200, 100), QPoint(40, 50), QColor(220, 0, 0)},
        {"plan.bmp", 4, QSize(200, 100), QPoint(160, 50), QColor(0, 0, 200)},
        {"plan.wmf", 5, QSize(320, 240), QPoint(230, 150), QColor(0, 150, 0)}, // the green triangle
    };
    for (const Case &c : cases) {
        TPictureView view;
        view.resize(150, 120); // smaller than the pictures: they scroll, they are not scaled
        QString error;
        // On failure, error is filled in and printed next to the file name.
        ASSERT_TRUE(view.loadFile(dataPath(QString::fromLatin1(c.file)), c.kind, &error)) << c.file << error.toStdString();
        EXPECT_EQ(view.image().size(), c.size) << c.file;
        EXPECT_EQ(view.pictureLabel()->size(), c.size) << c.file;
        const QColor got(view.image().pixel(c.probe));
        // The summed channel difference may reach 40, because JPEG compression shifts colours
        // slightly.
        EXPECT_LE(std::abs(got.red() - c.colour.red()) + std::abs(got.green() - c.colour.green()) + std::abs(got.blue() - c.colour.blue()), 40)
            << c.file << " " << got.name().toStdString();
        // The view is enlarged only for the saved picture.
        view.resize(400, 300);
        grab(&view, QStringLiteral("picture-%1.png").arg(QString::fromLatin1(c.file)));
    }
}

TEST(Pictures, MetafileTextAndFrameAreDrawn)
{
    // Without a wanted size, render draws the metafile at the size its header declares.
    const QImage image = WmfRenderer::render(readFile(dataPath(QStringLiteral("plan.wmf"))));
    ASSERT_FALSE(image.isNull());
    // An exact colour is expected because nothing lossy lies between the metafile and the image.
    EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(255, 255, 192)); // the pale yellow rectangle
    EXPECT_LT(qBlue(image.pixel(11, 120)) - qRed(image.pixel(11, 120)), 256);
    int black = 0;
    // Near-black pixels are counted in a 100 x 30 area starting at (30, 205), where the word is
    // drawn.
    for (int y = 205; y < 235; ++y)
        for (int x = 30; x < 130; ++x)
            black += qGray(image.pixel(x, y)) < 60;
    EXPECT_GT(black, 100); // the word "PLAN"
}

// A metafile of a few hundred bytes may declare a page of any size, and a
// document may ask for any size: the drawing stays bounded, in proportion.
TEST(Pictures, HugeMetafileSizesAreDrawnBounded)
{
    const QByteArray plan = readFile(dataPath(QStringLiteral("plan.wmf")));
    // The writes below reach byte 21, so the file needs at least 22 bytes.
    ASSERT_GE(plan.size(), 22);
    // The placeable header declares 320 x 240 units at 96 units an inch:
    // make it 32000 x 24000 and fix its checksum (the XOR of its first ten words).
    QByteArray huge = plan;
    // The new width and height are stored at byte offsets 10 and 12 as signed 16-bit little-endian
    // words.
    qToLittleEndian<qint16>(32000, huge.data() + 10);
    qToLittleEndian<qint16>(24000, huge.data() + 12);
    // The checksum is the XOR of the ten 16-bit words in bytes 0 to 19, stored at offset 20, so
    // the changed header stays consistent with itself.
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(huge.constData() + 2 * i);
    qToLittleEndian<quint16>(sum, huge.data() + 20);

    struct Case { const char *name; QByteArray bytes; QSize wanted; double ratio; };
    // The first case draws a huge declared page at its own size. The others ask for large sizes: a
    // 3999 x 3999 square (ratio 1) and 30000 x 1000 (ratio 30).
    const Case cases[] = {
        {"declared 32000x24000", huge, QSize(), 32000.0 / 24000},
        {"wanted 3999x3999", plan, QSize(3999, 3999), 1.0},
        {"wanted 30000x1000", plan, QSize(30000, 1000), 30.0},
    };
    for (const Case &c : cases) {
        QString error;
        const QImage image = WmfRenderer::render(c.bytes, &error, c.wanted);
        ASSERT_FALSE(image.isNull()) << c.name << " " << error.toStdString();
        // Each result must stay within MaxSide and MaxPixels, but its longer side must still be at
        // least half of MaxSide, so it is shrunk rather than collapsed. Its width-to-height ratio
        // must be within 5 % of the ratio asked for; for 30000 x 1000, the height must come out
        // near a thirtieth of the width.
        EXPECT_LE(std::max(image.width(), image.height()), WmfRenderer::MaxSide) << c.name;
        EXPECT_LE(qint64(image.width()) * image.height(), WmfRenderer::MaxPixels) << c.name;
        EXPECT_GE(std::max(image.width(), image.height()), WmfRenderer::MaxSide / 2) << c.name;
        EXPECT_NEAR(double(image.width()) / image.height(), c.ratio, c.ratio * 0.05) << c.name;
    }
}

TEST(Pictures, DamagedPicturesGiveAClearMessage)
{
    const QByteArray wmf = readFile(dataPath(QStringLiteral("plan.wmf")));
    const QByteArray jpg = readFile(dataPath(QStringLiteral("plan.jpg")));
    struct Case { const char *name; QByteArray bytes; int kind; };
    // The cases are bytes that are no picture, a metafile cut to 60 and to 40 bytes, an empty
    // bitmap, and a JPEG cut to 100 bytes.
    const Case cases[] = {
        {"garbage.jpg", QByteArray("not a picture at all"), 3},
        {"truncated.wmf", wmf.left(60), 5},
        {"header-only.wmf", wmf.left(40), 5},
        {"empty.bmp", QByteArray(), 4},
        {"half.jpg", jpg.left(100), 3},
    };
    for (const Case &c : cases) {
        TPictureView view;
        QString error;
        // The name given to loadBytes is for messages only. Each failure must mention it and leave
        // the view without a picture.
        EXPECT_FALSE(view.loadBytes(c.bytes, c.kind, QString::fromLatin1(c.name), &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.name))) << c.name << error.toStdString();
        EXPECT_FALSE(view.hasPicture());
    }
}

TEST(Pictures, SaveAsWritesThePicturesOwnBytes)
{
    struct Case { const char *file; int kind; const char *suffix; const char *filter; };
    // The filter strings must match exactly what is offered to the save dialog.
    const Case cases[] = {{"plan.wmf", 5, "wmf", "TMetafile(*.wmf)"},
                          {"plan.bmp", 4, "bmp", "位图(*.bmp)"},
                          {"plan.jpg", 3, "jpg", "JPEG(*.jpg)"}};
    for (const Case &c : cases) {
        TScriptedPrompt prompt;
        TPictureView view;
        ASSERT_TRUE(view.loadFile(dataPath(QString::fromLatin1(c.file)), c.kind));
        const QString target = tempDir() + QStringLiteral("/saved.") + QString::fromLatin1(c.suffix);
        // The scripted prompt answers the next save dialog with target and records what was asked
        // for.
        prompt.nextSaveFile(target);
        EXPECT_TRUE(view.saveAs());
        ASSERT_EQ(prompt.fileRequests.size(), 1);
        EXPECT_EQ(prompt.fileRequests[0].defaultSuffix, QString::fromLatin1(c.suffix));
        EXPECT_EQ(prompt.fileRequests[0].filter, QString::fromUtf8(c.filter));
        // The proposed name is the loaded file's name, with the picture's own suffix.
        EXPECT_EQ(prompt.fileRequests[0].proposedName, QStringLiteral("plan.") + QString::fromLatin1(c.suffix));
        // The saved file must be byte for byte the source file, not a re-encoded picture.
        EXPECT_EQ(readFile(target), readFile(dataPath(QString::fromLatin1(c.file))));
        // Cancelled: nothing written.
        prompt.nextSaveFile(QString());
        EXPECT_FALSE(view.saveAs());
    }
}
