/*
 * Reads a ZIP archive held in memory through libzip in two passes. The first pass checks every
 * directory record (name, duplicates, encryption, declared size, compression ratio, total and
 * budget) and builds a plan without inflating anything. The second pass inflates each planned
 * entry in pieces into a buffer of its declared size, charging XML elements to the same budget as
 * it goes. Failures raise TError through damaged() or tooLarge(). Scope guards release the archive
 * and each open file on every path, thrown or not.
 */
#include "ZipEntries.h"
#include "ZipReason.h"

#include <QSet>

#include <zip.h>

#include <algorithm>
#include <cstring>

namespace ZipEntries {

namespace {

QString str(const char *s) { return QString::fromUtf8(s); }

[[noreturn]] void damaged(const QString &detail) { throw TError(TError::Damaged, detail); }

[[noreturn]] void tooLarge(const QString &detail) { throw TError(TError::TooLarge, detail); }

// One MiB per zip_fread call, which bounds how much is inflated before the element count and
// budget are checked again.
constexpr qint64 Piece = qint64(1) << 20;

} // namespace

bool IsXml(const QString &name)
{
    return name.endsWith(u".xml", Qt::CaseInsensitive) || name.endsWith(u".rels", Qt::CaseInsensitive);
}

QString SafeName(const QString &entryName)
{
    QString name = entryName;
    // Only one leading slash is dropped: "//x" leaves an empty first segment and is refused below.
    if (name.startsWith(u'/'))
        name.remove(0, 1);
    if (name.isEmpty() || name.contains(u'\\'))
        return {};
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    const QStringList segments = name.split(u'/');
    for (const QString &s : segments)
        if (s.isEmpty() || s == u"." || s == u"..")
            return {};
    const QString &first = segments.first();
    // A drive segment is refused: "C:/x" has the first segment "C:", two characters with a letter
    // before the colon.
    if (first.size() == 2 && first.at(1) == u':' && first.at(0).isLetter())
        return {};
    return name;
}

std::vector<TEntry> Read(const QByteArray &bytes, const TLimits &limits)
{
    zip_error_t error;
    zip_error_init(&error);
    // With 0 for the free flag the source reads `bytes` in place. `bytes` outlives the archive
    // because the archive is discarded before Read returns.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source)
        damaged(QStringLiteral(u"内存不足"));
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // If the open fails, the source still belongs to the caller and must be freed here.
        zip_source_free(source);
        const QString why = str(zip_error_strerror(&error));
        zip_error_fini(&error);
        damaged(QStringLiteral(u"ZIP目录无法读取：%1").arg(why));
    }
    struct Closer {
        zip_t *a;
        ~Closer() { zip_discard(a); }
    } closer{archive};

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count > limits.maxEntries)
        damaged(QStringLiteral(u"%1数量过多").arg(limits.noun));

    // The directory first: names, sizes and what they will cost at least,
    // before anything is inflated.
    struct Planned
    {
        zip_uint64_t index;
        QString name;
        qint64 size;
        bool xml;
    };
    std::vector<Planned> planned;
    QSet<QString> seen;
    qint64 total = 0;
    qint64 cost = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            damaged(QStringLiteral(u"ZIP条目无法读取"));
        const QString raw = str(st.name);
        // A name ending in '/' is a folder record. It skips the name and duplicate checks and
        // never appears in the result.
        if (raw.endsWith(u'/'))
            continue; // a folder
        const QString name = SafeName(raw);
        if (name.isEmpty())
            damaged(QStringLiteral(u"%1名称“%2”不合法").arg(limits.noun, raw));
        // Duplicates are found on the lower-cased name, so "word/a.xml" and "Word/A.xml" collide
        // and the archive is refused.
        if (seen.contains(name.toLower()))
            damaged(QStringLiteral(u"压缩包中有两个同名的%1“%2”，无法确定以哪个为准").arg(limits.noun, name));
        seen.insert(name.toLower());
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            damaged(QStringLiteral(u"ZIP条目已加密"));
        const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;
        const qint64 compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : -1;
        // A size the directory does not state counts as invalid, since the buffer below is
        // allocated from it.
        if (declared < 0 || declared > limits.maxEntryBytes)
            damaged(QStringLiteral(u"%1 %2 过大").arg(limits.noun, name));
        // Example: 8 MiB declared from 4096 compressed bytes is over the 4 MiB free size and over
        // 1000 × 4096, so it is refused. A compressed size of 0 counts as 1.
        if (declared > limits.ratioFreeBytes && compressed >= 0 && declared > limits.maxRatio * std::max<qint64>(compressed, 1))
            damaged(QStringLiteral(u"%1 %2 的压缩比异常").arg(limits.noun, name));
        // Entries left out by `only` still pass every check above but add nothing to total or
        // cost.
        if (!limits.only.isEmpty() && !limits.only.contains(name, Qt::CaseInsensitive))
            continue;
        total += declared;
        if (total > limits.maxTotalBytes)
            damaged(QStringLiteral(u"解压后的总大小超出限制"));
        const bool xml = IsXml(name);
        // XML is charged four times its size before its elements: a 10 KiB part counts 40 KiB
        // here.
        cost += xml ? XmlBytesFactor * declared : declared;
        if (cost > limits.budgetBytes)
            tooLarge(name);
        planned.push_back({zip_uint64_t(i), name, declared, xml});
    }

    // Then the contents, in pieces: the elements of XML are counted as it
    // is inflated, and reading stops as soon as the budget is spent.
    std::vector<TEntry> entries;
    entries.reserve(planned.size());
    for (const Planned &p : planned) {
        zip_file_t *file = zip_fopen_index(archive, p.index, 0);
        if (!file)
            damaged(QStringLiteral(u"%1 %2 无法解压：%3").arg(limits.noun, p.name, str(zip_strerror(archive))));
        struct FileCloser {
            zip_file_t *f;
            ~FileCloser() { zip_fclose(f); }
        } fileCloser{file};
        // Exactly its size (resize() would leave room to grow); pages are
        // taken by the system only as they are written.
        QByteArray data(qsizetype(p.size), Qt::Uninitialized);
        qint64 got = 0;
        bool bad = false;
        while (got < p.size) {
            const zip_int64_t n = zip_fread(file, data.data() + got, zip_uint64_t(std::min(Piece, p.size - got)));
            if (n < 0) {
                bad = true;
                break;
            }
            // A read returning 0 before the declared size ends the loop, and the shortfall is
            // reported as truncation below.
            if (n == 0)
                break;
            if (p.xml) {
                // Each '<' is charged 400 bytes. A piece holding 100000 of them adds 40,000,000 to
                // cost before the next piece is read.
                cost += XmlElementCost * std::count(data.constData() + got, data.constData() + got + n, '<');
                if (cost > limits.budgetBytes)
                    tooLarge(p.name);
            }
            got += n;
        }
        char extra;
        if (!bad && got == p.size && zip_fread(file, &extra, 1) != 0)
            bad = true; // more data than the directory declares, or a failed check
        if (bad || got != p.size) {
            // ZipReadFailure turns the failure into a message: truncation, excess data, checksum,
            // method, encryption or a read error.
            const QString why = ZipReadFailure(file, bad, got, p.size);
            damaged(QStringLiteral(u"%1 %2 解压失败%3").arg(limits.noun, p.name, why.isEmpty() ? QString() : u"：" + why));
        }
        // Entries keep their directory order; the buffer is moved rather than copied.
        entries.push_back({p.name, std::move(data)});
    }
    return entries;
}

} // namespace ZipEntries
