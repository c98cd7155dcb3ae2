/*
 * Runs the office service's jobs (legacy conversion, table-of-contents finishing and PDF export)
 * by reading and classifying the user's file, writing a private copy into a work folder that is
 * created when first needed, and sending one JSON request per job to the bridge through
 * TOfficeProcess, each with its own timeout. runJob turns the bridge's reply codes into
 * TOfficeError or TWrongPasswordError messages that name the user's file. Each job checks the
 * output bytes itself, for the expected package part or a %PDF header, before writing the target
 * with WriteFileAtomically, and a RemoveFiles guard deletes the working copies whether the job
 * returns or throws. Conversions are cached by content and target suffix. Encrypted DOCX files are
 * decrypted here for finishing and encrypted again afterwards. TOfficeWaitHook keeps a per-thread
 * stack of wait callbacks.
 */
#include "OfficeService.h"

#include "OfficeCache.h"
#include "OfficeError.h"
#include "OfficeFormat.h"
#include "OfficeProcess.h"

#include "platform/core/CommonProc.h"
#include "platform/crypto/AgileEncryption.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/PackageCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

using OfficeFormat::Kind;

namespace {

// Inputs above 2^30 bytes (1 GiB) are refused before their contents are read into memory.
constexpr qint64 MaxInputBytes = qint64(1) << 30;

// Parts that PackageCheck::IsPackage must find in LibreOffice's output and that the cache lookup
// is given, so a Word result and an Excel result are told apart.
const QString WordPart = QStringLiteral("word/document.xml");
const QString ExcelPart = QStringLiteral("xl/workbook.xml");

QString defaultCacheDir()
{
    // When the platform reports no writable cache location, the temporary folder is used instead,
    // with the same tendrix/office subfolder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("tendrix/office"));
}

QByteArray readInput(const QString &path, const QString &name)
{
    QFile file(path);
    // The missing-file message shows the full path; the later messages show only `name`. Because
    // the size is checked after opening, an unreadable file reports the open error before any size
    // error.
    if (!file.exists())
        throw TOfficeError(QStringLiteral(u"文件“%1”不存在。").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw TOfficeError(QStringLiteral(u"无法读取文件“%1”：%2").arg(name, file.errorString()));
    if (file.size() > MaxInputBytes)
        throw TOfficeError(QStringLiteral(u"文件“%1”过大，无法处理。").arg(name));
    return file.readAll();
}

QByteArray readOutput(const QString &path)
{
    QFile file(path);
    // An output that LibreOffice did not write reads as empty, so the callers' format checks
    // report a failed job rather than a read error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void checkReadable(Kind kind, const QString &name)
{
    // Every other kind passes, Encrypted included; each caller decides what an encrypted file
    // means for its job.
    if (kind == Kind::Damaged)
        throw TOfficeError(QStringLiteral(u"文件“%1”已损坏，无法读取。").arg(name));
    if (kind == Kind::Unknown)
        throw TOfficeError(QStringLiteral(u"文件“%1”不是Word或Excel文档，或已损坏，无法读取。").arg(name));
}

// Removes our working copies when a job ends, however it ends.
struct RemoveFiles
{
    // Empty entries, such as an unrequested PDF or page-list path, are skipped.
    QStringList files;
    ~RemoveFiles()
    {
        for (const QString &f : files) {
            if (!f.isEmpty())
                QFile::remove(f);
        }
    }
};

} // namespace

struct TOfficeService::Input
{
    QString name; // the user's file name, for messages
    QString copy; // our private copy that LibreOffice reads
    // Makes a load failure in runJob report a wrong password instead of an unreadable file.
    bool encrypted = false;
};

TOfficeService::TOfficeService(TOfficeOptions options) : m_options(std::move(options))
{
    // The cache folder is filled in before TOfficeProcess and TOfficeCache are built, because both
    // are given the finished options.
    if (m_options.cacheDir.isEmpty())
        m_options.cacheDir = defaultCacheDir();
    m_process = std::make_unique<TOfficeProcess>(m_options);
    m_cache = std::make_unique<TOfficeCache>(m_options.cacheDir, m_options.cacheEntries);
}

TOfficeService::~TOfficeService() = default;

TOfficeService &TOfficeService::Shared()
{
    // The instance is built on first use. The second static registers the post routine exactly
    // once, through the comma expression, so LibreOffice is stopped while QCoreApplication is
    // being torn down.
    static TOfficeService service;
    // LibreOffice is ended while the application object still exists.
    static const bool stopsAtExit = (qAddPostRoutine([] { TOfficeService::Shared().Stop(); }), true);
    Q_UNUSED(stopsAtExit)
    return service;
}

// Only the soffice program is looked for here; the Python bridge is checked when the process
// starts.
bool TOfficeService::IsInstalled() const { return !m_process->sofficeProgram().isEmpty(); }
int TOfficeService::Starts() const { return m_process->starts(); }
qint64 TOfficeService::ProcessGroup() const { return m_process->processGroup(); }
QString TOfficeService::CacheFolder() const { return m_cache->folder(); }
void TOfficeService::Stop() { m_process->stop(); }

// Valid only after prepare has created m_work.
QString TOfficeService::workFile(const QString &name) const { return m_work->filePath(name); }

TOfficeService::Input TOfficeService::prepare(const QString &suffix)
{
    // The work folder is created on the first job, or again if it became invalid, and is otherwise
    // reused. Each job therefore uses fixed file names such as input.<suffix> or export.pdf inside
    // it.
    if (!m_work || !m_work->isValid()) {
        m_work = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("tendrix-work-XXXXXX")));
        if (!m_work->isValid())
            throw TOfficeError(QStringLiteral(u"无法在临时文件夹中建立工作目录：%1").arg(m_work->errorString()));
    }
    Input input;
    input.copy = workFile(QStringLiteral("input.") + suffix);
    return input;
}

