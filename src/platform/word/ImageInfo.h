#pragma once

#include <QByteArray>
#include <QString>

// Size and kind of a picture read from its first bytes (PNG, JPEG, GIF,
// BMP, WMF, EMF), without decoding it.
struct TImageInfo
{
    QString extension; // empty: not a picture the engine can place
    int width = 0;     // pixels
    int height = 0;
    double dpiX = 96;
    double dpiY = 96;
    // Size in EMU (914400 per inch).
    qint64 widthEmu() const { return qint64(width / dpiX * 914400.0); }
    qint64 heightEmu() const { return qint64(height / dpiY * 914400.0); }

    static TImageInfo probe(const QByteArray &bytes);
};
