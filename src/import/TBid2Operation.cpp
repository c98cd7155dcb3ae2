/*
 * Reads the list files of the earlier version and turns their title lines into tree nodes.
 * TListReader pulls tagged strings off a device and reports each failure with the file name and
 * byte position. ReadListFile splits those strings at three end markers into header, titles, files
 * and a trailing info block, then evens out the file list against the titles and normalizes them.
 * TitleDepth and TitleText read a line's indentation; BuildTitleNodes uses them to nest new nodes
 * under the selection and removes what it added when the tree refuses one. ResolveEntry maps an
 * entry's file name to a path inside the list's folder and refuses names that escape it.
 */
#include "TBid2Operation.h"

#include "library/TBidNode.h"
#include "library/TBidSingleTree.h"
#include "platform/core/BidError.h"
#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace TBid2Operation {

namespace {

// The section markers are compared byte for byte with the raw items, before any text decoding.
const QByteArray kEndHeader("K_a_v_i_o1");
const QByteArray kEndTitles("K_a_v_i_o2");
const QByteArray kEndFiles("K_a_v_i_o3");
// Info receives exactly this many strings; a trailing block of any other size is replaced by six
// empty strings.
constexpr int kInfoCount = 6;
// A header with fewer strings than this fails the whole read.
constexpr int kMinHeaderCount = 4;

// Reads the items of one list; every failure names the file and the byte.
class TListReader
{
public:
    TListReader(QIODevice *device, const QString &name) : m_device(device), m_name(name) {}

    // Every error goes through here; the reported position is where the device stands after the
    // failing read, so it points just past the bad item.
    [[noreturn]] void Fail(const QString &reason) const
    {
        throw TBidError(QStringLiteral(u"导入数据文件（%1）出错，数据文件格式可能不对\n%2（第 %3 字节）")
                            .arg(m_name, reason)
                            .arg(m_device->pos()));
    }

    quint8 Byte()
    {
        char c;
        // A short read means the device ended before the list's closing 0x00.
        if (m_device->read(&c, 1) != 1)
            Fail(QStringLiteral(u"文件在列表结束之前就结束了"));
        return quint8(c);
    }

    QByteArray Bytes(qint64 size)
    {
        // On a random-access device a length that reaches past the remaining bytes is refused
        // before reading; a sequential device is checked only by the size read() returns.
        if (!m_device->isSequential() && size > m_device->size() - m_device->pos())
            Fail(QStringLiteral(u"字符串的长度超出了文件的末尾"));
        const QByteArray data = m_device->read(size);
        if (data.size() != size)
            Fail(QStringLiteral(u"字符串的长度超出了文件的末尾"));
        return data;
    }

    // Must be called once before Next: the stream has to begin with the list tag 0x01.
    void Open()
    {
        if (Byte() != 0x01)
            Fail(QStringLiteral(u"文件不是以列表开始的"));
    }

    // The next string; false at the end of the list.
    bool Next(QByteArray *item)
    {
        // 0x00 closes the list, tags 6 and 12 carry a string, and any other tag fails.
        const quint8 tag = Byte();
        if (tag == 0x00)
            return false;
        if (tag == 6) {
            *item = Bytes(Byte());
            return true;
        }
        if (tag == 12) {
            const QByteArray size = Bytes(4);
            // Tag 12 assembles its length little-endian by hand; the bytes 05 01 00 00 give 0x105,
            // which is 261.
            const quint32 n = quint32(quint8(size[0])) | quint32(quint8(size[1])) << 8 | quint32(quint8(size[2])) << 16
                | quint32(quint8(size[3])) << 24;
            *item = Bytes(qint64(n));
            return true;
        }
        Fail(QStringLiteral(u"遇到了不认识的项目类型 %1").arg(tag));
    }

private:
    QIODevice *m_device;
    QString m_name;
};

// Every item kept from the list is decoded as GB18030; the section markers are not.
QString Text(const QByteArray &bytes)
{
    return TextCodec::fromGb18030(bytes);
}

} // namespace

// The header and title sections must each end with their marker before the list closes; the file
// section may also end with the list itself.
TBid2ListFile ReadListFile(QIODevice *device, const QString &displayName)
{
    TListReader reader(device, displayName);
    TBid2ListFile list;
    reader.Open();
    QByteArray item;
    // Becomes false when the closing 0x00 was consumed in the file section, so no further Next
    // reads past the list.
    bool open = true;
    for (;;) {
        if (!reader.Next(&item))
            reader.Fail(QStringLiteral(u"列表中没有标题部分"));
        if (item == kEndHeader)
            break;
        list.Info.Header.append(Text(item));
    }
    if (list.Info.Header.size() < kMinHeaderCount)
        reader.Fail(QStringLiteral(u"文件头只有 %1 项").arg(list.Info.Header.size()));
    for (;;) {
        if (!reader.Next(&item))
            reader.Fail(QStringLiteral(u"列表中没有文件部分"));
        if (item == kEndTitles)
            break;
        list.Titles.append(Text(item));
    }
    for (;;) {
        if (!reader.Next(&item)) {
            open = false;
            break;
        }
        if (item == kEndFiles)
            break;
        list.Files.append(Text(item));
    }
    QStringList info;
    // Whatever remains after the file marker, up to the closing 0x00, is the info block.
    while (open && reader.Next(&item))
        info.append(Text(item));
    list.Info.Info = info.size() == kInfoCount ? info : QStringList(kInfoCount, QString());
    // Entries without a file name have no document; names without a title are dropped.
    while (list.Files.size() < list.Titles.size())
        list.Files.append(QString());
    // After padding, resize drops file names beyond the last title, so both lists have the same
    // count.
    list.Files.resize(list.Titles.size());
    NormalizeFileTitles(list.Titles, list.Files);
    return list;
}

