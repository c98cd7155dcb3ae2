// Writes the shipped bid styles into the style library folder: one template
// per description in the source folder ("系统样式1.json" → "系统样式1.dotx"),
// and the factory default "系统默认.dto". A description may name another with
// "copyOf" to ship the same style under its own name. Run at build time.
#include "biddoc/StyleSource.h"

#include "platform/core/BidError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tendrix-mkstyles SOURCE-FOLDER STYLE-FOLDER\n");
        return 2;
    }
    const QDir sources(args.at(1));
    const QString folder = args.at(2);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    const QStringList files = sources.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no style descriptions in %s\n", qPrintable(sources.path()));
        return 1;
    }
    try {
        for (const QString &file : files) {
            QJsonObject source = StyleSource::ReadSource(sources.filePath(file));
            if (source.contains(u"copyOf"))
                source = StyleSource::ReadSource(sources.filePath(source.value(u"copyOf").toString() + QStringLiteral(".json")));
            const QString name = QFileInfo(file).completeBaseName();
            const QString extension = name == u"系统默认" ? QStringLiteral(".dto") : QStringLiteral(".dotx");
            StyleSource::BuildTemplate(source, QDir(folder).filePath(name + extension));
        }
    } catch (const TBidError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
