// Writes the spreadsheet template the system makes from nothing into a
// template folder: ExcelDoc.xltx, from which new spreadsheet nodes are made.
// Run at build time; the source is SheetTemplate's readable definition.
#include "platform/sheet/SheetTemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tendrix-mksheettemplates FOLDER\n");
        return 2;
    }
    const QString folder = args.at(1);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    const QByteArray bytes = SheetTemplate::blankWorkbook(true);
    QSaveFile f(folder + QStringLiteral("/ExcelDoc.xltx"));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        std::fprintf(stderr, "cannot write ExcelDoc.xltx into %s\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
