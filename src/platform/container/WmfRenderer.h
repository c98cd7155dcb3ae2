#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Windows metafiles (WMF) drawn into an image with libwmf's gd back-end, at
// their natural size (the size the placeable header gives, at 96 pixels per
// inch). A file that is not a metafile, or that libwmf cannot play, gives a
// null image and the reason.
namespace WmfRenderer {

bool isMetafile(const QByteArray &bytes);
QImage render(const QByteArray &bytes, QString *error = nullptr, QSize size = QSize());

} // namespace WmfRenderer
