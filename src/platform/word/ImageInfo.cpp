/*
 * Reads the kind, pixel size and resolution of a picture from the header bytes of the formats the
 * engine places, choosing the format by its leading signature bytes. The be/le helpers build big-
 * and little-endian integers from given offsets, and probe fills one TImageInfo whose resolution
 * stays at 96 unless the header gives one. A result with a non-positive or oversized dimension, or
 * a resolution below 1, comes back as a default TImageInfo, whose empty extension marks the bytes
 * as not placeable.
 */
#include "ImageInfo.h"

namespace {

quint32 be32(const QByteArray &b, qsizetype i)
{
    return quint32(quint8(b[i])) << 24 | quint32(quint8(b[i + 1])) << 16 | quint32(quint8(b[i + 2])) << 8 | quint8(b[i + 3]);
}
quint16 be16(const QByteArray &b, qsizetype i) { return quint16(quint8(b[i]) << 8 | quint8(b[i + 1])); }
quint16 le16(const QByteArray &b, qsizetype i) { return quint16(quint8(b[i]) | quint8(b[i + 1]) << 8); }
qint32 le32(const QByteArray &b, qsizetype i)
{
    return qint32(quint32(quint8(b[i])) | quint32(quint8(b[i + 1])) << 8 | quint32(quint8(b[i + 2])) << 16
                  | quint32(quint8(b[i + 3])) << 24);
}

} // namespace

TImageInfo TImageInfo::probe(const QByteArray &b)
{
    TImageInfo info;
    // PNG: width and height sit at fixed offsets in the first chunk after the signature. The
    // chunks are then walked, each being length, type, data and a 4-byte CRC (12 bytes plus its
    // length), until a pHYs chunk, image data or a length beyond the buffer.
    if (b.size() >= 24 && b.startsWith("\x89PNG\r\n\x1A\n")) {
        info.extension = QStringLiteral("png");
        info.width = int(be32(b, 16));
        info.height = int(be32(b, 20));
        for (qsizetype i = 8; i + 12 <= b.size();) {
            const quint32 len = be32(b, i);
            // Unit byte 1 means pixels per metre, and times 0.0254 gives pixels per inch, e.g.
            // 3780 → about 96.01.
            if (b.mid(i + 4, 4) == "pHYs" && i + 8 + 9 <= b.size() && b[i + 16] == 1) {
                info.dpiX = be32(b, i + 8) * 0.0254;
                info.dpiY = be32(b, i + 12) * 0.0254;
                break;
            }
            if (b.mid(i + 4, 4) == "IDAT" || len > quint32(b.size()))
                break;
            i += 12 + qsizetype(len);
        }
    } else if (b.size() >= 4 && quint8(b[0]) == 0xFF && quint8(b[1]) == 0xD8) {
        info.extension = QStringLiteral("jpg");
        qsizetype i = 2;
        while (i + 9 < b.size()) {
            if (quint8(b[i]) != 0xFF) {
                ++i;
                continue;
            }
            const quint8 marker = quint8(b[i + 1]);
            // Markers that carry no length are stepped over one byte at a time.
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0xFF) {
                ++i;
                continue;
            }
            const quint16 len = be16(b, i + 2);
            // A JFIF header gives density units: with 1 the values are already dots per inch, and
            // with 2 they are dots per centimetre times 2.54, e.g. 118 → 299.72. Any other unit
            // leaves 96.
            if (marker == 0xE0 && i + 16 < b.size() && b.mid(i + 4, 5) == QByteArray("JFIF\0", 5)) {
                const int units = quint8(b[i + 11]);
                const int dx = be16(b, i + 12), dy = be16(b, i + 14);
                if (units == 1 && dx > 0 && dy > 0) {
                    info.dpiX = dx;
                    info.dpiY = dy;
                } else if (units == 2 && dx > 0 && dy > 0) {
                    info.dpiX = dx * 2.54;
                    info.dpiY = dy * 2.54;
                }
            }
            // Start-of-frame markers hold height, then width, after the precision byte. The other
            // markers of the C range excluded here are not frame headers.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                info.height = be16(b, i + 5);
                info.width = be16(b, i + 7);
                break;
            }
            i += 2 + len;
        }
    } else if (b.size() >= 10 && (b.startsWith("GIF87a") || b.startsWith("GIF89a"))) {
        info.extension = QStringLiteral("gif");
        info.width = le16(b, 6);
        info.height = le16(b, 8);
    } else if (b.size() >= 26 && b.startsWith("BM")) {
        info.extension = QStringLiteral("bmp");
        info.width = le32(b, 18);
        // A negative height marks a top-down bitmap, so only its magnitude is taken. The
        // resolution fields are pixels per metre, as in PNG.
        info.height = qAbs(le32(b, 22));
        if (b.size() >= 46 && le32(b, 38) > 0) {
            info.dpiX = le32(b, 38) * 0.0254;
            info.dpiY = le32(b, 42) * 0.0254;
        }
    } else if (b.size() >= 22 && quint32(le32(b, 0)) == 0x9AC6CDD7u) {
        info.extension = QStringLiteral("wmf");
        // The bounding box is in the file's own units, and the units-per-inch field becomes the
        // resolution so that widthEmu yields the real size. A zero field falls back to 1440.
        const qint16 left = qint16(le16(b, 6)), top = qint16(le16(b, 8)), right = qint16(le16(b, 10)), bottom = qint16(le16(b, 12));
        const int inch = le16(b, 14);
        info.width = qAbs(right - left);
        info.height = qAbs(bottom - top);
        info.dpiX = info.dpiY = inch > 0 ? inch : 1440;
    } else if (b.size() >= 88 && le32(b, 0) == 1 && b.mid(40, 4) == " EMF") {
        info.extension = QStringLiteral("emf");
        // rclFrame in hundredths of a millimetre.
        info.width = qAbs(le32(b, 32) - le32(b, 24));
        info.height = qAbs(le32(b, 36) - le32(b, 28));
        // With 2540 hundredths of a millimetre per inch, a frame 21000 wide comes out as 21000 /
        // 2540 inches in widthEmu.
        info.dpiX = info.dpiY = 2540;
    }
    if (info.width <= 0 || info.height <= 0 || info.width > 1000000 || info.height > 1000000 || info.dpiX < 1 || info.dpiY < 1)
        return TImageInfo();
    return info;
}
