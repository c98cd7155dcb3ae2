#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The pictures of the user dialogs, drawn from the library's own SVG files.
namespace UsersGuiResources {

// The picture `name` (e.g. "login.svg") rendered at `size` logical pixels for
// a screen with `devicePixelRatio`.
QPixmap Picture(const QString &name, QSize size, qreal devicePixelRatio);

} // namespace UsersGuiResources
