// Writes the report forms of the cost-data tool into a template folder, at
// build time, from their definitions in QuarixForms.cpp.
#include "import/QuarixForms.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tendrix-mkquarixforms FOLDER\n");
        return 2;
    }
    const QDir folder(args.at(1));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    for (const TQuarixForm &form : QuarixForms::All()) {
        QSaveFile f(folder.filePath(form.file));
        const QByteArray bytes = QuarixForms::Package(form);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    return 0;
}