void TOfficeService::runJob(const QString &op, const QString &feature, const Input &input, const QString &output,
                            const QString &filter, const QString &pdf, const QString &password, int timeoutMs,
                            const QString &pages)
{
    // Stale output and PDF files are deleted before the request, so a file left by an earlier job
    // cannot pass for this job's result.
    m_process->ensureStarted(feature);
    QFile::remove(output);
    if (!pdf.isEmpty())
        QFile::remove(pdf);
    QJsonObject request;
    request.insert(QStringLiteral("op"), op);
    request.insert(QStringLiteral("input"), input.copy);
    request.insert(QStringLiteral("output"), output);
    // Optional keys are sent only when non-empty, so the bridge sees them as absent rather than
    // empty.
    if (!filter.isEmpty())
        request.insert(QStringLiteral("filter"), filter);
    if (!pdf.isEmpty())
        request.insert(QStringLiteral("pdf"), pdf);
    if (!password.isEmpty())
        request.insert(QStringLiteral("password"), password);
    if (!pages.isEmpty())
        request.insert(QStringLiteral("pages"), pages);
    ++m_jobs;
    // beforeJob receives LibreOffice's process group just before the request, while the process is
    // running.
    if (m_options.beforeJob)
        m_options.beforeJob(m_process->processGroup());
    const QJsonObject reply = m_process->call(request, timeoutMs, input.name);
    if (reply.value(QStringLiteral("ok")).toBool())
        return;
    const QString code = reply.value(QStringLiteral("code")).toString();
    const QString detail = reply.value(QStringLiteral("error")).toString();
    // A load failure on an encrypted input is read as a wrong password. Other load failures mean
    // an unreadable file, store means writing failed, and any other code passes on the bridge's
    // error text.
    if (code == u"load" && input.encrypted)
        throw TWrongPasswordError(QStringLiteral(u"密码不正确，无法打开文档“%1”。").arg(input.name));
    if (code == u"load")
        throw TOfficeError(QStringLiteral(u"LibreOffice无法读取文件“%1”，它可能已损坏、设有密码或格式不受支持。").arg(input.name));
    if (code == u"store")
        throw TOfficeError(QStringLiteral(u"LibreOffice无法写出文件“%1”的处理结果：%2").arg(input.name, detail));
    throw TOfficeError(QStringLiteral(u"LibreOffice处理文件“%1”时出错：%2").arg(input.name, detail));
}

