/*
 * Detects Windows metafiles and draws them into a QImage with libwmf's gd backend. isMetafile
 * checks the header that follows an optional placeable header. render checks the declared size
 * against the data, creates a libwmf instance with a font map that fontSetup builds once, scans
 * for the bounding box and chooses an output size. That size is the display size at 96 dpi, the
 * bounding box, or the size asked for, shrunk to fit MaxSide and MaxPixels. The file is then
 * played and gd's pixels converted to ARGB32; calls are serialised by a mutex, and each failure
 * returns a null image with its message in error.
 */
#include "WmfRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace WmfRenderer {

namespace {

quint16 word(const QByteArray &b, int at)
{
    // Little-endian; the caller must make sure that at + 1 lies inside the array.
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

quint32 dword(const QByteArray &b, int at) { return quint32(word(b, at)) | quint32(word(b, at + 2)) << 16; }

// The metafile header: a placeable header (22 bytes) may come first.
int headerOffset(const QByteArray &b)
{
    // The size is checked before reading, so short data is taken to have no placeable header.
    if (b.size() >= 22 && dword(b, 0) == 0x9AC6CDD7u)
        return 22;
    return 0;
}

// The fonts libwmf draws text with: its thirteen standard PostScript names
// mapped to font files found here (libwmf otherwise looks for Type 1 fonts
// that are rarely installed, and then refuses every metafile).
struct FontSetup
{
    // The fields hold the storage that mapping and dirs point into as raw char pointers, so names,
    // files and folders must not change once those pointers are taken.
    std::vector<QByteArray> folders;
    std::vector<QByteArray> names;
    std::vector<QByteArray> files;
    std::vector<wmfMapping> mapping;
    std::vector<char *> dirs;
};

FontSetup &fontSetup()
{
    // A function-local static is built once, on first use, and lives for the rest of the program,
    // keeping libwmf's pointers valid.
    static FontSetup setup = [] {
        FontSetup s;
        const char *const folders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation",
                                       "/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/noto",
                                       "/usr/share/fonts/opentype/noto", "/usr/share/fonts/truetype/wqy"};
        // Candidates are tried in order, each in every folder; the first file found wins, and its
        // folder is recorded once for libwmf.
        auto find = [&](std::initializer_list<const char *> candidates) -> QByteArray {
            for (const char *file : candidates)
                for (const char *folder : folders)
                    if (QFileInfo::exists(QString::fromLatin1(folder) + u'/' + QString::fromLatin1(file))) {
                        const QByteArray f(folder);
                        if (std::find(s.folders.begin(), s.folders.end(), f) == s.folders.end())
                            s.folders.push_back(f);
                        return QByteArray(file);
                    }
            return {};
        };
        // A general fallback face for names whose own files are missing; when even this is absent,
        // those names are left out of the map.
        const QByteArray any = find({"DejaVuSans.ttf", "LiberationSans-Regular.ttf", "NotoSansCJK-Regular.ttc", "wqy-zenhei.ttc"});
        const struct { const char *ps; std::initializer_list<const char *> files; } roles[] = {
            {"Times-Roman", {"DejaVuSerif.ttf", "LiberationSerif-Regular.ttf"}},
            {"Times-Italic", {"DejaVuSerif-Italic.ttf", "LiberationSerif-Italic.ttf"}},
            {"Times-Bold", {"DejaVuSerif-Bold.ttf", "LiberationSerif-Bold.ttf"}},
            {"Times-BoldItalic", {"DejaVuSerif-BoldItalic.ttf", "LiberationSerif-BoldItalic.ttf"}},
            {"Helvetica", {"DejaVuSans.ttf", "LiberationSans-Regular.ttf"}},
            {"Helvetica-Oblique", {"DejaVuSans-Oblique.ttf", "LiberationSans-Italic.ttf"}},
            {"Helvetica-Bold", {"DejaVuSans-Bold.ttf", "LiberationSans-Bold.ttf"}},
            {"Helvetica-BoldOblique", {"DejaVuSans-BoldOblique.ttf", "LiberationSans-BoldItalic.ttf"}},
            {"Courier", {"DejaVuSansMono.ttf", "LiberationMono-Regular.ttf"}},
            {"Courier-Oblique", {"DejaVuSansMono-Oblique.ttf", "LiberationMono-Italic.ttf"}},
            {"Courier-Bold", {"DejaVuSansMono-Bold.ttf", "LiberationMono-Bold.ttf"}},
            {"Courier-BoldOblique", {"DejaVuSansMono-BoldOblique.ttf", "LiberationMono-BoldItalic.ttf"}},
            {"Symbol", {"DejaVuSans.ttf", "LiberationSans-Regular.ttf"}},
        };
        for (const auto &role : roles) {
            QByteArray file = find(role.files);
            if (file.isEmpty())
                file = any;
            if (file.isEmpty())
                continue;
            s.names.push_back(QByteArray(role.ps));
            s.files.push_back(file);
        }
        // The pointers are taken only after every push_back, so no reallocation can move them.
        for (size_t i = 0; i < s.names.size(); ++i)
            s.mapping.push_back({s.names[i].data(), s.files[i].data(), FT_ENCODING_NONE});
        // Both lists end in a null entry, which marks their end for libwmf.
        s.mapping.push_back({nullptr, nullptr, FT_ENCODING_NONE});
        for (QByteArray &d : s.folders)
            s.dirs.push_back(d.data());
        s.dirs.push_back(nullptr);
        return s;
    }();
    return setup;
}

} // namespace

