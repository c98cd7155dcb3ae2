/*
 * Collects a tree of storages and streams in `m_nodes`, with node 0 as the root; `addStorage` and
 * `addStream` extend it. `toBytes` then lays out a version 3 file in one pass. It orders the
 * directory breadth-first and gives each storage's children a balanced red-black sibling tree. It
 * packs streams under 4096 bytes into the mini stream, and places the other sectors in this order:
 * allocation table, extra table, directory, mini table, mini stream, then large streams. Each
 * chain is contiguous. Names match without regard to case, and adding a stream path again replaces
 * its data.
 */
#include "CompoundFileWriter.h"

#include "CompoundFile.h"

#include "platform/core/BidError.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace CompoundFile;

namespace {

// Rounds up: divUp(1100, 512) is 3.
quint64 divUp(quint64 value, quint64 unit) { return (value + unit - 1) / unit; }

// Callers must have sized `out` to cover the written bytes.
void put16(QByteArray &out, qsizetype at, quint16 v) { qToLittleEndian(v, out.data() + at); }
void put32(QByteArray &out, qsizetype at, quint32 v) { qToLittleEndian(v, out.data() + at); }
void put64(QByteArray &out, qsizetype at, quint64 v) { qToLittleEndian(v, out.data() + at); }

// Sibling order of the directory: shorter names first, then by upper-cased code units.
bool nameLess(const QString &a, const QString &b)
{
    // Length counts UTF-16 code units, so "AB" sorts before "ABC". "ab" and "AB" compare equal
    // both ways.
    if (a.size() != b.size())
        return a.size() < b.size();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).toUpper().unicode();
        const char16_t y = b.at(i).toUpper().unicode();
        if (x != y)
            return x < y;
    }
    return false;
}

// `node` indexes `m_nodes`. `depth` is the level in the sibling tree and decides the colour.
struct DirEntry
{
    int node = 0;
    quint32 left = NoStream;
    quint32 right = NoStream;
    quint32 child = NoStream;
    quint8 color = Black;
    quint32 start = EndOfChain;
    quint64 size = 0;
    int depth = 0;
};

// Builds a balanced tree over `ids` (directory indexes in sibling order); its
// deepest level is coloured red, which keeps the red-black rules because every
// level above it is full.
quint32 buildSiblingTree(std::vector<DirEntry> &dir, const std::vector<quint32> &ids, int lo, int hi, int depth,
                         int &maxDepth)
{
    // Takes the middle id as subtree root. For 4 ids, id 1 is at depth 0, ids 0 and 2 at depth 1,
    // and id 3 at depth 2. Only id 3 becomes red, and levels 0 and 1 are full.
    if (lo > hi)
        return NoStream;
    const int mid = lo + (hi - lo) / 2;
    const quint32 id = ids[size_t(mid)];
    dir[id].depth = depth;
    maxDepth = std::max(maxDepth, depth);
    dir[id].left = buildSiblingTree(dir, ids, lo, mid - 1, depth + 1, maxDepth);
    dir[id].right = buildSiblingTree(dir, ids, mid + 1, hi, depth + 1, maxDepth);
    return id;
}

} // namespace

TCompoundFileWriter::TCompoundFileWriter()
{
    // Node 0 is always the root; every path is resolved from it.
    m_nodes.push_back(Node{QStringLiteral("Root Entry"), true, {}, {}});
}

QStringList TCompoundFileWriter::splitPath(const QString &path)
{
    // Empty parts are dropped, so "a//b" and "/a/b" both give a and b.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        throw TBidError(QStringLiteral(u"复合文件中的名称不能为空。"));
    for (const QString &part : parts) {
        // Each part may have at most 31 code units and no backslash, colon or exclamation mark.
        if (part.size() > MaxNameLength || part.contains(u'\\') || part.contains(u':') || part.contains(u'!'))
            throw TBidError(QStringLiteral(u"复合文件中的名称不合规：%1").arg(part));
    }
    return parts;
}

