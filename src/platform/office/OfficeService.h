#pragma once

#include "OfficeOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include <functional>

class TOfficeProcess;
class TOfficeCache;

// While one lives, `whileWaiting` runs about ten times a second on this thread
// as long as a job of the office service waits for LibreOffice, so that a
// window stays alive during a long layout. It may raise an exception to give
// the job up: LibreOffice is then ended (the next job starts it again) and
// the exception reaches the caller of the job.
class TOfficeWaitHook
{
public:
    explicit TOfficeWaitHook(std::function<void()> whileWaiting);
    ~TOfficeWaitHook();
    TOfficeWaitHook(const TOfficeWaitHook &) = delete;
    TOfficeWaitHook &operator=(const TOfficeWaitHook &) = delete;

    // The hook of this thread, or null.
    static const std::function<void()> *Current();

private:
    std::function<void()> m_whileWaiting;
    const std::function<void()> *m_previous;
};

// The optional LibreOffice service: one kept-running headless LibreOffice
// that converts legacy .doc/.xls files to DOCX/XLSX (cached by content),
// brings a document's tables of contents up to date with real page numbers,
// and exports PDF. Without LibreOffice every call raises
// TOfficeUnavailableError saying which feature needs it; the rest of the
// program works without it. Every job has a timeout; a hung or crashed
// LibreOffice is ended and started again by the next job. Use from one thread.
class TOfficeService
{
public:
    explicit TOfficeService(TOfficeOptions options = {});
    ~TOfficeService();
    TOfficeService(const TOfficeService &) = delete;
    TOfficeService &operator=(const TOfficeService &) = delete;

    // The program's own instance (stopped by Stop() at shutdown, or at exit).
    static TOfficeService &Shared();

    // True when the LibreOffice program is found (python3-uno is checked when it starts).
    bool IsInstalled() const;

    // Converts the legacy Word (.doc, RTF) or Excel (.xls) file `source` to
    // DOCX or XLSX at `target`, as `target`'s extension says. A source that is
    // already DOCX/XLSX is copied. Results come from the cache when the same
    // content was converted before. Errors name `source`.
    void ConvertLegacy(const QString &source, const QString &target);

    // Updates every table of contents and index of the DOCX `source` with the
    // page numbers of LibreOffice's layout and saves it as DOCX at `target`;
    // with `pdf`, also exports it as PDF. An encrypted source needs its
    // password and `target` keeps it.
    // With `tocPages`, `target` is not written: the page numbers of each table
    // of contents' entries, in order, come back instead, for the caller to
    // write into its own document (LibreOffice's DOCX loses what it does not
    // know, such as legal list numbering).
    void FinishDocument(const QString &source, const QString &target, const QString &pdf = QString(),
                        const QString &password = QString(), QList<QStringList> *tocPages = nullptr);

    // Exports a document LibreOffice reads (DOCX, DOC, XLSX…) as PDF; an
    // encrypted one is opened by LibreOffice with `password`.
    void ExportPdf(const QString &source, const QString &pdf, const QString &password = QString());

    // Ends LibreOffice; the next job starts it again.
    void Stop();

    // For tests and diagnostics.
    int Starts() const;
    int JobsRun() const { return m_jobs; }
    qint64 ProcessGroup() const;
    QString CacheFolder() const;

private:
    struct Input;
    Input prepare(const QString &suffix);
    void runJob(const QString &op, const QString &feature, const Input &input, const QString &output,
                const QString &filter, const QString &pdf, const QString &password, int timeoutMs,
                const QString &pages = QString());
    QString workFile(const QString &name) const;

    TOfficeOptions m_options;
    std::unique_ptr<TOfficeProcess> m_process;
    std::unique_ptr<TOfficeCache> m_cache;
    std::unique_ptr<class QTemporaryDir> m_work;
    int m_jobs = 0;
};
