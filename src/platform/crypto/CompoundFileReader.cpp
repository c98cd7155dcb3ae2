/*
 * Parses the whole file once, in the constructor, and then serves lookups from what it built.
 * First it checks the header. Then it gathers the allocation table sectors from the header and the
 * chain of extra table sectors. Next it decodes the directory chain into Entry records and loads
 * the mini allocation table and the mini stream, which is the root entry's data. Last, it walks
 * the sibling trees from the root into an upper-cased path index. `stream` then reads a stream
 * from regular sectors or from the mini stream, depending on its size against the cutoff. Every
 * failure goes through `fail`, which throws TBidError.
 */
#include "CompoundFileReader.h"

#include "CompoundFile.h"

#include "platform/core/BidError.h"

#include <QIODevice>
#include <QtEndian>

using namespace CompoundFile;

namespace {

// These readers do no bounds check. Every caller reads inside the checked header, a full sector or
// one 128-byte directory entry.
quint16 get16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 get32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint64 get64(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint64>(b.constData() + at); }

// 2 << 30 is 2 GiB, the largest file accepted from either constructor.
constexpr qint64 MaxFileBytes = qint64(2) << 30;
// Bounds how deep `indexTree` recurses through left links and child storages.
constexpr int MaxTreeDepth = 1024;

} // namespace

TCompoundFileReader::TCompoundFileReader(QByteArray bytes) : m_bytes(std::move(bytes)) { parse(); }

TCompoundFileReader::TCompoundFileReader(QIODevice *device)
{
    // The size is checked before `readAll`, so an oversized device is never loaded into memory.
    if (device->size() > MaxFileBytes)
        fail(QStringLiteral(u"文件过大"));
    m_bytes = device->readAll();
    parse();
}

bool TCompoundFileReader::HasSignature(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayView(Signature, SignatureSize));
}

void TCompoundFileReader::fail(const QString &why) const
{
    throw TBidError(QStringLiteral(u"复合文件已损坏：%1。").arg(why));
}

QByteArray TCompoundFileReader::sector(quint32 index) const
{
    if (index >= m_sectorCount)
        fail(QStringLiteral(u"扇区编号超出文件范围"));
    // Sector n starts at (n + 1) * sector size, because the header fills the first sector-size
    // slot. With 512-byte sectors, sector 2 starts at offset 1536.
    const qsizetype at = qsizetype((quint64(index) + 1) * quint64(m_sectorSize));
    QByteArray data = m_bytes.mid(at, m_sectorSize);
    if (data.size() < m_sectorSize) // a short last sector reads as if padded with zeros
        data.append(QByteArray(m_sectorSize - data.size(), '\0'));
    return data;
}

// Follows `table` links from `start` until EndOfChain and returns at most `limit` sector numbers.
// A link outside the table, or a sector visited twice, fails. Special values such as FreeSect fall
// outside the table and also fail.
std::vector<quint32> TCompoundFileReader::chain(quint32 start, const std::vector<quint32> &table, quint64 limit) const
{
    std::vector<quint32> result;
    std::vector<bool> seen(table.size(), false);
    quint32 current = start;
    while (current != EndOfChain) {
        if (current >= table.size() || seen[current])
            fail(current >= table.size() ? QStringLiteral(u"扇区链指向表外") : QStringLiteral(u"扇区链出现循环"));
        // This check comes after the link is validated, so a chain longer than `limit` is cut
        // short without an error.
        if (result.size() >= limit)
            break;
        seen[current] = true;
        result.push_back(current);
        current = table[current];
    }
    return result;
}

// Concatenates whole sectors until `size` bytes are gathered, then trims. With 3 sectors of 512
// bytes and a size of 1100, it reads 1536 bytes and truncates to 1100.
QByteArray TCompoundFileReader::readSectors(const std::vector<quint32> &sectors, quint64 size) const
{
    if (quint64(sectors.size()) * quint64(m_sectorSize) < size)
        fail(QStringLiteral(u"数据流比其扇区链长"));
    QByteArray out;
    out.reserve(qsizetype(size));
    for (quint32 s : sectors) {
        if (quint64(out.size()) >= size)
            break;
        out.append(sector(s));
    }
    out.truncate(qsizetype(size));
    return out;
}