bool isMetafile(const QByteArray &b)
{
    const int h = headerOffset(b);
    // h + 18 bytes hold the nine header words read here and in render.
    if (b.size() < h + 18)
        return false;
    const quint16 type = word(b, h), headerSize = word(b, h + 2), version = word(b, h + 4);
    return (type == 1 || type == 2) && headerSize == 9 && (version == 0x0300 || version == 0x0100);
}

QImage render(const QByteArray &bytes, QString *error, QSize wanted)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (!isMetafile(bytes))
        return fail(QStringLiteral(u"不是有效的WMF图元文件"));
    // The declared size must fit the data: libwmf reads records as the header says.
    const int h = headerOffset(bytes);
    // The declared size counts 16-bit words; fewer than 9 cannot hold even the header.
    const quint32 words = dword(bytes, h + 6);
    if (words < 9 || qint64(words) * 2 > bytes.size() - h + 6)
        return fail(QStringLiteral(u"图元文件不完整或已损坏"));

    // libwmf keeps global state in its font handling: one picture at a time.
    static QMutex lock;
    // The lock is held until return, failures included.
    QMutexLocker locker(&lock);

    FontSetup &fonts = fontSetup();
    wmfAPI_Options options;
    // Zeroing leaves every option not set here null.
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    options.fontdirs = fonts.dirs.data();
    options.font.ps = fonts.mapping.data();
    unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    // dirs always ends with its null entry, so a size above 1 means at least one font folder was
    // found; otherwise libwmf keeps its own font lookup.
    if (fonts.dirs.size() > 1)
        flags |= WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP;
    wmfAPI *api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None || !api) {
        if (api)
            wmf_api_destroy(api);
        return fail(QStringLiteral(u"无法初始化WMF图元文件的绘制"));
    }
    // From here on, every return destroys the instance.
    struct Destroy {
        wmfAPI *a;
        ~Destroy() { wmf_api_destroy(a); }
    } destroy{api};

    QByteArray data = bytes; // libwmf reads from a buffer it may not change, but takes it non-const
    if (wmf_mem_open(api, reinterpret_cast<unsigned char *>(data.data()), long(data.size())) != wmf_E_None)
        return fail(QStringLiteral(u"无法读取WMF图元文件"));
    wmfD_Rect bbox;
    if (wmf_scan(api, 0, &bbox) != wmf_E_None)
        return fail(QStringLiteral(u"WMF图元文件已损坏"));
    unsigned int width = 0, height = 0;
    // When the display size cannot be had, the bounding box in metafile units gives the size, at
    // least 1 by 1.
    if (wmf_display_size(api, &width, &height, 96, 96) != wmf_E_None || width == 0 || height == 0) {
        width = unsigned(std::max(1.0f, bbox.BR.x - bbox.TL.x));
        height = unsigned(std::max(1.0f, bbox.BR.y - bbox.TL.y));
    }
    if (wanted.isValid() && wanted.width() > 0 && wanted.height() > 0) {
        width = unsigned(wanted.width());
        height = unsigned(wanted.height());
    }
    // A huge size (declared or wanted): drawn smaller, keeping the proportions.
    double scale = 1.0;
    // Example: a picture twice MaxSide wide and MaxSide high gets a scale of 0.5; the area check
    // may shrink it further.
    if (std::max(width, height) > unsigned(MaxSide))
        scale = double(MaxSide) / std::max(width, height);
    const double area = double(width) * scale * double(height) * scale;
    if (area > double(MaxPixels))
        scale *= std::sqrt(double(MaxPixels) / area);
    if (scale < 1.0) {
        // Each side stays at least one pixel.
        width = std::max(1u, unsigned(width * scale));
        height = std::max(1u, unsigned(height * scale));
    }
    wmf_gd_t *gd = WMF_GD_GetData(api);
    gd->type = wmf_gd_image;
    gd->bbox = bbox;
    gd->width = width;
    gd->height = height;
    if (wmf_play(api, 0, &bbox) != wmf_E_None || !gd->gd_image)
        return fail(QStringLiteral(u"WMF图元文件无法绘制"));
    const int *pixels = wmf_gd_image_pixels(gd->gd_image);
    if (!pixels)
        return fail(QStringLiteral(u"WMF图元文件无法绘制"));
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    for (unsigned y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (unsigned x = 0; x < width; ++x) {
            const unsigned p = unsigned(pixels[y * width + x]);
            // gd keeps 7 bits of transparency above the colour (0 opaque, 127 clear).
            const int alpha = 255 - int((p >> 24) & 0x7F) * 255 / 127;
            line[x] = qRgba(int(p >> 16) & 255, int(p >> 8) & 255, int(p) & 255, alpha);
        }
    }
    return image;
}

} // namespace WmfRenderer
