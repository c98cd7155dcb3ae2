#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Windows metafiles (WMF) drawn into an image with libwmf's gd back-end, at
// their natural size (the size the placeable header gives, at 96 pixels per
// inch). A file that is not a metafile, or that libwmf cannot play, gives a
// null image and the reason.
//
// A metafile is a few bytes that may ask for any size: the picture is drawn
// no larger than MaxSide pixels on its longer side and MaxPixels in all,
// smaller in the same proportions when its own or the wanted size is larger.
namespace WmfRenderer {

inline constexpr int MaxSide = 4096;
inline constexpr qint64 MaxPixels = qint64(4096) * 2048;

bool isMetafile(const QByteArray &bytes);
QImage render(const QByteArray &bytes, QString *error = nullptr, QSize size = QSize());

} // namespace WmfRenderer
