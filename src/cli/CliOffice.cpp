// tendrix-cli docx finish/protect/unprotect, office convert/status: the
// LibreOffice service and the password to open, from the command line.
// Passwords are read from a file or stdin, never from the arguments, so that
// they do not show in the list of processes.
#include "CliCommand.h"

#include "biddoc/BidDocFinish.h"
#include "platform/core/BidError.h"
#include "platform/crypto/AgileEncryption.h"
#include "platform/crypto/DocumentProtection.h"
#include "platform/crypto/PackageCheck.h"
#include "platform/sheet/SheetWorkbook.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordProtection.h"
#include "platform/office/OfficeService.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>

#include <optional>

namespace {

// Takes "--name VALUE" out of `args`.
std::optional<QString> takeOption(QStringList &args, const QString &name)
{
    // Only the first occurrence is taken. An option written last with no value gives nullopt and
    // stays in args: for ["a", "b", "--pdf"], i is 2 and i + 1 is 3, so nothing is removed and the
    // count check that follows fails with usage.
    const qsizetype i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size())
        return std::nullopt;
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

// The first line of `path` ("-" for stdin), without its line end.
QString readPassword(const QString &path)
{
    QFile file;
    // "-" wraps the process's stdin in the QFile; any other path is first set as the file name,
    // through the comma operator, and then opened.
    const bool ok = path == u"-" ? file.open(stdin, QIODevice::ReadOnly) : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!ok)
        throw TBidError(QStringLiteral(u"无法读取密码文件“%1”：%2").arg(path, file.errorString()));
    // At most 4096 bytes are read, so only the first line within that block can be the password.
    QByteArray bytes = file.read(4096);
    qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        end = bytes.size();
    // A CRLF line end loses its '\r' as well: for "abc\r\n", end is 4 and then 3, which gives
    // "abc".
    if (end > 0 && bytes.at(end - 1) == '\r')
        --end;
    const QString password = QString::fromUtf8(bytes.constData(), end);
    // The raw byte buffer is overwritten once the password has been decoded from it.
    OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    // An empty first line is treated as an error and not as an empty password.
    if (password.isEmpty())
        throw TBidError(QStringLiteral(u"密码文件“%1”中没有密码。").arg(path));
    return password;
}

int finish(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    // Options are taken out before the count check, so they may stand anywhere; exactly IN and OUT
    // must remain.
    const QString pdf = takeOption(args, QStringLiteral("--pdf")).value_or(QString());
    const auto passwordFile = takeOption(args, QStringLiteral("--password-file"));
    if (args.size() != 2) {
        err << "usage: tendrix-cli docx finish IN OUT [--pdf FILE] [--password-file FILE|-]\n";
        return 2;
    }
    // Without --password-file an empty password is passed; readPassword throws TBidError when it
    // fails, and finish does not catch it.
    const QString password = passwordFile ? readPassword(*passwordFile) : QString();
    // The same finishing as bid generation: the document stays ours and only
    // the page numbers of LibreOffice's layout are written into it.
    TWordApplication app;
    BidDocFinish::Finish(app, args.at(0), args.at(1), pdf, password);
    // Once finishing is done, the Word application quits without saving and the shared office
    // service is stopped, in that order.
    app.Quit(Wd::DoNotSaveChanges);
    TOfficeService::Shared().Stop();
    out << "finished " << args.at(1);
    if (!pdf.isEmpty())
        out << " and " << pdf;
    out << '\n';
    return 0;
}

int protect(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    const auto passwordFile = takeOption(args, QStringLiteral("--password-file"));
    if (args.size() != 2 || !passwordFile) {
        err << "usage: tendrix-cli docx protect IN OUT --password-file FILE|-\n";
        return 2;
    }
    const QString password = readPassword(*passwordFile);
    // The limit is checked against the length of the QString, counted in UTF-16 units, before any
    // file is read or written.
    if (password.size() > AgileEncryption::MaxPasswordLength)
        throw TBidError(QStringLiteral(u"打开密码不能超过%1个字符。").arg(AgileEncryption::MaxPasswordLength));
    // Only a package the program itself opens is encrypted: once it has a
    // password nobody could repair it any more.
    QFile source(args.at(0));
    // The input counts as a workbook only if it opens and is a package containing xl/workbook.xml;
    // any other input, one that cannot be opened included, goes to WordProtection.
    const bool isWorkbook = source.open(QIODevice::ReadOnly) && PackageCheck::IsPackage(source.readAll(), QStringLiteral("xl/workbook.xml"));
    source.close();
    if (isWorkbook)
        DocumentProtection::EncryptFile(args.at(0), args.at(1), password, [](const QByteArray &package) {
            TSheetWorkbook workbook;
            workbook.loadBytes(package);
        });
    else
        WordProtection::ProtectFile(args.at(0), args.at(1), password);
    out << "protected " << args.at(1) << '\n';
    return 0;
}