// A file that cannot be opened raises TBidError with Qt's reason; the native path also names the
// file in every parse error.
TBid2ListFile ReadListFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return ReadListFile(&file, QDir::toNativeSeparators(path));
}

// Tabs and blanks count alike; "\t  A" has depth 3, and a line of only blanks has its whole length
// as depth.
int TitleDepth(const QString &line)
{
    int depth = 0;
    while (depth < line.size() && (line[depth] == u'\t' || line[depth] == u' '))
        ++depth;
    return depth;
}

QString TitleText(const QString &line)
{
    return line.mid(TitleDepth(line));
}

// Example: titles "A", "\tB" with files "a.doc", "" become titles "A", "\tA", "\tB" with files "",
// "a.doc", "". A deeper line after a line without a file changes nothing.
void NormalizeFileTitles(QStringList &titles, QStringList &files)
{
    while (files.size() < titles.size())
        files.append(QString());
    for (qsizetype i = 1; i < titles.size(); ++i) {
        // Only a line with a file moves it; the file then belongs to the inserted line.
        if (TitleDepth(titles[i]) > TitleDepth(titles[i - 1]) && !files[i - 1].isEmpty()) {
            files.insert(i, files[i - 1]);
            files[i - 1].clear();
            // The document's own line sits where the deeper line sits: one
            // level deeper, or as deep as a line that jumps further.
            titles.insert(i, titles[i].left(TitleDepth(titles[i])) + TitleText(titles[i - 1]));
            // Skips the inserted line, whose depth equals the next one, so that pair is never
            // compared.
            ++i;
        }
    }
}

QList<TBidNode *> BuildTitleNodes(TBidSingleTree &tree, TBidNode *selected, const QStringList &titles)
{
    // For a file node the new lines go beside it, under its parent; with no selection they go to
    // the top level.
    TBidNode *root = selected && selected->IsFileNode() ? selected->Parent() : selected;
    // The lines still open above the next one: each line becomes the last
    // child of the nearest earlier line that is less deep (of the selected
    // node when there is none), so a line more than one level deeper than
    // the line before it still gives exactly one node.
    QList<std::pair<int, TBidNode *>> open;
    QList<TBidNode *> created;
    for (const QString &line : titles) {
        const int depth = TitleDepth(line);
        // Example with depths 0, 2, 1: the depth-2 line goes under the depth-0 line, and the
        // depth-1 line pops it and also goes under the depth-0 line.
        while (!open.isEmpty() && open.last().first >= depth)
            open.removeLast();
        TBidNode *parent = open.isEmpty() ? root : open.last().second;
        TBidNode *node = parent ? tree.AddChildNode(parent) : tree.AddNode(nullptr);
        if (!node) {
            // Rolls back newest first, passing to DeleteNode only new nodes whose parent is not
            // itself new, then restores the selection before raising.
            for (auto it = created.rbegin(); it != created.rend(); ++it)
                if (!(*it)->Parent() || !created.contains((*it)->Parent()))
                    tree.DeleteNode(*it);
            tree.SetSelected(selected);
            throw TBidError(QStringLiteral(u"标题“%1”不能加入选中的位置，没有导入任何节点。请选中一个可以加入子节点的节点后再导入。")
                                .arg(TitleText(line).trimmed()));
        }
        node->SetText(TitleText(line));
        // The level follows the node's real place in the tree, not the line's indentation, so a
        // jump of several tabs still shows one level deeper.
        node->SetNodeLevel(node->Depth());
        node->SetImageIndex(0);
        open.append({depth, node});
        created.append(node);
    }
    return created;
}

// A blank name gives State::None with an empty path; from here on the entry stays Refused until
// every check has passed.
TBid2Entry ResolveEntry(const QString &folder, const QString &name)
{
    TBid2Entry entry;
    QString relative = name.trimmed();
    if (relative.isEmpty())
        return entry;
    entry.state = TBid2Entry::State::Refused;
    relative.replace(u'\\', u'/');
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // Backslashes are turned into slashes first, so "\\share\x" is also caught as a leading slash,
    // and "C:x" by the drive pattern.
    if (relative.startsWith(u'/') || drive.match(relative).hasMatch())
        return entry;
    const QString clean = QDir::cleanPath(relative);
    // cleanPath folds "a/../../b" into "../b", which is refused; "." is refused too.
    if (clean == QStringLiteral("..") || clean.startsWith(QStringLiteral("../")) || clean == QStringLiteral("."))
        return entry;
    const QDir dir(folder);
    QString path = dir.absoluteFilePath(clean);
    // The case-blind search runs only when the exact path is missing and there is no
    // case-sensitive match; the first match in listing order wins, and with none the path stays as
    // built.
    if (!QFileInfo::exists(path)) {
        // The earlier version ran where letter case does not matter.
        const QFileInfo wanted(path);
        const QDir parent = wanted.dir();
        const QStringList same = parent.entryList({wanted.fileName()}, QDir::Files | QDir::CaseSensitive);
        if (same.isEmpty()) {
            const QStringList all = parent.entryList(QDir::Files | QDir::Hidden);
            for (const QString &candidate : all)
                if (candidate.compare(wanted.fileName(), Qt::CaseInsensitive) == 0) {
                    path = parent.absoluteFilePath(candidate);
                    break;
                }
        }
    }
    // A file reached through a link must still lie in the folder.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && !canonicalFolder.isEmpty()
        && !canonical.startsWith(canonicalFolder + u'/'))
        return entry;
    entry.state = TBid2Entry::State::Inside;
    entry.path = path;
    return entry;
}

} // namespace TBid2Operation
