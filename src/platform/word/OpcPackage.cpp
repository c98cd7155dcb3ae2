/*
 * Reads and writes DOCX packages: reading pulls the whole file in under size limits, turns away
 * files that are not zip archives, and unpacks the entries through ZipEntries into parts kept by
 * lower-cased name in their archive order. It then moves the content types out of the parts into
 * separate default and override lists. Callers edit parts with setPart, setPartOnDisk and
 * removePart, and edit relationships as TOpcRelationships parsed from and serialized back to
 * ".rels" parts. Writing rebuilds the content types and hands each part to libzip, either into a
 * memory buffer (toBytes) or into a temporary file renamed over the destination (writeFile).
 */
#include "OpcPackage.h"

#include "WordError.h"

#include "platform/core/ZipEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>

#include <pugixml.hpp>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *ContentTypesName = "[Content_Types].xml";

QString str(const char *s) { return QString::fromUtf8(s); }

// Drops any namespace prefix, so "w:Default" and "Default" both compare as "Default"; a name with
// no colon comes back unchanged.
const char *localName(const char *name)
{
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Every use means the package is damaged; the detail is set inside the fixed corruption message,
// and control never comes back to the caller.
[[noreturn]] void fail(const QString &detail)
{
    throw TDocxFormatError(QStringLiteral(u"文档已损坏或不是Word文档（%1）。").arg(detail));
}

// Entries with these extensions are stored without deflate by addEntries; any other extension is
// compressed. The test ignores case.
bool storedUncompressed(const QString &name)
{
    const QString n = name.toLower();
    return n.endsWith(u".png") || n.endsWith(u".jpg") || n.endsWith(u".jpeg") || n.endsWith(u".gif")
        || n.endsWith(u".zip") || n.endsWith(u".xlsx") || n.endsWith(u".docx");
}

} // namespace

// ---------------------------------------------------------------------------
// Relationships

TOpcRelationships TOpcRelationships::parse(const QByteArray &xml)
{
    TOpcRelationships rels;
    pugi::xml_document doc;
    // A relationships part that is not well-formed XML makes the whole package fail, not just this
    // part.
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        fail(QStringLiteral(u"关系部件无法读取"));
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        // Only Relationship children of the root are read, whatever their prefix; other elements
        // are skipped.
        if (std::strcmp(localName(n.name()), "Relationship") != 0)
            continue;
        TOpcRelationship r;
        r.id = str(n.attribute("Id").value());
        r.type = str(n.attribute("Type").value());
        r.target = str(n.attribute("Target").value());
        // TargetMode is matched without regard to case; a missing attribute gives an empty string,
        // which counts as internal.
        r.external = QString::fromUtf8(n.attribute("TargetMode").value()).compare(u"External", Qt::CaseInsensitive) == 0;
        // A relationship with no Id is dropped, so byId and the id set only ever see non-empty
        // ids.
        if (!r.id.isEmpty())
            rels.m_items.append(r);
    }
    return rels;
}

QByteArray TOpcRelationships::serialize() const
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Relationships");
    root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
    for (const TOpcRelationship &r : m_items) {
        pugi::xml_node n = root.append_child("Relationship");
        n.append_attribute("Id") = r.id.toUtf8().constData();
        n.append_attribute("Type") = r.type.toUtf8().constData();
        n.append_attribute("Target") = r.target.toUtf8().constData();
        if (r.external)
            n.append_attribute("TargetMode") = "External";
    }
    struct W : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    } w;
    // The declaration is written by hand with CRLF, and pugixml is told not to add its own, so
    // output starts with exactly this line and has no indentation.
    w.out = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    return w.out;
}

const TOpcRelationship *TOpcRelationships::byId(const QString &id) const
{
    for (const TOpcRelationship &r : m_items)
        if (r.id == id)
            return &r;
    return nullptr;
}

const TOpcRelationship *TOpcRelationships::byType(const QString &typeSuffix) const
{
    // The leading slash makes "styles" match ".../styles" but not ".../stylesWithEffects".
    const QString suffix = u'/' + typeSuffix;
    for (const TOpcRelationship &r : m_items)
        if (r.type.endsWith(suffix))
            return &r;
    return nullptr;
}