int unprotect(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    const auto passwordFile = takeOption(args, QStringLiteral("--password-file"));
    if (args.size() != 2 || !passwordFile) {
        err << "usage: tendrix-cli docx unprotect IN OUT --password-file FILE|-\n";
        return 2;
    }
    // The password is read right here, and errors from reading or decrypting propagate out of
    // unprotect.
    DocumentProtection::DecryptFile(args.at(0), args.at(1), readPassword(*passwordFile));
    out << "written " << args.at(1) << '\n';
    return 0;
}

int convert(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    const auto passwordFile = takeOption(args, QStringLiteral("--password-file"));
    if (args.size() != 2) {
        err << "usage: tendrix-cli office convert IN OUT.docx|OUT.xlsx|OUT.pdf [--password-file FILE|-]\n";
        return 2;
    }
    TOfficeService &office = TOfficeService::Shared();
    // The suffix is compared without regard to case, so "OUT.PDF" also exports a PDF; every other
    // suffix goes to ConvertLegacy, and the password file is read only for a PDF export.
    if (QFileInfo(args.at(1)).suffix().compare(u"pdf", Qt::CaseInsensitive) == 0)
        office.ExportPdf(args.at(0), args.at(1), passwordFile ? readPassword(*passwordFile) : QString());
    else
        office.ConvertLegacy(args.at(0), args.at(1));
    // When no jobs ran, the result came from the cache; this is read before Stop is called.
    const bool fromCache = office.JobsRun() == 0;
    office.Stop();
    out << "written " << args.at(1) << (fromCache ? " (from the cache)" : "") << '\n';
    return 0;
}

int status(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (!args.isEmpty()) {
        err << "usage: tendrix-cli office status\n";
        return 2;
    }
    TOfficeService &office = TOfficeService::Shared();
    out << "cache: " << office.CacheFolder() << '\n';
    // The cache folder is printed in both cases, and exit code 1 lets a script test whether
    // LibreOffice is available.
    if (!office.IsInstalled()) {
        out << QStringLiteral(u"未安装LibreOffice：旧版文档转换、目录页码更新和PDF导出不可用。") << '\n';
        return 1;
    }
    out << "LibreOffice is installed\n";
    return 0;
}

TCliRegistration finishCommand({{QStringLiteral("docx"), QStringLiteral("finish")},
                                QStringLiteral("IN OUT [--pdf FILE] [--password-file FILE|-]"),
                                QStringLiteral("update the tables of contents with LibreOffice's page numbers; optionally export PDF"), finish});
TCliRegistration protectCommand({{QStringLiteral("docx"), QStringLiteral("protect")},
                                 QStringLiteral("IN OUT --password-file FILE|-"),
                                 QStringLiteral("set a password to open on a DOCX/XLSX file (password read from FILE or stdin)"), protect});
TCliRegistration unprotectCommand({{QStringLiteral("docx"), QStringLiteral("unprotect")},
                                   QStringLiteral("IN OUT --password-file FILE|-"),
                                   QStringLiteral("write the decrypted package of a password-protected file"), unprotect});
TCliRegistration convertCommand({{QStringLiteral("office"), QStringLiteral("convert")},
                                 QStringLiteral("IN OUT [--password-file FILE|-]"),
                                 QStringLiteral("convert a legacy .doc/.xls to DOCX/XLSX (cached), or any document to PDF"), convert});
TCliRegistration statusCommand({{QStringLiteral("office"), QStringLiteral("status")}, QString(),
                                QStringLiteral("say whether LibreOffice is available and where converted files are cached"), status});

} // namespace


