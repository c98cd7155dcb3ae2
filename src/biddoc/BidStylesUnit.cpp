/*
 * Builds the paths of the style library: the library folder inside an installation folder, and the
 * template file of a named style or of the factory default inside that folder. A separator is
 * added only where the given folder lacks a trailing slash or backslash.
 */
#include "BidStylesUnit.h"

#include <QDir>

namespace BidStyles {

QString StyleFolder(const QString &exePath)
{
    QString base = exePath;
    // An empty exePath gets no separator, so the result is the bare relative folder name.
    if (!base.isEmpty() && !base.endsWith(u'/') && !base.endsWith(u'\\'))
        base += u'/';
    return base + QStringLiteral(u"标书样式库/");
}

QStringList StyleNames()
{
    return {QStringLiteral(u"系统样式1"), QStringLiteral(u"系统样式2"), QStringLiteral(u"系统样式3"),
            QStringLiteral(u"系统样式4")};
}

static QString withSeparator(const QString &folder)
{
    return folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder : folder + u'/';
}

QString StyleFile(const QString &styleFolder, const QString &styleName)
{
    return withSeparator(styleFolder) + styleName + QStringLiteral(".dotx");
}

QString DefaultStyleFile(const QString &styleFolder)
{
    return withSeparator(styleFolder) + QStringLiteral(u"系统默认.dto");
}

} // namespace BidStyles
