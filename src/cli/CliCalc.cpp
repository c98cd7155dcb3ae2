// tendrix-cli calc water|power: a stored scheme of the site calculations
// computed without windows, by the same calculation and document code as
// the tools "施工临时用水计算..." and "施工临时用电计算...".
#include "CliCommand.h"

#include "calc/YDCalc.h"
#include "calc/YDDocument.h"
#include "calc/YDData.h"
#include "calc/YSCalc.h"
#include "calc/YSData.h"
#include "calc/YSDocument.h"
#include "platform/core/BidError.h"
#include "platform/word/WordApplication.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Holds the command-line values shared by both calc commands. ParseArgs fills it, and output stays
// empty when no document is wanted.
struct TCalcArgs
{
    // The installation root. ParseArgs makes it absolute, and the Data folder and
    // Template/Normal.dotx are looked up under it.
    QString root;
    // The scheme name given to FindScheme. It is never empty after a successful parse.
    QString scheme;
    // Empty means only print the results. Otherwise it is the absolute path the document is saved
    // to.
    QString output;
};

// False after printing the usage.
bool ParseArgs(const QStringList &args, const char *usage, TCalcArgs *a, QTextStream &err)
{
    // Options and positionals may come in any order. The first bare argument is the root, the
    // second is the output, and a third fails. For example, "R --scheme A out.docx" and "--scheme
    // A R out.docx" both give root R, scheme A and output out.docx.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        bool ok = true;
        // --scheme takes the next argument. It fails when that argument is missing or empty, and
        // any other "--" word fails too.
        if (arg == u"--scheme")
            ok = ++i < args.size() && !(a->scheme = args.at(i)).isEmpty();
        else if (arg.startsWith(u"--"))
            ok = false;
        else if (a->root.isEmpty())
            a->root = arg;
        else if (a->output.isEmpty())
            a->output = arg;
        else
            ok = false;
        if (!ok) {
            err << usage;
            return false;
        }
    }
    // The output may be left out, but the root and the scheme may not.
    if (a->root.isEmpty() || a->scheme.isEmpty()) {
        err << usage;
        return false;
    }
    // The paths are made absolute here, so the Data and Template paths built from root, and the
    // saved path printed later, are full paths.
    a->root = QDir(a->root).absolutePath();
    if (!a->output.isEmpty())
        a->output = QFileInfo(a->output).absoluteFilePath();
    return true;
}

// Turns every CRLF pair into a single LF before the text reaches a stream. For example, "a\r\nb"
// becomes "a\nb".
QString Lines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// SetNormalTemplatePath is called only when the installation has its own Normal.dotx. Otherwise
// the application's template setting is left as it is.
void UseInstalledNormal(const QString &root)
{
    const QString normal = root + QStringLiteral("/Template/Normal.dotx");
    if (QFileInfo::exists(normal))
        TWordApplication::SetNormalTemplatePath(normal);
}

// Builds the not-found message. When there are stored names, they follow it, joined by the
// enumeration comma.
QString NoScheme(const QString &name, const QStringList &names)
{
    QString text = QStringLiteral(u"没有名为“%1”的计算方案。").arg(name);
    if (!names.isEmpty())
        text += QStringLiteral(u"现有的方案：") + names.join(QStringLiteral(u"、"));
    return text;
}

// Prints a number with two decimals, for example 3.14159 as "3.14".
QString f2(double v)
{
    return QString::asprintf("%.2f", v);
}

const char *const WaterUsage = "usage: tendrix-cli calc water ROOT --scheme NAME [OUT.docx]\n";
const char *const PowerUsage = "usage: tendrix-cli calc power ROOT --scheme NAME [OUT.docx]\n";