int TCompoundFileWriter::findChild(int parent, const QString &name) const
{
    for (int child : m_nodes[size_t(parent)].children) {
        if (m_nodes[size_t(child)].name.compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return -1;
}

// Creates missing storages along `parts` and returns the last one. An empty list returns the root.
// It throws if a part already names a stream.
int TCompoundFileWriter::ensureStorage(const QStringList &parts)
{
    int current = 0;
    for (const QString &part : parts) {
        int child = findChild(current, part);
        if (child < 0) {
            m_nodes.push_back(Node{part, true, {}, {}});
            child = int(m_nodes.size() - 1);
            m_nodes[size_t(current)].children.push_back(child);
        } else if (!m_nodes[size_t(child)].storage) {
            throw TBidError(QStringLiteral(u"复合文件中“%1”已是数据流，不能再作存储。").arg(part));
        }
        current = child;
    }
    return current;
}

void TCompoundFileWriter::addStorage(const QString &path) { ensureStorage(splitPath(path)); }

void TCompoundFileWriter::addStream(const QString &path, const QByteArray &data)
{
    QStringList parts = splitPath(path);
    const QString name = parts.takeLast();
    // Parent storages are created before the name conflict check below.
    const int parent = ensureStorage(parts);
    int node = findChild(parent, name);
    if (node >= 0 && m_nodes[size_t(node)].storage)
        throw TBidError(QStringLiteral(u"复合文件中“%1”已是存储，不能再作数据流。").arg(name));
    if (node < 0) {
        m_nodes.push_back(Node{name, false, {}, {}});
        node = int(m_nodes.size() - 1);
        m_nodes[size_t(parent)].children.push_back(node);
    }
    m_nodes[size_t(node)].data = data;
}

QByteArray TCompoundFileWriter::toBytes() const
{
    // Directory: the root first, then every storage's children in breadth-first order.
    std::vector<DirEntry> dir;
    std::vector<quint32> dirOf(m_nodes.size(), NoStream);
    dir.push_back(DirEntry{0});
    dirOf[0] = 0;
    // `dir` grows while it is walked, which makes the order breadth-first: each storage's children
    // are appended in sibling order.
    for (size_t i = 0; i < dir.size(); ++i) {
        const Node &node = m_nodes[size_t(dir[i].node)];
        std::vector<int> kids = node.children;
        std::sort(kids.begin(), kids.end(),
                  [this](int a, int b) { return nameLess(m_nodes[size_t(a)].name, m_nodes[size_t(b)].name); });
        std::vector<quint32> ids;
        for (int kid : kids) {
            dirOf[size_t(kid)] = quint32(dir.size());
            ids.push_back(quint32(dir.size()));
            dir.push_back(DirEntry{kid});
        }
        int maxDepth = 0;
        dir[i].child = buildSiblingTree(dir, ids, 0, int(ids.size()) - 1, 0, maxDepth);
        // A lone child has depth 0 and stays black.
        if (maxDepth > 0) {
            for (quint32 id : ids)
                dir[id].color = dir[id].depth == maxDepth ? Red : Black;
        }
    }

    // Small streams into the mini stream, in directory order.
    QByteArray mini;
    quint64 bigSectors = 0;
    for (DirEntry &e : dir) {
        const Node &node = m_nodes[size_t(e.node)];
        if (node.storage)
            continue;
        e.size = quint64(node.data.size());
        if (e.size == 0) {
            e.start = EndOfChain;
        } else if (e.size < quint64(MiniStreamCutoff)) {
            e.start = quint32(mini.size() / MiniSectorSize);
            mini.append(node.data);
            mini.append(QByteArray(qsizetype(divUp(e.size, MiniSectorSize) * MiniSectorSize - e.size), '\0'));
        } else {
            bigSectors += divUp(e.size, SectorSize);
        }
    }
    const quint64 miniSectors = quint64(mini.size()) / MiniSectorSize;
    // One mini table sector holds 128 links, and one directory sector holds 4 entries.
    const quint64 miniFatSectors = divUp(miniSectors, SectorSize / 4);
    const quint64 miniStreamSectors = divUp(quint64(mini.size()), SectorSize);
    const quint64 dirSectors = divUp(dir.size(), SectorSize / DirEntrySize);
    const quint64 dataSectors = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;

    quint64 fatSectors = 0;
    quint64 difatSectors = 0;
    // The allocation table must also cover its own sectors and the extra table sectors, so the
    // counts are recomputed until they settle. With 200 data sectors, the first pass gives 2 table
    // sectors, and ceil(202/128) is still 2, so it stops.
    for (;;) {
        const quint64 fat = divUp(dataSectors + fatSectors + difatSectors, SectorSize / 4);
        const quint64 difat = fat > quint64(HeaderDifatEntries) ? divUp(fat - HeaderDifatEntries, SectorSize / 4 - 1) : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const quint64 totalSectors = fatSectors + difatSectors + dataSectors;
    // 1 << 22 sectors of 512 bytes is 2 GiB.
    if (totalSectors >= quint64(MaxRegSect) || totalSectors > (quint64(1) << 22)) // 2 GB
        throw TBidError(QStringLiteral(u"文件过大，无法写入复合文件。"));

    std::vector<quint32> fat(size_t(fatSectors * (SectorSize / 4)), FreeSect);
    quint32 next = 0;
    // Reserves `count` consecutive sectors linked in order. It returns EndOfChain, without
    // advancing, when `count` is zero.
    const auto chain = [&fat, &next](quint64 count) {
        const quint32 start = next;
        for (quint64 i = 0; i < count; ++i)
            fat[next + i] = i + 1 < count ? quint32(next + i + 1) : EndOfChain;
        next += quint32(count);
        return count ? start : EndOfChain;
    };
    // Table sectors come first, so the i-th table sector is sector i, as the header lists it.
    for (quint64 i = 0; i < fatSectors; ++i)
        fat[next++] = FatSect;
    const quint32 difatStart = next;
    for (quint64 i = 0; i < difatSectors; ++i)
        fat[next++] = DifSect;
    const quint32 dirStart = chain(dirSectors);
    const quint32 miniFatStart = chain(miniFatSectors);
    const quint32 miniStreamStart = chain(miniStreamSectors);
    // Large streams take sectors in directory order, the same order used when copying them.
    for (DirEntry &e : dir) {
        if (!m_nodes[size_t(e.node)].storage && e.size >= quint64(MiniStreamCutoff))
            e.start = chain(divUp(e.size, SectorSize));
    }
    // The root's start and size describe the mini stream.
    dir[0].start = miniStreamStart;
    dir[0].size = quint64(mini.size());

    // The buffer starts zeroed, so every field not written below stays zero.
    QByteArray out(qsizetype(HeaderSize + totalSectors * SectorSize), '\0');
    const auto sectorAt = [](quint64 sector) { return qsizetype(HeaderSize + sector * SectorSize); };

    // Header.
    std::memcpy(out.data(), Signature, SignatureSize);
    // Minor version 0x3E, major version 3, the byte order mark, sector shift 9 (512 bytes) and
    // mini sector shift 6 (64 bytes).
    put16(out, 24, 0x003E);
    put16(out, 26, 0x0003);
    put16(out, 28, 0xFFFE);
    put16(out, 30, 9);
    put16(out, 32, 6);
    put32(out, 44, quint32(fatSectors));
    put32(out, 48, dirStart);
    put32(out, 56, MiniStreamCutoff);
    put32(out, 60, miniFatStart);
    put32(out, 64, quint32(miniFatSectors));
    put32(out, 68, difatSectors ? difatStart : EndOfChain);
    put32(out, 72, quint32(difatSectors));
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(out, 76 + 4 * i, quint64(i) < fatSectors ? quint32(i) : FreeSect);

    // Extra table sectors: 127 FAT sector numbers each, then the next one's number.
    for (quint64 d = 0; d < difatSectors; ++d) {
        const qsizetype at = sectorAt(difatStart + d);
        for (int i = 0; i < SectorSize / 4 - 1; ++i) {
            // Extra sector d lists table sectors from 109 + 127 * d onward.
            const quint64 fatIndex = HeaderDifatEntries + d * (SectorSize / 4 - 1) + quint64(i);
            put32(out, at + 4 * i, fatIndex < fatSectors ? quint32(fatIndex) : FreeSect);
        }
        put32(out, at + SectorSize - 4, d + 1 < difatSectors ? quint32(difatStart + d + 1) : EndOfChain);
    }

    // Allocation table (its sectors are the first ones).
    for (size_t i = 0; i < fat.size(); ++i)
        put32(out, HeaderSize + qsizetype(4 * i), fat[i]);

    // Directory; the unused entries of its last sector keep empty links.
    for (quint64 i = 0; i < dirSectors * (SectorSize / DirEntrySize); ++i) {
        const qsizetype at = sectorAt(dirStart) + qsizetype(i * DirEntrySize);
        if (i >= dir.size()) {
            put32(out, at + 68, NoStream);
            put32(out, at + 72, NoStream);
            put32(out, at + 76, NoStream);
            continue;
        }
        const DirEntry &e = dir[i];
        const Node &node = m_nodes[size_t(e.node)];
        for (qsizetype c = 0; c < node.name.size(); ++c)
            put16(out, at + 2 * c, node.name.at(c).unicode());
        // The length is in bytes and counts the terminating zero: "Root Entry" has 10 units and
        // gives 22. The zero comes from the zeroed buffer.
        put16(out, at + 64, quint16((node.name.size() + 1) * 2));
        out[at + 66] = char(i == 0 ? quint8(Root) : node.storage ? quint8(Storage) : quint8(Stream));
        out[at + 67] = char(i == 0 ? quint8(Black) : e.color);
        put32(out, at + 68, e.left);
        put32(out, at + 72, e.right);
        put32(out, at + 76, node.storage ? e.child : NoStream);
        // Storages other than the root get start 0 and size 0; the root carries the mini stream.
        put32(out, at + 116, node.storage && i != 0 ? 0 : e.start);
        put64(out, at + 120, node.storage && i != 0 ? 0 : e.size);
    }

    // Mini allocation table and mini stream.
    if (miniSectors) {
        const qsizetype at = sectorAt(miniFatStart);
        // Every mini table link starts as FreeSect. Then each small stream gets a chain over its
        // consecutive mini sectors.
        for (quint64 i = 0; i < miniFatSectors * (SectorSize / 4); ++i)
            put32(out, at + qsizetype(4 * i), FreeSect);
        for (const DirEntry &e : dir) {
            if (m_nodes[size_t(e.node)].storage || e.size == 0 || e.size >= quint64(MiniStreamCutoff))
                continue;
            const quint64 count = divUp(e.size, MiniSectorSize);
            for (quint64 k = 0; k < count; ++k)
                put32(out, at + qsizetype(4 * (e.start + k)), k + 1 < count ? quint32(e.start + k + 1) : EndOfChain);
        }
        out.replace(sectorAt(miniStreamStart), mini.size(), mini);
    }

    // Large streams, each in consecutive sectors.
    for (const DirEntry &e : dir) {
        const Node &node = m_nodes[size_t(e.node)];
        if (!node.storage && e.size >= quint64(MiniStreamCutoff))
            out.replace(sectorAt(e.start), node.data.size(), node.data);
    }
    return out;
}

void TCompoundFileWriter::write(QIODevice *device) const
{
    // The whole file is built in memory first. A short write throws with the device's error text.
    const QByteArray bytes = toBytes();
    if (device->write(bytes) != bytes.size())
        throw TBidError(QStringLiteral(u"复合文件无法写入：%1").arg(device->errorString()));
}
