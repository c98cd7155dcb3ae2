#pragma once

#include <QString>
#include <QStringList>

// The style library: the folder "标书样式库" of the installation with one
// template per bid style and the factory default that restores a style.
namespace BidStyles {

// The style library folder of an installation (`exePath` ends with a separator); ends with "/".
QString StyleFolder(const QString &exePath);
// "系统样式1" .. "系统样式4", in the order the lists show them.
QStringList StyleNames();
// The template file of a style: folder + name + ".dotx".
QString StyleFile(const QString &styleFolder, const QString &styleName);
// The factory default style "系统默认.dto" (a template under another extension).
QString DefaultStyleFile(const QString &styleFolder);

} // namespace BidStyles
