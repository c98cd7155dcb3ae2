// Writes the documents the engine makes from nothing into a template folder:
// Normal.dotx (the template new documents are based on) and BlankDoc.docx.
// Run at build time; the sources are TemplateFactory's readable definitions.
#include "platform/word/TemplateFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cstdio>

static bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tendrix-mktemplates FOLDER\n");
        return 2;
    }
    const QString folder = args.at(1);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    if (!writeFile(folder + QStringLiteral("/Normal.dotx"), TemplateFactory::normalPackage(true))
        || !writeFile(folder + QStringLiteral("/BlankDoc.docx"), TemplateFactory::normalPackage(false))) {
        std::fprintf(stderr, "cannot write the templates into %s\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
