/*
 * Renders the library's SVG pictures into pixmaps sized for the screen's pixel density.
 */
#include "UsersGuiResources.h"

#include <QPainter>
#include <QSvgRenderer>

// Resources of a static library are registered by hand, at global scope.
static void initUsersGuiResources()
{
    Q_INIT_RESOURCE(users_gui);
}

namespace UsersGuiResources {

QPixmap Picture(const QString &name, QSize size, qreal devicePixelRatio)
{
    // The static local runs the registration once, on the first call.
    static const bool registered = (initUsersGuiResources(), true);
    Q_UNUSED(registered);
    QSvgRenderer renderer(QStringLiteral(":/users/") + name);
    // The pixmap is sized in physical pixels: 32×32 at ratio 1.5 gives 48×48, which shows as 32×32
    // logical once the ratio is set below. A missing or invalid file leaves it transparent.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace UsersGuiResources
