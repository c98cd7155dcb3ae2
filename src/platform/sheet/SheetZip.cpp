/*
 * Holds a workbook's zip entries in memory, keyed by lower-case name, while a separate list keeps
 * each name as first spelled and in file order. read gathers a device into bytes under a size cap.
 * readBytes turns away legacy and non-zip files and leaves the limit checks to ZipEntries. toBytes
 * builds a new archive in memory in the stored order.
 */
#include "SheetZip.h"

#include "SheetError.h"

#include "platform/core/ZipEntries.h"

#include <QIODevice>

#include <zip.h>

namespace {

QString str(const char *s) { return QString::fromUtf8(s); }

[[noreturn]] void fail(const QString &detail)
{
    throw TSheetFormatError(QStringLiteral(u"表格文件已损坏或不是Excel文件（%1）。").arg(detail));
}

bool storedUncompressed(const QString &name)
{
    const QString n = name.toLower();
    return n.endsWith(u".png") || n.endsWith(u".jpg") || n.endsWith(u".jpeg") || n.endsWith(u".gif");
}

} // namespace

void TSheetZip::read(QIODevice *device)
{
    if (!device || !device->isReadable())
        throw TSheetFormatError(QStringLiteral(u"无法读取表格文件。"));
    // Only random-access devices report a size up front; sequential ones are checked below as
    // bytes arrive.
    if (!device->isSequential() && device->size() > MaxPackageBytes)
        throw TSheetFormatError(QStringLiteral(u"表格文件太大，无法打开。"));
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const qint64 got = device->read(buffer, sizeof buffer);
        if (got < 0)
            throw TSheetFormatError(QStringLiteral(u"读取表格文件时出错：%1").arg(device->errorString()));
        if (got == 0)
            break;
        if (bytes.size() + got > MaxPackageBytes)
            throw TSheetFormatError(QStringLiteral(u"表格文件太大，无法打开。"));
        bytes.append(buffer, qsizetype(got));
    }
    readBytes(bytes);
}

void TSheetZip::readBytes(const QByteArray &bytes)
{
    // Cleared first, so a refused file leaves the container empty rather than holding a previous
    // workbook.
    m_order.clear();
    m_entries.clear();
    // A file with this signature is refused either way; the search for the second marker only
    // chooses between the password message and the legacy-format message.
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        if (bytes.contains(QByteArrayView("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e", 31)))
            throw TSheetFormatError(QStringLiteral(u"表格文件已设置打开密码，无法直接打开。"));
        throw TSheetFormatError(QStringLiteral(u"这是旧版Excel格式(.xls)的文件，需要先转换为XLSX格式。"));
    }
    if (!bytes.startsWith("PK"))
        fail(QStringLiteral(u"不是ZIP压缩包"));

    ZipEntries::TLimits limits;
    limits.maxEntryBytes = MaxEntryBytes;
    limits.maxTotalBytes = MaxTotalBytes;
    limits.maxEntries = MaxEntries;
    limits.maxRatio = MaxRatio;
    limits.ratioFreeBytes = RatioFreeBytes;
    limits.budgetBytes = MaxWorkbookCost;
    limits.noun = QStringLiteral(u"条目");
    std::vector<ZipEntries::TEntry> entries;
    try {
        entries = ZipEntries::Read(bytes, limits);
    } catch (const ZipEntries::TError &e) {
        // Only the TooLarge kind gets the memory message; every other ZipEntries error is reported
        // with its own text.
        if (e.kind() == ZipEntries::TError::TooLarge)
            throw TSheetFormatError(TooLargeMessage());
        fail(e.message());
    }
    for (ZipEntries::TEntry &entry : entries) {
        m_order.append(entry.name);
        m_entries[key(entry.name)] = std::move(entry.data);
    }
}

QString TSheetZip::TooLargeMessage()
{
    // MaxWorkbookCost >> 20 is the cap in MB: 2^30 >> 20 gives 1024.
    return QStringLiteral(u"表格文件过大或内容异常：打开它需要的内存超过了%1 MB的上限，无法打开。").arg(MaxWorkbookCost >> 20);
}

QByteArray TSheetZip::toBytes() const
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw TSheetError(QStringLiteral(u"保存表格时内存不足。"));
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        throw TSheetError(QStringLiteral(u"保存表格时无法建立压缩包。"));
    }
    // Without keep, zip_close would release the buffer source, and the finished archive could not
    // be read back from it below.
    zip_source_keep(buffer);

    // [Content_Types].xml first, as office programs expect.
    QStringList order = m_order;
    const QString types = QStringLiteral("[Content_Types].xml");
    // Moves the content-types entry to the front, matched without regard to case; the other
    // entries keep their read order.
    for (qsizetype i = 0; i < order.size(); ++i)
        if (key(order[i]) == key(types)) {
            order.move(i, 0);
            break;
        }
    bool ok = true;
    for (const QString &name : order) {
        const QByteArray &data = m_entries.at(key(name));
        // The source points at the stored bytes without copying them. m_entries cannot change
        // during this const call, so the bytes outlive zip_close, which is when libzip reads them.
        zip_source_t *s = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = s ? zip_file_add(archive, utf8.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // After a failed add the source is still ours to free; the loop stops and the archive is
        // discarded below.
        if (index < 0) {
            if (s)
                zip_source_free(s);
            ok = false;
            break;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), storedUncompressed(name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 6);
        zip_file_set_mtime(archive, zip_uint64_t(index), 315532800 + 86400 * 3650, 0);
    }
    if (!ok || zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw TSheetError(QStringLiteral(u"保存表格时压缩失败。"));
    }
    QByteArray out;
    // Reads the finished archive back from the kept buffer; a short read empties out so that the
    // failure is reported below.
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        out.resize(qsizetype(size));
        const zip_int64_t got = zip_source_read(buffer, out.data(), zip_uint64_t(size));
        zip_source_close(buffer);
        if (got != size)
            out.clear();
    }
    zip_source_free(buffer);
    if (out.isEmpty())
        throw TSheetError(QStringLiteral(u"保存表格时压缩失败。"));
    return out;
}

bool TSheetZip::has(const QString &name) const { return m_entries.count(key(name)) > 0; }

QByteArray TSheetZip::entry(const QString &name) const
{
    const auto it = m_entries.find(key(name));
    return it == m_entries.end() ? QByteArray() : it->second;
}

void TSheetZip::set(const QString &name, const QByteArray &bytes)
{
    // A new name is appended to the order; replacing an existing entry keeps its place and its
    // first spelling.
    const QString k = key(name);
    if (!m_entries.count(k))
        m_order.append(name);
    m_entries[k] = bytes;
}

void TSheetZip::remove(const QString &name)
{
    const QString k = key(name);
    if (!m_entries.erase(k))
        return;
    m_order.removeIf([&](const QString &n) { return key(n) == k; });
}

QString TSheetZip::uniqueName(const QString &wanted) const
{
    if (!has(wanted))
        return wanted;
    const int slash = int(wanted.lastIndexOf(u'/'));
    const int dot = int(wanted.lastIndexOf(u'.'));
    QString stem = dot > slash ? wanted.left(dot) : wanted;
    const QString ext = dot > slash ? wanted.mid(dot) : QString();
    // Trailing digits are cut so numbering restarts from the stem: "xl/media/image10.png" tries
    // image1.png, image2.png … until one is free; "a.png" first tries "a1.png".
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    for (int n = 1;; ++n) {
        const QString candidate = stem + QString::number(n) + ext;
        if (!has(candidate))
            return candidate;
    }
}