void TOfficeService::ConvertLegacy(const QString &source, const QString &target)
{
    const QString name = QFileInfo(source).fileName();
    // The target's extension, lowercased, picks the direction: "Report.DOCX" converts to Word, and
    // any suffix other than docx or xlsx is refused before the source is read.
    const QString suffix = QFileInfo(target).suffix().toLower();
    const bool toWord = suffix == u"docx";
    const bool toExcel = suffix == u"xlsx";
    if (!toWord && !toExcel)
        throw TOfficeError(QStringLiteral(u"文件“%1”只能转换为DOCX或XLSX格式，目标文件“%2”的扩展名不对。")
                               .arg(name, QFileInfo(target).fileName()));
    const QByteArray bytes = readInput(source, name);
    const Kind kind = OfficeFormat::Detect(bytes);
    // An encrypted file is refused here with its own message, before checkReadable would let it
    // through.
    if (kind == Kind::Encrypted)
        throw TOfficeError(QStringLiteral(u"文件“%1”设有打开密码，不是旧版文档，无需转换。").arg(name));
    checkReadable(kind, name);
    // A source whose kind belongs to the other program is refused, and the message names the
    // source's actual program.
    if ((toWord && !OfficeFormat::IsWord(kind)) || (toExcel && !OfficeFormat::IsExcel(kind)))
        throw TOfficeError(OfficeFormat::IsWord(kind)
                               ? QStringLiteral(u"文件“%1”是Word文档，不能转换为Excel表格。").arg(name)
                               : QStringLiteral(u"文件“%1”是Excel表格，不能转换为Word文档。").arg(name));
    // An input that is already DOCX or XLSX is written through byte for byte, without LibreOffice
    // or the cache.
    if (kind == Kind::WordPackage || kind == Kind::ExcelPackage) {
        CommonProc::WriteFileAtomically(target, bytes); // already in the new format
        return;
    }

    const QString part = toWord ? WordPart : ExcelPart;
    // The key is built from the bytes and the target suffix. An empty lookup result counts as a
    // miss.
    const QString key = TOfficeCache::Key(bytes, suffix);
    const QByteArray cached = m_cache->lookup(key, part);
    if (!cached.isEmpty()) {
        CommonProc::WriteFileAtomically(target, cached);
        return;
    }

    const QString feature = toWord ? QStringLiteral(u"转换旧版Word文档（.doc）") : QStringLiteral(u"转换旧版Excel文档（.xls）");
    // A copy whose content starts with {\rtf keeps the rtf suffix; otherwise the suffix follows
    // the target, doc or xls.
    Input input = prepare(bytes.startsWith("{\\rtf") ? QStringLiteral("rtf") : toWord ? QStringLiteral("doc") : QStringLiteral("xls"));
    input.name = name;
    CommonProc::WriteFileAtomically(input.copy, bytes);
    const QString output = workFile(QStringLiteral("output.") + suffix);
    // Declared after the copy is written and before runJob, so both files are removed even when
    // runJob or the check below throws.
    const RemoveFiles cleanup{{input.copy, output}};
    runJob(QStringLiteral("convert"), feature, input, output,
           toWord ? QStringLiteral("MS Word 2007 XML") : QStringLiteral("Calc MS Excel 2007 XML"), QString(), QString(),
           m_options.convertTimeoutMs);
    const QByteArray converted = readOutput(output);
    // The result is stored in the cache only after it proves to be a package with the expected
    // part, so a failed conversion is not cached.
    if (!PackageCheck::IsPackage(converted, part))
        throw TOfficeError(QStringLiteral(u"LibreOffice未能把文件“%1”转换为%2格式，原文件可能已损坏。").arg(name, suffix.toUpper()));
    m_cache->store(key, converted);
    CommonProc::WriteFileAtomically(target, converted);
}

