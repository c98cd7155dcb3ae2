#include "SheetZip.h"
#include "platform/word/ZipReason.h"

#include "SheetError.h"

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
    m_order.clear();
    m_entries.clear();
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        if (bytes.contains(QByteArrayView("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e", 31)))
            throw TSheetFormatError(QStringLiteral(u"表格文件已设置打开密码，无法直接打开。"));
        throw TSheetFormatError(QStringLiteral(u"这是旧版Excel格式(.xls)的文件，需要先转换为XLSX格式。"));
    }
    if (!bytes.startsWith("PK"))
        fail(QStringLiteral(u"不是ZIP压缩包"));

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source)
        fail(QStringLiteral(u"内存不足"));
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        const QString why = str(zip_error_strerror(&error));
        zip_error_fini(&error);
        fail(QStringLiteral(u"ZIP目录无法读取：%1").arg(why));
    }
    struct Closer {
        zip_t *a;
        ~Closer() { zip_discard(a); }
    } closer{archive};

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count > MaxEntries)
        fail(QStringLiteral(u"条目数量过多"));
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            fail(QStringLiteral(u"ZIP条目无法读取"));
        QString name = str(st.name);
        if (name.endsWith(u'/'))
            continue;
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            fail(QStringLiteral(u"ZIP条目已加密"));
        const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;
        const qint64 compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : -1;
        if (declared < 0 || declared > MaxEntryBytes)
            fail(QStringLiteral(u"条目 %1 过大").arg(name));
        if (declared > RatioFreeBytes && compressed >= 0 && declared > MaxRatio * qMax<qint64>(compressed, 1))
            fail(QStringLiteral(u"条目 %1 的压缩比异常").arg(name));
        total += declared;
        if (total > MaxTotalBytes)
            fail(QStringLiteral(u"解压后的总大小超出限制"));
        if (name.startsWith(u'/'))
            name.remove(0, 1);
        if (m_entries.count(key(name)))
            continue; // a duplicate entry: the first one counts

        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file)
            fail(QStringLiteral(u"条目 %1 无法解压：%2").arg(name, str(zip_strerror(archive))));
        QByteArray data;
        data.resize(qsizetype(declared));
        qint64 got = 0;
        bool bad = false;
        while (got < declared) {
            const zip_int64_t n = zip_fread(file, data.data() + got, zip_uint64_t(declared - got));
            if (n < 0) {
                bad = true;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        char extra;
        if (!bad && got == declared && zip_fread(file, &extra, 1) != 0)
            bad = true; // more data than the directory declares, or a failed check
        const QString why = ZipReadFailure(file, bad, got, declared);
        zip_fclose(file);
        if (bad || got != declared)
            fail(QStringLiteral(u"条目 %1 解压失败%2").arg(name, why.isEmpty() ? QString() : u"：" + why));
        m_order.append(name);
        m_entries[key(name)] = data;
    }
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
    zip_source_keep(buffer);

    // [Content_Types].xml first, as office programs expect.
    QStringList order = m_order;
    const QString types = QStringLiteral("[Content_Types].xml");
    for (qsizetype i = 0; i < order.size(); ++i)
        if (key(order[i]) == key(types)) {
            order.move(i, 0);
            break;
        }
    bool ok = true;
    for (const QString &name : order) {
        const QByteArray &data = m_entries.at(key(name));
        zip_source_t *s = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = s ? zip_file_add(archive, utf8.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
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
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    for (int n = 1;; ++n) {
        const QString candidate = stem + QString::number(n) + ext;
        if (!has(candidate))
            return candidate;
    }
}