// Exit codes are 2 for bad arguments, 1 for an unknown scheme or a calculation that throws, and 0
// after printing, plus saving when OUT was given.
int RunWater(const QStringList &args, QTextStream &out, QTextStream &err)
{
    TCalcArgs a;
    if (!ParseArgs(args, WaterUsage, &a, err))
        return 2;
    TdmYS dm(a.root + QStringLiteral("/Data"));
    // A non-positive id means no scheme has that name. The message then lists the FAName of every
    // stored scheme.
    const int faid = dm.FindScheme(a.scheme);
    if (faid <= 0) {
        QStringList names;
        for (const TdmYS::TSchemeInfo &s : dm.Schemes())
            names.append(s.FAName);
        err << NoScheme(a.scheme, names) << '\n';
        return 1;
    }
    const TYSScheme scheme = dm.LoadScheme(faid);
    TYSResult r;
    // YSCalc::Calculate reports an incomplete scheme by throwing TBidError. Its message is printed
    // first, followed by the fixed "incomplete settings" sentence.
    try {
        r = YSCalc::Calculate(scheme);
    } catch (const TBidError &e) {
        err << Lines(e.message()) << QStringLiteral(u"设置不完整，无法进行计算！") << '\n';
        return 1;
    }
    out << QStringLiteral(u"方案：") << scheme.Name() << '\n'
        << QStringLiteral(u"q1 现场施工用水量：") << f2(r.q1) << '\n'
        << QStringLiteral(u"q2 施工机械用水量：") << f2(r.q2) << '\n'
        << QStringLiteral(u"q3 施工现场生活用水：") << f2(r.q3) << '\n'
        << QStringLiteral(u"q4 生活区生活用水：") << f2(r.q4) << '\n'
        << QStringLiteral(u"q5 消防用水量：") << f2(r.q5) << '\n'
        << QStringLiteral(u"q1+q2+q3+q4：") << f2(r.S) << '\n'
        << Lines(YSCalc::ResultText(r)) << '\n';
    // The Normal template is chosen before the application object and its new document are
    // created. Then the caption is set, the content is written and the document is saved to the
    // absolute output path.
    if (!a.output.isEmpty()) {
        UseInstalledNormal(a.root);
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Add();
        word.SetCaption(YSDocument::WindowCaption());
        // The water document is written through the application object, while the power document
        // below is written through the document itself.
        YSDocument::Write(word, scheme, r);
        doc->SaveAs(a.output);
        out << QStringLiteral(u"已生成文档：") << QDir::toNativeSeparators(a.output) << '\n';
    }
    return 0;
}

// Follows the same steps as RunWater, with two differences. A failed CheckScheme stops it before
// calculating, and an empty Summary, not an exception, marks an incomplete calculation.
int RunPower(const QStringList &args, QTextStream &out, QTextStream &err)
{
    TCalcArgs a;
    if (!ParseArgs(args, PowerUsage, &a, err))
        return 2;
    TYDDataModule dm(a.root + QStringLiteral("/Data"));
    const int faid = dm.FindScheme(a.scheme);
    if (faid <= 0) {
        QStringList names;
        for (const TCalcRow &s : dm.Schemes())
            names.append(CalcRows::Text(s, QStringLiteral("FAName")));
        err << NoScheme(a.scheme, names) << '\n';
        return 1;
    }
    const TYDScheme scheme = dm.LoadScheme(faid);
    // CheckScheme gets the scheme name plus the JSFS integer and the JSRate number of the scheme's
    // head row. A non-empty result is the problem text, printed trimmed with exit code 1.
    const QString check = YDCalc::CheckScheme(scheme.Name(), CalcRows::Integer(scheme.Head, QStringLiteral("JSFS")),
                                              CalcRows::PlainNumber(CalcRows::Number(scheme.Head, QStringLiteral("JSRate"))));
    if (!check.isEmpty()) {
        err << Lines(check).trimmed() << '\n';
        return 1;
    }
    const TYDResult r = YDCalc::Calculate(scheme);
    // An empty summary is the only sign of failure checked here, because Calculate is not wrapped
    // in a try block.
    if (r.Summary.isEmpty()) {
        err << QStringLiteral(u"设置不完整，无法进行计算！") << '\n';
        return 1;
    }
    out << QStringLiteral(u"方案：") << scheme.Name() << '\n' << Lines(r.Summary);
    if (!a.output.isEmpty()) {
        UseInstalledNormal(a.root);
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Add();
        word.SetCaption(YDDocument::WindowCaption());
        YDDocument::Write(*doc, scheme, r);
        doc->SaveAs(a.output);
        out << QStringLiteral(u"已生成文档：") << QDir::toNativeSeparators(a.output) << '\n';
    }
    return 0;
}

// Static objects append these commands to CliCommands when the program starts. The words "calc
// water" and "calc power" select them.
const TCliRegistration water({
    {QStringLiteral("calc"), QStringLiteral("water")},
    QStringLiteral("ROOT --scheme NAME [OUT.docx]"),
    QStringLiteral("compute a stored scheme of the temporary water use (施工临时用水计算) and print q1..q5, Q and the main "
                   "pipe's diameter; with OUT.docx, also write the document \"施工用水计算\""),
    RunWater,
});

const TCliRegistration power({
    {QStringLiteral("calc"), QStringLiteral("power")},
    QStringLiteral("ROOT --scheme NAME [OUT.docx]"),
    QStringLiteral("compute a stored scheme of the temporary electricity (施工临时用电计算) and print the loads and the "
                   "transformer capacity; with OUT.docx, also write the document \"施工用电量计算\""),
    RunPower,
});

} // namespace