void TCompoundFileReader::parse()
{
    if (m_bytes.size() < HeaderSize || !HasSignature(m_bytes))
        fail(QStringLiteral(u"文件头不正确"));
    if (m_bytes.size() > MaxFileBytes)
        fail(QStringLiteral(u"文件过大"));
    // Offset 26 is the major version, 28 the byte order mark and 30 the sector shift. Only 3 with
    // 512-byte sectors or 4 with 4096-byte sectors is accepted.
    const quint16 major = get16(m_bytes, 26);
    const quint16 shift = get16(m_bytes, 30);
    if (get16(m_bytes, 28) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)))
        fail(QStringLiteral(u"不支持的版本或扇区大小"));
    // A mini sector shift of 6 means 64-byte mini sectors, which `stream` assumes.
    if (get16(m_bytes, 32) != 6)
        fail(QStringLiteral(u"小扇区大小不正确"));
    m_sectorSize = 1 << shift;
    // Rounds the file up to whole sectors and drops the header slot. A 2000-byte file with
    // 512-byte sectors rounds to 4 slots, giving 3 sectors; the last one is short and `sector`
    // pads it.
    m_sectorCount = (quint64(m_bytes.size()) + quint64(m_sectorSize) - 1) / quint64(m_sectorSize) - 1;
    m_cutoff = get32(m_bytes, 56);
    if (m_cutoff != quint32(MiniStreamCutoff))
        fail(QStringLiteral(u"小数据流界限不正确"));

    // Sectors of the allocation table: the first 109 from the header, the rest from the extra table sectors.
    const quint32 fatCount = get32(m_bytes, 44);
    // The count is bounded before it drives the loops below.
    if (fatCount > m_sectorCount)
        fail(QStringLiteral(u"分配表扇区数不正确"));
    std::vector<quint32> fatSectors;
    for (int i = 0; i < HeaderDifatEntries && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(get32(m_bytes, 76 + 4 * i));
    quint32 difat = get32(m_bytes, 68);
    quint32 difatCount = get32(m_bytes, 72);
    const int perDifat = m_sectorSize / 4 - 1;
    // Each extra table sector holds sectorSize/4 - 1 entries (127 for 512-byte sectors), and its
    // last word links to the next one. The loop stops at the declared count or the file's sector
    // count, so a cyclic link cannot run forever.
    for (quint32 n = 0; fatSectors.size() < fatCount; ++n) {
        if (difat == EndOfChain || difat == FreeSect || n >= difatCount || n > m_sectorCount)
            fail(QStringLiteral(u"分配表索引不完整"));
        const QByteArray d = sector(difat);
        for (int i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(get32(d, 4 * i));
        difat = get32(d, 4 * perDifat);
    }
    // The table is the concatenation of every listed sector's entries: fatCount * sectorSize/4
    // links.
    m_fat.reserve(fatSectors.size() * size_t(m_sectorSize / 4));
    for (quint32 s : fatSectors) {
        const QByteArray f = sector(s);
        for (int i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(get32(f, 4 * i));
    }

    // Directory.
    const std::vector<quint32> dirChain = chain(get32(m_bytes, 48), m_fat, m_fat.size());
    if (dirChain.empty())
        fail(QStringLiteral(u"没有目录"));
    const QByteArray dirBytes = readSectors(dirChain, quint64(dirChain.size()) * quint64(m_sectorSize));
    for (qsizetype at = 0; at + DirEntrySize <= dirBytes.size(); at += DirEntrySize) {
        Entry e;
        // The name length is stored in bytes, including the terminating zero, and is capped at 64.
        // Reading also stops at the first zero code unit.
        const int nameBytes = qMin<int>(get16(dirBytes, at + 64), 64);
        for (int c = 0; c + 1 < nameBytes; c += 2) {
            const char16_t ch = get16(dirBytes, at + c);
            if (ch == 0)
                break;
            e.name.append(QChar(ch));
        }
        e.type = quint8(dirBytes.at(at + 66));
        e.left = get32(dirBytes, at + 68);
        e.right = get32(dirBytes, at + 72);
        e.child = get32(dirBytes, at + 76);
        e.start = get32(dirBytes, at + 116);
        // Version 3 keeps only a 32-bit size at +120, so the upper half is ignored there.
        e.size = major == 3 ? get32(dirBytes, at + 120) : get64(dirBytes, at + 120);
        m_entries.push_back(e);
    }
    if (m_entries.empty() || m_entries[0].type != Root)
        fail(QStringLiteral(u"没有根目录项"));

    // Mini allocation table and mini stream (the root entry's data).
    const quint32 miniFatCount = get32(m_bytes, 64);
    if (miniFatCount > 0) {
        const std::vector<quint32> mfChain = chain(get32(m_bytes, 60), m_fat, miniFatCount);
        const QByteArray mf = readSectors(mfChain, quint64(mfChain.size()) * quint64(m_sectorSize));
        for (qsizetype at = 0; at + 4 <= mf.size(); at += 4)
            m_miniFat.push_back(get32(mf, at));
    }
    const Entry &root = m_entries[0];
    if (root.size > 0) {
        // The mini stream lives in regular sectors. Its size is capped by the file length before
        // any sectors are read.
        if (root.size > quint64(m_bytes.size()))
            fail(QStringLiteral(u"小数据流大小不正确"));
        m_miniStream = readSectors(chain(root.start, m_fat, m_fat.size()), root.size);
    }

    // `seen` is shared by the whole walk, so a link reused anywhere in the tree fails. The root is
    // marked first.
    std::vector<bool> seen(m_entries.size(), false);
    seen[0] = true;
    indexTree(root.child, QString(), seen, 0);
}

// Visits in order: the left subtree by recursion, then the node, then the right sibling by
// looping. So only left and child links raise `depth`. Entries that are neither streams nor
// storages are skipped, but their links are still followed.
void TCompoundFileReader::indexTree(quint32 node, const QString &prefix, std::vector<bool> &seen, int depth)
{
    // Walks one storage's sibling tree (iteratively along right links) and descends into storages.
    while (node != NoStream) {
        if (node >= m_entries.size() || seen[node] || depth > MaxTreeDepth)
            fail(QStringLiteral(u"目录树不正确"));
        seen[node] = true;
        const Entry &e = m_entries[node];
        if (e.left != NoStream)
            indexTree(e.left, prefix, seen, depth + 1);
        const QString path = prefix.isEmpty() ? e.name : prefix + u'/' + e.name;
        if (e.type == Stream || e.type == Storage) {
            // When two paths match after upper-casing, the later one replaces the earlier in the
            // index, while both stay in the lists.
            m_paths.insert(path.toUpper(), int(node));
            if (e.type == Stream) {
                m_streams.append(path);
            } else {
                m_storages.append(path);
                if (e.child != NoStream)
                    indexTree(e.child, path, seen, depth + 1);
            }
        }
        node = e.right;
    }
}

const TCompoundFileReader::Entry *TCompoundFileReader::find(const QString &path) const
{
    const auto it = m_paths.constFind(path.toUpper());
    // The pointer stays valid for the reader's lifetime, since `m_entries` is not changed after
    // `parse`.
    return it == m_paths.cend() ? nullptr : &m_entries[size_t(*it)];
}

QStringList TCompoundFileReader::streamPaths() const { return m_streams; }
QStringList TCompoundFileReader::storagePaths() const { return m_storages; }

bool TCompoundFileReader::hasStream(const QString &path) const
{
    const Entry *e = find(path);
    return e && e->type == Stream;
}

bool TCompoundFileReader::hasStorage(const QString &path) const
{
    const Entry *e = find(path);
    return e && e->type == Storage;
}

qint64 TCompoundFileReader::streamSize(const QString &path) const
{
    const Entry *e = find(path);
    // Returns -1 for a missing path or a storage.
    return e && e->type == Stream ? qint64(e->size) : -1;
}

QByteArray TCompoundFileReader::stream(const QString &path) const
{
    const Entry *e = find(path);
    if (!e || e->type != Stream)
        fail(QStringLiteral(u"缺少数据流 %1").arg(path));
    if (e->size == 0)
        return {};
    if (e->size > quint64(m_bytes.size()))
        fail(QStringLiteral(u"数据流 %1 的大小不正确").arg(path));
    // A stream at or above the cutoff uses regular sectors; `readSectors` fails if the chain is
    // too short.
    if (e->size >= m_cutoff)
        return readSectors(chain(e->start, m_fat, (e->size + quint64(m_sectorSize) - 1) / quint64(m_sectorSize)), e->size);

    // Rounds up to whole mini sectors. A 100-byte stream needs 2, so 128 bytes are read and
    // truncated to 100.
    const quint64 count = (e->size + MiniSectorSize - 1) / MiniSectorSize;
    const std::vector<quint32> miniChain = chain(e->start, m_miniFat, count);
    // The chain comes back shorter when it reaches EndOfChain early.
    if (miniChain.size() < count)
        fail(QStringLiteral(u"数据流 %1 比其扇区链长").arg(path));
    QByteArray out;
    out.reserve(qsizetype(e->size));
    for (quint32 s : miniChain) {
        const qsizetype at = qsizetype(quint64(s) * MiniSectorSize);
        if (at + MiniSectorSize > m_miniStream.size())
            fail(QStringLiteral(u"数据流 %1 超出小数据流").arg(path));
        out.append(m_miniStream.constData() + at, MiniSectorSize);
    }
    out.truncate(qsizetype(e->size));
    return out;
}