namespace {
// Top of a per-thread stack of hooks. Each hook remembers the one it hides and restores it when
// destroyed, so hooks on one thread must be destroyed in the reverse order of their creation.
thread_local const std::function<void()> *currentWaitHook = nullptr;
} // namespace

TOfficeWaitHook::TOfficeWaitHook(std::function<void()> whileWaiting)
    : m_whileWaiting(std::move(whileWaiting)), m_previous(currentWaitHook)
{
    currentWaitHook = &m_whileWaiting;
}

TOfficeWaitHook::~TOfficeWaitHook()
{
    currentWaitHook = m_previous;
}

const std::function<void()> *TOfficeWaitHook::Current()
{
    return currentWaitHook;
}

void TOfficeService::FinishDocument(const QString &source, const QString &target, const QString &pdf, const QString &password,
                                    QList<QStringList> *tocPages)
{
    const QString name = QFileInfo(source).fileName();
    QByteArray bytes = readInput(source, name);
    Kind kind = OfficeFormat::Detect(bytes);
    const bool encrypted = kind == Kind::Encrypted;
    // Only an encrypted file needs a password; for a plain file `password` is ignored.
    if (encrypted) {
        // LibreOffice cannot write the encryption back: it works on a plain copy
        // in our private folder and the result is encrypted again here.
        if (password.isEmpty())
            throw TWrongPasswordError(QStringLiteral(u"文档“%1”设有打开密码，需要输入密码才能处理。").arg(name));
        // A wrong password and other encryption failures become the office error types, with
        // messages that name the user's file.
        try {
            bytes = AgileEncryption::Decrypt(bytes, password);
        } catch (const TWrongPasswordError &) {
            throw TWrongPasswordError(QStringLiteral(u"密码不正确，无法打开文档“%1”。").arg(name));
        } catch (const TEncryptedFileError &e) {
            throw TOfficeError(QStringLiteral(u"无法打开文档“%1”：%2").arg(name, e.message()));
        }
        // The content is classified again after decryption, so the DOCX check below judges the
        // plain package.
        kind = OfficeFormat::Detect(bytes);
    }
    checkReadable(kind, name);
    if (kind != Kind::WordPackage)
        throw TOfficeError(QStringLiteral(u"文件“%1”不是DOCX格式的Word文档，无法更新目录。").arg(name));

    const QString feature = pdf.isEmpty() ? QStringLiteral(u"更新目录页码") : QStringLiteral(u"更新目录页码并导出PDF");
    Input input = prepare(QStringLiteral("docx"));
    input.name = name;
    const QString output = workFile(QStringLiteral("finished.docx"));
    const QString pdfOutput = pdf.isEmpty() ? QString() : workFile(QStringLiteral("finished.pdf"));
    // The page-list path is requested only when the caller asked for tocPages; runJob sends it as
    // the "pages" key.
    const QString pagesOutput = tocPages ? workFile(QStringLiteral("finished.pages.json")) : QString();
    const RemoveFiles cleanup{{input.copy, output, pdfOutput, pagesOutput}};
    CommonProc::WriteFileAtomically(input.copy, bytes);
    // runJob deletes only the output and PDF files, so a page list left from an earlier job is
    // removed here.
    if (!pagesOutput.isEmpty())
        QFile::remove(pagesOutput);
    runJob(QStringLiteral("finish"), feature, input, output, QString(), pdfOutput, QString(), m_options.finishTimeoutMs,
           pagesOutput);

    // The saved DOCX is checked even when only page numbers are wanted.
    QByteArray finished = readOutput(output);
    if (!PackageCheck::IsPackage(finished, WordPart))
        throw TOfficeError(QStringLiteral(u"LibreOffice未能保存更新了目录的文档“%1”。").arg(name));
    QByteArray pdfBytes;
    if (!pdf.isEmpty()) {
        pdfBytes = readOutput(pdfOutput);
        if (!pdfBytes.startsWith("%PDF"))
            throw TOfficeError(QStringLiteral(u"LibreOffice未能把文档“%1”导出为PDF。").arg(name));
    }
    // With tocPages, `target` is not written. A page file such as {"tocs":[["1","3"],["5"]]} gives
    // two lists, ["1","3"] and ["5"]; text that does not parse as JSON gives an empty list without
    // an error.
    if (tocPages) {
        tocPages->clear();
        QFile file(pagesOutput);
        if (!file.open(QIODevice::ReadOnly))
            throw TOfficeError(QStringLiteral(u"LibreOffice没有给出文档“%1”的目录页码。").arg(name));
        const QJsonArray tocs = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tocs")).toArray();
        for (const QJsonValue &toc : tocs) {
            QStringList pages;
            for (const QJsonValue &page : toc.toArray())
                pages.append(page.toString());
            tocPages->append(pages);
        }
    } else {
        // The finished document is encrypted again with the same password, so the target keeps the
        // source's protection.
        if (encrypted)
            finished = AgileEncryption::Encrypt(finished, password);
        CommonProc::WriteFileAtomically(target, finished);
    }
    // The PDF is written last, after the target or the page lists, in both branches.
    if (!pdf.isEmpty())
        CommonProc::WriteFileAtomically(pdf, pdfBytes);
}

