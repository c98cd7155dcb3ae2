// tendrix-cli plan personnel|cv|machinery: the documents of the personnel and
// machinery plans, made without windows from the plans' databases and forms
// of an installation root, by the same code the plan dialogs use.
#include "CliCommand.h"

#include "base/BidSysInfo.h"
#include "plans/PlanDocuments.h"
#include "platform/core/BidError.h"
#include "platform/db/ServerConnection.h"

#include <QDir>
#include <QFileInfo>

namespace {

// One parser serves all three plan commands: the first free argument is ROOT, the second OUT, and
// "--cv FILE" is accepted only for the personnel document.
int runPlan(PlanDocuments::TPlanDocument which, const QString &usage, const QStringList &args, QTextStream &out,
            QTextStream &err)
{
    QString root, output, cv;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // "--cv" with no value after it, or given for cv or machinery, fails this test and falls
        // into the next branch as an unknown option.
        if (a == u"--cv" && which == PlanDocuments::TPlanDocument::Personnel && i + 1 < args.size()) {
            cv = args.at(++i);
        } else if (a.startsWith(u"--") || (!root.isEmpty() && !output.isEmpty())) {
            err << usage;
            return 2;
        } else if (root.isEmpty()) {
            root = a;
        } else {
            output = a;
        }
    }
    // Both positional arguments are required; "--cv" alone does not stand in for either.
    if (root.isEmpty() || output.isEmpty()) {
        err << usage;
        return 2;
    }
    root = QDir(root).absolutePath();
    // The root is accepted if it has a Data folder, or otherwise if InstallationServer reports
    // that its Data setting points at a server.
    if (!QFileInfo(root + QStringLiteral("/Data")).isDir()
        && !Db::InstallationServer(root + QStringLiteral("/Data")).isServer()) {
        err << QStringLiteral(u"“%1”不是Tendrix的安装目录（没有 Data 文件夹）。").arg(QDir::toNativeSeparators(root)) << '\n';
        return 1;
    }
    // Only TBidError is caught, and it becomes exit code 1 with its message.
    try {
        const TBidSysInfo info(root);
        // WriteDocument returns the page count, which is printed next to the absolute path of the
        // output.
        const int pages = PlanDocuments::WriteDocument(which, info.DataPath(), info.TemplatePath(), output);
        out << QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath()) << QStringLiteral(u"：%1 页").arg(pages) << '\n';
        // The CV document is written after the main one, from the same data and template paths; if
        // the main one throws, the CVs are never written.
        if (!cv.isEmpty()) {
            const int cvPages = PlanDocuments::WriteDocument(PlanDocuments::TPlanDocument::CV, info.DataPath(),
                                                             info.TemplatePath(), cv);
            out << QDir::toNativeSeparators(QFileInfo(cv).absoluteFilePath()) << QStringLiteral(u"：%1 页").arg(cvPages) << '\n';
        }
    } catch (const TBidError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}

const TCliRegistration personnel({
    {QStringLiteral("plan"), QStringLiteral("personnel")},
    QStringLiteral("ROOT OUT.docx [--cv CV.docx]"),
    QStringLiteral("write the key personnel table \"主要人员表\" of the personnel plan (with --cv also the CVs \"主要人员简历表\")"),
    [](const QStringList &args, QTextStream &out, QTextStream &err) {
        // Each lambda binds its own document kind and usage text and passes the arguments on
        // unchanged.
        return runPlan(PlanDocuments::TPlanDocument::Personnel,
                       QStringLiteral("usage: tendrix-cli plan personnel ROOT OUT.docx [--cv CV.docx]\n"), args, out, err);
    },
});

const TCliRegistration cvs({
    {QStringLiteral("plan"), QStringLiteral("cv")},
    QStringLiteral("ROOT OUT.docx"),
    QStringLiteral("write the CVs \"主要人员简历表\" of the people assigned in the personnel plan, one page each"),
    [](const QStringList &args, QTextStream &out, QTextStream &err) {
        return runPlan(PlanDocuments::TPlanDocument::CV, QStringLiteral("usage: tendrix-cli plan cv ROOT OUT.docx\n"), args, out,
                       err);
    },
});

const TCliRegistration machinery({
    {QStringLiteral("plan"), QStringLiteral("machinery")},
    QStringLiteral("ROOT OUT.docx"),
    QStringLiteral("write the machinery table \"施工机械表\" of the machinery plan"),
    [](const QStringList &args, QTextStream &out, QTextStream &err) {
        return runPlan(PlanDocuments::TPlanDocument::Machinery, QStringLiteral("usage: tendrix-cli plan machinery ROOT OUT.docx\n"),
                       args, out, err);
    },
});

} // namespace