QList<TOpcRelationship> TOpcRelationships::allByType(const QString &typeSuffix) const
{
    QList<TOpcRelationship> out;
    const QString suffix = u'/' + typeSuffix;
    for (const TOpcRelationship &r : m_items)
        if (r.type.endsWith(suffix))
            out.append(r);
    return out;
}

QString TOpcRelationships::add(const QString &type, const QString &target, bool external)
{
    // parse fills m_items without m_used, and remove can drop several items with one id, so the id
    // set is rebuilt whenever its size stops matching the list.
    if (m_used.size() != m_items.size()) {
        m_used.clear();
        for (const TOpcRelationship &r : m_items)
            m_used.insert(r.id);
    }
    // Ids are tried from the larger of count+1 and the last number handed out. Example: items
    // rId1, rId2, rId5 with m_next 1 start at 4; rId4 is free, so it is returned and m_next
    // becomes 5.
    int n = std::max(int(m_items.size()) + 1, m_next);
    QString id;
    do {
        id = QStringLiteral("rId%1").arg(n++);
    } while (m_used.contains(id));
    m_next = n;
    m_items.append({id, type, target, external});
    m_used.insert(id);
    return id;
}

void TOpcRelationships::append(const TOpcRelationship &relationship)
{
    m_items.append(relationship);
    m_used.insert(relationship.id);
}

void TOpcRelationships::remove(const QString &id)
{
    m_items.removeIf([&](const TOpcRelationship &r) { return r.id == id; });
    m_used.remove(id);
}

// ---------------------------------------------------------------------------
// Reading

QString TOpcPackage::TooLargeMessage()
{
    // The limit is shown in megabytes: 1 << 30 shifted right by 20 is 1024.
    return QStringLiteral(u"文档过大或内容异常：打开它需要的内存超过了%1 MB的上限，无法打开。").arg(MaxDocumentCost >> 20);
}

void TOpcPackage::read(QIODevice *device)
{
    if (!device || !device->isReadable())
        throw TDocxFormatError(QStringLiteral(u"无法读取文档。"));
    QByteArray bytes;
    // A device with a known size is refused before reading; a sequential one is checked as bytes
    // arrive, so neither path holds more than MaxPackageBytes.
    if (!device->isSequential() && device->size() > MaxPackageBytes)
        throw TDocxFormatError(QStringLiteral(u"文档太大，无法打开。"));
    char buffer[65536];
    for (;;) {
        const qint64 got = device->read(buffer, sizeof buffer);
        if (got < 0)
            throw TDocxFormatError(QStringLiteral(u"读取文档时出错：%1").arg(device->errorString()));
        if (got == 0)
            break;
        if (bytes.size() + got > MaxPackageBytes)
            throw TDocxFormatError(QStringLiteral(u"文档太大，无法打开。"));
        bytes.append(buffer, qsizetype(got));
    }
    readBytes(bytes);
}

void TOpcPackage::readBytes(const QByteArray &bytes)
{
    // All state from an earlier read is cleared first, so a failed read leaves an empty or partly
    // filled package, never a mix with the old one.
    m_order.clear();
    m_parts.clear();
    m_onDisk.clear();
    m_names.clear();
    m_defaults.clear();
    m_overrides.clear();

    // A file with this eight-byte signature is turned away. When it also holds the UTF-16 name
    // given below, the error says the file is password-protected; otherwise it says the format is
    // legacy.
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        if (bytes.contains(QByteArrayView("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e", 31)))
            throw TDocxFormatError(QStringLiteral(u"文档已设置打开密码，无法直接打开。"));
        throw TDocxFormatError(QStringLiteral(u"这是旧版Word格式(.doc)的文档，需要先转换为DOCX格式。"));
    }
    if (!bytes.startsWith("PK"))
        fail(QStringLiteral(u"不是ZIP压缩包"));

    ZipEntries::TLimits limits;
    limits.maxEntryBytes = MaxPartBytes;
    limits.maxTotalBytes = MaxTotalBytes;
    limits.maxEntries = MaxParts;
    limits.maxRatio = MaxRatio;
    limits.ratioFreeBytes = RatioFreeBytes;
    limits.budgetBytes = MaxDocumentCost;
    limits.noun = QStringLiteral(u"部件");
    std::vector<ZipEntries::TEntry> entries;
    try {
        entries = ZipEntries::Read(bytes, limits);
    } catch (const ZipEntries::TError &e) {
        // The memory-budget failure gets its own exception type; every other ZipEntries error
        // becomes a format error with that error's message.
        if (e.kind() == ZipEntries::TError::TooLarge)
            throw TDocxTooLargeError(TooLargeMessage());
        fail(e.message());
    }
    for (ZipEntries::TEntry &entry : entries) {
        m_order.append(entry.name);
        m_names[key(entry.name)] = entry.name;
        // The name as stored is kept for writing, while lookups use the lower-cased key; m_order
        // keeps the archive order.
        m_parts[key(entry.name)] = std::move(entry.data);
    }

    if (!hasPart(str(ContentTypesName)))
        fail(QStringLiteral(u"缺少[Content_Types].xml"));
    parseContentTypes();
    // The content types are kept only in m_defaults and m_overrides from here on and are written
    // again by addEntries, so they never appear as a part.
    removePart(str(ContentTypesName));
}