void TOfficeService::ExportPdf(const QString &source, const QString &pdf, const QString &password)
{
    const QString name = QFileInfo(source).fileName();
    const QByteArray bytes = readInput(source, name);
    const Kind kind = OfficeFormat::Detect(bytes);
    // Encrypted passes checkReadable, and the password check follows.
    checkReadable(kind, name);
    const bool encrypted = kind == Kind::Encrypted;
    if (encrypted && password.isEmpty())
        throw TWrongPasswordError(QStringLiteral(u"文档“%1”设有打开密码，需要输入密码才能处理。").arg(name));
    const QString sourceSuffix = QFileInfo(source).suffix().toLower();
    // An encrypted file's content does not show whether it is a workbook, so its extension
    // decides: report.xlsx or report.xlsm start with "xl" and are treated as Excel.
    const bool excel = OfficeFormat::IsExcel(kind) || (encrypted && sourceSuffix.startsWith(u"xl"));
    // The copy's suffix follows the detected kind, with RTF content kept as rtf. Anything else
    // that is not Excel is named docx, the encrypted case included.
    const QString suffix = kind == Kind::LegacyWord ? (bytes.startsWith("{\\rtf") ? QStringLiteral("rtf") : QStringLiteral("doc"))
                         : kind == Kind::LegacyExcel ? QStringLiteral("xls")
                         : excel                     ? QStringLiteral("xlsx")
                                                     : QStringLiteral("docx");
    Input input = prepare(suffix);
    input.name = name;
    input.encrypted = encrypted;
    const QString output = workFile(QStringLiteral("export.pdf"));
    const RemoveFiles cleanup{{input.copy, output}};
    CommonProc::WriteFileAtomically(input.copy, bytes);
    // The encrypted bytes are passed on unchanged, and LibreOffice opens them with `password`.
    // input.encrypted lets runJob report a load failure as a wrong password.
    runJob(QStringLiteral("convert"), QStringLiteral(u"导出PDF"), input, output,
           excel ? QStringLiteral("calc_pdf_Export") : QStringLiteral("writer_pdf_Export"), QString(), password,
           m_options.convertTimeoutMs);
    const QByteArray pdfBytes = readOutput(output);
    if (!pdfBytes.startsWith("%PDF"))
        throw TOfficeError(QStringLiteral(u"LibreOffice未能把文件“%1”导出为PDF。").arg(name));
    CommonProc::WriteFileAtomically(pdf, pdfBytes);
}
