// tendrix-mkforms SRC OUT: writes the forms of the personnel and machinery
// plans at build time. SRC (data/forms) holds one readable source per form,
// NAME.form; OUT (share/tendrix/Template) gets NAME.dotx, written by the
// document engine (see FormTemplate.h for the source's lines).
#include "plans/FormTemplate.h"

#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tendrix-mkforms SRC OUT\n");
        return 2;
    }
    const QDir source(args[1]);
    const QDir out(args[2]);
    try {
        if (!QDir().mkpath(out.path()))
            throw TBidError(QStringLiteral(u"文件夹不能建立：") + out.path());
        const QStringList forms = source.entryList({QStringLiteral("*.form")}, QDir::Files, QDir::Name);
        if (forms.isEmpty())
            throw TBidError(QStringLiteral(u"没有表格模板的源文件：") + source.path());
        for (const QString &name : forms) {
            QFile file(source.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                throw TBidError(QStringLiteral(u"文件不能读取：") + file.fileName());
            const QString text = QString::fromUtf8(file.readAll());
            try {
                CommonProc::WriteFileAtomically(out.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".dotx")),
                                                PlanForms::FormPackage(text));
            } catch (const TBidError &e) {
                throw TBidError(name + QStringLiteral(u"：") + e.message());
            }
        }
    } catch (const TBidError &e) {
        std::fprintf(stderr, "tendrix-mkforms: %s\n", e.what());
        return 1;
    }
    return 0;
}