void TOpcPackage::parseContentTypes()
{
    const QByteArray xml = part(str(ContentTypesName));
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        fail(QStringLiteral(u"[Content_Types].xml无法读取"));
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        const char *local = localName(n.name());
        if (std::strcmp(local, "Default") == 0)
            m_defaults.append({str(n.attribute("Extension").value()).toLower(), str(n.attribute("ContentType").value())});
        else if (std::strcmp(local, "Override") == 0) {
            QString p = str(n.attribute("PartName").value());
            // Part names are kept without the leading slash, like every other part name in this
            // class; serializeContentTypes puts it back.
            if (p.startsWith(u'/'))
                p.remove(0, 1);
            m_overrides.append({p, str(n.attribute("ContentType").value())});
        }
    }
}

QByteArray TOpcPackage::serializeContentTypes() const
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Types");
    root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/content-types";
    for (const auto &d : m_defaults) {
        pugi::xml_node n = root.append_child("Default");
        n.append_attribute("Extension") = d.first.toUtf8().constData();
        n.append_attribute("ContentType") = d.second.toUtf8().constData();
    }
    for (const auto &o : m_overrides) {
        // Overrides are kept for parts that have been removed, and only filtered out here when
        // writing.
        if (!hasPart(o.first))
            continue; // an override for a part that is gone
        pugi::xml_node n = root.append_child("Override");
        n.append_attribute("PartName") = (u'/' + o.first).toUtf8().constData();
        n.append_attribute("ContentType") = o.second.toUtf8().constData();
    }
    struct W : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    } w;
    w.out = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    return w.out;
}

// ---------------------------------------------------------------------------
// Writing

bool TOpcPackage::addEntries(zip_t *archive, const std::map<QString, QString> &partFiles) const
{
    const QByteArray contentTypes = serializeContentTypes();
    QList<QPair<QString, const QByteArray *>> entries;
    // Entry order is fixed: content types first, then the package relationships, then every other
    // part in m_order.
    entries.append({str(ContentTypesName), &contentTypes});
    const QString rootRels = QStringLiteral("_rels/.rels");
    if (hasPart(rootRels))
        entries.append({m_names.at(key(rootRels)), &m_parts.at(key(rootRels))});
    for (const QString &name : m_order)
        if (key(name) != key(rootRels))
            entries.append({name, &m_parts.at(key(name))});
    for (const auto &e : entries) {
        // The content types are copied (they live only here); parts are read where they are.
        QString fromFile;
        // The source of each entry is, in turn: a file given by the caller (keys are lower-cased
        // names, as writeFile builds them), a scratch file from setPartOnDisk, or the bytes in
        // memory.
        if (const auto given = partFiles.find(key(e.first)); given != partFiles.end())
            fromFile = given->second;
        else if (const auto disk = m_onDisk.find(key(e.first)); disk != m_onDisk.end())
            fromFile = disk->second;
        // Memory buffers are only read by libzip at zip_close, after this function returns. Part
        // bytes live in m_parts and stay valid, but contentTypes is local, so it is duplicated and
        // libzip frees the copy.
        zip_source_t *s = !fromFile.isEmpty()
            ? zip_source_file(archive, QFile::encodeName(fromFile).constData(), 0, -1)
            : e.second == &contentTypes
            ? zip_source_buffer(archive, ::strdup(contentTypes.constData()), zip_uint64_t(contentTypes.size()), 1)
            : zip_source_buffer(archive, e.second->constData(), zip_uint64_t(e.second->size()), 0);
        const QByteArray name = e.first.toUtf8();
        const zip_int64_t index = s ? zip_file_add(archive, name.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // When the source exists but adding fails, libzip does not take it over, so it is freed
        // here before reporting failure.
        if (index < 0) {
            if (s)
                zip_source_free(s);
            return false;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), storedUncompressed(e.first) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 6);
        // Every entry gets the same fixed modification time, so the archive does not depend on
        // when it was saved.
        zip_file_set_mtime(archive, zip_uint64_t(index), 315532800 + 86400 * 3650, 0);
    }
    return true;
}

QByteArray TOpcPackage::toBytes() const
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw TWordError(QStringLiteral(u"保存文档时内存不足。"));
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        throw TWordError(QStringLiteral(u"保存文档时无法建立压缩包。"));
    }
    // Keeping an extra reference lets the buffer outlive zip_close, which would otherwise free it
    // together with the archive.
    zip_source_keep(buffer);
    const bool closed = addEntries(archive) && zip_close(archive) == 0;
    if (!closed) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw TWordError(QStringLiteral(u"保存文档时压缩失败。"));
    }

    QByteArray out;
    // The finished archive is read back from the buffer source. A short read or a source that will
    // not open leaves out empty, which is reported as a failure below.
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
        throw TWordError(QStringLiteral(u"保存文档时压缩失败。"));
    return out;
}

void TOpcPackage::writeFile(const QString &path) const
{
    writeFile(path, {});
}

void TOpcPackage::writeFile(const QString &path, const std::map<QString, QString> &partFiles) const
{
    std::map<QString, QString> byKey;
    // Caller names are turned into lower-case keys so that addEntries can match them against the
    // part keys.
    for (const auto &[name, file] : partFiles)
        byKey[key(name)] = file;
    // Written beside the target, flushed to disk, then renamed over it: the
    // file is either the old one or the whole new one, never a part.
    const QFileInfo info(path);
    // The temporary file sits in the destination folder with a hidden name, so the final rename
    // stays on one file system.
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw TWordError(QStringLiteral(u"无法保存文档“%1”：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    // Until keep is set, every exit from here on, including a throw, deletes the temporary file.
    struct Cleanup
    {
        QByteArray path;
        bool keep = false;
        ~Cleanup()
        {
            if (!keep)
                ::unlink(path.constData());
        }
    } cleanup{temp};
    int zipError = 0;
    zip_t *archive = zip_open(temp.constData(), ZIP_TRUNCATE, &zipError);
    if (!archive)
        throw TWordError(QStringLiteral(u"无法保存文档“%1”：无法建立压缩包。").arg(path));
    if (!addEntries(archive, byKey) || zip_close(archive) != 0) {
        // The libzip message is read before zip_discard frees the archive that holds it.
        const QString why = str(zip_strerror(archive));
        zip_discard(archive);
        throw TWordError(QStringLiteral(u"无法保存文档“%1”：%2").arg(path, why));
    }
    // The permissions an existing file had, or those of a new file.
    struct stat old;
    mode_t mode;
    if (::stat(QFile::encodeName(path).constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is set to zero and put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const int out = ::open(temp.constData(), O_RDONLY);
    // The mode is applied explicitly because mkstemp creates the file readable by its owner only;
    // the file is synced before the rename, so the new name never points at unwritten data.
    const bool synced = out >= 0 && ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
    if (out >= 0)
        ::close(out);
    if (!synced || ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
        throw TWordError(QStringLiteral(u"无法保存文档“%1”：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    cleanup.keep = true;
    // Syncing the folder makes the rename itself durable; a failure here is ignored because the
    // file is already in place.
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void TOpcPackage::write(QIODevice *device) const
{
    const QByteArray bytes = toBytes();
    // The archive is built in full before writing, so a null or failing device gets nothing
    // partial from a failed build.
    if (!device || device->write(bytes) != bytes.size())
        throw TWordError(QStringLiteral(u"写入文档失败：%1").arg(device ? device->errorString() : QString()));
}

// ---------------------------------------------------------------------------
// Parts

bool TOpcPackage::hasPart(const QString &name) const { return m_parts.count(key(name)) > 0; }

QByteArray TOpcPackage::part(const QString &name) const
{
    // A part parked on disk is read from its scratch file each time; its entry in m_parts holds
    // only an empty placeholder.
    if (const auto disk = m_onDisk.find(key(name)); disk != m_onDisk.end()) {
        QFile file(disk->second);
        if (!file.open(QIODevice::ReadOnly))
            throw TWordError(QStringLiteral(u"无法读取文档的部件“%1”：%2").arg(name, file.errorString()));
        return file.readAll();
    }
    const auto it = m_parts.find(key(name));
    return it == m_parts.end() ? QByteArray() : it->second;
}

void TOpcPackage::setPart(const QString &name, const QByteArray &bytes)
{
    const QString k = key(name);
    // Only a new name joins m_order and fixes the stored spelling; replacing a part keeps its
    // place and its original case.
    if (!m_parts.count(k)) {
        m_order.append(name);
        m_names[k] = name;
    }
    m_parts[k] = bytes;
    // Fresh bytes in memory take over from any scratch file, so part no longer reads the older
    // disk copy.
    m_onDisk.erase(k);
}

void TOpcPackage::setPartOnDisk(const QString &name, const QByteArray &bytes)
{
    // The scratch folder is made on first use, and copies of the package share it through the
    // shared pointer.
    if (!m_scratch)
        m_scratch = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tendrix-parts-XXXXXX"));
    // Each write gets a file of its own: a copy of the package may still read an earlier one.
    const QString path = m_scratch->isValid() ? m_scratch->filePath(QString::number(m_onDisk.size() + m_parts.size()) + u'-'
                                                                   + QString::number(quintptr(bytes.constData()), 16))
                                              : QString();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        // No room on disk for it: memory will do.
        file.remove();
        setPart(name, bytes);
        return;
    }
    // setPart registers the name and order with an empty placeholder and clears m_onDisk, so the
    // disk path must be recorded after it.
    setPart(name, QByteArray());
    m_onDisk[key(name)] = path;
}

void TOpcPackage::removePart(const QString &name)
{
    const QString k = key(name);
    // The scratch mapping is dropped even for a name with no part, and only a part that existed
    // leaves the name map and the order.
    m_onDisk.erase(k);
    if (!m_parts.erase(k))
        return;
    m_names.erase(k);
    m_order.removeIf([&](const QString &n) { return key(n) == k; });
}

QString TOpcPackage::uniquePartName(const QString &wanted) const
{
    if (!hasPart(wanted))
        return wanted;
    const int slash = int(wanted.lastIndexOf(u'/'));
    const int dot = int(wanted.lastIndexOf(u'.'));
    // The extension is only split off when the last dot lies after the last slash, so "a.b/c" has
    // none; trailing digits are then stripped, so "image1.png" and "image7.png" share the stem
    // "image".
    QString stem = dot > slash ? wanted.left(dot) : wanted;
    const QString ext = dot > slash ? wanted.mid(dot) : QString();
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    // Numbers are tried from the last one given out for this stem, so that
    // many parts of one kind (pictures) do not make each new name slower.
    int &next = m_nextNumber[key(stem + ext)];
    // Example: with "word/media/image1.png" taken and no earlier call, 1 is tried and taken, then
    // "word/media/image2.png" is returned and 3 becomes the next number for that stem.
    for (int n = std::max(1, next);; ++n) {
        const QString candidate = stem + QString::number(n) + ext;
        if (!hasPart(candidate)) {
            next = n + 1;
            return candidate;
        }
    }
}

QString TOpcPackage::contentType(const QString &partName) const
{
    // An override for the exact part wins over any default, and part names are compared without
    // regard to case.
    for (const auto &o : m_overrides)
        if (o.first.compare(partName, Qt::CaseInsensitive) == 0)
            return o.second;
    // With no dot, lastIndexOf gives -1, so the whole name, lower-cased, is looked up as the
    // extension.
    const QString ext = partName.mid(partName.lastIndexOf(u'.') + 1).toLower();
    for (const auto &d : m_defaults)
        if (d.first == ext)
            return d.second;
    return {};
}

void TOpcPackage::setOverride(const QString &partName, const QString &contentType)
{
    for (auto &o : m_overrides)
        if (o.first.compare(partName, Qt::CaseInsensitive) == 0) {
            o.second = contentType;
            return;
        }
    m_overrides.append({partName, contentType});
}

void TOpcPackage::removeOverride(const QString &partName)
{
    m_overrides.removeIf([&](const QPair<QString, QString> &o) { return o.first.compare(partName, Qt::CaseInsensitive) == 0; });
}

bool TOpcPackage::hasDefault(const QString &extension) const
{
    for (const auto &d : m_defaults)
        if (d.first == extension.toLower())
            return true;
    return false;
}

void TOpcPackage::ensureDefault(const QString &extension, const QString &contentType)
{
    if (!hasDefault(extension))
        m_defaults.append({extension.toLower(), contentType});
}

// ---------------------------------------------------------------------------
// Relationships of parts

QString TOpcPackage::relsPartName(const QString &sourcePart)
{
    if (sourcePart.isEmpty())
        return QStringLiteral("_rels/.rels");
    const int slash = int(sourcePart.lastIndexOf(u'/'));
    // Example: "word/document.xml" gives "word/_rels/document.xml.rels"; a name with no slash
    // gives "_rels/<name>.rels".
    return sourcePart.left(slash + 1) + u"_rels/" + sourcePart.mid(slash + 1) + u".rels";
}

TOpcRelationships TOpcPackage::relationships(const QString &sourcePart) const
{
    const QString name = relsPartName(sourcePart);
    if (!hasPart(name))
        return {};
    return TOpcRelationships::parse(part(name));
}

void TOpcPackage::setRelationships(const QString &sourcePart, const TOpcRelationships &rels)
{
    const QString name = relsPartName(sourcePart);
    // An empty set removes a part's relationships part, but the package-level one is written even
    // when empty.
    if (rels.isEmpty() && !sourcePart.isEmpty()) {
        removePart(name);
        return;
    }
    setPart(name, rels.serialize());
    ensureDefault(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
}

QString TOpcPackage::resolveTarget(const QString &sourcePart, const QString &target)
{
    QString t = target;
    const int hash = int(t.indexOf(u'#'));
    // A fragment after '#' is dropped before the path is resolved.
    if (hash >= 0)
        t.truncate(hash);
    QStringList parts;
    if (!t.startsWith(u'/')) {
        const int slash = int(sourcePart.lastIndexOf(u'/'));
        // A target starting with '/' is taken from the package root; otherwise it is joined to the
        // source part's folder.
        if (slash > 0)
            parts = sourcePart.left(slash).split(u'/', Qt::SkipEmptyParts);
    }
    for (const QString &seg : t.split(u'/', Qt::SkipEmptyParts)) {
        if (seg == u".")
            continue;
        if (seg == u"..") {
            // ".." never climbs above the root. Example: source "word/document.xml" with target
            // "../customXml/item1.xml" gives "customXml/item1.xml".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        // Only "%20" is turned back into a space; no other percent escapes are decoded.
        parts.append(QString(seg).replace(QStringLiteral("%20"), QStringLiteral(" ")));
    }
    return parts.join(u'/');
}

QString TOpcPackage::relativeTarget(const QString &sourcePart, const QString &targetPart)
{
    const int slash = int(sourcePart.lastIndexOf(u'/'));
    const QString folder = slash >= 0 ? sourcePart.left(slash + 1) : QString();
    // A target inside the source's folder or below it comes back relative ("word/media/a.png" from
    // "word/document.xml" is "media/a.png"); any other target comes back absolute with a leading
    // slash.
    if (!folder.isEmpty() && targetPart.startsWith(folder))
        return targetPart.mid(folder.size());
    return u'/' + targetPart;
}

QString TOpcPackage::mainDocumentPart() const
{
    const TOpcRelationships rels = relationships(QString());
    const TOpcRelationship *r = rels.byType(QStringLiteral("officeDocument"));
    if (!r)
        return {};
    // The target is resolved against the package root; a package with no officeDocument
    // relationship gives an empty name.
    return resolveTarget(QString(), r->target);
}
